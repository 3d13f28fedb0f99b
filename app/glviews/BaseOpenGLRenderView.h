#pragma once
// The host of one widget-based editor module: creates the module on its first
// frame while active, draws it while it changes and forwards pointer, wheel
// and key input, first to the module's widget screen and, when no widget took
// it, to the module itself. Every handler holds the draw lock for its whole
// run. The module is reached only through HostedModule: the module library is
// built after the views.
#include "app/glviews/GLRenderViewBase.h"
#include "app/glviews/HostedModule.h"

#include <glm/glm.hpp>

#include <atomic>
#include <functional>
#include <memory>

class QKeyEvent;

class BaseOpenGLRenderView : public GLRenderViewBase {
public:
    struct HostSettings {
        // Given to the module's initGL (0 or below: no off-screen target).
        int initWidth = 1920;
        int initHeight = 1200;
        // Wheel delta multiplier for the widgets (the module gets x 10).
        float widgetWheelScale = 1.f;
        // Right drags go to the module's right-drag handler with the delta,
        // or else to its drag handler with the unflipped location.
        bool rightDragAsDelta = false;
        // Whether a right drag updates getWinMousePos.
        bool rightDragTracksWorldPoint = true;
        // The module learns whether Control (Command) is held at a left press
        // too, not only at a right press.
        bool additiveOnLeftPress = false;
        // Command-Z (Control-Z here) runs the document undo when available.
        bool undoShortcut = false;
        // The per-frame call is the module's scene pass draw(w, h, true, 0)
        // instead of its render(w, h, 0).
        bool drawSceneOnly = false;
    };
    using ModuleFactory = ModuleHostFactories::Factory;

    // Without a factory the host takes the one registered under its class
    // name when it first draws.
    BaseOpenGLRenderView(const QString& className, ModuleFactory factory, const HostSettings& settings,
                         QWidget* parent = nullptr);
    ~BaseOpenGLRenderView() override;

    // An inactive host draws nothing and creates no module.
    void setActive(bool active);
    bool isActive() const { return active; }
    HostedModule* getStartModule() const { return module.get(); }

    // The document undo and whether it is available for the current main mode.
    void setUndoHandlers(std::function<bool()> available, std::function<void()> undo);

    // Asks for one frame although the module did not change (a request the
    // next frame carries out, a change of what the module shows).
    void requestFrame() { framePending.store(true); }
    // Draw every refresh, changed or not (the behaviour before redraw on
    // change; kept for measuring the difference).
    void setAlwaysRedraw(bool flag) { alwaysRedraw = flag; }

    // What a key press becomes for the widget screen (GLFW key codes).
    struct ScreenKey {
        enum Kind { None, Key, Character } kind = None;
        unsigned int code = 0;
    };
    static ScreenKey mapKey(int qtKey, const QString& text);

    // The module's world point of a view point (AppKit coordinates) while
    // dragging; (-1, -1) when no drag.
    glm::vec2 getWinMousePos() const { return winMousePos; }

protected:
    void drawView() override;
    bool wantsFrame() override;
    // Around the module's initGL on its first frame, lock held.
    virtual void beforeInitGL(HostedModule& target) {}
    virtual void afterInitGL(HostedModule& target) {}
    // Work the host does each frame before the module draws, lock held.
    virtual void perFrameRefresh(HostedModule& target) {}

    void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Screen coordinates of an AppKit view point: pixels, y down.
    glm::vec2 flipped(const QPointF& point) const;
    glm::vec2 unflipped(const QPointF& point) const;
    void releaseAt(const QPointF& point);
    // True when the module and its widget screen exist; marks the module
    // changed, since every event may change what it shows.
    bool moduleReady();

    ModuleFactory factory;
    HostSettings settings;
    std::unique_ptr<HostedModule> module;
    bool active = false;
    bool alwaysRedraw = false;
    std::atomic<bool> framePending{true};
    glm::vec2 winMousePos{-1.f, -1.f};
    std::function<bool()> undoAvailable;
    std::function<void()> undo;
};

#pragma once
// The base of every OpenGL view: a QOpenGLWidget that draws on the shared
// ticker (every ticksPerDraw()-th refresh while drawing is active), under its
// draw lock, and hands mouse input on in AppKit coordinates (origin at the
// bottom left, y up).
//
// The draw lock is held for each drawn frame. A frame that cannot take it
// (a bake on its worker, a handler that holds it while a modal window runs a
// nested event loop) is skipped and the view keeps its last image.
// Everything runs on the GUI thread, except the work a subclass hands to a
// worker that takes the same lock.

#include "platform/gl/glHeaders.h"

#include <QOpenGLWidget>
#include <QPointF>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class QMouseEvent;
class QWheelEvent;

class GLRenderViewBase : public QOpenGLWidget {
public:
    explicit GLRenderViewBase(const QString& className, QWidget* parent = nullptr);
    ~GLRenderViewBase() override;

    // A view that is not active does not ask to be drawn (no update()). A
    // view without a usable context stays inactive.
    void setDrawActiveFlag(bool active) { drawActive_.store(active && !glFailed_.load()); }
    bool drawActiveFlag() const { return drawActive_.load(); }
    std::timed_mutex* drawLock() { return &drawLock_; }

    // One display refresh of the shared ticker.
    void onTick();
    // Refreshes seen so far (wraps at 2^32, as the counter it stands for).
    uint32_t tickCounter() const { return tickCounter_; }
    // Frames drawn so far (paintGL calls that took the lock and drew).
    int drawnFrameCount() const { return drawnFrames_; }
    // True once the context was made and found usable; false before and after
    // a failure.
    bool isGLReady() const { return glReady_; }
    bool hasGLFailed() const { return glFailed_.load(); }

    // The OpenGL version a view needs: 2.1 (GLSL 1.20, client-side arrays).
    static constexpr int kMinimumGLVersion = 21;

protected:
    // How many refreshes make one drawn frame (1: every refresh).
    virtual int ticksPerDraw() const { return 1; }
    // Whether this refresh should draw; a view whose picture did not change
    // may answer false and keep its last frame.
    virtual bool wantsFrame() { return true; }
    // Once, with the context current, before the first frame.
    virtual void prepareOpenGL() {}
    // One drawn frame: context current, draw lock held.
    virtual void drawView() = 0;
    // Whether the context Qt made can draw the view; the default asks for a
    // valid context of at least kMinimumGLVersion.
    virtual bool contextIsUsable();
    // Mouse input in view coordinates with AppKit's origin; the delta of a
    // drag has NSEvent's signs (x right, y down).
    virtual void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    virtual void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers modifiers);
    virtual void mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // One wheel step: +1 or -1 by the sign of the wheel's angle delta.
    virtual void scrollWheelStep(int step, const QPointF& point);

    void initializeGL() final;
    void paintGL() final;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // True while paintGL runs on this view (the context is current then).
    bool insideFrame() const { return insideFrame_; }

private:
    // No usable context: the view is switched off for good and the user told,
    // after the current event (never under a lock).
    void reportContextFailure(const std::string& reason);
    // The GL state Qt's own painting relies on after a frame.
    void restoreQtGLState();

    std::timed_mutex drawLock_;
    std::atomic<bool> drawActive_{false};
    uint32_t tickCounter_ = 0;
    int drawnFrames_ = 0;
    bool glReady_ = false;
    std::atomic<bool> glFailed_{false};
    bool insideFrame_ = false;
    QPointF lastMousePos_;
};

// A view the main window holds: the base joined to the shell's interface of
// its slot (MeshViewInterface, RigViewInterface, AnimateViewInterface).
template <class Interface>
class GLEditingView : public GLRenderViewBase, public Interface {
public:
    using GLRenderViewBase::GLRenderViewBase;
    QWidget* viewWidget() override { return this; }
    void setDrawActive(bool active) override { setDrawActiveFlag(active); }
    bool getDrawActive() const override { return drawActiveFlag(); }
    std::timed_mutex* getDrawLock() override { return drawLock(); }
};

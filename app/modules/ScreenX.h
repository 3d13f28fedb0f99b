#pragma once
// The root of one module's widget tree. It has no window of its own: the host
// view hands it the frame size once per frame and forwards pointer, scroll
// and key events (GLFW key codes, y growing downwards). It derives from the
// library's screen because the library casts a widget's root to it for focus
// requests, window centring and disposal.
#include <nanogui/screen.h>

#include <functional>

struct NVGcontext;

namespace nanogui {

// A widget whose picture changes without an event reaching it (a pulse, rows
// added by the module's own operations). The screen asks it before each
// refresh, so an idle module is not redrawn.
class RedrawSource {
public:
    virtual ~RedrawSource() = default;
    virtual bool wantsRedraw() const = 0;
};

class ScreenX : public Screen {
public:
    // Seconds; the tooltip fades in from the time of the last event.
    using Clock = std::function<double()>;

    ScreenX();

    // Stores the drawing context (owned by the module) and gives the screen a
    // theme made for it. Call once, before building the widgets.
    void initializeContext(NVGcontext* context);

    void setClock(Clock clock);

    // The library's screen resizes, shows and titles its GLFW window here;
    // this screen has none, so these only change the widget.
    void setSize(const Vector2i& size) { Widget::setSize(size); }
    void setVisible(bool visible) { Widget::setVisible(visible); }
    void setCaption(const std::string& caption) { mCaption = caption; }

    // Draws one frame of the widget tree at w x h view pixels; windows that
    // asked for disposal are removed first.
    void drawAll(int width, int height);

    bool cursorPosCallbackEvent(double x, double y);
    bool mouseButtonCallbackEvent(int button, int action, int modifiers);
    bool scrollCallbackEvent(double x, double y);
    bool keyCallbackEvent(int key, int scancode, int action, int modifiers);
    bool charCallbackEvent(unsigned int codepoint);

    // Removes and destroys a window at once; only the screen's draw calls it
    // for windows flagged by their own events.
    void disposeWindow(Window* window);

    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    void draw(NVGcontext* ctx) override;

    // Whether the next frame would differ without any event: a tooltip still
    // fading in, or a visible RedrawSource that wants a frame.
    bool needsRedraw();

    // Called by drawAll when the frame size differs from the previous frame's.
    virtual void sizeChanged() {}

    int cursorKind() const { return cursor; }
    bool isDragActive() const { return mDragActive; }
    Widget* dragWidget() const { return mDragWidget; }
    const std::vector<Widget*>& focusPath() const { return mFocusPath; }
    double lastInteraction() const { return mLastInteraction; }

protected:
    ~ScreenX() override;

private:
    bool modalBlocksPointer() const;
    void stamp();
    void drawTooltip(NVGcontext* ctx);

    int cursor = 0;
    Clock clock;
    // Seconds since the last event when the tooltip was last drawn; the fade
    // is over once a frame was drawn at 1 s or later.
    double tooltipDrawnAt = 0.0;
};

} // namespace nanogui

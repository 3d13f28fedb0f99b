#pragma once
// A widget window that can be closed safely from inside its own event: a
// button handler only asks for disposal, the screen removes the window at its
// next draw, after the event has returned.
#include <nanogui/window.h>

#include <string>

namespace vx::modules {

class WindowX : public nanogui::Window {
public:
    WindowX(nanogui::Widget* parent, const std::string& title = "Untitled");

    void requestDispose() { disposeRequested = true; }
    bool isDisposeRequested() const { return disposeRequested; }

    // Removes and destroys the window when disposal was requested (answers
    // true); does nothing and answers false otherwise. The window is gone after
    // a true answer.
    bool disposeIfRequested();

    bool isMovable() const { return movable; }
    void setMovable(bool flag) { movable = flag; }

    // Moves the window only when it is movable and the drag started in the
    // title bar.
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                        int modifiers) override;

private:
    bool disposeRequested = false;
    bool movable = true;
};

} // namespace vx::modules

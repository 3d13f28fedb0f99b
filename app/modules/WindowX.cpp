/*
 * Defers closing a window: requestDispose only sets a flag, and disposeIfRequested later hands the
 * window to its ScreenX to remove. Drags move the window only when it is movable and the drag
 * began in the title bar.
 */
#include "app/modules/WindowX.h"

#include "app/modules/ScreenX.h"

namespace vx::modules {

WindowX::WindowX(nanogui::Widget* parent, const std::string& title) : nanogui::Window(parent, title) {}

bool WindowX::disposeIfRequested() {
    if (!disposeRequested) {
        return false;
    }
    auto* root = dynamic_cast<nanogui::ScreenX*>(screen());
    if (!root) {
        return false;
    }
    root->disposeWindow(this);
    return true;
}

bool WindowX::mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                             int modifiers) {
    // p minus rel is where this drag step began, measured from the window top. With top 100,
    // header 30, p.y 135 and rel.y 10, the offset is 25, inside the bar.
    const bool inTitleBar = p.y() - mPos.y() - rel.y() < mTheme->mWindowHeaderHeight;
    if (!movable || !inTitleBar) {
        return nanogui::Widget::mouseDragEvent(p, rel, button, modifiers);
    }
    return nanogui::Window::mouseDragEvent(p, rel, button, modifiers);
}

} // namespace vx::modules

#pragma once
// The base of the modules' modal dialogs: a window that lays its widgets out
// in a centred column and closes by asking the screen to dispose of it.
#include "app/modules/WindowX.h"

#include <functional>
#include <string>

namespace nanogui {

class GeneralDialog : public vx::modules::WindowX {
public:
    GeneralDialog(Widget* parent, const std::string& title);

    // Column layout, modal, the dialog's own widgets, centred on the screen,
    // keyboard focus. Dialog classes call it once after construction.
    void setup();

    // Reports 1 to the result callback (when set), then asks to be closed.
    void confirm();

    void setResultCallback(std::function<void(int)> callback) { resultCallback = std::move(callback); }

protected:
    // Builds the dialog's widgets; empty here.
    virtual void createCustomGui() {}

private:
    std::function<void(int)> resultCallback;
};

} // namespace nanogui

/*
 * Gives the modal dialogs their shared start-up and closing steps: setup arranges, fills and
 * centres the window, and confirm reports 1 to the result callback before asking to be disposed
 * of.
 */
#include "app/modules/GeneralDialog.h"

#include <nanogui/layout.h>
#include <nanogui/screen.h>

namespace nanogui {

GeneralDialog::GeneralDialog(Widget* parent, const std::string& title) : vx::modules::WindowX(parent, title) {}

void GeneralDialog::setup() {
    setLayout(new BoxLayout(Orientation::Vertical, Alignment::Middle, 10, 10));
    setModal(true);
    createCustomGui();
    if (Screen* root = screen()) {
        root->centerWindow(this);
    }
    requestFocus();
}

void GeneralDialog::confirm() {
    if (resultCallback) {
        resultCallback(1);
    }
    requestDispose();
}

} // namespace nanogui

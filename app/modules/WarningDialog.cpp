/*
 * Fills the warning dialog with a large warning glyph, the message text and an OK button whose
 * press goes to the base dialog's confirm().
 */
#include "app/modules/WarningDialog.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>

namespace nanogui {

WarningDialog::WarningDialog(Widget* parent, const std::string& title, const std::string& text)
    : GeneralDialog(parent, title), message(text) {}

void WarningDialog::createCustomGui() {
    auto* icon = new Label(this, utf8(ENTYPO_ICON_WARNING).data(), "icons");
    icon->setFontSize(50);
    new Label(this, message);
    auto* ok = new Button(this, "OK");
    ok->setCallback([this] { confirm(); });
}

} // namespace nanogui

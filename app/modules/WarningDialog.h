#pragma once
// A modal warning with a title, a text and one "OK" button. Unlike the
// library's message dialog it closes through deferred disposal, so its button
// handler never destroys the window it runs in.
#include "app/modules/GeneralDialog.h"

#include <string>

namespace nanogui {

class WarningDialog : public GeneralDialog {
public:
    WarningDialog(Widget* parent, const std::string& title, const std::string& text);

    const std::string& text() const { return message; }

protected:
    void createCustomGui() override;

private:
    std::string message;
};

} // namespace nanogui

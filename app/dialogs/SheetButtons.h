#pragma once
// The Cancel and OK buttons at the bottom right of a dialog's sheet, and
// Escape routed to the Cancel button's work.

#include <functional>
#include <utility>

class QBoxLayout;
class QObject;
class QPushButton;

// Appends the row to the layout and connects the buttons (in the context's
// life); returns {OK, Cancel}. A default OK answers Return anywhere in the sheet.
std::pair<QPushButton*, QPushButton*> addOkCancelButtons(QBoxLayout* layout, QObject* context,
                                                         std::function<void()> ok, std::function<void()> cancel,
                                                         bool okIsDefault);

// A dialog whose Escape key and close box run the handler (its Cancel
// button's work) instead of the base class's reject.
template <class Dialog>
class CancelOnReject : public Dialog {
public:
    using Dialog::Dialog;
    std::function<void()> onReject;

protected:
    void reject() override {
        if (onReject) {
            onReject();
        } else {
            Dialog::reject();
        }
    }
};

#pragma once
// A sheet: a window-modal dialog attached to a parent window that reports
// how it ended through a completion handler instead of blocking.

#include <QDialog>

#include <functional>

// The two sheet results the windows use: a sheet ends with kSheetCancel when
// it is cancelled (Escape, the close box, a Cancel button) and with
// kSheetConfirm when its action is to be carried out.
constexpr int kSheetCancel = -1001;
constexpr int kSheetConfirm = -1002;

class SheetDialog : public QDialog {
public:
    // The object name is the window definition's name: the class of the
    // controller that builds the sheet's widgets.
    explicit SheetDialog(const QString& definitionName, QWidget* parent = nullptr);

    // Shows the sheet window-modal on the parent; the handler gets the end code.
    void beginSheet(QWidget* parent, std::function<void(int)> completion);
    // Ends the sheet with the code; nothing when it is not running.
    void endSheet(int code);
    bool isSheetRunning() const { return running_; }

protected:
    void reject() override;
    void done(int result) override;

private:
    std::function<void(int)> completion_;
    bool running_ = false;
};

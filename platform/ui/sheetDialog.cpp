#include "platform/ui/sheetDialog.h"

SheetDialog::SheetDialog(const QString& definitionName, QWidget* parent) : QDialog(parent) {
    setObjectName(definitionName);
}

void SheetDialog::beginSheet(QWidget* parent, std::function<void(int)> completion) {
    if (parent != nullptr && parentWidget() != parent) {
        setParent(parent, windowFlags() | Qt::Sheet);
    }
    completion_ = std::move(completion);
    running_ = true;
    setWindowModality(Qt::WindowModal);
    open();
}

void SheetDialog::endSheet(int code) {
    if (!running_) {
        return;
    }
    running_ = false;
    QDialog::done(code);
    // Taken out first: the handler may begin the sheet again.
    std::function<void(int)> completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) {
        completion(code);
    }
}

void SheetDialog::reject() {
    endSheet(kSheetCancel);
}

void SheetDialog::done(int result) {
    // QDialog's own accept/reject paths land here; map them to the sheet codes.
    if (result == QDialog::Rejected) {
        endSheet(kSheetCancel);
    } else if (result == QDialog::Accepted) {
        endSheet(kSheetConfirm);
    } else {
        endSheet(result);
    }
}

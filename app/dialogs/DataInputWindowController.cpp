/*
 * Shows a property's help page above a number field inside a sheet dialog and reports whether the
 * user confirmed a value. loadWindow builds the widgets once; initStartWithValue and windowDidLoad
 * both fill them from the stored start value and page, so either order of loading and setting
 * shows the same content. beginSheet clears the previous answer, and okClick, cancelClick and the
 * sheet's completion code set valueEntered_ before the opener's completion runs.
 */
#include "app/dialogs/DataInputWindowController.h"

#include "app/dialogs/CancelOkRow.h"
#include "platform/ui/sheetDialog.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

DataInputWindowController::DataInputWindowController() : WindowController("DataInputWindowController") {}

SheetDialog* DataInputWindowController::sheet() {
    // The cast holds because loadWindow always creates the window as a SheetDialog.
    return static_cast<SheetDialog*>(window());
}

QWidget* DataInputWindowController::loadWindow() {
    auto* dialog = new SheetDialog(definitionName());
    dialog->setWindowTitle("Enter Value");
    auto* layout = new QVBoxLayout(dialog);
    descripView = new QTextBrowser;
    descripView->setObjectName("descripView");
    descripView->setOpenLinks(false);
    layout->addWidget(descripView);
    inputTextVal = new QLineEdit;
    inputTextVal->setObjectName("inputTextVal");
    auto* validator = new QDoubleValidator(inputTextVal);
    // The C locale makes "." the decimal separator whatever the system locale is, matching the
    // "%.3f" text and the parse in getValue.
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    inputTextVal->setValidator(validator);
    layout->addWidget(inputTextVal);
    const CancelOkRow buttons = addCancelOkRow(layout);
    cancelBtn = buttons.cancel;
    okBtn = buttons.ok;
    // Return belongs to the field, which enters its value only when it holds a number.
    cancelBtn->setAutoDefault(false);
    okBtn->setAutoDefault(false);
    QObject::connect(okBtn, &QPushButton::clicked, this, [this] { okClick(); });
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    // Return in the field is OK; Escape reaches the sheet's reject (Cancel).
    QObject::connect(inputTextVal, &QLineEdit::returnPressed, this, [this] { okClick(); });
    return dialog;
}

void DataInputWindowController::windowDidLoad() {
    valueEntered_ = false;
    // The field always starts with three decimals, e.g. 2.5 shows as "2.500".
    inputTextVal->setText(QString::asprintf("%.3f", startWithValue_));
    descripView->setHtml(QString::fromStdString(htmlString));
}

void DataInputWindowController::initStartWithValue(const std::string& htmlPage, float value) {
    // Called for its effect: the widgets stay null until the window is loaded, so this builds them
    // before they are written below.
    window();
    startWithValue_ = value;
    htmlString = htmlPage;
    inputTextVal->setText(QString::asprintf("%.3f", value));
    descripView->setHtml(QString::fromStdString(htmlPage));
}

void DataInputWindowController::beginSheet(QWidget* parent, std::function<void()> completion) {
    // An answer from an earlier showing is never reused.
    valueEntered_ = false;
    sheet()->beginSheet(parent, [this, completion = std::move(completion)](int code) {
        // Escape and the close box end the sheet without OK.
        if (code != kSheetConfirm) {
            valueEntered_ = false;
        }
        if (completion) {
            completion();
        }
    });
    inputTextVal->setFocus();
    inputTextVal->selectAll();
}

float DataInputWindowController::getValue() const {
    bool ok = false;
    const float value = QLocale::c().toFloat(inputTextVal->text().trimmed(), &ok);
    // A field that does not parse or gives an infinite value yields the start value, e.g. an empty
    // field or a lone "-" returns startWithValue_.
    return ok && std::isfinite(value) ? value : startWithValue_;
}

void DataInputWindowController::okClick() {
    // A field that holds no number cannot be entered.
    if (!inputTextVal->hasAcceptableInput()) {
        return;
    }
    valueEntered_ = true;
    sheet()->endSheet(kSheetConfirm);
}

void DataInputWindowController::cancelClick() {
    valueEntered_ = false;
    sheet()->endSheet(kSheetCancel);
}

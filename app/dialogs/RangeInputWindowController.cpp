/*
 * Builds a frame-range dialog and runs it application-modal. prepareWithRange fills the two
 * fields, and runModal blocks in exec until OK, Cancel, Escape or the close box. The caller then
 * reads getDoneVal and the clamped frames. Every exit goes through closeOutWindow, and only
 * done_val records which one was taken.
 */
#include "app/dialogs/RangeInputWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "app/dialogs/SheetButtons.h"
#include "platform/ui/numbersOnly.h"

#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// The upper bound is max(start, end), so a reversed range still gives std::clamp a valid interval;
// with range 10 to 5, both 3 and 20 clamp to 10.
int clampToPlayback(int frame) {
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    return std::clamp(frame, start, std::max(start, end));
}

} // namespace

RangeInputWindowController::RangeInputWindowController() : WindowController("RangeInputWindowController") {}

QWidget* RangeInputWindowController::loadWindow() {
    // Escape and the close box end the run as the Cancel button does.
    auto* dialog = new CancelOnReject<QDialog>;
    dialog->setObjectName(definitionName());
    dialog->setWindowTitle("Frame Range");
    dialog->onReject = [this] { cancelClick(); };
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    startText = new QLineEdit;
    startText->setObjectName("startText");
    startText->setValidator(new NumbersOnly(startText));
    endText = new QLineEdit;
    endText->setObjectName("endText");
    endText->setValidator(new NumbersOnly(endText));
    form->addRow("Start Frame:", startText);
    form->addRow("End Frame:", endText);
    layout->addLayout(form);
    std::tie(okBtn, cancelBtn) = addOkCancelButtons(
        layout, this, [this] { okClick(); }, [this] { cancelClick(); }, true);
    return dialog;
}

void RangeInputWindowController::windowDidLoad() {
    // This resets to 0 on load, so a fresh window reads as cancelled until OK is pressed.
    done_val = 0;
}

void RangeInputWindowController::runModal() {
    auto* dialog = static_cast<QDialog*>(window());
    dialog->setWindowModality(Qt::ApplicationModal);
    // exec returns only after closeOutWindow calls done.
    dialog->exec();
}

void RangeInputWindowController::prepareWithRange(int startFrame, int endFrame) {
    window();
    startText->setText(QString::number(startFrame));
    endText->setText(QString::number(endFrame));
}

void RangeInputWindowController::setTitle(const char* title) {
    window()->setWindowTitle(QString::fromUtf8(title));
}

int RangeInputWindowController::getStart() const {
    // The text is read on each call, so the values still come from the fields after the dialog has
    // closed. A missing field counts as frame 0 before clamping.
    return clampToPlayback(startText != nullptr ? stringToInt(startText->text().toStdString()) : 0);
}

int RangeInputWindowController::getEnd() const {
    return clampToPlayback(endText != nullptr ? stringToInt(endText->text().toStdString()) : 0);
}

void RangeInputWindowController::okClick() {
    // done_val is set before closing because exec returns inside done and the caller reads the
    // value right after.
    done_val = 1;
    closeOutWindow();
}

void RangeInputWindowController::cancelClick() {
    done_val = 0;
    closeOutWindow();
}

void RangeInputWindowController::closeOutWindow() {
    // Ends the modal run when there is one; hides the window either way.
    static_cast<QDialog*>(window())->done(QDialog::Rejected);
}

/*
 * Builds the calculator sheet and applies its expression to the target curve when OK is pressed.
 * setInterp must come before updateUI, which fills the label and frame fields only when a curve is
 * set. beginSheet records the animate view whose draw lock okClick takes. okClick checks the
 * range, waits a bounded time for the lock, adds an undo checkpoint and runs the expression. It
 * then either ends the sheet with the confirm code or shows an alert and leaves the sheet open.
 */
#include "app/dialogs/ExpressionWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneKeys.h"
#include "app/dialogs/CancelOkRow.h"
#include "platform/ui/alertService.h"
#include "platform/ui/numbersOnly.h"
#include "platform/ui/sheetDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>

namespace {

constexpr int kExpressionMainMode = 2;
// These two values are passed through to applyExpression as its simplify and fit tolerances.
constexpr float kSimplifyTolerance = 0.01f;
constexpr float kFitTolerance = 0.2f;
// A bake holds the draw lock for its whole run; the sheet waits as long as
// the main window's own edits do.
constexpr auto kExpressionLockWait = std::chrono::seconds(2);

} // namespace

ExpressionWindowController::ExpressionWindowController() : WindowController("ExpressionWindowController") {}

SheetDialog* ExpressionWindowController::sheet() {
    return static_cast<SheetDialog*>(window());
}

QWidget* ExpressionWindowController::loadWindow() {
    auto* dialog = new SheetDialog(definitionName());
    dialog->setWindowTitle("Expression");
    auto* layout = new QVBoxLayout(dialog);
    targetLabel = new QLabel;
    targetLabel->setObjectName("targetLabel");
    layout->addWidget(targetLabel);
    auto* form = new QFormLayout;
    startTimeText = new QLineEdit;
    startTimeText->setObjectName("startTimeText");
    // okClick reads the field with toInt, which gives 0 for text it cannot parse, such as an empty
    // field.
    startTimeText->setValidator(new NumbersOnly(startTimeText));
    endTimeText = new QLineEdit;
    endTimeText->setObjectName("endTimeText");
    endTimeText->setValidator(new NumbersOnly(endTimeText));
    expressionTextField = new QLineEdit;
    expressionTextField->setObjectName("expressionTextField");
    form->addRow("Start frame:", startTimeText);
    form->addRow("End frame:", endTimeText);
    form->addRow("Expression:", expressionTextField);
    layout->addLayout(form);
    timeAwareBtn = new QCheckBox("Time aware (t is the frame)");
    timeAwareBtn->setObjectName("timeAwareBtn");
    layout->addWidget(timeAwareBtn);
    const CancelOkRow buttons = addCancelOkRow(layout);
    cancelBtn = buttons.cancel;
    okBtn = buttons.ok;
    okBtn->setDefault(true);
    QObject::connect(okBtn, &QPushButton::clicked, this, [this] { okClick(); });
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    return dialog;
}

void ExpressionWindowController::windowDidLoad() {
    updateUI();
}

void ExpressionWindowController::setInterp(basicInterpolator* curve, const std::string& name) {
    target_interp = curve;
    target_name = name;
}

void ExpressionWindowController::updateUI() {
    window();
    if (target_interp == nullptr) {
        return;
    }
    targetLabel->setText(QString::fromStdString(target_name));
    // The fields are prefilled with the whole playback range; a range of 0 to 120 shows 0 and 120.
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    startTimeText->setText(QString::number(start));
    endTimeText->setText(QString::number(end));
}

void ExpressionWindowController::beginSheet(QWidget* parent, AnimateViewInterface* animateView) {
    animateView_ = animateView;
    sheet()->beginSheet(parent, nullptr);
}

void ExpressionWindowController::okClick() {
    const std::string expression = expressionTextField->text().toStdString();
    const int start = startTimeText->text().toInt();
    const int end = endTimeText->text().toInt();
    const bool timeAware = timeAwareBtn->isChecked();
    std::string errorText;
    bool ok = false;
    if (timeAware && start > end) {
        // No frame to sample: the fit would leave the curve empty.
        errorText = "The start frame is after the end frame.";
    } else {
        // The lock stays empty when there is no view or no draw lock, so the expression then runs
        // without locking and nothing is released at scope end.
        std::unique_lock<std::timed_mutex> held;
        bool busy = false;
        if (std::timed_mutex* lock = animateView_ != nullptr ? animateView_->getDrawLock() : nullptr) {
            // This waits up to two seconds. On a timeout owns_lock is false, busy is set and the
            // curve is left untouched.
            held = std::unique_lock<std::timed_mutex>(*lock, kExpressionLockWait);
            busy = !held.owns_lock();
        }
        if (busy) {
            errorText = "The animation is busy; try again when it has finished.";
        } else {
            // The checkpoint comes first so a successful change can be undone. A failed run drops
            // it again, so the undo history gains no empty step.
            EngineAppUtilities::addUndoCheckpoint(kExpressionMainMode, true, true);
            ok = meshBoneUtil::applyExpression(expression, target_interp, static_cast<float>(start),
                                               static_cast<float>(end), timeAware, errorText, kSimplifyTolerance,
                                               kFitTolerance);
            if (!ok) {
                EngineAppUtilities::dropLastUndoCheckpoint(kExpressionMainMode);
            }
        }
        // The lock ends here, before the alert below runs its event loop.
    }
    if (ok) {
        if (animateView_ != nullptr) {
            // The curve has changed, so the view is told to recompute its cache before the sheet
            // closes.
            animateView_->setRecomputeCache(true);
        }
        sheet()->endSheet(kSheetConfirm);
        return;
    }
    AlertRequest alert;
    alert.messageText = "Error in expression!";
    alert.informativeText = QString::fromStdString(errorText);
    // The alert is parented to the sheet, which stays open so the expression or frames can be
    // corrected and OK pressed again.
    alert.sheetParent = window();
    alertService().runAlert(alert);
}

void ExpressionWindowController::cancelClick() {
    sheet()->endSheet(kSheetCancel);
}

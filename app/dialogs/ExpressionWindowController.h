#pragma once
// The calculator sheet: applies an arithmetic expression to one keyframe
// curve over a frame range, to the curve's stored points (plain mode) or to
// the curve sampled at every frame (time-aware mode, where `t` is the frame).
// The change is made under the animate view's draw lock after an undo
// checkpoint, which is dropped again when the expression fails.

#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/windowController.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SheetDialog;

class ExpressionWindowController : public WindowController, public ExpressionWindowInterface {
public:
    ExpressionWindowController();

    void setInterp(basicInterpolator* curve, const std::string& name) override;
    void updateUI() override;
    void beginSheet(QWidget* parent, AnimateViewInterface* animateView) override;

    // OK: applies; the sheet stays open with an alert when the expression fails.
    void okClick();
    // Changes nothing; ends the sheet with the cancel code.
    void cancelClick();

    basicInterpolator* getTargetInterp() const { return target_interp; }
    QLineEdit* getExpressionTextField() { return expressionTextField; }
    QLineEdit* getStartTimeText() { return startTimeText; }
    QLineEdit* getEndTimeText() { return endTimeText; }
    QCheckBox* getTimeAwareBtn() { return timeAwareBtn; }
    QLabel* getTargetLabel() { return targetLabel; }

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;

private:
    SheetDialog* sheet();

    basicInterpolator* target_interp = nullptr;
    std::string target_name;
    AnimateViewInterface* animateView_ = nullptr;
    QLabel* targetLabel = nullptr;
    QLineEdit* startTimeText = nullptr;
    QLineEdit* endTimeText = nullptr;
    QLineEdit* expressionTextField = nullptr;
    QCheckBox* timeAwareBtn = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
};

#pragma once
// The transform dialog: the rig view's selected region moved, turned and
// scaled by typed values. The angle is shown in degrees and stored in radians.

#include "app/shell/DialogInterfaces.h"
#include "platform/ui/windowController.h"

#include <functional>

class QLineEdit;
class QPushButton;
class RigViewInterface;

class TransformDialog : public WindowController, public TransformDialogInterface {
public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kRadiansToDegrees = 57.29578f;

    TransformDialog();
    void beginTransformSheet(QWidget* parent) override;
    // Fills the fields from the rig view's selected region, when there is one.
    void refreshUI();
    // Applies the fields under one checkpoint of main mode 1 and ends the
    // sheet. A field that is no finite number, or a scale of 0 (the region
    // would collapse and could not be inverted), is refused with an alert:
    // nothing is recorded and the sheet stays.
    bool okClick();
    void cancelClick();
    // Where the transform goes; the main window's rig view unless replaced.
    void setRigViewProvider(std::function<RigViewInterface*()> provider) { rigView_ = std::move(provider); }

    QLineEdit* posX_Text = nullptr;
    QLineEdit* posY_Text = nullptr;
    QLineEdit* angle_Text = nullptr;
    QLineEdit* scaleX_Text = nullptr;
    QLineEdit* scaleY_Text = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    QWidget* loadWindow() override;

private:
    std::function<RigViewInterface*()> rigView_;
};

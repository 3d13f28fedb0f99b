#pragma once
// The region-motor panel of the animate mode: the first selected region's
// deform motor (name, type, keyed properties; install, remove, edit) and the
// region's switches for dual-quaternion skinning and image swapping, with the
// two image-swap editors.

#include "app/panels/MotorPanelBase.h"

class PanelAnimateView;
class PropertyInspectorView;
class QAction;
class QCheckBox;
class QLabel;
class QToolButton;

class DeformMotorEditView : public MotorPanelBase {
public:
    DeformMotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                        TimelineAccess timeline = {}, QWidget* parent = nullptr);
    ~DeformMotorEditView() override;

    void updateViewData();
    void placeUI() override;

    // Install follows the region selection, remove its motor.
    void motorSelectionNotify();

    void installMotorBtnClick();
    void removeMotorBtnClick();
    void editMotorBtnClick();
    void disableDqSwitchBtnClick();
    void enableImageSwitchBtnClick();
    // The two image-swap editors; a confirmed sheet re-bakes.
    void spriteManagerImageSwapClick();
    void localImageSwapClick();

    QToolButton* installButton() const { return installMotorBtn; }
    QToolButton* removeButton() const { return removeMotorBtn; }
    QToolButton* editButton() const { return editMotorBtn; }
    QToolButton* imageSwapButton() const { return configureImageSwitchBtn; }
    QAction* spriteManagerAction() const { return spriteManagerAction_; }
    QAction* localImageAction() const { return localImageAction_; }
    QCheckBox* disableDqSwitch() const { return disableDqSwitchBtn; }
    QCheckBox* imageSwitch() const { return enableImageSwitchBtn; }

private:
    void openImageSwapSheet(const char* accessor);
    void updateImageSwapControls();

    QToolButton* installMotorBtn = nullptr;
    QToolButton* removeMotorBtn = nullptr;
    QToolButton* editMotorBtn = nullptr;
    QToolButton* configureImageSwitchBtn = nullptr;
    QAction* spriteManagerAction_ = nullptr;
    QAction* localImageAction_ = nullptr;
    QCheckBox* disableDqSwitchBtn = nullptr;
    QCheckBox* enableImageSwitchBtn = nullptr;
};

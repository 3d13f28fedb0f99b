#pragma once
// The region-motor panel of the animate mode: the first selected region's
// deform motor (name, type, keyed properties) and the region's switches for
// dual-quaternion skinning and image swapping.

#include "app/panels/MotorPanelBase.h"

class PanelAnimateView;
class PropertyInspectorView;
class QCheckBox;
class QLabel;

class DeformMotorEditView : public MotorPanelBase {
public:
    DeformMotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                        QWidget* parent = nullptr);
    ~DeformMotorEditView() override;

    void updateViewData();
    void placeUI() override;

    void disableDqSwitchBtnClick();
    void enableImageSwitchBtnClick();

    QCheckBox* disableDqSwitch() const { return disableDqSwitchBtn; }
    QCheckBox* imageSwitch() const { return enableImageSwitchBtn; }

private:
    QCheckBox* disableDqSwitchBtn = nullptr;
    QCheckBox* enableImageSwitchBtn = nullptr;
};

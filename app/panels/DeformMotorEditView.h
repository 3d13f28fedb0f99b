#pragma once
// The region-motor panel of the animate mode: the first selected region's
// deform motor (name, type, keyed properties) and the region's switches for
// dual-quaternion skinning and image swapping.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>

class PanelAnimateView;
class PropertyInspectorView;
class QCheckBox;
class QLabel;

class DeformMotorEditView : public QWidget, public MotorPanelInterface {
public:
    DeformMotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                        QWidget* parent = nullptr);
    ~DeformMotorEditView() override;

    void updateViewData();
    void updatePropertiesView();
    PropertyInspectorView* getPropertyView() const { return properties_inspector_view; }
    QWidget* viewWidget() override { return this; }
    void placeUI() override;
    void clearEditedMotor() override;

    void disableDqSwitchBtnClick();
    void enableImageSwitchBtnClick();

    QLabel* nameValue() const { return nameValueLabel; }
    QLabel* typeValue() const { return typeValueLabel; }
    QCheckBox* disableDqSwitch() const { return disableDqSwitchBtn; }
    QCheckBox* imageSwitch() const { return enableImageSwitchBtn; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelAnimateView* animateView_;
    QLabel* nameLabel = nullptr;
    QLabel* typeLabel = nullptr;
    QLabel* nameValueLabel = nullptr;
    QLabel* typeValueLabel = nullptr;
    QCheckBox* disableDqSwitchBtn = nullptr;
    QCheckBox* enableImageSwitchBtn = nullptr;
    PropertyInspectorView* properties_inspector_view = nullptr;
};

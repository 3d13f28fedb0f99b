#pragma once
// What the bone-motor and region-motor panels share: the motor's name and
// type above the controls and a property inspector below them.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>

class PanelAnimateView;
class PropertyInspectorView;
class QLabel;

class MotorPanelBase : public QWidget, public MotorPanelInterface {
public:
    // inspectorMode: 0 follows bone motors, 1 region motors.
    MotorPanelBase(const char* className, PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                   int inspectorMode, QWidget* parent);
    ~MotorPanelBase() override;

    QWidget* viewWidget() override { return this; }
    // The inspector lets go of its motor and shows nothing.
    void clearEditedMotor() override;
    void updatePropertiesView();
    PropertyInspectorView* getPropertyView() const { return properties_inspector_view; }
    QLabel* nameValue() const { return nameValueLabel; }
    QLabel* typeValue() const { return typeValueLabel; }

protected:
    // The name and type rows at the top; the inspector fills the panel below top.
    void placeCommonUI(int inspectorTop);
    void resizeEvent(QResizeEvent* event) override;

    PanelAnimateView* animateView_;
    QLabel* nameLabel = nullptr;
    QLabel* typeLabel = nullptr;
    QLabel* nameValueLabel = nullptr;
    QLabel* typeValueLabel = nullptr;
    PropertyInspectorView* properties_inspector_view = nullptr;
};

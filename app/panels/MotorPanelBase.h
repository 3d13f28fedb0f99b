#pragma once
// What the bone-motor and region-motor panels share: the motor's name and
// type above the controls and a property inspector below them.

#include "app/panels/MotorPanes.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>

class PanelAnimateView;
class PropertyInspectorView;
class QLabel;
class QMenu;
class QToolButton;

class MotorPanelBase : public QWidget, public MotorPanelInterface {
public:
    // inspectorMode: 0 follows bone motors, 1 region motors.
    MotorPanelBase(const char* className, PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                   TimelineAccess timeline, int inspectorMode, QWidget* parent);
    ~MotorPanelBase() override;

    QWidget* viewWidget() override { return this; }
    // The inspector lets go of its motor and shows nothing.
    void clearEditedMotor() override;
    void updatePropertiesView();
    PropertyInspectorView* getPropertyView() const { return properties_inspector_view; }
    QLabel* nameValue() const { return nameValueLabel; }
    QLabel* typeValue() const { return typeValueLabel; }

protected:
    QToolButton* makeButton(const char* title, const char* toolTip);
    // The button opens the menu (titled) on a click.
    static QMenu* attachMenu(QToolButton* button, const char* title);
    // The name and type rows at the top; the inspector fills the panel below top.
    void placeCommonUI(int inspectorTop);
    void resizeEvent(QResizeEvent* event) override;

    PanelAnimateView* animateView_;
    TimelineAccess timeline_;
    QLabel* nameLabel = nullptr;
    QLabel* typeLabel = nullptr;
    QLabel* nameValueLabel = nullptr;
    QLabel* typeValueLabel = nullptr;
    PropertyInspectorView* properties_inspector_view = nullptr;
};

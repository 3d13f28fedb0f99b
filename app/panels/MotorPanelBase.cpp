/*
 * Builds the controls every motor panel shares: the name and type rows with bold value labels, and
 * a PropertyInspectorView set to the mode passed in. Subclasses add their own buttons through
 * makeButton and attachMenu and position them in placeUI. placeUI is expected to end with
 * placeCommonUI, given the first free y, so the inspector fills what is left. Each resize calls
 * placeUI again. The destructor removes the notification observers registered for this panel.
 */
#include "app/panels/MotorPanelBase.h"

#include "app/panels/PropertyInspectorView.h"
#include "platform/ui/notificationCenter.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

QLabel* boldLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(12);
    label->setFont(font);
    return label;
}

} // namespace

MotorPanelBase::MotorPanelBase(const char* className, PanelAnimateView* animateView,
                               std::function<void(int)> moveTransport, TimelineAccess timeline, int inspectorMode,
                               QWidget* parent)
    : QWidget(parent), animateView_(animateView), timeline_(std::move(timeline)) {
    setObjectName(className);
    nameLabel = new QLabel("Motor Name:", this);
    nameValueLabel = boldLabel(this);
    typeLabel = new QLabel("Motor Type:", this);
    typeValueLabel = boldLabel(this);
    properties_inspector_view = new PropertyInspectorView(animateView, std::move(moveTransport), this);
    properties_inspector_view->setMode(inspectorMode);
}

MotorPanelBase::~MotorPanelBase() { NotificationCenter::removeObservers(this); }

// The inspector drops its motor, removes its controls and redraws empty.
void MotorPanelBase::clearEditedMotor() {
    properties_inspector_view->setInterpolateManager(nullptr);
    properties_inspector_view->removeUI();
    properties_inspector_view->updateUI();
}

QToolButton* MotorPanelBase::makeButton(const char* title, const char* toolTip) {
    auto* button = new QToolButton(this);
    button->setText(title);
    button->setToolTip(toolTip);
    return button;
}

QMenu* MotorPanelBase::attachMenu(QToolButton* button, const char* title) {
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(title, button);
    button->setMenu(menu);
    return menu;
}

void MotorPanelBase::updatePropertiesView() { properties_inspector_view->resyncUI(); }

void MotorPanelBase::placeCommonUI(int inspectorTop) {
    nameLabel->setGeometry(5, 5, 80, 20);
    nameValueLabel->setGeometry(85, 5, 250, 20);
    typeLabel->setGeometry(5, 25, 80, 20);
    typeValueLabel->setGeometry(85, 25, 250, 20);
    // The inspector spans the width less 5 px on each side and ends 5 px above the bottom.
    // std::max clamps a negative size to 0; for example, a 40 px high panel with inspectorTop 155
    // gives height 0 instead of -120.
    properties_inspector_view->setGeometry(5, inspectorTop, std::max(0, width() - 10),
                                           std::max(0, height() - inspectorTop - 5));
    properties_inspector_view->updateUI();
}

void MotorPanelBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize reruns the subclass's full layout, so the inspector tracks the panel's size.
    placeUI();
}

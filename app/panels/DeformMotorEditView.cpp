#include "app/panels/DeformMotorEditView.h"

#include "app/panels/PanelAnimateView.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/dataExchangeWorker.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

namespace {

meshRenderRegion* firstSelectedRegion() {
    const std::vector<meshRenderRegion*>& regions = EngineAppUtilities::getSelectedRegions();
    return regions.empty() ? nullptr : regions.front();
}

QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(12);
    label->setFont(font);
    return label;
}

} // namespace

DeformMotorEditView::DeformMotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                                         QWidget* parent)
    : QWidget(parent), animateView_(animateView) {
    setObjectName("DeformMotorEditView");
    nameLabel = new QLabel("Motor Name:", this);
    nameValueLabel = valueLabel(this);
    typeLabel = new QLabel("Motor Type:", this);
    typeValueLabel = valueLabel(this);
    enableImageSwitchBtn = new QCheckBox("Enable Image Swap", this);
    enableImageSwitchBtn->setToolTip("Enables image swapping for this region.");
    enableImageSwitchBtn->hide();
    connect(enableImageSwitchBtn, &QCheckBox::clicked, this, [this] { enableImageSwitchBtnClick(); });
    disableDqSwitchBtn = new QCheckBox("Disable DQ Deform", this);
    disableDqSwitchBtn->setToolTip("Disables/Enables Dual Quaternion Deformation on this region.");
    disableDqSwitchBtn->hide();
    connect(disableDqSwitchBtn, &QCheckBox::clicked, this, [this] { disableDqSwitchBtnClick(); });
    properties_inspector_view = new PropertyInspectorView(animateView, std::move(moveTransport), this);
    properties_inspector_view->setMode(1);
    placeUI();
    NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { updateViewData(); });
}

DeformMotorEditView::~DeformMotorEditView() { NotificationCenter::removeObservers(this); }

void DeformMotorEditView::updateViewData() {
    meshRenderRegion* region = firstSelectedRegion();
    for (QCheckBox* box : {enableImageSwitchBtn, disableDqSwitchBtn}) {
        box->setVisible(region != nullptr);
    }
    if (region != nullptr) {
        enableImageSwitchBtn->setChecked(region->getUseUvWarp());
        disableDqSwitchBtn->setChecked(!region->getUseDq());
    }
    meshDeformMotor* motor = EngineAppUtilities::getSelectedRegionDeformMotor();
    properties_inspector_view->setInterpolateManager(motor);
    QTimer::singleShot(0, this, [this] { updatePropertiesView(); });
    if (motor == nullptr) {
        // No motor: nothing of the previous region's motor stays on screen.
        nameValueLabel->clear();
        typeValueLabel->clear();
        return;
    }
    const dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorker(motor->getTypeName());
    nameValueLabel->setText(worker == nullptr ? "<EMPTY>" : QString::fromStdString(motor->getName()));
    typeValueLabel->setText(worker == nullptr ? "<EMPTY>" : QString::fromStdString(worker->getDisplayName()));
}

void DeformMotorEditView::clearEditedMotor() {
    properties_inspector_view->setInterpolateManager(nullptr);
    properties_inspector_view->removeUI();
    properties_inspector_view->updateUI();
}

void DeformMotorEditView::updatePropertiesView() { properties_inspector_view->resyncUI(); }

void DeformMotorEditView::disableDqSwitchBtnClick() {
    meshRenderRegion* region = firstSelectedRegion();
    meshDeformMotorManager* manager = EngineAppUtilities::getDeformMotorManager();
    if (region == nullptr || manager == nullptr) {
        return;
    }
    {
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            disableDqSwitchBtn->setChecked(!disableDqSwitchBtn->isChecked());
            return;
        }
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
        manager->setRegionDisableDQ(region, disableDqSwitchBtn->isChecked());
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
}

void DeformMotorEditView::enableImageSwitchBtnClick() {
    meshRenderRegion* region = firstSelectedRegion();
    meshUVMotorManager* manager = EngineAppUtilities::getUVMotorManager();
    if (region == nullptr || manager == nullptr) {
        return;
    }
    const bool on = enableImageSwitchBtn->isChecked();
    {
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            enableImageSwitchBtn->setChecked(!on);
            return;
        }
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
        region->setUseUvWarp(on);
        if (on) {
            manager->addMotorForRegion(region); // none added when the region has one
        } else if (const auto* motor = manager->getMotorForRegion(region)) {
            // Deleted with its keys; the checkpoint above brings it back.
            manager->removeMotor(motor);
        }
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
}

void DeformMotorEditView::placeUI() {
    nameLabel->setGeometry(5, 5, 80, 20);
    nameValueLabel->setGeometry(85, 5, 250, 20);
    typeLabel->setGeometry(5, 25, 80, 20);
    typeValueLabel->setGeometry(85, 25, 250, 20);
    enableImageSwitchBtn->setGeometry(5, 50, 210, 25);
    disableDqSwitchBtn->setGeometry(5, 80, 210, 25);
    const int top = 110;
    properties_inspector_view->setGeometry(5, top, std::max(0, width() - 10), std::max(0, height() - top - 5));
    properties_inspector_view->updateUI();
}

void DeformMotorEditView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeUI();
}

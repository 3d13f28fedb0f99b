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

} // namespace

DeformMotorEditView::DeformMotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                                         QWidget* parent)
    : MotorPanelBase("DeformMotorEditView", animateView, std::move(moveTransport), 1, parent) {
    enableImageSwitchBtn = new QCheckBox("Enable Image Swap", this);
    enableImageSwitchBtn->setToolTip("Enables image swapping for this region.");
    enableImageSwitchBtn->hide();
    connect(enableImageSwitchBtn, &QCheckBox::clicked, this, [this] { enableImageSwitchBtnClick(); });
    disableDqSwitchBtn = new QCheckBox("Disable DQ Deform", this);
    disableDqSwitchBtn->setToolTip("Disables/Enables Dual Quaternion Deformation on this region.");
    disableDqSwitchBtn->hide();
    connect(disableDqSwitchBtn, &QCheckBox::clicked, this, [this] { disableDqSwitchBtnClick(); });
    placeUI();
    NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { updateViewData(); });
}

DeformMotorEditView::~DeformMotorEditView() = default;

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

void DeformMotorEditView::disableDqSwitchBtnClick() {
    meshRenderRegion* region = firstSelectedRegion();
    meshDeformMotorManager* manager = EngineAppUtilities::getDeformMotorManager();
    if (region == nullptr || manager == nullptr) {
        return;
    }
    const bool disable = disableDqSwitchBtn->isChecked();
    if (!editUnderDrawLock(animateView_, true, [&] { manager->setRegionDisableDQ(region, disable); })) {
        disableDqSwitchBtn->setChecked(!disable);
        return;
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
    const bool done = editUnderDrawLock(animateView_, true, [&] {
        region->setUseUvWarp(on);
        if (on) {
            manager->addMotorForRegion(region); // none added when the region has one
        } else if (const auto* motor = manager->getMotorForRegion(region)) {
            // Deleted with its keys; the checkpoint before the edit brings it back.
            manager->removeMotor(motor);
        }
    });
    if (!done) {
        enableImageSwitchBtn->setChecked(!on);
        return;
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
}

void DeformMotorEditView::placeUI() {
    enableImageSwitchBtn->setGeometry(5, 50, 210, 25);
    disableDqSwitchBtn->setGeometry(5, 80, 210, 25);
    placeCommonUI(110);
}

/*
 * Runs the region-motor panel for the first selected region. A region-motor selection notification
 * calls updateViewData, which fills the labels, the switches and the property inspector, and then
 * motorSelectionNotify, which enables install and remove. Remove and the two switches edit the
 * document through editUnderDrawLock. When that answers false, the switch is set back or the view
 * is re-read. When it succeeds, the animate view is told to recompute its cache. Install and the
 * image-swap menu entries open panel sheets and are enabled only when PanelWindows finds those
 * sheets.
 */
#include "app/panels/DeformMotorEditView.h"

#include "app/panels/MotorPanelWindows.h"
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
#include "platform/ui/sheetDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

// Only the front of the selection counts; with several regions selected, the rest are ignored, and
// an empty selection gives null.
meshRenderRegion* firstSelectedRegion() {
    const std::vector<meshRenderRegion*>& regions = EngineAppUtilities::getSelectedRegions();
    return regions.empty() ? nullptr : regions.front();
}

} // namespace

DeformMotorEditView::DeformMotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                                         TimelineAccess timeline, QWidget* parent)
    : MotorPanelBase("DeformMotorEditView", animateView, std::move(moveTransport), std::move(timeline), 1, parent) {
    installMotorBtn = makeButton("Install Motor",
                                  "Installs a new deformation motor to the selected region. This will overwrite any "
                                  "existing motor affecting the selected region.");
    // Every control starts disabled or hidden; the selection notification and updateViewData
    // decide what shows.
    installMotorBtn->setEnabled(false);
    connect(installMotorBtn, &QToolButton::clicked, this, [this] { installMotorBtnClick(); });
    removeMotorBtn = makeButton("Remove Motor", "Removes the motor from this region.");
    removeMotorBtn->setEnabled(false);
    connect(removeMotorBtn, &QToolButton::clicked, this, [this] { removeMotorBtnClick(); });
    editMotorBtn = makeButton("Edit Motor", "Enters motor edit mode.");
    editMotorBtn->hide();
    connect(editMotorBtn, &QToolButton::clicked, this, [this] { editMotorBtnClick(); });

    enableImageSwitchBtn = new QCheckBox("Enable Image Swap", this);
    enableImageSwitchBtn->setToolTip("Enables image swapping for this region.");
    enableImageSwitchBtn->hide();
    connect(enableImageSwitchBtn, &QCheckBox::clicked, this, [this] { enableImageSwitchBtnClick(); });
    configureImageSwitchBtn = makeButton("Image Swap", "Setup image swapping parameters.");
    // The menu's two actions are kept so updateImageSwapControls can enable each one by whether
    // its sheet exists.
    QMenu* swapMenu = attachMenu(configureImageSwitchBtn, "Image Swap Method");
    spriteManagerAction_ = swapMenu->addAction("Sprite Frame Manager", this, [this] { spriteManagerImageSwapClick(); });
    localImageAction_ = swapMenu->addAction("Local Region Image", this, [this] { localImageSwapClick(); });
    configureImageSwitchBtn->hide();
    configureImageSwitchBtn->setEnabled(false);
    disableDqSwitchBtn = new QCheckBox("Disable DQ Deform", this);
    disableDqSwitchBtn->setToolTip("Disables/Enables Dual Quaternion Deformation on this region.");
    disableDqSwitchBtn->hide();
    connect(disableDqSwitchBtn, &QCheckBox::clicked, this, [this] { disableDqSwitchBtnClick(); });
    placeUI();
    // Order matters: updateViewData refreshes the controls first, then motorSelectionNotify sets
    // install and remove from the same selection.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        updateViewData();
                                        motorSelectionNotify();
                                    });
}

DeformMotorEditView::~DeformMotorEditView() = default;

void DeformMotorEditView::updateViewData() {
    meshRenderRegion* region = firstSelectedRegion();
    // The casts give the initializer list one element type, since the checkboxes and the tool
    // button differ.
    for (QWidget* control : {static_cast<QWidget*>(enableImageSwitchBtn), static_cast<QWidget*>(configureImageSwitchBtn),
                             static_cast<QWidget*>(disableDqSwitchBtn)}) {
        control->setVisible(region != nullptr);
    }
    if (region != nullptr) {
        enableImageSwitchBtn->setChecked(region->getUseUvWarp());
        // The checkbox means "disable", so it is checked when the region does not use DQ.
        disableDqSwitchBtn->setChecked(!region->getUseDq());
    }
    // Runs whether or not a region is selected; without one, the image-swap button is still
    // enabled from the checkbox's last state.
    updateImageSwapControls();
    editMotorBtn->hide();
    meshDeformMotor* motor = EngineAppUtilities::getSelectedRegionDeformMotor();
    // A null motor empties the inspector, so it never keeps a previous region's motor.
    properties_inspector_view->setInterpolateManager(motor);
    // Zero-delay single shot: the properties view is refreshed on a later turn of the event loop,
    // after this update has returned.
    QTimer::singleShot(0, this, [this] { updatePropertiesView(); });
    if (motor == nullptr) {
        // No motor: nothing of the previous region's motor stays on screen.
        nameValueLabel->clear();
        typeValueLabel->clear();
        return;
    }
    const dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorker(motor->getTypeName());
    // A motor whose type name has no registered worker shows "<EMPTY>" for both its name and its
    // type, not only the type.
    nameValueLabel->setText(worker == nullptr ? "<EMPTY>" : QString::fromStdString(motor->getName()));
    typeValueLabel->setText(worker == nullptr ? "<EMPTY>" : QString::fromStdString(worker->getDisplayName()));
    if (worker != nullptr && worker->getProperty("MOTOR_EDIT") == "YES") {
        editMotorBtn->show();
        // The animate view's edit mode comes with its gizmos; until then Edit stays off.
        editMotorBtn->setEnabled(animateView_ != nullptr && animateView_->hasDeformEditMode());
    }
}

void DeformMotorEditView::updateImageSwapControls() {
    configureImageSwitchBtn->setEnabled(enableImageSwitchBtn->isChecked());
    // Each menu action is enabled only while its sheet window can be found, so a missing editor is
    // never offered.
    spriteManagerAction_->setEnabled(PanelWindows::findSheet(PanelWindows::kSpriteSwap) != nullptr);
    localImageAction_->setEnabled(PanelWindows::findSheet(PanelWindows::kSwapImage) != nullptr);
}

void DeformMotorEditView::motorSelectionNotify() {
    meshRenderRegion* region = firstSelectedRegion();
    // Install needs both a selected region and the install sheet; remove needs a region that
    // already has a deform motor.
    installMotorBtn->setEnabled(region != nullptr &&
                                PanelWindows::findSheet(PanelWindows::kDeformMotorInstall) != nullptr);
    removeMotorBtn->setEnabled(region != nullptr && EngineAppUtilities::getSelectedRegionDeformMotor() != nullptr);
}

void DeformMotorEditView::installMotorBtnClick() {
    if (PanelSheetWindow* sheet = PanelWindows::findSheet(PanelWindows::kDeformMotorInstall)) {
        // With no install sheet the click does nothing; the sheet's result is not handled here.
        sheet->presentForPanel(window(), {});
    }
}

void DeformMotorEditView::removeMotorBtnClick() {
    meshDeformMotor* motor = EngineAppUtilities::getSelectedRegionDeformMotor();
    meshDeformMotorManager* manager = EngineAppUtilities::getDeformMotorManager();
    // With no motor or no manager, nothing is touched, not even the inspector.
    if (motor == nullptr || manager == nullptr) {
        return;
    }
    // The inspector and the panes let go of the motor before it is deleted.
    properties_inspector_view->setInterpolateManager(nullptr);
    MotorPanes(timeline_).clear();
    // Inside the lock the region stops using local and post displacements, the motor is detached
    // from every worker node, and only then removed. Detaching must come first, since the motor is
    // deleted afterwards.
    const bool removed = editUnderDrawLock(animateView_, true, [&] {
        if (meshRenderRegion* region = motor->getRegion()) {
            region->setUseLocalDisplacements(false);
            region->setUsePostDisplacements(false);
        }
        dataWorkerRegistry::getInstance().detachNodeEverywhere(motor);
        manager->removeMotor(motor);
    });
    // Runs on both outcomes, because the inspector was already emptied before the attempt.
    updatePropertiesView();
    // If the edit did not run, the motor still exists; updateViewData hands it back to the
    // inspector and labels.
    if (!removed) {
        updateViewData();
        return;
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    // Other views hear that the region changed, and the key and curve panes drop the interpolators
    // they show.
    NotificationCenter::post(MAIN_NOTIFY_REGION_NEW_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    removeMotorBtn->setEnabled(false);
    updateViewData();
}

void DeformMotorEditView::editMotorBtnClick() {
    meshDeformMotor* motor = EngineAppUtilities::getSelectedRegionDeformMotor();
    // Guards match the Edit button's enable rule, so a stale click on a view without edit mode is
    // ignored.
    if (motor == nullptr || animateView_ == nullptr || !animateView_->hasDeformEditMode()) {
        return;
    }
    // An undo checkpoint is taken before entering edit render, so the motor edits that follow can
    // be undone.
    EngineAppUtilities::addUndoCheckpoint(2, true, true);
    animateView_->switchToDeformEditRender(true, motor->getTypeName());
}

void DeformMotorEditView::disableDqSwitchBtnClick() {
    meshRenderRegion* region = firstSelectedRegion();
    meshDeformMotorManager* manager = EngineAppUtilities::getDeformMotorManager();
    if (region == nullptr || manager == nullptr) {
        return;
    }
    const bool disable = disableDqSwitchBtn->isChecked();
    if (!editUnderDrawLock(animateView_, true, [&] { manager->setRegionDisableDQ(region, disable); })) {
        // The checkbox is set back to match the region, which the failed edit left unchanged.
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
    // The panes are cleared only when turning off a region that has a UV motor; turning on deletes
    // nothing.
    if (!on && manager->getMotorForRegion(region) != nullptr) {
        // The key pane may show the motor that is about to be deleted.
        MotorPanes(timeline_).clear();
    }
    // The warp flag and the motor list change together under one lock, so a drawn frame never sees
    // one without the other.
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
    // Reached only on success, so the image-swap button follows the checkbox's new state.
    updateImageSwapControls();
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
}

void DeformMotorEditView::openImageSwapSheet(const char* accessor) {
    PanelSheetWindow* sheet = PanelWindows::findSheet(accessor);
    // Without a sheet or a selected region, no editor opens.
    if (sheet == nullptr || firstSelectedRegion() == nullptr) {
        return;
    }
    // The sheet may finish after this panel is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<DeformMotorEditView> self(this);
    sheet->presentForPanel(window(), [self](int code) {
        // Only a confirmed sheet marks the cache for recompute; any other code leaves the animate
        // view alone.
        if (self != nullptr && code == kSheetConfirm && self->animateView_ != nullptr) {
            self->animateView_->setRecomputeCache(true);
        }
    });
}

void DeformMotorEditView::spriteManagerImageSwapClick() { openImageSwapSheet(PanelWindows::kSpriteSwap); }

void DeformMotorEditView::localImageSwapClick() { openImageSwapSheet(PanelWindows::kSwapImage); }

// Fixed pixel layout: two columns at x 5 and 185, rows 35 apart starting at y 50.
void DeformMotorEditView::placeUI() {
    installMotorBtn->setGeometry(5, 50, 156, 30);
    removeMotorBtn->setGeometry(185, 50, 156, 30);
    editMotorBtn->setGeometry(5, 85, 156, 30);
    enableImageSwitchBtn->setGeometry(5, 120, 175, 30);
    configureImageSwitchBtn->setGeometry(185, 120, 156, 30);
    disableDqSwitchBtn->setGeometry(5, 155, 210, 30);
    placeCommonUI(190);
}

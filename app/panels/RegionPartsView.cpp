/*
 * Lists the regions of the character's first render composition and ties that list to region
 * selection and region motors. RegionPartSource builds the rows and handles renames, and it
 * answers motorOf and motorNameTaken for its DrivenPartSource base. Selecting a row under the draw
 * lock makes that region the only selected one. doMotorSelection then sends the region's deform,
 * UV swap and opacity motors to the timeline panes. Notifications keep the list in step: a user
 * region selection reselects rows, a new region reloads them, and rig and deform mode switches
 * enable or disable the list.
 */
#include "app/panels/DrivenPartSource.h"
#include "app/panels/PanelAnimateView.h"
#include "app/panels/PartListView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

namespace {

constexpr const char* kRegionGroup = "animateRegions";

meshDeformMotor* deformMotorOf(const meshRenderRegion* region) {
    meshDeformMotorManager* manager = EngineAppUtilities::getDeformMotorManager();
    // Null when the region or the deform manager is missing, or when the manager has no motor for
    // the region.
    return manager == nullptr || region == nullptr ? nullptr : manager->getMotorForRegion(region);
}

class RegionPartSource : public DrivenPartSource<meshDeformMotor> {
public:
    explicit RegionPartSource(PanelAnimateView* animateView) : DrivenPartSource(animateView, "Region", kRegionGroup) {}

    std::vector<PartRow> buildRows() override {
        std::vector<PartRow> rows;
        renderPoseMeshEntity* character = EngineAppUtilities::getCharacterRenderEntity();
        // With no character, no compositions or a null first composition the list is empty. Only
        // the first composition's regions are listed, in their stored order.
        if (character == nullptr || character->getRenderCompositions().empty() ||
            character->getRenderCompositions().front() == nullptr) {
            return rows;
        }
        for (const std::unique_ptr<meshRenderRegion>& region : character->getRenderCompositions().front()->getRegions()) {
            rows.push_back(PartRow{region->getName(), region.get(), -1, {}});
        }
        return rows;
    }

    bool renamePart(const PartRow& row, const std::string& typed) override {
        auto* region = static_cast<meshRenderRegion*>(row.object);
        if (region == nullptr || animateView_ == nullptr) {
            return false;
        }
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        // A typed name is refused when meshBoneUtil::findTriPackage finds a package of that name
        // in the rig.
        std::optional<std::string> name = acceptedRename(typed, row.name, [rig](const std::string& text) {
            return meshBoneUtil::findTriPackage(rig, text) != nullptr;
        });
        if (!name) {
            return false;
        }
        // The undo checkpoint comes first, then the rename, then the notification that clears
        // interpolators.
        EngineAppUtilities::addUndoCheckpoint(2, false, true);
        animateView_->renameRegion(region, *name);
        NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
        return true;
    }

protected:
    meshDeformMotor* motorOf(const PartRow& row) const override { return deformMotorOf(static_cast<meshRenderRegion*>(row.object)); }
    // Only asked about a part that has a motor, so the manager exists.
    bool motorNameTaken(const std::string& name) const override {
        return EngineAppUtilities::getDeformMotorManager()->getMotorByName(name) != nullptr;
    }
};

} // namespace

RegionPartsView::RegionPartsView(PanelAnimateView* animateView, TimelineAccess timeline, QWidget* parent)
    : PartListView(std::make_unique<RegionPartSource>(animateView), false, parent), animateView_(animateView),
      timeline_(std::move(timeline)) {
    setObjectName("RegionPartsView");
    NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { updateRegionSelection(); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_NEW_CHANGE,
                                    [this](const NotificationCenter::Notification&) { reloadData(); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_RIG_MODE_SWITCH,
                                    [this](const NotificationCenter::Notification&) { setEnabled(true); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH,
                                    [this](const NotificationCenter::Notification&) { setEnabled(false); });
}

RegionPartsView::~RegionPartsView() { NotificationCenter::removeObservers(this); }

void RegionPartsView::updateRegionSelection() {
    // Mirrors the engine's selected regions into the list by name.
    std::vector<std::string> names;
    for (const meshRenderRegion* region : EngineAppUtilities::getSelectedRegions()) {
        names.push_back(region->getName());
    }
    selectNames(names);
}

void RegionPartsView::rowsSelected(const std::vector<const PartRow*>& rows) {
    {
        // If the draw lock can't be taken, the selection stays as it was and nothing is posted.
        // The inner block releases the lock before the notification and motor selection run.
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            return;
        }
        std::vector<meshRenderRegion*>& selected = EngineAppUtilities::getSelectedRegions();
        selected.clear();
        // Only the first row counts: selecting three rows selects one region, and selecting none
        // clears the selection.
        if (!rows.empty()) {
            selected.push_back(static_cast<meshRenderRegion*>(rows.front()->object));
        }
    }
    NotificationCenter::post(MAIN_NOTIFY_REGION_SELECTION_CHANGE, this);
    doMotorSelection();
}

void RegionPartsView::doMotorSelection() {
    MotorPanes panes(timeline_);
    // Deform and opacity motors go to both panes; an image swap is keyed, not
    // a curve: the key pane only. The motor taken last is in focus.
    auto both = [&panes](interpolatorManager* motor) {
        MotorPanes::add(panes.keys(), motor);
        MotorPanes::add(panes.curves(), motor);
    };
    std::string focus;
    // Motors are taken in the order deform, swap, opacity. A region with both a deform and an
    // opacity motor therefore puts the opacity motor in focus.
    if (meshDeformMotor* deform = EngineAppUtilities::getSelectedRegionDeformMotor()) {
        both(deform);
        focus = deform->getName();
    }
    const std::vector<meshRenderRegion*>& regions = EngineAppUtilities::getSelectedRegions();
    if (!regions.empty()) {
        meshRenderRegion* region = regions.front();
        meshUVMotorManager* swaps = EngineAppUtilities::getUVMotorManager();
        // A swap motor is looked for only when the region uses UV warp and the UV manager exists.
        if (region->getUseUvWarp() && swaps != nullptr) {
            if (meshUVSwapMotor* swap = swaps->getMotorForRegion(region)) {
                MotorPanes::add(panes.keys(), swap);
                focus = swap->getName();
            }
        }
        meshOpacityMotorManager* opacities = EngineAppUtilities::getOpacityMotorManager();
        if (meshOpacityMotor* opacity = opacities == nullptr ? nullptr : opacities->getMotorForRegion(region)) {
            both(opacity);
            focus = opacity->getName();
        }
    }
    // After the panes update, observers of region motor selection are told, including
    // PropertyInspectorView in mode 1.
    panes.show({}, focus);
    NotificationCenter::post(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, this);
}

/*
 * Shows the animate mode's bone tree as a multi-select part list whose rows are tied to bone
 * motors. When the user selects rows, the document's selected bones are rewritten under the
 * animate view's draw lock, a selection change is posted, and the driving motors are chosen and
 * shown in the timeline's motor panes. A user bone-selection notification works the other way: it
 * selects rows from the document's selected bones, then redoes the motor selection. Renames go
 * through the animate view with an undo checkpoint.
 */
#include "app/panels/DrivenPartSource.h"
#include "app/panels/PanelAnimateView.h"
#include "app/panels/PartListView.h"
#include "app/panels/RigListViews.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QTimer>


namespace {

// Also used by rowsSelected, where visibility is looked up by this group and the row's name.
constexpr const char* kBoneGroup = "animateBones";

// A bone can have several motors; only the first is used, and null is returned without a manager,
// a bone or any motor.
meshBonesMotor* firstMotorOf(const meshBone* bone) {
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    if (manager == nullptr || bone == nullptr) {
        return nullptr;
    }
    std::vector<meshBonesMotor*> motors = manager->getMotorsWithBone(bone);
    return motors.empty() ? nullptr : motors.front();
}

class BonePartSource : public DrivenPartSource<meshBonesMotor> {
public:
    explicit BonePartSource(PanelAnimateView* animateView) : DrivenPartSource(animateView, "Bone", kBoneGroup) {}

    std::vector<PartRow> buildRows() override { return boneTreeRows(EngineAppUtilities::getBoneComposition()); }

    // Refused, changing nothing, when the bone, root or animate view is missing, or when
    // acceptedRename rejects the text.
    bool renamePart(const PartRow& row, const std::string& typed) override {
        auto* bone = static_cast<meshBone*>(row.object);
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        meshBone* root = rig == nullptr ? nullptr : rig->getRootBone();
        if (bone == nullptr || root == nullptr || animateView_ == nullptr) {
            return false;
        }
        std::optional<std::string> name = acceptedRename(
            typed, bone->getName(), [root](const std::string& text) { return root->getChildByName(text) != nullptr; });
        if (!name) {
            return false;
        }
        EngineAppUtilities::addUndoCheckpoint(2, false, true);
        animateView_->renameBone(bone, *name);
        return true;
    }

protected:
    // The row's object is a meshBone because the rows come from boneTreeRows.
    meshBonesMotor* motorOf(const PartRow& row) const override { return firstMotorOf(static_cast<meshBone*>(row.object)); }
    // Only asked about a part that has a motor, so the manager exists.
    bool motorNameTaken(const std::string& name) const override {
        return EngineAppUtilities::getBonesMotorManager()->findMotor(name) != nullptr;
    }
};

} // namespace

RigPartsView::RigPartsView(PanelAnimateView* animateView, TimelineAccess timeline, QWidget* parent)
    : PartListView(std::make_unique<BonePartSource>(animateView), true, parent), animateView_(animateView),
      timeline_(std::move(timeline)) {
    setObjectName("RigPartsView");
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        updateBonesSelection();
                                        doMotorSelection();
                                    });
}

RigPartsView::~RigPartsView() { NotificationCenter::removeObservers(this); }

void RigPartsView::reloadData() {
    // Always a reset, rig or not: rows must never outlive the bones they point at.
    PartListView::reloadData();
    if (!partModel()->rows().empty()) {
        // Deferred so the selection is applied after the reset; skipped when there are no rows to
        // select.
        QTimer::singleShot(0, this, [this] { updateBonesSelection(); });
    }
}

void RigPartsView::updateBonesSelection() {
    std::vector<std::string> names;
    for (const meshBone* bone : EngineAppUtilities::getSelectedBones()) {
        names.push_back(bone->getName());
    }
    // The outline selects by name, so each selected bone is found through its name.
    selectNames(names);
}

void RigPartsView::rowsSelected(const std::vector<const PartRow*>& rows) {
    {
        // Without the lock, neither the document's selection nor the motors change, and nothing is
        // posted.
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            return;
        }
        // A reference, so the document's own selection list is cleared and refilled.
        std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
        selected.clear();
        for (const PartRow* row : rows) {
            // A hidden bone's row can be selected; its bone is not.
            if (EngineAppUtilities::isItemVisible(kBoneGroup, row->name)) {
                selected.push_back(static_cast<meshBone*>(row->object));
            }
        }
    }
    // Posted after the lock is released, before the motors are chosen.
    NotificationCenter::post(MAIN_NOTIFY_BONE_SELECTION_CHANGE, this);
    doMotorSelection();
}

void RigPartsView::doMotorSelection() {
    {
        // Only the motor update runs under the lock; the panes are shown after it is released.
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            return;
        }
        EngineAppUtilities::updateSelectedBoneMotor();
    }
    MotorPanes panes(timeline_);
    if (meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor()) {
        panes.show({motor}, motor->getName());
    } else {
        // Bones of several motors: all of them are shown, none in focus.
        std::vector<interpolatorManager*> motors;
        if (meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager()) {
            // The motors driving any of the selected bones.
            for (meshBonesMotor* driving : manager->getMotorsWithBones(EngineAppUtilities::getSelectedBones())) {
                motors.push_back(driving);
            }
        }
        panes.show(motors, std::string());
    }
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
}

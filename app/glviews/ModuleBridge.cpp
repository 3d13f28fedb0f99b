/*
 * Carries out the widget modules' requests on the document: renaming bone motors and bones,
 * turning the animation layout's selection into rig selection and class visibility, and passing a
 * few calls on to hooks installed by the main window. The hooks live in one function-local static
 * that setAppHooks replaces. Each use tests the std::function first, so a missing hook makes that
 * step do nothing. The renames check their inputs before they add an undo checkpoint, then change
 * the name and post notifications.
 */
#include "app/glviews/ModuleBridge.h"

#include "app/glviews/AppSideUtil.h"
#include "app/glviews/HostedModule.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <algorithm>
#include <cctype>

namespace {

// The animate mode's undo stack.
constexpr int kAnimateMainMode = 2;

// As a function-local static, it is built on first use and exists even if setAppHooks is never
// called.
ModuleBridge::AppHooks& hooks() {
    static ModuleBridge::AppHooks appHooks;
    return appHooks;
}

bool isBlank(const std::string& text) {
    // Also true for an empty string, since all_of over no characters is true. The cast to unsigned
    // char keeps isspace defined for bytes above 127.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

void ModuleBridge::setAppHooks(AppHooks appHooks) {
    // This replaces every hook at once; a hook left empty in appHooks clears any earlier one.
    hooks() = std::move(appHooks);
}

bool renameBoneMotorFromLayout(const std::string& oldName, const std::string& newName) {
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    // All checks run before the checkpoint, so a refused rename leaves the undo stack untouched.
    if (!manager || newName == oldName || manager->findMotor(newName) || isBlank(newName)) {
        return false;
    }
    meshBonesMotor* motor = manager->findMotor(oldName);
    if (!motor) {
        return false;
    }
    // The checkpoint goes on the animate stack before the change, so an undo returns the old name.
    EngineAppUtilities::addUndoCheckpoint(kAnimateMainMode, true, true);
    motor->setName(newName);
    NotificationCenter::post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    return true;
}

bool renameBoneFromLayout(const std::string& oldName, const std::string& newName) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    meshBone* root = rig ? rig->getRootBone() : nullptr;
    if (!root) {
        return false;
    }
    // An unknown old name would otherwise reach the rename with no bone.
    meshBone* bone = root->getChildByName(oldName);
    // Both names are looked up through the root's getChildByName, so a new name found there counts
    // as taken.
    if (!bone || newName == oldName || root->getChildByName(newName) || isBlank(newName)) {
        return false;
    }
    EngineAppUtilities::addUndoCheckpoint(kAnimateMainMode, false, true);
    if (hooks().renameBone) {
        hooks().renameBone(bone, newName);
    } else {
        bone->setName(newName);
    }
    NotificationCenter::post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    if (hooks().refreshRigDataView) {
        hooks().refreshRigDataView();
    }
    return true;
}

void applyAnimLayoutSelection(AnimLayoutModuleInterface& layout) {
    // Kinds of the layout's class tree nodes.
    constexpr int kClassNode = 1;
    constexpr int kMotorNode = 2;
    // Only view mode 0, the motor class view, applies a selection; the renaming modes and the bone
    // views return here.
    if (layout.getViewMode() != 0) {
        return;
    }
    const std::string motorName = layout.getSelectedName(kMotorNode);
    // A selected motor takes precedence: its first bone is selected, and class visibility is left
    // unchanged.
    if (!motorName.empty()) {
        AppSideUtil::selectMotorFirstBone(motorName);
        NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
        return;
    }
    AppSideUtil::boneMotorClassController* classes = layout.getMotorClassController();
    if (!classes) {
        return;
    }
    const std::string className = layout.getSelectedName(kClassNode);
    // Example: with a class selected, every class is hidden and then only that one is shown again;
    // with none selected, all classes are shown.
    if (className.empty()) {
        classes->setAllClassesVisible(true);
    } else {
        classes->setAllClassesVisible(false);
        classes->setClassVisible(className, true);
    }
    NotificationCenter::post(MAIN_NOTIFY_ANIM_VIS_CHANGE);
}

void postBoneUserSelectionChange() {
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
}

void hideRigPickerComponents() {
    if (hooks().hidePickerComponents) {
        hooks().hidePickerComponents();
    }
}

void enableMotorRemoveButton(bool enabled) {
    if (hooks().enableMotorRemoveButton) {
        hooks().enableMotorRemoveButton(enabled);
    }
}

void setPlaybackTimeOnMainQueue(int frame) {
    // The frame is captured by value, and the hook is looked up only when the task runs, so it
    // uses whichever hook is set at that time.
    MainQueue::async([frame] {
        if (hooks().setPlaybackTime) {
            hooks().setPlaybackTime(frame);
        }
    });
}

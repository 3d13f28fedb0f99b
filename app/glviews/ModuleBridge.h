#pragma once
// The functions through which the widget modules (and a few gizmos) reach the
// rest of the application: renaming bones and bone motors from the animation
// layout, applying its selection, posting selection changes. The views they need are handed in as
// hooks by the main window, so the modules never know the views.
#include <functional>
#include <string>

class AnimLayoutModuleInterface;
class meshBone;

namespace ModuleBridge {

struct AppHooks {
    // The animate view's rename (keeps its caches in step); without it the
    // bone is renamed directly.
    std::function<void(meshBone*, const std::string&)> renameBone;
    // The main window's rig data view.
    std::function<void()> refreshRigDataView;
    // The animate view's transform gizmos.
    std::function<void()> hidePickerComponents;
    // The remove button of the motor edit holder's top panel.
    std::function<void(bool)> enableMotorRemoveButton;
    // The playback view's time.
    std::function<void(int)> setPlaybackTime;
};

void setAppHooks(AppHooks hooks);

} // namespace ModuleBridge

// Renames a bone motor of the current clip. Refused (false, no undo
// checkpoint) without a motor manager, for an unknown old name, for a new name
// equal to the old one, already used, or blank.
bool renameBoneMotorFromLayout(const std::string& oldName, const std::string& newName);
// Renames a bone of the rig. Refused (false, no undo checkpoint) without a
// rig, for an unknown old name, for a new name equal to the old one, already
// used, or blank.
bool renameBoneFromLayout(const std::string& oldName, const std::string& newName);
// The layout's class-view selection reaches the rig, only in its first view
// mode: a selected motor makes its first bone the only selected bone; else a
// selected class is the only class shown, or every class with none selected.
void applyAnimLayoutSelection(AnimLayoutModuleInterface& layout);
void postBoneUserSelectionChange();
void hideRigPickerComponents();
void enableMotorRemoveButton(bool enabled);
// Queues the time change on the main thread and returns at once.
void setPlaybackTimeOnMainQueue(int frame);

// The View, Rig, Animate and Tools menus of the main window, their check
// marks, the one enabling rule every item of the main menu follows, and the
// View and Rig actions that can run today.

#include "app/shell/MainWindowMenus.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/motors/bone/forwardBoneMotor.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "app/shell/AnimateWindowInterfaces.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/UtilityWindowFactories.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/keyEquivalents.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <algorithm>


// Decides whether each main-menu item may act and builds the View, Rig, Animate and Tools menus on
// that decision. menuRuleEnabled turns a MenuRule and a MenuState snapshot into yes or no.
// currentMenuState gathers that snapshot from the engine utilities, the three render views, the
// undo services and the toolbar. Every item built by addMenuEntry is stored as a MenuEntry, and
// validateMenuItems re-applies the rule to all of them whenever a menu opens, a shortcut is about
// to fire, the rig mode changes or an item runs. The rig items mirror the toolbar's segmented
// controls: choosing one clicks a segment, and check marks are copied back from whichever segment
// is selected.
bool menuRuleEnabled(MenuRule rule, const MenuState& s) {
    // Application items are decided before allowMenus, so they stay on even while
    // setAllowMenus(false) holds every other item off.
    if (rule == MenuRule::Application) {
        return true;
    }
    if (!s.allowMenus) {
        return false;
    }
    // The edit sub-modes of the animate view: deform 101, path 104, warp 107.
    const bool edit = s.rigMode == 101 || s.rigMode == 104 || s.rigMode == 107;
    // Idle means the animate mode (2) with playback stopped; several Animate items and the knot
    // removal rule build on this.
    const bool animateIdle = s.mainMode == 2 && !s.playing;
    // Open, Save As and Restore; Save adds the project folder.
    const bool fileOps = s.mainMode == 0 || (s.mainMode == 1 && s.boneEditMode != 3) ||
                         (s.mainMode == 2 && !edit && !s.playing);
    // Each case combines the main mode with the flags it needs. For example, mainMode 1 with
    // boneEditMode 3 turns off undo, redo and the file operations, while RigMode items stay on.
    switch (rule) {
    case MenuRule::Application:
    case MenuRule::Always:
        return true;
    case MenuRule::Never:
        return false;
    case MenuRule::Undo:
        if (!s.canUndo) {
            return false;
        }
        switch (s.mainMode) {
        case 0:
            // In the first main mode, undo is off for mesh modes 1 through 3: meshMode 2 gives
            // false, while 0 or 4 gives true.
            return s.meshMode < 1 || s.meshMode > 3;
        case 1:
            return s.boneEditMode != 3;
        case 2:
            // Undo in animate mode is off during any edit sub-mode and during playback, unlike
            // redo below.
            return !edit && !s.playing;
        default:
            return false;
        }
    case MenuRule::Redo:
        if (!s.canRedo) {
            return false;
        }
        switch (s.mainMode) {
        case 0:
            return true;
        case 1:
            return s.boneEditMode != 3;
        case 2:
            // Path and warp editing keep their redo; deform editing does not.
            return s.rigMode != 101 && !s.playing;
        default:
            return false;
        }
    case MenuRule::OpenSaveAs:
        return fileOps;
    case MenuRule::Save:
        // Save needs a non-empty project folder on top of the same conditions as Open and Save As.
        return s.projectFolderSet && fileOps;
    case MenuRule::CreateNew:
        // Unlike fileOps, the rig mode allows creating new whatever its bone edit mode.
        return s.mainMode == 0 || s.mainMode == 1 || (s.mainMode == 2 && !edit && !s.playing);
    case MenuRule::ModeSwitch:
        return !edit;
    case MenuRule::ModeAnimate:
        // Switching to animate also needs a rig with a root bone and at least one tri package (see
        // menuRigReady).
        return !edit && s.rigHasRootAndRegions;
    case MenuRule::MeshMode:
        return s.mainMode == 0;
    case MenuRule::RigRegions:
        return s.mainMode == 1 && s.boneEditMode == 1;
    case MenuRule::RigBones:
        return s.mainMode == 1 && s.boneEditMode == 2;
    case MenuRule::RigBoneWeighting:
        return s.mainMode == 1 && s.boneEditMode == 2 && s.rigBoneSelected;
    case MenuRule::RigMode:
        return s.mainMode == 1;
    case MenuRule::RigTest:
        return s.mainMode == 1 && s.rigTestAvailable;
    case MenuRule::AnimateMode:
        return s.mainMode == 2;
    case MenuRule::AnimateIdle:
        return animateIdle;
    case MenuRule::LoopAnalysis:
        return animateIdle && !s.analysisOn;
    case MenuRule::CopyCutKnots:
        return s.mainMode == 2 && s.canCopyCutKnots;
    case MenuRule::PasteKnots:
        return s.mainMode == 2 && s.canPasteKnots;
    case MenuRule::RemoveSelectedKnots:
        return animateIdle && s.hasSelectedKnots;
    case MenuRule::Nudge:
        // Nudging works in the rig mode's bone edit mode 1 or in animate mode with rigMode 100;
        // nudge() below handles both paths.
        return (s.mainMode == 1 && s.boneEditMode == 1) || (s.mainMode == 2 && s.rigMode == 100);
    case MenuRule::RegionTransform:
        return s.mainMode == 1 && s.boneEditMode == 1;
    }
    // Reached only for a rule value that no case lists; such an item stays off.
    return false;
}

namespace {

// The property the toolbar keeps each control's item identifier under.
const char* const kToolbarIdentifierProperty = "toolbarItemIdentifier";
// Identifiers matched against kToolbarIdentifierProperty by toolbarSegments to find the bone mode
// and bone edit segmented controls.
const char* const kBoneModeControl = "MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID";
const char* const kBoneEditControl = "MAIN_APP_TOOLBAR_BONE_EDIT_ID";

// Whether the delegate holds the window built as the class that drives it.
template <class Window>
std::function<bool()> windowBuilt(ShellAppDelegate* app, const char* accessor) {
    // The delegate pointer is copied when the lambda is made, so a later change of delegate_ is
    // not seen; the window itself is looked up again on every call.
    return [app, accessor] { return app != nullptr && app->utilityWindowAs<Window>(accessor) != nullptr; };
}

// True only when a bone composition exists, has a root bone and has at least one tri package;
// feeds MenuState::rigHasRootAndRegions.
bool menuRigReady() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    return rig != nullptr && rig->getRootBone() != nullptr && !rig->getTriPackages().empty();
}

// Runs the rule over every item before a key reaches the shortcuts of the
// main window, so a shortcut sees the state of this moment.
class MenuShortcutValidator : public QObject {
public:
    // Parented to the window, so the filter is deleted along with it even though it is installed
    // on the application.
    explicit MenuShortcutValidator(MainWindowController* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ShortcutOverride arrives before Qt decides whether a shortcut fires, so enabling is
        // refreshed just in time; windows other than this one are ignored.
        if (event->type() == QEvent::ShortcutOverride && QApplication::activeWindow() == window_) {
            window_->validateMenuItems();
        }
        // The base filter does not consume the event, so the key still goes on to its shortcut.
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindowController* window_;
};

} // namespace

// ---- Building -------------------------------------------------------------------------

QMenu* MainWindowController::mainMenu(const QString& title) {
    // Returns the first menu-bar menu whose text equals the title, so asking twice for one title
    // gives back the same menu.
    for (QAction* item : menuBar()->actions()) {
        if (item->menu() != nullptr && item->text() == title) {
            return item->menu();
        }
    }
    QMenu* menu = menuBar()->addMenu(title);
    // Only a newly created menu gets the aboutToShow hook; an existing one is assumed to have its
    // own.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { validateMenuItems(); });
    return menu;
}

// The MenuEntry keeps the action, its rule, its command and an optional availability check; an
// entry with no command is always disabled (menuEntryEnabled).
QAction* MainWindowController::addMenuEntry(QMenu* menu, const QString& title, const char* action, const char* outlet,
                                            MenuRule rule, std::function<void()> run,
                                            std::function<bool()> available) {
    QAction* item = menu->addAction(title);
    item->setObjectName(action);
    // The shortcut comes from the action name, so two entries with the same action name get the
    // same shortcut.
    item->setShortcut(KeyEquivalents::shortcutForAction(action));
    menuEntries_.push_back(MenuEntry{item, rule, std::move(run), std::move(available)});
    QObject::connect(item, &QAction::triggered, this, [this, item] {
        // The entry is looked up when the item fires, not when it is built, so a command assigned
        // later (as createMotionEnhanceMenu does) is the one that runs.
        const MenuEntry* entry = findMenuEntry(item);
        // The item may have been enabled by a validation that no longer holds.
        if (entry != nullptr && menuEntryEnabled(*entry, currentMenuState())) {
            // Quitting may take the window with it.
            const QPointer<MainWindowController> alive(this);
            entry->run();
            // If the window was destroyed by the command, neither this nor item may be touched, so
            // the handler stops here.
            if (alive.isNull()) {
                return;
            }
        }
        // Triggering flips a check mark by itself: the state decides it.
        if (item->isCheckable()) {
            // Checkable items are re-synced from the real mode, the toolbar controls and the
            // preview flag, which undoes Qt's own toggle when the command did not change the
            // state.
            updateModeMenuStates();
            updateRigMenuStates();
            updateRigSwitchMenuStates();
            if (QAction* preview = menuAction("myAnimMenuPreview:")) {
                preview->setChecked(EngineAppUtilities::getAnimPreview());
            }
        }
        validateMenuItems();
    });
    if (delegate_ != nullptr && outlet != nullptr) {
        // Registering under the outlet name lets updateModeMenuStates and followSegments find the
        // item later through delegate_->menuItem.
        delegate_->setMenuItem(outlet, item);
    }
    return item;
}

void MainWindowController::createAdditionalMenus() {
    // Before the Help menu, after File, Edit and Mode.
    QAction* help = nullptr;
    // The last item whose text is "&Help" wins; if there is none, help stays null and each menu is
    // appended at the end of the bar.
    for (QAction* item : menuBar()->actions()) {
        if (item->text() == "&Help") {
            help = item;
        }
    }
    // Every menu goes just before Help, so consecutive calls give View, Rig, Animate, Tools in
    // that order.
    auto insertMenu = [this, help](const QString& title) {
        auto* menu = new QMenu(title, this);
        menuBar()->insertMenu(help, menu);
        QObject::connect(menu, &QMenu::aboutToShow, this, [this] { validateMenuItems(); });
        return menu;
    };
    // Used by the Tools items so that their availability check is always false.
    const auto never = [] { return false; };

    QMenu* view = insertMenu("View");
    addMenuEntry(view, "Zoom In", "myViewMenuZoomIn:", "viewZoomInItem", MenuRule::Always,
                 [this] { myViewMenuZoomIn(); });
    addMenuEntry(view, "Zoom Out", "myViewMenuZoomOut:", "viewZoomOutItem", MenuRule::Always,
                 [this] { myViewMenuZoomOut(); });

    QMenu* rig = insertMenu("Rig");
    // The switch items need the bone mode control on the toolbar; the bone edit items below need
    // the bone edit control.
    const auto boneModeOut = [this] { return toolbarSegments(kBoneModeControl) != nullptr; };
    const auto boneEditOut = [this] { return toolbarSegments(kBoneEditControl) != nullptr; };
    QAction* switchRegion = addMenuEntry(rig, "Rig Region", "myRigMenuSwitchRegion:", "rigActionsSwitchRegionItem",
                                         MenuRule::RigMode, [this] { myRigMenuSwitchRegion(); }, boneModeOut);
    QAction* switchBone = addMenuEntry(rig, "Rig Bone", "myRigMenuSwitchBone:", "rigActionsSwitchBoneItem",
                                       MenuRule::RigMode, [this] { myRigMenuSwitchBone(); }, boneModeOut);
    QAction* switchTest = addMenuEntry(rig, "Rig Test", "myRigMenuSwitchTest:", "rigActionsSwitchTestItem",
                                       MenuRule::RigTest, [this] { myRigMenuSwitchTest(); }, boneModeOut);
    // Made checkable so they show which toolbar segment is selected; the first one is checked
    // until followSegments copies the real selection.
    for (QAction* item : {switchRegion, switchBone, switchTest}) {
        item->setCheckable(true);
    }
    switchRegion->setChecked(true);
    rig->addSeparator();
    // Each nudge moves by one unit along a single axis; nudge() maps the sign pair to the mode's
    // own move.
    addMenuEntry(rig, "Nudge Down", "myRigMenuNudgeDown:", "rigActionsNudgeDownItem", MenuRule::Nudge,
                 [this] { nudge(0, -1); });
    addMenuEntry(rig, "Nudge Up", "myRigMenuNudgeUp:", "rigActionsNudgeUpItem", MenuRule::Nudge,
                 [this] { nudge(0, 1); });
    addMenuEntry(rig, "Nudge Left", "myRigMenuNudgeLeft:", "rigActionsNudgeLeftItem", MenuRule::Nudge,
                 [this] { nudge(-1, 0); });
    addMenuEntry(rig, "Nudge Right", "myRigMenuNudgeRight:", "rigActionsNudgeRightItem", MenuRule::Nudge,
                 [this] { nudge(1, 0); });
    addMenuEntry(rig, "Transform", "myRigMenuTransform:", "rigActionsTransformItem", MenuRule::RegionTransform,
                 [this] { myRigMenuTransform(); });
    // The control exists in the rig mode's region rigging only.
    addMenuEntry(rig, "Cycle Transform Mode", "myRigMenuSwitchTransform:", "rigActionsSwitchTransformItem",
                 MenuRule::Nudge, [this] { myRigMenuSwitchTransform(); },
                 [this] { return toolbarSegments("MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID") != nullptr; });
    addMenuEntry(rig, "Move Front", "myRigMenuMoveFront:", "rigActionsMoveFrontItem", MenuRule::RegionTransform,
                 [this] { myRigMenuMoveFront(); });
    addMenuEntry(rig, "Move Back", "myRigMenuMoveBack:", "rigActionsMoveBackItem", MenuRule::RegionTransform,
                 [this] { myRigMenuMoveBack(); });
    rig->addSeparator();
    QAction* createBone = addMenuEntry(rig, "Bone Create", "myRigMenuCreateBone:", "rigActionsCreateBoneItem",
                                       MenuRule::RigBones, [this] { myRigMenuCreateBone(); }, boneEditOut);
    QAction* selectBone = addMenuEntry(rig, "Bone Select", "myRigMenuSelectBone:", "rigActionsSelectBoneItem",
                                       MenuRule::RigBones, [this] { myRigMenuSelectBone(); }, boneEditOut);
    QAction* weightBone = addMenuEntry(rig, "Bone Weighting", "myRigMenuWeightBone:", "rigActionsWeightBoneItem",
                                       MenuRule::RigBoneWeighting, [this] { myRigMenuWeightBone(); }, boneEditOut);
    // Same pattern as the switch items: the check mark follows the bone edit control's selected
    // segment, with Select starting checked.
    for (QAction* item : {createBone, selectBone, weightBone}) {
        item->setCheckable(true);
    }
    selectBone->setChecked(true);
    rig->addSeparator();
    // Only a rig view with the immediate-mode overlay offers it.
    addMenuEntry(rig, "Insert Overlay Reference Image", "myRigMenuOverlayReference:", "rigOverlayImageItem",
                 MenuRule::RigMode, [this] { myRigMenuOverlayReference(); },
                 [this] { return bone_render_view != nullptr && bone_render_view->hasRigOverlayWidget(); });
    // Built with no command, so menuEntryEnabled keeps it disabled whatever the rule says; the
    // same holds for the debug table item below.
    addMenuEntry(rig, "Swap Image Preview", "myRigMenuSwapImage:", "rigSwapImageItem", MenuRule::RigMode, nullptr);
    rig->addSeparator();
    addMenuEntry(rig, "Import and Transfer from external Rig", "myRigMenuTransfer:", "rigTransferItem",
                 MenuRule::RigMode, [this] { myRigMenuTransfer(); });
    addMenuEntry(rig, "Bones to Affected Regions Table", "myRigMenuDebugBones:", "rigBonesDebugItem",
                 MenuRule::RigBones, nullptr);

    QMenu* animate = insertMenu("Animate");
    // The shell's plain key pane (no timeline registered) does nothing.
    const auto keyPaneBuilt = [] { return ShellViewFactories::hasFactory("TimelineView"); };
    // Makes an availability check per transport slot; the slot string is a literal, so the
    // captured pointer stays valid.
    const auto transport = [this](const char* slot) { return [this, slot] { return transportHas(slot); }; };
    // Copied once so every windowBuilt check below captures the same delegate pointer.
    ShellAppDelegate* app = delegate_;
    addMenuEntry(animate, "Step Forward", "myAnimMenuPlayStepForward:", "animateActionsPlayForwardItem",
                 MenuRule::AnimateIdle, [this] { myAnimMenuPlayStepForward(); }, transport("forwardClick"));
    addMenuEntry(animate, "Step Backward", "myAnimMenuPlayStepBackward:", "animateActionsPlayBackwardItem",
                 MenuRule::AnimateIdle, [this] { myAnimMenuPlayStepBackward(); }, transport("backwardClick"));
    addMenuEntry(animate, "Play/Stop", "myAnimMenuPlayStepPlayStop:", "animateActionsPlayStartStopItem",
                 MenuRule::AnimateMode, [this] { myAnimMenuPlayStepPlayStop(); }, transport("playClick"));
    addMenuEntry(animate, "Jump to Start", "myAnimMenuJumpStart:", "animateActionsJumpStartItem",
                 MenuRule::AnimateMode, [this] { myAnimMenuJumpStart(); }, transport("backSkipClick"));
    addMenuEntry(animate, "Jump to End", "myAnimMenuJumpEnd:", "animateActionsJumpEndItem", MenuRule::AnimateMode,
                 [this] { myAnimMenuJumpEnd(); }, transport("forwardSkipClick"));
    addMenuEntry(animate, "Jump to Next Keyframe", "myAnimMenuJumpNextKeyFrame:", "animateActionsNextKeyFrameItem",
                 MenuRule::AnimateIdle, [this] { myAnimMenuJumpNextKeyFrame(); });
    addMenuEntry(animate, "Jump to Previous Keyframe", "myAnimMenuJumpPrevKeyFrame:",
                 "animateActionsPrevKeyFrameItem", MenuRule::AnimateIdle, [this] { myAnimMenuJumpPrevKeyFrame(); });
    // Needs the timeline's key pane as well as the idle animate state.
    addMenuEntry(animate, "Add ALL Motors with Keyframes at the current time to Timeline",
                 "myAnimMenuAddCurKeyFrameKnots:", "animateActionsAddCurKeyFrameKnotsItem", MenuRule::AnimateIdle,
                 [this] { myAnimMenuAddCurKeyFrameKnots(); }, keyPaneBuilt);
    animate->addSeparator();
    addMenuEntry(animate, "Animation Loop Analysis", "myAnimMenuLoopAnalysis:", "animateActionsLoopAnalysisItem",
                 MenuRule::LoopAnalysis, [this] { myAnimMenuLoopAnalysis(); },
                 [this] { return rig_render_view != nullptr && rig_render_view->hasAnimationAnalysis(); });
    QAction* preview = addMenuEntry(animate, "Animation Preview", "myAnimMenuPreview:", "animateAnimPreviewItem",
                                    MenuRule::Always, [this] { myAnimMenuPreview(); });
    // The check mark starts from the engine's preview flag and is re-read after each trigger in
    // the handler of addMenuEntry.
    preview->setCheckable(true);
    preview->setChecked(EngineAppUtilities::getAnimPreview());
    addMenuEntry(animate, "Draw Guides", "myAnimGuideCanvas:", "animateAnimGuideCanvasItem", MenuRule::AnimateIdle,
                 [this] { myAnimGuideCanvas(); },
                 windowBuilt<GuideCanvasWindowInterface>(app, "getGuideCanvasWindow"));
    addMenuEntry(animate, "Set Anchor Point", "myAnimAnchorPoint:", "animateAnimAnchorPointItem",
                 MenuRule::AnimateIdle, [this] { myAnimAnchorPoint(); },
                 windowBuilt<AnchorPointWindowInterface>(app, "getAnchorPointWindow"));
    addMenuEntry(animate, "Lighting and Normal Map Preview", "myAnimLighting:", "animateAnimLightingItem",
                 MenuRule::AnimateIdle, [this] { myAnimLighting(); },
                 windowBuilt<LightingWindowInterface>(app, "getLightingWindow"));
    addMenuEntry(animate, "Animation Rig Layout Graph", "myAnimRigLayout:", "animateAnimRigLayoutItem",
                 MenuRule::AnimateIdle, [this] { myAnimRigLayout(); },
                 windowBuilt<WindowController>(app, "getAnimLayoutWindow"));
    addMenuEntry(animate, "Animate Region Ordering", "myAnimLayerOrder:", "animateAnimLayerOrderItem",
                 MenuRule::AnimateIdle, [this] { myAnimLayerOrder(); },
                 windowBuilt<AnimLayerOrderWindowController>(app, "getAnimLayerOrderWindow"));
    addMenuEntry(animate, "Pose Capture Library", "myAnimMenuPoseCapture:", "animatePoseCaptureItem",
                 MenuRule::AnimateIdle, [this] { myAnimMenuPoseCapture(); },
                 windowBuilt<PoseCaptureWindowInterface>(app, "getPoseCaptureWindow"));
    addMenuEntry(animate, "Capture Animation", "myAnimMenuAnimCapture:", "animateAnimCaptureItem",
                 MenuRule::AnimateIdle, [this] { myAnimMenuAnimCapture(); },
                 windowBuilt<AnimCaptureWindowInterface>(app, "getAnimCaptureWindow"));
    animate->addSeparator();
    addMenuEntry(animate, "Copy Animation Knots", "myAnimMenuCopyKnots:", "animateCopyKnotsItem",
                 MenuRule::CopyCutKnots, [this] { myAnimMenuCopyKnots(); });
    addMenuEntry(animate, "Cut Animation Knots", "myAnimMenuCutKnots:", "animateCutKnotsItem", MenuRule::CopyCutKnots,
                 [this] { myAnimMenuCutKnots(); });
    addMenuEntry(animate, "Paste Animation Knots", "myAnimMenuPasteKnots:", "animatePasteKnotsItem",
                 MenuRule::PasteKnots, [this] { myAnimMenuPasteKnots(); });
    addMenuEntry(animate, "Remove All Motor Animation Knots in Range", "myAnimMenuRemoveAllKnotsInRange:",
                 "animateRemoveAllKnotsRange", MenuRule::AnimateIdle, [this] { myAnimMenuRemoveAllKnotsInRange(); },
                 windowBuilt<RangeInputWindowInterface>(app, "getRangeInputWindow"));
    addMenuEntry(animate, "Select Animation Knots on the Current Frame", "myAnimMenuKnotsSelectCurTime:",
                 "animateKnotsSelectCurTime", MenuRule::AnimateIdle, [this] { myAnimMenuKnotsSelectCurTime(); },
                 keyPaneBuilt);
    addMenuEntry(animate, "Copy values of Selected Motor", "myAnimMenuCopySelectedMotor:", "animateCopySelectedMotor",
                 MenuRule::AnimateIdle, [this] { myAnimMenuCopySelectedMotor(); });
    addMenuEntry(animate, "Paste values of Selected Motor", "myAnimMenuPasteSelectedMotor:",
                 "animatePasteSelectedMotor", MenuRule::AnimateIdle, [this] { myAnimMenuPasteSelectedMotor(); });
    addMenuEntry(animate, "Apply Bone Tracking", "myAnimMenuBoneTrack:", "animateTrackBone", MenuRule::AnimateIdle,
                 [this] { myAnimMenuBoneTrack(); },
                 windowBuilt<TrackBoneWindowInterface>(app, "getTrackBoneWindow"));
    addMenuEntry(animate, "Fix Bone Chain to Curve", "myAnimMenuFixBoneChain:", "animateFixBoneChain",
                 MenuRule::AnimateIdle, [this] { myAnimMenuFixBoneChain(); });
    addMenuEntry(animate, "Fix Invalid Bone Motors", "myAnimFixInvalidBoneMotors:",
                 "animateAnimFixInvalidBoneMotorsItem", MenuRule::AnimateIdle,
                 [this] { myAnimFixInvalidBoneMotors(); });
    animate->addSeparator();
    addMenuEntry(animate, "Remove Selected Knots", "myAnimMenuRemoveSelectedKnots:",
                 "animateActionsRemoveSelectedKnotsItem", MenuRule::RemoveSelectedKnots,
                 [this] { myAnimMenuRemoveSelectedKnots(); });
    animate->addSeparator();
    addMenuEntry(animate, "Start Mouse Tracking Record", "myAnimMenuMouseRecord:", "animateMouseRecord",
                 MenuRule::AnimateMode, [this] { myAnimMenuMouseRecord(); });
    animate->addSeparator();
    addMenuEntry(animate, "Select Bone Children", "myAnimMenuChildrenSelect:", "animateChildrenSelect",
                 MenuRule::Always, [this] { myAnimMenuChildrenSelect(); });
    addMenuEntry(animate, "Select Bone Next Parent", "myAnimMenuParentSelect:", "animateParentSelect",
                 MenuRule::Always, [this] { myAnimMenuParentSelect(); });
    animate->addSeparator();
    addMenuEntry(animate, "Sound Asset Manager", "myAnimMenuSoundAssetManager:", "animateAnimSoundAssetItem",
                 MenuRule::AnimateMode, [this] { myAnimMenuSoundAssetManager(); },
                 windowBuilt<SoundAssetWindowInterface>(app, "getSoundAssetWindow"));
    addMenuEntry(animate, "Add Sound to Animation Knots Timeline", "myAnimMenuSoundKnots:", "animateAnimSoundKnotsItem",
                 MenuRule::AnimateMode, [this] { myAnimMenuSoundKnots(); }, keyPaneBuilt);
    animate->addSeparator();
    // Must run after the Animate menu is in the menu bar, since createMotionEnhanceMenu finds it
    // by title.
    createMotionEnhanceMenu();

    // The Tools menu's commands are not built yet: the items stay off.
    QMenu* tools = insertMenu("Tools");
    // Each row becomes an entry with no command and an always-false check, so its rule never turns
    // it on.
    const struct {
        const char* title;
        const char* action;
        const char* outlet;
        MenuRule rule;
    } toolItems[] = {
        {"Create Texture Regions from Layout JSON...", "myToolsMenuMeshPSDCreate:", "toolActionsMeshPSDCreate",
         MenuRule::MeshMode},
        {"Create Rig Regions Regions from Photoshop PSD File...", "myToolsMenuMeshDirectPSDCreate:",
         "toolActionsRigDirectPSDCreate", MenuRule::RigRegions},
        {"Setup Rig Regions from Layout JSON...", "myToolsMenuRigPSDCreate:", "toolActionsRigPSDCreate",
         MenuRule::RigRegions},
        {"Sync Mesh to Rig Regions", "myToolsMenuSyncMeshToRig:", "toolActionsSyncMeshToRig", MenuRule::RigRegions},
        {"Determine Sprite Swap Dimensions", "myToolsMenuAnimateSpriteDimensions:", "toolActionsSpriteDimensions",
         MenuRule::AnimateIdle},
        {"Recreate & Assign New Regions to Rig", "myToolsMenuMeshRegionsAssign:", "toolActionsMeshRegionAssign",
         MenuRule::MeshMode},
        {"Run Image Packer", "myToolsMenuMeshImagerPacker:", "toolActionsMeshImagerPacker", MenuRule::MeshMode},
    };
    for (const auto& item : toolItems) {
        addMenuEntry(tools, item.title, item.action, item.outlet, item.rule, nullptr, never);
    }

    // Shortcuts see the state of the moment they fire; the items follow the
    // rig mode as the part lists and edit panels switch it.
    qApp->installEventFilter(new MenuShortcutValidator(this));
    // Each rig-mode switch notification re-runs validation, since edit sub-modes change several
    // rules at once.
    for (const char* name : {MAIN_NOTIFY_RIG_MODE_SWITCH, MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_PATH_MODE_SWITCH, MAIN_NOTIFY_RIG_GUIDE_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_WARP_MODE_SWITCH, MAIN_NOTIFY_RIG_FORCE_FIELD_MODE_SWITCH}) {
        NotificationCenter::addObserver(this, name,
                                        [this](const NotificationCenter::Notification&) { validateMenuItems(); });
    }
    // Sets the initial enabled state before any menu is opened.
    validateMenuItems();
}

void MainWindowController::createMotionEnhanceMenu() {
    QMenu* animate = nullptr;
    // Takes the last menu titled exactly "Animate"; with none, no submenu is built.
    for (QAction* item : menuBar()->actions()) {
        if (item->menu() != nullptr && item->text() == "Animate") {
            animate = item->menu();
        }
    }
    if (animate == nullptr) {
        return;
    }
    QMenu* enhance = animate->addMenu("Motion Enhance");
    QObject::connect(enhance, &QMenu::aboutToShow, this, [this] { validateMenuItems(); });
    // One item per forward bone motor, in the order the engine returns them; with no motors the
    // submenu stays empty.
    for (const std::shared_ptr<forwardBoneMotor>& motor : meshBoneUtil::getForwardBoneMotors()) {
        // Every item shares one action name and no outlet, so they are told apart only by their
        // QAction pointer.
        QAction* item = addMenuEntry(enhance, QString::fromStdString(motor->getName()), "myAnimMotionEnhanceMotor:",
                                     nullptr, MenuRule::AnimateIdle, nullptr,
                                     [] { return UtilityWindowFactories::hasFactory("MotionEnhanceDialog"); });
        // The command needs the item pointer, which exists only after addMenuEntry returns, so it
        // replaces the empty command of the entry just pushed.
        menuEntries_.back().run = [this, item] { myAnimMotionEnhanceMotor(item); };
        menuMotionEnhanceList.push_back(item);
    }
}

// ---- State -------------------------------------------------------------------------------

void MainWindowController::setAllowMenus(bool allow) {
    // Revalidated at once so the menus reflect the new permission without waiting for a menu to
    // open.
    allowMenus_ = allow;
    validateMenuItems();
}

// Fields whose source is missing (no rig view, texture view, services, toolbar control or
// timeline) keep the defaults of MenuState.
MenuState MainWindowController::currentMenuState() const {
    MenuState state;
    state.allowMenus = allowMenus_;
    state.mainMode = EngineAppUtilities::getMainMode();
    state.boneEditMode = EngineAppUtilities::getBoneEditMode();
    if (rig_render_view != nullptr) {
        state.rigMode = rig_render_view->getRigMode();
        state.playing = rig_render_view->getShouldPlayback();
        // Analysis counts as on only when the view has analysis support and it is switched on.
        state.analysisOn = rig_render_view->hasAnimationAnalysis() && rig_render_view->getAnimationAnalysisOn();
    }
    if (texture_render_view != nullptr) {
        state.meshMode = texture_render_view->getMeshMode();
    }
    if (services_ != nullptr) {
        // Undo and redo availability is asked per main mode, so the same history can differ
        // between modes.
        state.canUndo = services_->canUndo(state.mainMode);
        state.canRedo = services_->canRedo(state.mainMode);
    }
    state.projectFolderSet = !EngineAppUtilities::getProjectFolder().empty();
    state.rigHasRootAndRegions = menuRigReady();
    if (boneModeSegmentControl != nullptr && boneModeSegmentControl->button(2) != nullptr) {
        // Rig Test follows the enabled state of the bone mode control's third segment rather than
        // any engine flag.
        state.rigTestAvailable = boneModeSegmentControl->button(2)->isEnabled();
    }
    // The rig view reports no bone selection yet: "Bone Weighting" stays off.
    state.rigBoneSelected = false;
    if (timeline_view != nullptr && timeline_view->getKnotHolderView() != nullptr) {
        const KeyPaneInterface* keys = timeline_view->getKnotHolderView();
        state.canCopyCutKnots = keys->canDoCopyAndCut();
        state.canPasteKnots = keys->canDoPaste();
        state.hasSelectedKnots = keys->hasSelectedKnots();
    }
    return state;
}

// Linear search by pointer; returns null for actions not built through addMenuEntry, which then
// count as disabled.
const MenuEntry* MainWindowController::findMenuEntry(const QAction* item) const {
    for (const MenuEntry& entry : menuEntries_) {
        if (entry.action == item) {
            return &entry;
        }
    }
    return nullptr;
}

// Three gates in order: a command must exist, the rule must allow it, and the optional
// availability check must pass; a missing check counts as passing.
bool MainWindowController::menuEntryEnabled(const MenuEntry& entry, const MenuState& state) const {
    if (!entry.run) {
        return false;
    }
    if (!menuRuleEnabled(entry.rule, state)) {
        return false;
    }
    return !entry.available || entry.available();
}

// Builds a fresh state snapshot on every call, so checking many items this way repeats that work
// each time.
bool MainWindowController::validateMenuItem(const QAction* item) const {
    const MenuEntry* entry = findMenuEntry(item);
    return entry != nullptr && menuEntryEnabled(*entry, currentMenuState());
}

void MainWindowController::validateMenuItems() {
    // One snapshot is taken and shared by all entries, while each entry's availability check still
    // runs on its own.
    const MenuState state = currentMenuState();
    for (const MenuEntry& entry : menuEntries_) {
        entry.action->setEnabled(menuEntryEnabled(entry, state));
    }
    // The submenu opens only when one of its items can act.
    if (!menuMotionEnhanceList.empty()) {
        // The motion enhance items belong to the submenu that created them, so the first item's
        // parent is that submenu.
        if (auto* enhance = qobject_cast<QMenu*>(menuMotionEnhanceList.front()->parent())) {
            enhance->menuAction()->setEnabled(std::any_of(menuMotionEnhanceList.begin(), menuMotionEnhanceList.end(),
                                                          [](const QAction* item) { return item->isEnabled(); }));
        }
    }
    // Check marks are refreshed after enabling, since a validation may follow a toolbar change.
    updateRigSwitchMenuStates();
    updateRigMenuStates();
}

// ---- Check marks -----------------------------------------------------------------------

void MainWindowController::updateModeMenuStates() {
    const int mode = EngineAppUtilities::getMainMode();
    // Modes outside 0 to 2, or no delegate, leave the check marks as they are.
    if (mode < 0 || mode > 2 || delegate_ == nullptr) {
        return;
    }
    const char* outlets[3] = {"meshingItem", "rigItem", "animateItem"};
    for (int i = 0; i < 3; ++i) {
        if (QAction* item = delegate_->menuItem(outlets[i])) {
            item->setCheckable(true);
            // Example: mode 1 checks the rigItem outlet and unchecks meshingItem and animateItem.
            item->setChecked(i == mode);
        }
    }
}

namespace {

// Checks the item of the control's selected segment and unchecks the others;
// nothing changes while the control is not out.
void followSegments(QButtonGroup* control, ShellAppDelegate* app, const char* const outlets[3]) {
    // checkedId is -1 when no segment is selected, which leaves the check marks unchanged.
    if (control == nullptr || app == nullptr || control->checkedId() < 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (QAction* item = app->menuItem(outlets[i])) {
            // Segment ids index the outlets: a checked id of 1 checks the second outlet and
            // unchecks the other two.
            item->setChecked(i == control->checkedId());
        }
    }
}

} // namespace

void MainWindowController::updateRigMenuStates() {
    static const char* const outlets[3] = {"rigActionsCreateBoneItem", "rigActionsSelectBoneItem",
                                           "rigActionsWeightBoneItem"};
    // Bone edit control segments 0, 1, 2 map to Create, Select and Weighting.
    followSegments(toolbarSegments(kBoneEditControl), delegate_, outlets);
}

void MainWindowController::updateRigSwitchMenuStates() {
    static const char* const outlets[3] = {"rigActionsSwitchRegionItem", "rigActionsSwitchBoneItem",
                                           "rigActionsSwitchTestItem"};
    // Bone mode control segments 0, 1, 2 map to Region, Bone and Test.
    followSegments(toolbarSegments(kBoneModeControl), delegate_, outlets);
}

// ---- View and Rig actions ------------------------------------------------------------------

QButtonGroup* MainWindowController::toolbarSegments(const char* identifier) const {
    if (mainToolBar == nullptr) {
        return nullptr;
    }
    // Returns the first button group found under the first toolbar widget whose identifier
    // property matches; null when the toolbar or control is absent.
    for (QAction* item : mainToolBar->actions()) {
        QWidget* control = mainToolBar->widgetForAction(item);
        if (control != nullptr && control->property(kToolbarIdentifierProperty).toString() == identifier) {
            return control->findChild<QButtonGroup*>();
        }
    }
    return nullptr;
}

void MainWindowController::clickToolbarSegment(const char* identifier, int segment) {
    // After the menu has closed, as a click on the toolbar would be.
    MainQueue::async(this, [this, identifier, segment] {
        QButtonGroup* control = toolbarSegments(identifier);
        // A missing or disabled segment is not clicked, but the check marks and enabling are still
        // refreshed.
        if (control != nullptr && control->button(segment) != nullptr && control->button(segment)->isEnabled()) {
            // click() runs the toolbar's own handlers, so the mode change takes the same path as a
            // click on the toolbar.
            control->button(segment)->click();
        }
        updateRigMenuStates();
        updateRigSwitchMenuStates();
        validateMenuItems();
    });
}

void MainWindowController::zoomModeView(float factor) {
    // Each main mode zooms its own view: texture view for 0, bone view for 1, rig view for 2;
    // other modes do nothing.
    switch (EngineAppUtilities::getMainMode()) {
    case 0:
        texture_render_view->zoomCamera(factor);
        break;
    case 1:
        bone_render_view->zoomCamera(factor);
        break;
    case 2:
        rig_render_view->zoomCamera(factor);
        break;
    default:
        break;
    }
}

// The factors are not reciprocal: zooming in then out gives 1.1 times 0.9, which is 0.99 of the
// start.
void MainWindowController::myViewMenuZoomIn() { zoomModeView(1.1f); }
void MainWindowController::myViewMenuZoomOut() { zoomModeView(0.9f); }

// The menu index matches the segment index of the toolbar control.
void MainWindowController::myRigMenuSwitchRegion() { clickToolbarSegment(kBoneModeControl, 0); }
void MainWindowController::myRigMenuSwitchBone() { clickToolbarSegment(kBoneModeControl, 1); }
void MainWindowController::myRigMenuSwitchTest() { clickToolbarSegment(kBoneModeControl, 2); }
void MainWindowController::myRigMenuCreateBone() { clickToolbarSegment(kBoneEditControl, 0); }
void MainWindowController::myRigMenuSelectBone() { clickToolbarSegment(kBoneEditControl, 1); }
void MainWindowController::myRigMenuWeightBone() { clickToolbarSegment(kBoneEditControl, 2); }

void MainWindowController::nudge(int dx, int dy) {
    // In the rig mode the move goes to rigNudge with the same offsets.
    if (EngineAppUtilities::getMainMode() == 1) {
        rigNudge(dx, dy);
        return;
    }
    if (EngineAppUtilities::getMainMode() != 2) {
        return;
    }
    // In animate mode the move applies to the selected bone motor; with none selected nothing
    // happens.
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    if (motor == nullptr) {
        return;
    }
    // The keys change under the draw lock, after a checkpoint, as every
    // other key edit does: the view reads them while it draws.
    const float frame = static_cast<float>(EngineAppUtilities::getCurrentFrame());
    const bool done = editUnderAnimateDrawLock(
        [motor, dx, dy, frame] { motor->transformNodeKeys(dx < 0, dx > 0, dy > 0, dy < 0, frame, 1.f); });
    if (!done) {
        // If the locked edit did not happen, the cache is left alone.
        return;
    }
    // Marks the rig view to rebuild its cache because the keys under the current frame changed.
    rig_render_view->setRecomputeCache(true);
}

// The Animate menu's actions: the transport, key-frame navigation, the key
// pane's clipboard and selection, the selected motor's values, the animation
// windows and the repairs of the rig's motors.

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/keyClipboards.h"
#include "EngineCore/document/keyNavigation.h"
#include "EngineCore/motors/bone/forwardBoneMotor.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "app/shell/AnimateWindowInterfaces.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/UtilityWindowFactories.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QAction>
#include <QMetaObject>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

// ---- Helpers ---------------------------------------------------------------------------

bool MainWindowController::transportHas(const char* slot) const {
    // Looks the name up, with "()" appended, among the playback widget's meta-object methods, so a
    // transport action can be checked for without calling it; with no playback view nothing is
    // found.
    if (playback_view == nullptr) {
        return false;
    }
    const QByteArray signature = QByteArray(slot) + "()";
    return playback_view->viewWidget()->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

bool MainWindowController::invokeTransport(const char* slot) {
    // Calls the slot by name on this thread; false when there is no playback view or the widget
    // has no such invokable method.
    return playback_view != nullptr &&
           QMetaObject::invokeMethod(playback_view->viewWidget(), slot, Qt::DirectConnection);
}

void MainWindowController::showFloating(WindowController* window) {
    if (window == nullptr) {
        return;
    }
    // Floating windows are set to stay above the others before they are shown.
    window->window()->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->showWindow();
}

void MainWindowController::alertSheet(const QString& message, const QString& informative) {
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    // The alert is attached as a sheet to the main window.
    request.sheetParent = this;
    alertService().runAlert(request);
}

bool MainWindowController::editUnderAnimateDrawLock(const std::function<void()>& edit, bool recordCheckpoint) {
    std::timed_mutex* drawLock = rig_render_view->getDrawLock();
    // A bake holds the lock for its whole run: wait as long as stopping the
    // views does, then leave everything as it was rather than hang.
    if (!drawLock->try_lock_for(std::chrono::milliseconds(drawStopWaitMs_))) {
        statusBar()->showMessage("The animation is busy baking: nothing was changed. Try again when it ends.", 8000);
        return false;
    }
    // The checkpoint is recorded only after the lock is held and before the edit runs.
    if (recordCheckpoint) {
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
    }
    edit();
    drawLock->unlock();
    // True only when the edit ran, which is what the callers test before asking the animate view
    // to recompute its cache.
    return true;
}

// ---- Transport and navigation ---------------------------------------------------------------

void MainWindowController::myAnimMenuPlayStepForward() { invokeTransport("forwardClick"); }
void MainWindowController::myAnimMenuPlayStepBackward() { invokeTransport("backwardClick"); }
void MainWindowController::myAnimMenuPlayStepPlayStop() { invokeTransport("playClick"); }
void MainWindowController::myAnimMenuJumpStart() { invokeTransport("backSkipClick"); }
void MainWindowController::myAnimMenuJumpEnd() { invokeTransport("forwardSkipClick"); }

void MainWindowController::myAnimMenuJumpNextKeyFrame() {
    // The true argument searches forward from the current frame, with the rig view's mode passed
    // along; the transport is moved to the frame found.
    playback_view->setTime(EngineAppUtilities::findAdjacentKeyFrame(EngineAppUtilities::getCurrentFrame(), true,
                                                                    rig_render_view->getRigMode()));
}

void MainWindowController::myAnimMenuJumpPrevKeyFrame() {
    playback_view->setTime(EngineAppUtilities::findAdjacentKeyFrame(EngineAppUtilities::getCurrentFrame(), false,
                                                                    rig_render_view->getRigMode()));
}

void MainWindowController::myAnimMenuAddCurKeyFrameKnots() {
    const auto keyed = EngineAppUtilities::findMotorsWithKeysAt(EngineAppUtilities::getCurrentFrame());
    // The two motor lists found keyed at the current frame are joined, first list first, and every
    // motor goes to both the key pane and the curve pane.
    std::vector<interpolatorManager*> motors(keyed.first.begin(), keyed.first.end());
    motors.insert(motors.end(), keyed.second.begin(), keyed.second.end());
    InterpolatorPaneInterface* panes[2] = {timeline_view->getKnotHolderView(), timeline_view->getSplineHolderView()};
    for (interpolatorManager* motor : motors) {
        for (InterpolatorPaneInterface* pane : panes) {
            // Editor views are rebuilt only when the pane took a motor it did not hold; highlight
            // and refresh run for every motor either way.
            if (pane->addInterpolateManager(motor)) {
                pane->createEditorViews();
            }
            pane->highlightSelectedMotor(EngineAppUtilities::getKnotHolderName(motor));
            pane->refreshEditorViews();
        }
    }
}

// ---- Key pane ---------------------------------------------------------------------------------

void MainWindowController::myAnimMenuRemoveSelectedKnots() {
    timeline_view->getKnotHolderView()->tryRemoveSelectedKnot();
}
void MainWindowController::myAnimMenuCopyKnots() { timeline_view->getKnotHolderView()->copyClick(); }
void MainWindowController::myAnimMenuCutKnots() { timeline_view->getKnotHolderView()->cutClick(); }
void MainWindowController::myAnimMenuPasteKnots() { timeline_view->getKnotHolderView()->pasteClick(); }
void MainWindowController::myAnimMenuKnotsSelectCurTime() {
    timeline_view->getKnotHolderView()->selectKnotsAtCurFrame();
}

void MainWindowController::myAnimMenuRemoveAllKnotsInRange() {
    // The range window is optional: when the delegate has none, the action does nothing.
    auto* range = delegate_->utilityWindowAs<RangeInputWindowInterface>("getRangeInputWindow");
    if (range == nullptr) {
        return;
    }
    const std::pair<int, int> playback = EngineAppUtilities::getPlaybackRange();
    // The dialog starts on the playback range; only a done value of 1 goes on to remove knots.
    range->prepareWithRange(playback.first, playback.second);
    range->setTitle("Remove All Motor Animation Knots in Range");
    range->runModal();
    if (range->getDoneVal() != 1) {
        return;
    }
    // The ends are read from the window first and captured by value, so the edit under the lock
    // does not touch the window.
    const float start = range->getStartVal();
    const float end = range->getEndVal();
    if (editUnderAnimateDrawLock([start, end] { EngineAppUtilities::removeKnotsInRange(start, end); })) {
        // The cache is recomputed only when the removal ran; a bake that keeps the lock leaves
        // both the knots and the cache as they were.
        rig_render_view->setRecomputeCache(true);
    }
}

// ---- Selected motor values ------------------------------------------------------------------------

namespace {

// Kind 0: the selected bone motor (bone mode); kind 1: the selected region's
// deform motor (deform edit mode); -1 in any other rig mode.
int selectedMotorKind(int rigMode) {
    // Any other rig mode, such as 104 or 107, gives -1, and the copy and paste actions then do
    // nothing.
    if (rigMode == 100) {
        return 0;
    }
    if (rigMode == 101) {
        return 1;
    }
    return -1;
}

} // namespace

void MainWindowController::myAnimMenuCopySelectedMotor() {
    const int kind = selectedMotorKind(rig_render_view->getRigMode());
    if (kind < 0) {
        return;
    }
    // The count returned is the number the log message shows.
    const int copied = EngineAppUtilities::copySelectedMotorValues(kind, EngineAppUtilities::getCurrentFrame());
    rig_render_view->showLogMessage("Copied " + std::to_string(copied) + " motor vals");
}

void MainWindowController::myAnimMenuPasteSelectedMotor() {
    const int kind = selectedMotorKind(rig_render_view->getRigMode());
    if (kind < 0) {
        return;
    }
    int pasted = 0;
    // The paste records its own checkpoint, and none when nothing would change.
    const int frame = EngineAppUtilities::getCurrentFrame();
    const bool done = editUnderAnimateDrawLock(
        [kind, frame, &pasted] { pasted = EngineAppUtilities::pasteSelectedMotorValues(kind, frame); }, false);
    if (!done) {
        return;
    }
    rig_render_view->setRecomputeCache(true);
    rig_render_view->showLogMessage("Pasted " + std::to_string(pasted) + " motor vals");
}

// ---- Rig repairs and bone commands ---------------------------------------------------------------

void MainWindowController::myAnimMenuFixBoneChain() { rig_render_view->fixBoneChainToCurve(); }

void MainWindowController::myAnimFixInvalidBoneMotors() {
    AlertRequest request;
    request.messageText = "Fix Invalid Bone Motors";
    request.informativeText =
        "This operation will install FK Motors onto your invalid bone motors fixing animation rig. Continue?";
    request.buttons = {"OK", "Cancel"};
    // 0 is the first listed button, OK; Cancel or closing the alert does nothing.
    if (alertService().runAlert(request) == 0) {
        runFixInvalidBoneMotors();
    }
}

void MainWindowController::runFixInvalidBoneMotors() {
    // The repair runs under the animate lock with a checkpoint; when the lock cannot be had, none
    // of the steps after it run.
    if (!editUnderAnimateDrawLock([] { EngineAppUtilities::fixInvalidBoneMotors(); })) {
        return;
    }
    rig_render_view->setRecomputeCache(true);
    InterpolatorPaneInterface* panes[2] = {timeline_view->getKnotHolderView(), timeline_view->getSplineHolderView()};
    for (InterpolatorPaneInterface* pane : panes) {
        // Both panes drop the motors they held and repaint; the selected bone motor is cleared
        // before the two selection notifications are posted, so observers find none selected.
        pane->clearInterpolateManagers();
        pane->viewWidget()->update();
    }
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
}

void MainWindowController::myAnimMenuChildrenSelect() { rig_render_view->selectBoneAndChildren(); }
void MainWindowController::myAnimMenuParentSelect() { rig_render_view->selectBoneNextParent(); }

void MainWindowController::myAnimMenuMouseRecord() {
    ValuePromptRequest request;
    request.messageText = "Enter Record speed (0.1 - 10, Smaller is faster):";
    request.buttons = {"OK", "Cancel"};
    request.proposedValue = "1.0";
    const ValuePromptResult answer = alertService().runValuePrompt(request);
    // Any button but the first, OK, cancels.
    if (answer.button != 0) {
        return;
    }
    bool isNumber = false;
    const float typed = answer.value.trimmed().toFloat(&isNumber);
    // Text that is no number is refused rather than read as 0 (the fastest
    // speed), which would key the record many times over.
    if (!isNumber || !std::isfinite(typed)) {
        alertSheet("Invalid Record speed", "Enter a number from 0.1 to 10.");
        return;
    }
    // A number outside the range is brought into it: 0.05 becomes 0.1 and 25 becomes 10.
    rig_render_view->setTransformRecordSpeed(std::clamp(typed, 0.1f, 10.f));
    rig_render_view->startTransformRecord();
}

void MainWindowController::myAnimMenuBoneTrack() {
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    if (motor == nullptr) {
        alertSheet("No Bone Selected!", "Cannot run Track Bone");
        return;
    }
    // Tracking needs a motor that has target nodes.
    if (!motor->hasTargetNodes()) {
        alertSheet("Selected Bone Motor cannot be used for Tracking!", "Cannot run Track Bone");
        return;
    }
    auto* track = delegate_->utilityWindowAs<TrackBoneWindowInterface>("getTrackBoneWindow");
    if (track == nullptr) {
        return;
    }
    // The window is shown before its data is prepared and its modal run starts.
    delegate_->utilityWindow("getTrackBoneWindow")->showWindow();
    const std::pair<int, int> playback = EngineAppUtilities::getPlaybackRange();
    track->prepareData(playback.first, playback.second);
    track->runModal();
}

void MainWindowController::myAnimMotionEnhanceMotor(QAction* sender) {
    const QString refused = "Unable run Motion Enhance";
    const std::vector<meshBone*> bones = EngineAppUtilities::getSelectedBones();
    if (bones.empty()) {
        alertSheet("No Bone Selected!", refused);
        return;
    }
    // Every motor holding the selected bones must be an FK motor; without a bones motor manager
    // this check is skipped.
    if (meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager()) {
        for (meshBonesMotor* motor : manager->getMotorsWithBones(bones)) {
            if (dynamic_cast<meshFKMotor*>(motor) == nullptr) {
                alertSheet("All bones must have a FK Motor assigned. Convert bones to FK and try again.", refused);
                return;
            }
        }
    }
    // The sender's place in the menu list picks the forward bone motor with the same index, so the
    // third menu item uses motors[2]; a sender not in the list, or past the motor count, does
    // nothing.
    const auto place = std::find(menuMotionEnhanceList.begin(), menuMotionEnhanceList.end(), sender);
    const std::vector<std::shared_ptr<forwardBoneMotor>> motors = meshBoneUtil::getForwardBoneMotors();
    const size_t index = static_cast<size_t>(place - menuMotionEnhanceList.begin());
    if (place == menuMotionEnhanceList.end() || index >= motors.size()) {
        return;
    }
    // Fewer selected bones than the motor requires are refused; more are accepted.
    if (static_cast<int>(bones.size()) < motors[index]->getRequiredBoneCount()) {
        alertSheet("Incorrect number of bones for this action.", refused);
        return;
    }
    // A new dialog is made for each run and is destroyed with the unique_ptr once runModal returns
    // and the method ends.
    std::unique_ptr<WindowController> dialog = UtilityWindowFactories::create("MotionEnhanceDialog");
    auto* enhance = dynamic_cast<MotionEnhanceDialogInterface*>(dialog.get());
    if (enhance == nullptr) {
        return;
    }
    enhance->setForwardMotor(motors[index]);
    enhance->runModal();
}

// ---- Animation windows ---------------------------------------------------------------------------

void MainWindowController::myAnimMenuLoopAnalysis() { rig_render_view->createAnimationAnalysisUI(); }

void MainWindowController::myAnimMenuPreview() {
    // The stored flag is toggled and saved, and the menu check mark is then read back from it, so
    // the two agree.
    EngineAppUtilities::setAnimPreview(!EngineAppUtilities::getAnimPreview());
    // Written at once so the choice survives a restart.
    EngineAppUtilities::savePreferences();
    if (QAction* item = menuAction("myAnimMenuPreview:")) {
        item->setChecked(EngineAppUtilities::getAnimPreview());
    }
}

void MainWindowController::myAnimGuideCanvas() {
    auto* canvas = delegate_->utilityWindowAs<GuideCanvasWindowInterface>("getGuideCanvasWindow");
    if (canvas == nullptr) {
        return;
    }
    // The window is shown above the others before its controls are initialised and the rig view
    // turns the guide canvas on.
    showFloating(delegate_->getGuideCanvasWindow());
    canvas->initControls();
    rig_render_view->setGuideCanvasActive(true);
}

void MainWindowController::myAnimAnchorPoint() {
    auto* anchor = delegate_->utilityWindowAs<AnchorPointWindowInterface>("getAnchorPointWindow");
    if (anchor == nullptr) {
        return;
    }
    showFloating(delegate_->utilityWindow("getAnchorPointWindow"));
    anchor->initState();
    rig_render_view->setAnchorPointActive(true);
}

void MainWindowController::myAnimLighting() {
    auto* lighting = delegate_->utilityWindowAs<LightingWindowInterface>("getLightingWindow");
    if (lighting == nullptr) {
        return;
    }
    showFloating(delegate_->getLightingWindow());
    lighting->initControls();
}

void MainWindowController::myAnimRigLayout() { showAnimLayoutDialog(true); }

void MainWindowController::myAnimLayerOrder() { showAnimLayerOrderDialog(true); }

void MainWindowController::showAnimLayerOrderDialog(bool show) {
    // With no delegate or no layer order window, nothing happens.
    AnimLayerOrderWindowController* layerOrder = delegate_ != nullptr ? delegate_->getAnimLayerOrderWindow() : nullptr;
    if (layerOrder == nullptr) {
        return;
    }
    // Hiding marks the window inactive before ordering it out; showing reloads its data before
    // marking it active.
    if (!show) {
        layerOrder->setActive(false);
        layerOrder->orderOut();
        return;
    }
    showFloating(layerOrder);
    layerOrder->reloadData();
    layerOrder->setActive(true);
}

void MainWindowController::myAnimMenuAnimCapture() {
    auto* capture = delegate_->utilityWindowAs<AnimCaptureWindowInterface>("getAnimCaptureWindow");
    if (capture == nullptr) {
        return;
    }
    delegate_->utilityWindow("getAnimCaptureWindow")->showWindow();
    capture->initData();
    capture->runModal();
}

void MainWindowController::myAnimMenuPoseCapture() {
    auto* poses = delegate_->utilityWindowAs<PoseCaptureWindowInterface>("getPoseCaptureWindow");
    if (poses == nullptr) {
        return;
    }
    WindowController* window = delegate_->utilityWindow("getPoseCaptureWindow");
    window->showWindow();
    poses->prepareToShow();
    poses->resyncData();
    // The window is centred over the main window before its modal run.
    window->window()->move(geometry().center() - window->window()->rect().center());
    poses->runModal();
}

void MainWindowController::myAnimMenuSoundAssetManager() {
    auto* sounds = delegate_->utilityWindowAs<SoundAssetWindowInterface>("getSoundAssetWindow");
    if (sounds == nullptr) {
        return;
    }
    delegate_->utilityWindow("getSoundAssetWindow")->showWindow();
    sounds->reloadAssetList();
    sounds->runModal();
}

void MainWindowController::myAnimMenuSoundKnots() {
    soundMotorManager* sounds = EngineAppUtilities::getSoundMotorManager();
    // Without a sound motor manager, or with no sound motors, nothing is added; otherwise only the
    // first sound motor goes to the key pane.
    if (sounds == nullptr || sounds->getMotors().empty()) {
        return;
    }
    KeyPaneInterface* keys = timeline_view->getKnotHolderView();
    if (keys->addInterpolateManager(sounds->getMotors().front().get())) {
        keys->createEditorViews();
    }
}

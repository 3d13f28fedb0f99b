// The Rig menu's actions that reach the rig view, the rig region list and
// the rig import.

#include "app/shell/MainWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/projectFiles.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace {

// Identifier of the toolbar's Translate/Rotate/Scale segment control.
const char* const kTransformControl = "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID";

// One "OK" alert as a sheet of the window.
void sheetAlert(QWidget* window, const QString& message, const QString& informative) {
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.sheetParent = window;
    alertService().runAlert(request);
}

} // namespace

void MainWindowController::myRigMenuTransform() {
    if (bone_region_view != nullptr) {
        bone_region_view->transformClick();
    }
}

// Does nothing when the control is not on the toolbar. Whatever segment is chosen is then passed
// to transformBoneRegion, which moves the rig view to mode segment + 1.
void MainWindowController::myRigMenuSwitchTransform() {
    QButtonGroup* control = toolbarSegments(kTransformControl);
    if (control == nullptr) {
        return;
    }
    // The previous segment: Translate 0 -> Scale 2 -> Rotate 1 -> Translate.
    const int current = std::max(0, control->checkedId());
    const int previous = (current + 2) % 3;
    if (QAbstractButton* button = control->button(previous)) {
        button->setChecked(true);
    }
    transformBoneRegion(previous);
}

void MainWindowController::myRigMenuMoveFront() {
    // The call is queued on the main queue, and the view pointer is checked again when it runs.
    MainQueue::async(this, [this] {
        if (bone_region_view != nullptr) {
            bone_region_view->moveDownClick();
        }
    });
}

void MainWindowController::myRigMenuMoveBack() {
    MainQueue::async(this, [this] {
        if (bone_region_view != nullptr) {
            bone_region_view->moveUpClick();
        }
    });
}

// Mode 1 is Translate, as transformBoneRegion maps segment 0 to 1. A checkpoint is recorded before
// each move. The offsets are the nudge step times dx and dy; for example, dx = -1 with a step of
// 0.5 gives -0.5.
void MainWindowController::rigNudge(int dx, int dy) {
    // Rotate and scale ignore nudges, and record nothing.
    if (bone_render_view == nullptr || bone_render_view->getTransformMode() != 1) {
        return;
    }
    const float step = EngineAppUtilities::getNudgeStep();
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    bone_render_view->nudgeTargetPackage(static_cast<float>(dx) * step, static_cast<float>(dy) * step, 3);
}

void MainWindowController::myRigMenuOverlayReference() {
    if (bone_render_view == nullptr) {
        return;
    }
    bone_render_view->createRigOverlayWidget();
    bone_render_view->showRigOverlayWidget(true);
}

// The steps are: pick a project, check it is one, confirm (button 0 is OK), save the open project,
// transfer the rig into its character file, then reload it. Cancelling or failing at any step
// stops there.
void MainWindowController::myRigMenuTransfer() {
    FilePanelRequest request;
    request.title = "Pick Project to import Rig from";
    request.prompt = "Pick Project";
    request.allowedTypes = {"vlxProj"};
    request.sheetParent = this;
    const QStringList chosen = alertService().runOpenPanel(request);
    if (chosen.isEmpty()) {
        return;
    }
    const std::string other = chosen.front().toStdString();
    if (!EngineAppUtilities::isProjectFolder(other)) {
        sheetAlert(this, "Invalid Project", "You selected an invalid project to import from.");
        return;
    }
    AlertRequest confirm;
    confirm.messageText = "Rig Import and Transfer";
    confirm.informativeText =
        "This operation will permanently modify the project. Use Restore to Checkpoint to revert. Continue?";
    confirm.buttons = {"OK", "Cancel"};
    if (alertService().runAlert(confirm) != 0) {
        return;
    }
    const std::string folder = EngineAppUtilities::getProjectFolder();
    // tryToSaveProject returns early without writing when the document is unmodified. Forcing the
    // flag makes the save happen before the transfer writes the file; with no project folder set,
    // the import stops here.
    EngineAppUtilities::setDocumentModified(true);
    if (!tryToSaveProject()) {
        return;
    }
    std::string reason;
    if (!EngineAppUtilities::transferRigFromProject(getCharacterFilePath(other), getCharacterFilePath(folder),
                                                    &reason)) {
        sheetAlert(this, "Rig Import and Transfer", QString::fromStdString(reason));
        return;
    }
    loadProjectFromPath(folder, false);
}

// The alert appears unless the rig has a root bone and at least one tri package. Only then is the
// mode switched to 2.
void MainWindowController::myModeAnimate() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr || rig->getRootBone() == nullptr || rig->getTriPackages().empty()) {
        sheetAlert(this, "Unable to Start Animating",
                   "You need to create a rig with regions and bones first before you can animate!");
        return;
    }
    switchMainMode(2);
}

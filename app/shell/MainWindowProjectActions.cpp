// Project actions of the main window: project file paths, create, open, load,
// save, undo and redo.
#include "app/shell/MainWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/projectFiles.h"
#include "EngineCore/mesh/meshGrid.h"
#include "app/shell/DialogInterfaces.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellPanels.h"
#include "app/shell/ShellViewInterfaces.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/userDefaults.h"

#include <QFileInfo>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

// Clip name the load asks for, and the name undo and redo pass when no clip is current.
const char* const kDefaultClipName = "default";

// True only when a rig exists, it has a root bone and it holds at least one tri package. The load
// uses it to decide whether the current mode may stay or must fall back to meshing mode 0. Undo in
// mode 1 uses it to choose between the test-available and test-empty notifications.
bool rigHasRootAndPackages() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    return rig != nullptr && rig->getRootBone() != nullptr && !rig->getTriPackages().empty();
}

// Hands the texture grid's file name to the view through its delayed swap. When no texture grid
// exists it does nothing, so the view keeps whatever texture it had.
void handTextureToMeshView(MeshViewInterface* view) {
    if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
        view->delaySwapNewTexture(grid->getTextureFilename(false));
    }
}

} // namespace

// These path getters forward to EngineAppUtilities. The load tests the character file path to
// decide whether a folder holds a project, and both create and load record it as the last saved
// file.
std::string MainWindowController::getCharacterFilePath(const std::string& folder) {
    return EngineAppUtilities::getCharacterFilePath(folder);
}

std::string MainWindowController::getCharacterTmpWorkPath(const std::string& folder) {
    return EngineAppUtilities::getCharacterTmpWorkPath(folder);
}

std::string MainWindowController::getCharacterArchivePath(const std::string& folder) {
    return EngineAppUtilities::getCharacterArchivePath(folder);
}

std::string MainWindowController::getCharacterRestoreFilePath(const std::string& folder) {
    return EngineAppUtilities::getCharacterRestoreFilePath(folder);
}

// Returns the JSON path first and the PNG path second, both joined straight onto the folder. For
// example, "/p/Char.vlxProj" gives "/p/Char.vlxProj/atlas.json" and "/p/Char.vlxProj/atlas.png".
std::pair<std::string, std::string> MainWindowController::getCharacterSpriteAtlasFilePath(const std::string& folder) {
    return {folder + "/atlas.json", folder + "/atlas.png"};
}

// The alert is a sheet of the window only while the window is visible; otherwise it runs with no
// parent.
void MainWindowController::showProjectError(const QString& message, const QString& detail) {
    AlertRequest request;
    request.messageText = message;
    request.informativeText = detail;
    request.sheetParent = isVisible() ? this : nullptr;
    alertService().runAlert(request);
}

// Runs one alert per notice, in the order takeNotices returns them. Each alert carries the single
// button text the notice names.
void MainWindowController::showProjectNotices() {
    for (const EngineAppUtilities::projectAlert& notice : services_->takeNotices()) {
        AlertRequest request;
        request.messageText = QString::fromStdString(notice.messageText);
        request.informativeText = QString::fromStdString(notice.informativeText);
        request.buttons = QStringList{QString::fromStdString(notice.button)};
        request.sheetParent = isVisible() ? this : nullptr;
        alertService().runAlert(request);
    }
}

// A failed save leaves the modified flag as it was, so the document still counts as changed.
// saveDocumentAs relies on this to put back its own forced flag.
bool MainWindowController::saveProjectFromPath(const std::string& folder) {
    std::string errorText;
    const bool saved = services_->saveProjectData(folder, errorText);
    // What the save had to tell comes first (a damaged archive kept aside).
    showProjectNotices();
    if (!saved) {
        showProjectError("Could not save the project", QString::fromStdString(errorText));
        return false;
    }
    EngineAppUtilities::setDocumentModified(false);
    return true;
}

// Returns true without writing anything when the document is unmodified. Returns false when no
// project folder is set, so a caller that needs the save to have happened stops. Otherwise the
// result is the save's own result.
bool MainWindowController::tryToSaveProject() {
    if (!EngineAppUtilities::isDocumentModified()) {
        return true;
    }
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    if (folder.empty()) {
        return false;
    }
    return saveProjectFromPath(folder);
}

// With no project folder this does nothing and shows no alert.
void MainWindowController::saveDocument() {
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    if (!folder.empty()) {
        saveProjectFromPath(folder);
    }
}

// Accepts three cases: an existing project folder, an existing empty directory, or a path it
// manages to create. Any refusal is logged and shown, and the function returns false. For example,
// a plain file named "Char.vlxProj" is refused as "exists and is not a folder".
bool MainWindowController::prepareSaveAsFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    std::string refusal;
    if (fs::exists(status)) {
        // A project folder is saved over; an empty folder (made in the save
        // panel) becomes one; anything else belongs to someone else.
        if (!fs::is_directory(status)) {
            refusal = "\"" + folder + "\" exists and is not a folder.";
        } else if (!EngineAppUtilities::isProjectFolder(folder) && !fs::is_empty(folder, error)) {
            refusal = "\"" + folder + "\" is a folder that holds other files and no project. Choose a new name "
                      "or a project folder.";
        }
    } else if (!fs::create_directories(folder, error) || error) {
        refusal = "\"" + folder + "\" could not be created: " + error.message();
    }
    if (refusal.empty()) {
        return true;
    }
    std::cout << "MainWindowController::saveDocumentAs() - " << refusal << std::endl;
    showProjectError("Could not save the project there", QString::fromStdString(refusal));
    return false;
}

// Cancelling the panel returns at once with no change. The chosen path must pass
// prepareSaveAsFolder before anything is written.
void MainWindowController::saveDocumentAs() {
    FilePanelRequest request;
    request.title = "Save Project As";
    request.prompt = "Save";
    request.allowedTypes = QStringList{"vlxProj"};
    request.proposedName = "Character.vlxProj";
    request.sheetParent = this;
    QString chosen = alertService().runSavePanel(request);
    if (chosen.isEmpty()) {
        return;
    }
    // When pathHasAllowedType rejects the chosen path, the suffix is appended. For example, "Mine"
    // becomes "Mine.vlxProj".
    if (!pathHasAllowedType(chosen, request.allowedTypes)) {
        chosen += ".vlxProj";
    }
    const std::string folder = chosen.toStdString();
    if (!prepareSaveAsFolder(folder)) {
        return;
    }
    // The user asked for a copy: it is written even when nothing changed
    // since the last save.
    const bool wasModified = EngineAppUtilities::isDocumentModified();
    EngineAppUtilities::setDocumentModified(true);
    if (!saveProjectFromPath(folder)) {
        // A failed copy restores the flag, so a document that had no changes is not left marked as
        // changed.
        EngineAppUtilities::setDocumentModified(wasModified);
        return;
    }
    // Only after a successful write do the recent-file setting and the recent documents list point
    // at the new folder.
    EngineAppUtilities::setRecentOpenFile(folder);
    RecentDocuments::noteNewRecentDocument(folder);
}

// On success the views stay stopped. Each caller must then either draw the new document's mode
// view or call resumeModeDrawing when its own step fails, as create and load both do.
bool MainWindowController::clearEditors() {
    if (!stopAllRenders()) {
        // Replacing the document under a frame in progress would pull it
        // from under the view: leave everything as it is.
        resumeModeDrawing();
        showProjectError("The project cannot be replaced now",
                         "A view is still drawing (an animation bake may be running). Try again when it has "
                         "finished.");
        return false;
    }
    // Undo and redo history, visibility, interpolation managers and the edited motors are all
    // emptied before new data arrives. Nothing from the previous document's history or editors
    // carries over.
    services_->clearUndoStacks();
    services_->clearRedoStacks();
    EngineAppUtilities::clearVisibility();
    timeline_view->getKnotHolderView()->clearInterpolateManagers();
    timeline_view->getSplineHolderView()->clearInterpolateManagers();
    deform_motor_edit_view->clearEditedMotor();
    motor_edit_view->clearEditedMotor();
    return true;
}

bool MainWindowController::createProjectFromPath(const std::string& folder, const std::string& imagePath) {
    // The folder comes first: when it cannot be made, the open project stays
    // exactly as it was.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        const std::string reason = error ? error.message() : std::string("not a folder");
        std::cout << "Failed to create directory \"" << folder << "\". Error: " << reason << std::endl;
        showProjectError("Could not create the project folder",
                         QString::fromStdString("\"" + folder + "\": " + reason));
        return false;
    }
    // This check follows the folder step, so a folder failure alerts without stopping any view.
    if (!clearEditors()) {
        return false;
    }
    std::string errorText;
    if (!services_->createProjectData(folder, imagePath, errorText)) {
        showProjectError("Could not create the project", QString::fromStdString(errorText));
        resumeModeDrawing();
        return false;
    }
    EngineAppUtilities::setProjectFolder(folder);
    EngineAppUtilities::setLastSavedCharacterFile(getCharacterFilePath(folder));
    // Playback goes back to its start time only when leaving animate mode 2.
    if (EngineAppUtilities::getMainMode() == 2) {
        setPlaybackToStartTime();
    }
    EngineAppUtilities::setMainMode(0);
    // The pose render and the render entity are dropped before the old rig is deleted. An empty
    // rig then takes its place, so a new project starts with no bones or regions.
    rig_render_view->removePoseAnimRender();
    EngineAppUtilities::setCharacterRenderEntity(nullptr);
    deleteBoneComposition(EngineAppUtilities::getBoneComposition());
    EngineAppUtilities::setBoneComposition(new meshBoneComposition());
    handTextureToMeshView(texture_render_view);
    // The region lists show the new document's grid.
    reloadRegionsDisplayTables();
    bone_render_view->setShouldUpdateWithNewData();
    refreshRigRenderView();
    parts_view->selectFirstTab();
    // Only the texture view resumes drawing, since the new project always starts in mode 0.
    texture_render_view->setDrawActive(true);
    EngineAppUtilities::setRecentOpenFile(folder);
    EngineAppUtilities::setDocumentModified(false);
    // Focus is queued on the main queue, so it runs after this call has returned.
    MainQueue::async(this, [this] { focusSplitView(); });
    return true;
}

void MainWindowController::newDocument() {
    // Without a delegate or a splash window this does nothing.
    if (delegate_ == nullptr || delegate_->getSplashScreenWindow() == nullptr) {
        return;
    }
    delegate_->getSplashScreenWindow()->setDismissCnt(1);
    showStartScreen();
}

// Returns an empty string when the panel is cancelled or the first chosen path fails the type
// test. Only the first chosen path is ever used. For example, picking "Notes.txt" shows an alert
// naming "Notes.txt" and returns empty.
QString MainWindowController::chooseProjectToOpen(QWidget* sheetParent) {
    FilePanelRequest request;
    request.title = "Pick Project where character resides";
    request.prompt = "Pick Project";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedTypes = QStringList{"vlxProj"};
    request.sheetParent = sheetParent;
    const QStringList chosen = alertService().runOpenPanel(request);
    if (chosen.isEmpty()) {
        return QString();
    }
    if (!pathHasAllowedType(chosen.first(), request.allowedTypes)) {
        AlertRequest refusal;
        refusal.messageText = "Not a project folder";
        refusal.informativeText = QString("\"%1\" is not a project. Project folders are named with \".vlxProj\" at "
                                          "the end; pick one of those.")
                                      .arg(QFileInfo(chosen.first()).fileName());
        refusal.sheetParent = sheetParent;
        alertService().runAlert(refusal);
        return QString();
    }
    return chosen.first();
}

void MainWindowController::openDocument() {
    const QString chosen = chooseProjectToOpen(this);
    if (!chosen.isEmpty()) {
        loadProjectFromPath(chosen.toStdString(), false);
        RecentDocuments::noteNewRecentDocument(chosen.toStdString());
    }
}

bool MainWindowController::loadProjectFromPath(const std::string& folder, bool useRestore) {
    std::error_code error;
    // The folder counts as a project only if its character file is a regular file. The alert for a
    // missing file has no sheet parent and shows before any view is stopped.
    if (!std::filesystem::is_regular_file(getCharacterFilePath(folder), error)) {
        AlertRequest request;
        request.messageText = "Invalid Folder";
        request.informativeText = "Could not find valid character.qdf in folder.";
        request.buttons = QStringList{"OK"};
        alertService().runAlert(request);
        return false;
    }
    if (!clearEditors()) {
        return false;
    }
    std::string errorText;
    // A load failure keeps the previous project open; only drawing is resumed.
    if (!services_->loadProjectData(folder, useRestore, kDefaultClipName, errorText)) {
        showProjectError("Could not open the project", QString::fromStdString(errorText));
        // The views were stopped for the load; the project left open draws again.
        resumeModeDrawing();
        return false;
    }
    EngineAppUtilities::setProjectFolder(folder);
    // First tries the default clip. If it is missing, falls back to the first clip in the list.
    // With no clips at all, the current clip is left as the failed call left it.
    if (!EngineAppUtilities::setCurrentClip(kDefaultClipName) && !EngineAppUtilities::getAnimClips().empty()) {
        EngineAppUtilities::setCurrentClip(EngineAppUtilities::getAnimClips().front().name);
    }
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLIP_CHANGE, this);
    EngineAppUtilities::setLastSavedCharacterFile(getCharacterFilePath(folder));
    handTextureToMeshView(texture_render_view);
    // The region lists show the new document's grid.
    reloadRegionsDisplayTables();
    bone_render_view->setShouldUpdateWithNewData();

    bool refocus = false;
    // A rig with a root and packages keeps the current mode. Otherwise the mode is forced to 0 and
    // leaving mode 2 resets playback, as create does.
    if (rigHasRootAndPackages()) {
        refreshRigRenderView();
        parts_view->selectFirstTab();
    } else {
        if (EngineAppUtilities::getMainMode() == 2) {
            setPlaybackToStartTime();
        }
        EngineAppUtilities::setMainMode(0);
        rig_render_view->removePoseAnimRender();
        refocus = true;
    }
    // Mode 2 survives only when the rig check above passed and mode 2 was already current. Only
    // then is the undo base document cached.
    if (EngineAppUtilities::getMainMode() == 2) {
        services_->cacheUndoBaseDocument();
    }
    if (delegate_ != nullptr && delegate_->getFrameRangeWindow() != nullptr) {
        delegate_->getFrameRangeWindow()->clearRangeMap();
    }
    // clearEditors stopped every view, so this restarts just the current mode's view. Mode 2 also
    // puts playback back at its start time.
    switch (EngineAppUtilities::getMainMode()) {
    case 0:
        texture_render_view->setDrawActive(true);
        break;
    case 1:
        bone_render_view->setDrawActive(true);
        break;
    case 2:
        setPlaybackToStartTime();
        rig_render_view->setDrawActive(true);
        break;
    default:
        break;
    }
    EngineAppUtilities::setRecentOpenFile(folder);
    // A restored checkpoint differs from "character.qdf" until it is saved.
    EngineAppUtilities::setDocumentModified(useRestore);
    // Focus is queued only when the load forced the mode back to 0.
    if (refocus) {
        MainQueue::async(this, [this] { focusSplitView(); });
    }
    return true;
}

// restoreProjectData writes the checkpoint into the current folder. The folder is then loaded with
// useRestore set, so the document comes back marked as modified.
bool MainWindowController::restoreProject(const std::string& archivePath, int index) {
    const std::string folder = EngineAppUtilities::getProjectFolder();
    std::string errorText;
    if (folder.empty() || !services_->restoreProjectData(folder, archivePath, index, errorText)) {
        std::cout << "MainWindowController::restoreProject() - " << errorText << std::endl;
        AlertRequest request;
        request.messageText = "Unable to restore to Checkpoint";
        request.informativeText = QString::fromStdString(errorText);
        request.sheetParent = isVisible() ? this : nullptr;
        alertService().runAlert(request);
        return false;
    }
    return loadProjectFromPath(folder, true);
}

// Needs both the checkpoint window and an open project. The window lists the entries of the
// folder's archive and calls restoreProject with the chosen archive path and index.
void MainWindowController::restorePrevious() {
    RestorePreviousWindowController* checkpoints =
        delegate_ != nullptr ? delegate_->getRestorePreviousWindowController() : nullptr;
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    if (checkpoints == nullptr || folder.empty()) {
        return;
    }
    checkpoints->loadChangeList(getCharacterArchivePath(folder));
    checkpoints->setRestoreHandler(
        [this](const std::string& archivePath, int index) { restoreProject(archivePath, index); });
    checkpoints->presentSheet(this);
}

// If the views cannot be stopped, drawing resumes and the undo is dropped with no alert. Otherwise
// the undo runs later from the main queue, and the views stay stopped until undoOrRedoOperation
// restarts the mode's view.
void MainWindowController::myUndo() {
    if (!stopAllRenders()) {
        resumeModeDrawing();
        return;
    }
    MainQueue::async(this, [this] { undoOrRedoOperation(true); });
}

void MainWindowController::myRedo() {
    if (!stopAllRenders()) {
        resumeModeDrawing();
        return;
    }
    MainQueue::async(this, [this] { undoOrRedoOperation(false); });
}

void MainWindowController::undoOrRedoOperation(bool undo) {
    std::string clipName = EngineAppUtilities::getCurrentClipName();
    if (clipName.empty()) {
        clipName = kDefaultClipName;
    }
    // The mode is read before the undo or redo, and the same mode's view is the one restarted
    // below.
    const int mode = EngineAppUtilities::getMainMode();
    if (undo) {
        services_->undo(mode, clipName);
    } else {
        services_->redo(mode, clipName);
    }
    // Undo can restore an earlier image name; importSinglePicture records a checkpoint before it
    // sets a new one. The grid and the mesh view are therefore reset from the document's current
    // image file name.
    if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
        grid->setTextureFilename(EngineAppUtilities::getCharacterImageFilename());
    }
    handTextureToMeshView(texture_render_view);
    // The region lists show the new document's grid.
    reloadRegionsDisplayTables();
    bone_render_view->setShouldUpdateWithNewData();
    refreshRigRenderView();
    if (delegate_ != nullptr) {
        // The layer order list is reloaded whether or not its window is shown, but it is made
        // active only while visible.
        if (AnimLayerOrderWindowController* layerOrder = delegate_->getAnimLayerOrderWindow()) {
            layerOrder->reloadData();
            if (layerOrder->isWindowVisible()) {
                layerOrder->setActive(true);
            }
        }
    }
    // The refresh notifications are queued, so listeners run after the view updates below.
    MainQueue::async(this, [this] { sendGlobalRefreshMsgs(); });
    switch (mode) {
    case 0:
        reloadRegionsDisplayTables();
        texture_render_view->setDrawActive(true);
        break;
    case 1:
        // Rig mode tells the bone-mode control whether Test can be offered, using the same
        // root-and-packages test as the load.
        NotificationCenter::post(rigHasRootAndPackages() ? MAIN_NOTIFY_TEST_AVAILABLE : MAIN_NOTIFY_TEST_EMPTY, this);
        bone_render_view->setDrawActive(true);
        break;
    case 2:
        rig_render_view->setDrawActive(true);
        break;
    default:
        break;
    }
}

// Posts the region and bone selection, rig region, rig bone and warp notifications, in that order.
void MainWindowController::sendGlobalRefreshMsgs() {
    NotificationCenter::post(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_USER_RIG_BONE_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_WARP_CHANGE, this);
}

/*
 * Implements the project document services by forwarding each call to EngineAppUtilities' static
 * functions, passing the caller's errorText by address where those functions report a reason.
 * Restoring a checkpoint is the one call with its own check: a folder other than the open
 * project's is refused before anything is forwarded. The alert the restore raises is turned into
 * error text through a callback. Notices gathered during these calls are handed out by
 * takeNotices.
 */
#include "app/shell/EngineProjectServices.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/projectFiles.h"

void EngineProjectServices::clearUndoStacks() { EngineAppUtilities::clearUndoStacks(); }
void EngineProjectServices::clearRedoStacks() { EngineAppUtilities::clearRedoStacks(); }
void EngineProjectServices::cacheUndoBaseDocument() { EngineAppUtilities::cacheUndoBaseDocument(); }

bool EngineProjectServices::undo(int mainMode, const std::string& clipName) {
    return EngineAppUtilities::undo(mainMode, clipName);
}

bool EngineProjectServices::redo(int mainMode, const std::string& clipName) {
    return EngineAppUtilities::redo(mainMode, clipName);
}

bool EngineProjectServices::createProjectData(const std::string& folder, const std::string& imagePath,
                                              std::string& errorText) {
    return EngineAppUtilities::createProject(folder, imagePath, &errorText);
}

bool EngineProjectServices::loadProjectData(const std::string& folder, bool useRestore, const std::string& clipName,
                                            std::string& errorText) {
    // loadProject is handed a local copy of the clip name, so any change it makes to that argument
    // never reaches the caller.
    std::string clip = clipName;
    return EngineAppUtilities::loadProject(folder, useRestore, clip, &errorText);
}

bool EngineProjectServices::saveProjectData(const std::string& folder, std::string& errorText) {
    return EngineAppUtilities::saveProject(folder, &errorText);
}

bool EngineProjectServices::restoreProjectData(const std::string& folder, const std::string& archivePath, int index,
                                               std::string& errorText) {
    // The restored document goes into the open project's folder; the main
    // window shows the alert with the reason, so it is only taken here.
    if (folder != EngineAppUtilities::getProjectFolder()) {
        errorText = "The checkpoint does not belong to the open project.";
        return false;
    }
    return EngineAppUtilities::restoreProjectChange(
        archivePath, index, [&errorText](const EngineAppUtilities::projectAlert& alert) {
            errorText = alert.informativeText;
        });
}

std::vector<EngineAppUtilities::projectAlert> EngineProjectServices::takeNotices() {
    return EngineAppUtilities::takeProjectNotices();
}

#pragma once
// What the project actions of the main window ask of the document beyond the
// document state: the per-mode undo history and the project files (create,
// load, save). The main window holds one implementation (the engine's,
// EngineProjectServices); tests hand it a recording one.

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/projectFiles.h"

#include <string>
#include <vector>

class ProjectDocumentServices {
public:
    virtual ~ProjectDocumentServices() = default;

    // Undo and redo history of every main mode.
    virtual void clearUndoStacks() = 0;
    virtual void clearRedoStacks() = 0;
    // Keeps the whole document as the base the light undo snapshots apply to.
    virtual void cacheUndoBaseDocument() = 0;
    virtual bool undo(int mainMode, const std::string& clipName) = 0;
    virtual bool redo(int mainMode, const std::string& clipName) = 0;
    // Whether the mode's undo or redo stack holds a snapshot.
    virtual bool canUndo(int mainMode) const { return EngineAppUtilities::canUndo(mainMode); }
    virtual bool canRedo(int mainMode) const { return EngineAppUtilities::canRedo(mainMode); }

    // Each returns false with a user-facing reason in errorText.
    // Fills the document state for a new project in the (existing) folder,
    // writes its "character.qdf" and starts its change archive.
    virtual bool createProjectData(const std::string& folder, const std::string& imagePath,
                                   std::string& errorText) = 0;
    // Reads the folder's "character.qdf" ("restore.qdf" with useRestore) into
    // the document state, building the managers of the named clip.
    virtual bool loadProjectData(const std::string& folder, bool useRestore, const std::string& clipName,
                                 std::string& errorText) = 0;
    // Writes the open document into the folder as a project save.
    virtual bool saveProjectData(const std::string& folder, std::string& errorText) = 0;
    // Writes the recorded change at index of the archive as the folder's
    // "restore.qdf", to be loaded with useRestore.
    virtual bool restoreProjectData(const std::string& folder, const std::string& archivePath, int index,
                                    std::string& errorText) = 0;
    // What the last operations had to tell the user although they succeeded
    // (a damaged change archive kept aside); taking them empties the list.
    virtual std::vector<EngineAppUtilities::projectAlert> takeNotices() { return {}; }
};

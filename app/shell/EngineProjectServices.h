/*
 * Declares the engine-backed implementation of ProjectDocumentServices, in which every method
 * forwards to EngineAppUtilities. Its callers use it for undo and redo (given the main mode and
 * clip), for clearing the undo history, and for creating, loading, saving and restoring project
 * folders with error text returned by reference. It also collects pending project notices.
 */
#pragma once
// The document services of the running program: the project files and the
// undo history of the engine's document (EngineCore/document).

#include "app/shell/ProjectDocumentServices.h"

class EngineProjectServices : public ProjectDocumentServices {
public:
    void clearUndoStacks() override;
    void clearRedoStacks() override;
    void cacheUndoBaseDocument() override;
    bool undo(int mainMode, const std::string& clipName) override;
    bool redo(int mainMode, const std::string& clipName) override;

    bool createProjectData(const std::string& folder, const std::string& imagePath,
                           std::string& errorText) override;
    bool loadProjectData(const std::string& folder, bool useRestore, const std::string& clipName,
                         std::string& errorText) override;
    bool saveProjectData(const std::string& folder, std::string& errorText) override;
    bool restoreProjectData(const std::string& folder, const std::string& archivePath, int index,
                            std::string& errorText) override;
    std::vector<EngineAppUtilities::projectAlert> takeNotices() override;
};

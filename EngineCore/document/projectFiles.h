#pragma once
// Project folders ("*.vlxProj"): what a folder holds and the operations that
// create a project in a folder, save the open document into one, load a
// project from one and restore a checkpoint of its change archive.
//
// Folder layout (each file is folder + "/" + name):
//   "character.qdf"        the character document; a folder is a project
//                          folder when it exists
//   "tmp.qdf"              the document while a save runs (renamed over
//                          "character.qdf" once it has been read back)
//   "restore.qdf"          a document taken back from the change archive
//   "archive.data"         the change archive (base document + recorded saves)
//   "character.png", "character_img_<n>.png"  the character image
//   "vellix_blank_1_img.png"  the transparent image of a project made without one
//   "sounds.data" and "vellix_sound_<id>.wav"  the sound list and its files
//   "guide_canvas.data"    the sketch-canvas strokes per clip
//   "psd_layout_data.json" the image packer's layout
//   "atlas.json", "atlas.png"  the sprite-swap texture atlas
//
// Only regular files are read from a project folder: a pipe, a device or a
// link to one counts as missing (or, for "archive.data", as damaged).
//
// The caller stops the drawing of every view before create, load and
// restore, which replace the document state (main thread only).

#include <functional>
#include <string>
#include <vector>

namespace EngineAppUtilities {

std::string getCharacterFilePath(const std::string& folder);
std::string getCharacterTmpWorkPath(const std::string& folder);
std::string getCharacterArchivePath(const std::string& folder);
std::string getCharacterRestoreFilePath(const std::string& folder);
std::string getSoundListPath(const std::string& folder);
std::string getGuideCanvasDataPath(const std::string& folder);

// True when folder + "/character.qdf" exists and is a regular file.
bool isProjectFolder(const std::string& folder);

// A message for the user with one button; the caller shows it as an alert.
struct projectAlert {
    std::string messageText;
    std::string informativeText;
    std::string button = "OK";
};
using projectAlertHandler = std::function<void(const projectAlert&)>;

// What the operations below had to tell the user although they succeeded
// (a damaged change archive kept aside by a save), oldest first; taking them
// empties the list. The caller shows them as alerts after the operation.
std::vector<projectAlert> takeProjectNotices();

// ---- The document's part --------------------------------------------------------------

// Fills the document state for a new project in the (existing) folder: the
// image (a transparent 100 x 100 one when imagePath is empty) is copied in as
// "character.png" and a 50 x 50 mesh grid is cut into regions over it; the
// rig, the motor managers, the clip list, the document text and the sound
// assets start empty. False, with the state untouched, when the image cannot
// be copied into the folder.
bool createProjectData(const std::string& folder, const std::string& imagePath, std::string* errorText = nullptr);
// Writes the character document to documentPath (a full write with the
// comment), the sound list to the project folder's "sounds.data" and, when a
// sketch canvas exists, the current clip's strokes to "guide_canvas.data".
// False (the reason in errorText) when any of them could not be written.
bool saveProjectData(const std::string& documentPath, const std::string& comment, std::string* errorText = nullptr);
// Reads a project's document into the state for clipName: the clip list,
// captures, anchors, sound list, document text and the clip's managers, then
// the sketch strokes of the clip read. The project folder must be set. When
// the document has no clip of that name, the first clip is read (one
// "default" clip is made for a document without any); clipName holds the
// clip read. False, with the state exactly as it was, when the file cannot
// be read or is not a character document.
bool loadProjectData(const std::string& documentPath, std::string& clipName, std::string* errorText = nullptr);

// ---- Whole operations, as the main window runs them ------------------------------------

// createProjectData, then the first files: "character.qdf" (comment "None")
// and a new "archive.data" whose base and first change are that document.
// The folder becomes the project folder; the document is unmodified. False
// with the reason when the image or a first file could not be written.
bool createProject(const std::string& folder, const std::string& imagePath, std::string* errorText = nullptr);

// Saves the open document into the folder (the open project's folder or
// another one, which then becomes the project folder and receives the
// project's image, sounds, atlas, layout and sketch files). An unmodified
// document writes nothing and counts as saved. The sequence: "tmp.qdf"
// written and flushed to disk, read back and parsed, renamed over
// "character.qdf", and only then recorded as the newest change of
// "archive.data" (a save into another folder starts a new archive). The
// modified flag is cleared only when every step succeeded; on failure the
// reason is in errorText and "character.qdf" is either the previous document
// or the new one, never missing or partly written.
// An "archive.data" that cannot be read (damaged, empty, not a regular file
// or larger than the format can hold) is renamed to "archive.data.damaged"
// (or "archive.data.damaged-<n>"), a new archive starts from the previous
// document and the user is told through takeProjectNotices.
bool saveProject(const std::string& folder, std::string* errorText = nullptr);

// Loads the folder's "character.qdf" ("restore.qdf" with useRestore) for
// clipName (the first clip when there is none of that name), makes it the
// current clip and the folder the project folder, and drops the undo
// history. A restored document is marked modified, so the next save writes
// it; a loaded one is unmodified. False, with everything as it was, when the
// folder holds no "character.qdf" or the document cannot be read.
// First it removes what a killed save leaves behind ("tmp.qdf" and the
// atomic writer's hidden temporary files). Then the archive is read on
// another thread; when its newest change is not "character.qdf" (a save was
// killed after replacing the document and before recording it), that read
// records the document as the newest change.
bool loadProject(const std::string& folder, bool useRestore, std::string& clipName,
                 std::string* errorText = nullptr);
// Waits for the archive reads that loads started (none of them can block:
// they read regular files of a bounded size).
void finishArchiveReads();

// Writes the change at index of the archive as the project folder's
// "restore.qdf" after checking its checksum. False when the last saved
// document is missing (printed) or the archive is damaged or lacks the change
// (alert "Unable to restore to Checkpoint").
bool restoreProjectChange(const std::string& archivePath, int index, const projectAlertHandler& alert,
                          std::string* errorText = nullptr);
// restoreProjectChange, then loadProject with the restore for clip
// "default". False, with the open document unchanged, when either failed.
bool restoreProject(const std::string& archivePath, int index, const projectAlertHandler& alert,
                    std::string* errorText = nullptr);

// ---- Failure injection for tests ----------------------------------------------------------

// The steps of a save that write or replace a file.
enum class projectSaveStep {
    carryFile,        // a project file copied into another folder
    writeDocument,    // "tmp.qdf"
    writeSoundList,   // "sounds.data"
    writeGuideCanvas, // "guide_canvas.data"
    verifyDocument,   // "tmp.qdf" read back
    replaceDocument,  // "tmp.qdf" renamed over "character.qdf"
    recordChange,     // "archive.data"
};
// Asked before each step with the file it concerns; true makes the step fail
// as if its write had failed (the hook may first damage the file, as a killed
// write would). Empty: no step is failed.
using projectSaveFaultHook = std::function<bool(projectSaveStep step, const std::string& path)>;
void setProjectSaveFaultHook(projectSaveFaultHook hook);

} // namespace EngineAppUtilities

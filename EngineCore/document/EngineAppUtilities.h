#pragma once
// The one open document, held in process-wide state. Every editor part reads
// and changes the document only through these functions; there is no document
// object passed around.
//
// Ownership: the state owns the mesh grid, the rig and every motor manager.
// A plain set operation only stores the pointer: the caller that replaces an
// object deletes the old one itself. The reset and read operations delete
// what they replace. The layer manager is shared. Selections, the character
// render entity and the guide canvas are borrowed.
//
// No lock: the state is changed on the main thread; views stop drawing before
// it is replaced wholesale (create, load, undo, redo).

#include "EngineCore/animation/anchorPoint.h"
#include "EngineCore/animation/meshAnimClip.h"
#include "EngineCore/mesh/meshAnimDataCapture.h"
#include "EngineCore/mesh/meshAnimPoseCapture.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class meshGrid;
class meshBoneComposition;
class meshBonesMotorManager;
class meshBonesMotor;
class meshDeformMotorManager;
class meshDeformMotor;
class meshUVMotorManager;
class meshOpacityMotorManager;
class meshWarpMotorManager;
class meshWarpMotor;
class forceFieldMotorManager;
class forceFieldMotor;
class meshLayerMotorManager;
class soundMotorManager;
class meshPathMotorManager;
class meshPathMotor;
class meshGuideMotorManager;
class meshGuideMotor;
class soundAssetManager;
class meshRenderRegion;
class meshRenderBoneComposition;
class meshBone;
class renderPoseMeshEntity;
class GuideCanvas;
class MainWindowController;
class TextureRegionsWindowController;
class TextureGridWindowController;
class settingsStore;

namespace spdlog {
class logger;
}

namespace dataExSerialize {
class baseNode;
}

// The application object: the application implements it and hands it over
// once at launch; engine code reaches the window controllers through it.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    virtual MainWindowController* getMainWindowController() = 0;
    virtual TextureRegionsWindowController* getTextureRegionsController() = 0;
    virtual TextureGridWindowController* getTextureGridController() = 0;
};

AppDelegate* getAppDelegate();
void setAppDelegate(AppDelegate* appDelegate);
// Null while no application object is set.
MainWindowController* getMainWindowController();
TextureRegionsWindowController* getTextureRegionsController();
TextureGridWindowController* getTextureGridController();
const std::string& getStartupOpenFile();
void setStartupOpenFile(const std::string& path);

namespace EngineAppUtilities {

// ---- Document content -------------------------------------------------------------

meshGrid* getTextureMeshGrid();
void setTextureMeshGrid(meshGrid* grid);
meshBoneComposition* getBoneComposition();
void setBoneComposition(meshBoneComposition* rig);

meshBonesMotorManager* getBonesMotorManager();
void setBonesMotorManager(meshBonesMotorManager* manager);
meshDeformMotorManager* getDeformMotorManager();
void setDeformMotorManager(meshDeformMotorManager* manager);
meshUVMotorManager* getUVMotorManager();
void setUVMotorManager(meshUVMotorManager* manager);
meshOpacityMotorManager* getOpacityMotorManager();
void setOpacityMotorManager(meshOpacityMotorManager* manager);
// Created empty on first read; never null.
meshWarpMotorManager* getWarpMotorManager();
void setWarpMotorManager(meshWarpMotorManager* manager);
forceFieldMotorManager* getForceFieldMotorManager();
void setForceFieldMotorManager(forceFieldMotorManager* manager);
// Created empty (named "default") on first read; never null.
meshLayerMotorManager* getLayerMotorManager();
std::shared_ptr<meshLayerMotorManager> getLayerMotorManagerShared();
// A new empty manager; the previous one lives on while others hold it.
void resetLayerMotorManager();
// Created on first read with one sound motor, linked to the sound assets.
soundMotorManager* getSoundMotorManager();
void setSoundMotorManager(soundMotorManager* manager);
// Document-wide, created on first read; never null.
meshPathMotorManager* getPathMotorManager();
void setPathMotorManager(meshPathMotorManager* manager);
meshGuideMotorManager* getGuideMotorManager();
void setGuideMotorManager(meshGuideMotorManager* manager);
soundAssetManager* getSoundAssetManager();
// Replaces the sound assets by the sound list ("sounds.data"; none when the
// file is missing), then points them at the project folder.
void loadSoundAssets(const std::string& path);

// The clip list, changed in place by the clip operations.
std::vector<meshAnimClip>& getAnimClips();
bool hasAnimClip(const std::string& clipName);
// The clip at the current index, empty when the index is outside the list.
std::string getCurrentClipName();
int getCurrentClipIndex();
// The first clip of the name becomes current and its range the playback
// range; an unknown name changes nothing. True when found.
bool setCurrentClip(const std::string& clipName);

meshAnimPoseCaptureManager& getPoseCaptureManager();
meshAnimCaptureManager& getAnimCaptureManager();
anchorPointHolder& getAnchorPointHolder();

// JSON text of the whole document (every clip) as last written or read.
const std::string& getDocumentText();
void setDocumentText(const std::string& text);
void clearDocumentText();
const std::string& getDocumentComment();
void setDocumentComment(const std::string& comment);

const std::string& getProjectFolder();
void setProjectFolder(const std::string& folder);
const std::string& getCharacterImageFilename();
// An empty name becomes "character.png"; a name that differs from the
// previous one sets the changed flag (never cleared here).
void setCharacterImageFilename(const std::string& name);
void setCharacterImageChanged(bool changed);
// Name back to "character.png", changed flag cleared.
void resetCharacterImageFilename();
// (project folder + "/" + image file name, changed flag).
std::pair<std::string, bool> getCharacterImagePath();
// "character_img_<n>.png" for the first n from 0 whose file is not in the
// project folder.
std::string makeFreeCharacterImageFilename();
std::string getPsdLayoutDataPath();
const std::string& getLastSavedCharacterFile();
void setLastSavedCharacterFile(const std::string& path);
bool isDocumentModified();
void setDocumentModified(bool modified);
GuideCanvas* getGuideCanvas();
void setGuideCanvas(GuideCanvas* canvas);

// ---- Editing state -----------------------------------------------------------------

std::vector<meshRenderRegion*>& getSelectedRegions();
std::vector<meshBone*>& getSelectedBones();
meshBonesMotor* getSelectedBoneMotor();
void setSelectedBoneMotor(meshBonesMotor* motor);
meshPathMotor* getSelectedPathMotor();
void setSelectedPathMotor(meshPathMotor* motor);
meshWarpMotor* getSelectedWarpMotor();
void setSelectedWarpMotor(meshWarpMotor* motor);
meshGuideMotor* getSelectedGuideMotor();
void setSelectedGuideMotor(meshGuideMotor* motor);
forceFieldMotor* getSelectedForceFieldMotor();
void setSelectedForceFieldMotor(forceFieldMotor* motor);

// The deform motor of the current clip on the first selected region; null
// without a manager, a selection or such a motor.
meshDeformMotor* getSelectedRegionDeformMotor();
// The bone motors of the current clip that use any selected bone.
std::vector<meshBonesMotor*> getMotorsOfSelectedBones();
// The same set; the selected bone motor becomes its only member when it has
// exactly one, else null. Without a bone motor manager the set is empty.
std::vector<meshBonesMotor*> updateSelectedBoneMotor();
// Replaces the invalid bone motors by FK motors keyed at the playback start,
// puts the character's first composition back to rest and sorts the motors
// by bone depth. False, with the reason printed, without a bone motor
// manager, a character render entity or a composition. The caller records an
// undo checkpoint of main mode 2 first.
bool fixInvalidBoneMotors();
// The same on a given posed composition (the entity's first one).
bool fixInvalidBoneMotors(meshRenderBoneComposition* composition);

// The playback range (start, end).
std::pair<int, int> getPlaybackRange();
// Stores the range only when start < end, then clamps the current frame into it.
void setPlaybackRange(int start, int end);
// The current clip's range becomes the playback range when the index is
// inside the list and the clip's start is below its end.
void applyCurrentClipRange();
// The playback range into the current clip (nothing outside the list).
void storePlaybackRangeInClip();
int getCurrentFrame();
// Clamped: raised to the range start, then lowered to its end.
void setCurrentFrame(int frame);

// 0 texture (meshing), 1 body part (rig building), 2 full body (animation).
int getMainMode();
void setMainMode(int mode);
// 1 region, 2 bone, 3 test.
int getBoneEditMode();
void setBoneEditMode(int mode);

renderPoseMeshEntity* getCharacterRenderEntity();
void setCharacterRenderEntity(renderPoseMeshEntity* entity);

// Unknown groups and items are visible.
bool isItemVisible(const std::string& group, const std::string& item);
void setItemVisible(const std::string& group, const std::string& item, bool visible);
const std::map<std::string, std::map<std::string, bool>>& getVisibilityTable();
void clearVisibility();

const std::string& getImportAtlasJsonPath();
void setImportAtlasJsonPath(const std::string& path);
const std::string& getNormalMapFilename();
void setNormalMapFilename(const std::string& name);
const std::string& getAmbientMapFilename();
void setAmbientMapFilename(const std::string& name);
const std::string& getSpecularMapFilename();
void setSpecularMapFilename(const std::string& name);
void getOverlayImageSettings(float& offsetX, float& offsetY, float& scaleX, float& scaleY, float& opacity);
void setOverlayImageSettings(float offsetX, float offsetY, float scaleX, float scaleY, float opacity);
float getNudgeStep();
void setNudgeStep(float step);
bool getVideoSuperSample();
void setVideoSuperSample(bool flag);
bool getVideoReadbackDownsample();
void setVideoReadbackDownsample(bool flag);
bool getPackExportUVFlag();
void setPackExportUVFlag(bool flag);
bool getPackExportColorFlag();
void setPackExportColorFlag(bool flag);
int getPackExportFrameStep();
void setPackExportFrameStep(int step);

// ---- Resets --------------------------------------------------------------------------

// Deletes the bone, deform, sprite-swap, opacity, warp and force-field
// managers (null afterwards), empties the path and guide managers (which
// stay), clears the selected path motor and resets the layer manager. The
// sound motors and sound assets stay.
void resetMotorManagers();
// Deletes the mesh grid and the rig (null afterwards).
void resetDocumentContent();
// Back to the state at program start (every owned object deleted); for a new
// process-like start in tools and tests.
void resetDocumentState();

// ---- Character document ----------------------------------------------------------------

// Fills the node from the state. The caller constructs the node with version
// 1 and its comment; for a light write it first copies a complete document
// into the node's JSON document, whose "MeshGrid" and "MeshBoneComposition"
// are then kept. False when a node failed to write (nothing should be saved).
bool writeDocument(dataExSerialize::baseNode& node, bool light);
// Replaces the document content by the node's document and builds the
// managers of the named clip. Reading starts from an empty document: a member
// the document lacks leaves that part empty. A root that is not an object, a
// member of the wrong kind or a rig that does not form one tree refuses the
// whole read: an error line (and errorText), false, and the state exactly as
// it was.
bool readDocument(dataExSerialize::baseNode& node, const std::string& clipName, std::string* errorText = nullptr);
// Each reads the document file and takes over one document-wide member.
// False (nothing changed) when the file cannot be read or parsed, or the
// member has the wrong kind.
bool loadAnimClips(const std::string& path);
bool loadPoseCaptures(const std::string& path);
bool loadAnimCaptures(const std::string& path);
bool loadAnchorPoints(const std::string& path);
// When the source has the key: the destination's member of that key (if any)
// is replaced by a deep copy of the source's. Otherwise nothing changes.
void copyMemberIfPresent(const rapidjson::Value& source, rapidjson::Value& destination, const std::string& key,
                         rapidjson::Document::AllocatorType& allocator);
// Writes to outputPath the other project's document with this project's mesh
// grid and rig packages under its bones. False, with the reason in errorText
// and nothing written, when the other document cannot be read, lacks
// "MeshGrid" or "MeshBoneComposition", or this project has no mesh grid or
// rig.
bool transferRigFromProject(const std::string& otherPath, const std::string& outputPath,
                            std::string* errorText = nullptr);


// ---- Undo and redo ------------------------------------------------------------------------
// Whole-document snapshots, stacked per main mode (0, 1, 2). A light
// checkpoint shares the mesh grid, the rig and the other clips with the
// cached base document instead of writing or copying them; the base is
// renewed whenever it may no longer hold the present rig, grid or other
// clips (after a full checkpoint, a read, a clip operation or a new document
// text), so a light checkpoint is then written in full and becomes the base.

// Marks the document modified and records a snapshot of it on the mode's
// undo stack; the oldest goes beyond the undo limit (with the mode's redo
// stack). Every edit passes clearRedo true, which clears every redo stack.
void addUndoCheckpoint(int mainMode, bool light, bool clearRedo);
// Put the newest snapshot of the mode back for the given clip, the present
// state going to the other stack. The other clips' bone, deform, sprite-swap,
// warp and opacity members keep their present values. Nothing happens when
// the stack is empty; otherwise the document is marked modified and the
// selections are cleared. False when nothing was restored.
bool undo(int mainMode, const std::string& clipName);
bool redo(int mainMode, const std::string& clipName);
bool canUndo(int mainMode);
bool canRedo(int mainMode);
// Forgets the newest undo snapshot of the mode (an edit that did not happen).
void dropLastUndoCheckpoint(int mainMode);
void clearUndoStacks();
void clearRedoStacks();
void clearUndoStack(int mainMode);
void clearRedoStack(int mainMode);
size_t getUndoStackSize(int mainMode);
size_t getRedoStackSize(int mainMode);
// A full write of the document becomes the base of light checkpoints.
void cacheUndoBaseDocument();
// The next light checkpoint is written in full and becomes the base.
void invalidateUndoBaseDocument();

// ---- Preferences -------------------------------------------------------------------------

void getClearColor(float& red, float& green, float& blue, float& alpha);
void setClearColor(float red, float green, float blue, float alpha);
void getGhostPrevColor(float& red, float& green, float& blue);
void setGhostPrevColor(float red, float green, float blue);
void getGhostNextColor(float& red, float& green, float& blue);
void setGhostNextColor(float red, float green, float blue);
float getBoneSize();
void setBoneSize(float size);
// Index of "60fps", "30fps", "20fps", "15fps", "12fps", "10fps".
int getPlaybackSpeed();
void setPlaybackSpeed(int speed);
// Snapshots kept per undo stack. A limit below 1 is refused (false, the
// limit unchanged): undo would never be available.
int getUndoStackLimit();
bool setUndoStackLimit(int limit);
// Changes kept in the change archive at each save; below 1 is refused.
int getBackupLimit();
bool setBackupLimit(int limit);
bool getFastRender();
void setFastRender(bool fast);
bool getAnimPreview();
void setAnimPreview(bool preview);

// Launch-time read of every preference from the store (the process store
// when none is given); a key the store lacks, or holds with another kind or
// an unusable value, gives its default.
void loadPreferences();
void loadPreferences(settingsStore& store);
// Writes every preference back to the store (no synchronise).
void savePreferences();
void savePreferences(settingsStore& store);
// The folder of the project last created or loaded; empty when none.
std::string getRecentOpenFile();
std::string getRecentOpenFile(settingsStore& store);
// Stores it and synchronises the store at once.
void setRecentOpenFile(const std::string& folder);
void setRecentOpenFile(settingsStore& store, const std::string& folder);

// The project log "VellixLogger": a rotating file project folder +
// "/vellix_log.txt" of at most 20 MiB, one file. The same log while the
// folder is the same; another folder replaces it. Null when the file cannot
// be opened.
std::shared_ptr<spdlog::logger> getProjectLogger(const std::string& projectFolder);
// The documentation address of a motor type; empty for an unknown type.
std::string getMotorHelpPage(const std::string& motorType);

// ---- Animation clips ---------------------------------------------------------------------

// "default" followed by the first n from 0 that no clip is named.
std::string makeUniqueClipName();
// One clip "default" over the playback range, current. Managers stay.
void resetAnimClips();
// False, changing nothing, when the name exists. Otherwise the document text
// stores the current clip and the new clip gets fresh empty managers, which
// the bone manager and the character render entity are given.
bool createAnimClip(const std::string& name);
// False, changing nothing, when the name exists. Otherwise the document text
// stores the current clip and its live managers are renamed to the new clip.
bool duplicateAnimClip(const std::string& name);
// Reads the named clip's managers from the document text (written first when
// writeCurrent). The current clip index is left to setCurrentClip. False,
// changing nothing, when the text cannot be read.
bool switchAnimClip(const std::string& name, bool writeCurrent);
// Removes the clip and its bone, deform, sprite-swap, warp and opacity
// members from the document text. Refused (false, nothing changed) for a
// name no clip has and for the only clip.
bool deleteAnimClip(const std::string& name);

} // namespace EngineAppUtilities

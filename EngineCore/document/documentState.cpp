/*
 * Keeps the editor's document and editing state in one function-local static documentState and
 * exposes it through free getter and setter functions. Owned objects (rig, grid, motor managers,
 * sound assets) are handed to deleteBoneComposition or dropOwned by deleteOwned when the state is
 * destroyed or reset. Some getters create their manager on first use (warp, layer, sound, path,
 * guide, sound assets); the others return whatever was last set, possibly null. Clip selection,
 * playback range and current frame are chained: setCurrentClip calls applyCurrentClipRange, which
 * calls setPlaybackRange, which re-clamps the current frame. Setting the grid, rig or document
 * text invalidates the undo base document.
 */
#include "EngineCore/document/documentState.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/game/soundAssetManager.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"


#include <algorithm>
#include <iostream>

namespace EngineAppUtilities {

documentState::documentState()
{
    // A fresh state starts with one clip named "default" spanning frames 0 to 280, so a new
    // document has a clip to select and play.
    animClips.emplace_back("default", 0, 280);
}

documentState::~documentState()
{
    // Because the only instance is the static inside state(), this runs at program exit, and also
    // on the temporary built in resetDocumentState.
    deleteOwned();
}

void documentState::deleteOwned()
{
    // The rig goes through deleteBoneComposition rather than dropOwned and is nulled straight
    // after, so the field holds no dangling pointer between this call and any later reassignment.
    deleteBoneComposition(rig);
    rig = nullptr;
    dropOwned(grid);
    dropOwned(bonesManager);
    dropOwned(deformManager);
    dropOwned(uvManager);
    dropOwned(opacityManager);
    dropOwned(warpManager);
    dropOwned(forceFieldManager);
    dropOwned(soundManager);
    dropOwned(pathManager);
    dropOwned(guideManager);
    dropOwned(soundAssets);
    // Resetting the shared_ptr only drops this state's reference; a copy held by a caller of
    // getLayerMotorManagerShared keeps that manager alive.
    layerManager.reset();
}

documentState& state()
{
    // Constructed on the first call to state() and destroyed at program exit; every accessor below
    // goes through it.
    static documentState theState;
    return theState;
}

} // namespace EngineAppUtilities

using EngineAppUtilities::state;

// ---- Application side ----------------------------------------------------------------

AppDelegate* getAppDelegate() { return state().appDelegate; }
// The delegate pointer is stored as given; the three controller getters below return null while it
// is unset.
void setAppDelegate(AppDelegate* appDelegate) { state().appDelegate = appDelegate; }
MainWindowController* getMainWindowController()
{
    return state().appDelegate ? state().appDelegate->getMainWindowController() : nullptr;
}
TextureRegionsWindowController* getTextureRegionsController()
{
    return state().appDelegate ? state().appDelegate->getTextureRegionsController() : nullptr;
}
TextureGridWindowController* getTextureGridController()
{
    return state().appDelegate ? state().appDelegate->getTextureGridController() : nullptr;
}
const std::string& getStartupOpenFile() { return state().startupOpenFile; }
void setStartupOpenFile(const std::string& path) { state().startupOpenFile = path; }

namespace EngineAppUtilities {

// ---- Document content ------------------------------------------------------------------

meshGrid* getTextureMeshGrid() { return state().grid; }
// The pointer is stored as given; the undo base is invalidated because the document content has
// changed.
void setTextureMeshGrid(meshGrid* grid)
{
    state().grid = grid;
    invalidateUndoBaseDocument();
}
meshBoneComposition* getBoneComposition() { return state().rig; }
// Like setTextureMeshGrid, replacing the rig invalidates the undo base document.
void setBoneComposition(meshBoneComposition* rig)
{
    state().rig = rig;
    invalidateUndoBaseDocument();
}

meshBonesMotorManager* getBonesMotorManager() { return state().bonesManager; }
// These manager setters only store the pointer and, unlike the grid and rig setters, leave the
// undo base untouched.
void setBonesMotorManager(meshBonesMotorManager* manager) { state().bonesManager = manager; }
meshDeformMotorManager* getDeformMotorManager() { return state().deformManager; }
void setDeformMotorManager(meshDeformMotorManager* manager) { state().deformManager = manager; }
meshUVMotorManager* getUVMotorManager() { return state().uvManager; }
void setUVMotorManager(meshUVMotorManager* manager) { state().uvManager = manager; }
meshOpacityMotorManager* getOpacityMotorManager() { return state().opacityManager; }
void setOpacityMotorManager(meshOpacityMotorManager* manager) { state().opacityManager = manager; }

// Created on first request, so this getter never returns null, while getBonesMotorManager and the
// other plain getters can.
meshWarpMotorManager* getWarpMotorManager()
{
    if (!state().warpManager) state().warpManager = new meshWarpMotorManager();
    return state().warpManager;
}
void setWarpMotorManager(meshWarpMotorManager* manager) { state().warpManager = manager; }
forceFieldMotorManager* getForceFieldMotorManager() { return state().forceFieldManager; }
void setForceFieldMotorManager(forceFieldMotorManager* manager) { state().forceFieldManager = manager; }

// The layer manager is created on first request; callers that must outlive resetLayerMotorManager
// should keep the returned shared_ptr.
std::shared_ptr<meshLayerMotorManager> getLayerMotorManagerShared()
{
    if (!state().layerManager) state().layerManager = std::make_shared<meshLayerMotorManager>();
    return state().layerManager;
}
// The raw pointer is borrowed from the shared one held by the state and dangles after
// resetLayerMotorManager or deleteOwned unless a shared copy is still held elsewhere.
meshLayerMotorManager* getLayerMotorManager() { return getLayerMotorManagerShared().get(); }
// Replaces rather than clears, so earlier raw pointers from getLayerMotorManager no longer refer
// to the current manager.
void resetLayerMotorManager() { state().layerManager = std::make_shared<meshLayerMotorManager>(); }

soundMotorManager* getSoundMotorManager()
{
    if (!state().soundManager) {
        // A newly created sound manager starts with one soundMotor and is linked to the sound
        // asset manager, which getSoundAssetManager creates if needed.
        auto* manager = new soundMotorManager();
        manager->addMotor(std::make_unique<soundMotor>());
        manager->setSoundAssetManager(getSoundAssetManager());
        state().soundManager = manager;
    }
    return state().soundManager;
}
void setSoundMotorManager(soundMotorManager* manager) { state().soundManager = manager; }

meshPathMotorManager* getPathMotorManager()
{
    if (!state().pathManager) state().pathManager = new meshPathMotorManager();
    return state().pathManager;
}
void setPathMotorManager(meshPathMotorManager* manager) { state().pathManager = manager; }
meshGuideMotorManager* getGuideMotorManager()
{
    if (!state().guideManager) state().guideManager = new meshGuideMotorManager();
    return state().guideManager;
}
void setGuideMotorManager(meshGuideMotorManager* manager) { state().guideManager = manager; }

soundAssetManager* getSoundAssetManager()
{
    if (!state().soundAssets) state().soundAssets = new soundAssetManager();
    return state().soundAssets;
}

void loadSoundAssets(const std::string& path)
{
    soundAssetManager* assets = getSoundAssetManager();
    // A project without a sound list has no sounds: the previous project's
    // must not carry over.
    assets->clearSounds();
    assets->readSounds(path);
    // The project folder is read from the state at this point, so setProjectFolder should run
    // before loading for the assets to get the new folder.
    assets->setProjectFolder(state().projectFolder);
}

std::vector<meshAnimClip>& getAnimClips() { return state().animClips; }

bool hasAnimClip(const std::string& clipName)
{
    const auto& clips = state().animClips;
    // A linear scan by name; duplicate names still count as present.
    return std::any_of(clips.begin(), clips.end(), [&](const meshAnimClip& c) { return c.name == clipName; });
}

std::string getCurrentClipName()
{
    const auto& clips = state().animClips;
    const int index = state().currentClipIndex;
    // An out-of-range index, such as -1 or one past the last clip, yields an empty name instead of
    // indexing the vector.
    if (index < 0 || index >= static_cast<int>(clips.size())) return std::string();
    return clips[static_cast<size_t>(index)].name;
}

int getCurrentClipIndex() { return state().currentClipIndex; }

// The first clip with a matching name wins; with no match the current index and playback range
// stay as they were and false is returned.
bool setCurrentClip(const std::string& clipName)
{
    const auto& clips = state().animClips;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == clipName) {
            state().currentClipIndex = static_cast<int>(i);
            applyCurrentClipRange();
            return true;
        }
    }
    return false;
}

meshAnimPoseCaptureManager& getPoseCaptureManager() { return state().poseCaptures; }
meshAnimCaptureManager& getAnimCaptureManager() { return state().animCaptures; }
anchorPointHolder& getAnchorPointHolder() { return state().anchors; }

const std::string& getDocumentText() { return state().documentText; }
void setDocumentText(const std::string& text)
{
    state().documentText = text;
    invalidateUndoBaseDocument();
}
void clearDocumentText() { state().documentText.clear(); }
const std::string& getDocumentComment() { return state().documentComment; }
void setDocumentComment(const std::string& comment) { state().documentComment = comment; }

const std::string& getProjectFolder() { return state().projectFolder; }
void setProjectFolder(const std::string& folder) { state().projectFolder = folder; }
const std::string& getCharacterImageFilename() { return state().characterImageFilename; }

void setCharacterImageFilename(const std::string& name)
{
    // An empty name falls back to "character.png", and the changed flag is raised only when the
    // resulting name differs from the stored one.
    const std::string newName = name.empty() ? std::string("character.png") : name;
    // The flag is only ever set here; it is cleared by setCharacterImageChanged(false) or
    // resetCharacterImageFilename.
    if (newName != state().characterImageFilename) state().characterImageChanged = true;
    state().characterImageFilename = newName;
}

void setCharacterImageChanged(bool changed) { state().characterImageChanged = changed; }

void resetCharacterImageFilename()
{
    state().characterImageFilename = "character.png";
    state().characterImageChanged = false;
}

std::pair<std::string, bool> getCharacterImagePath()
{
    // Joins folder and file with "/", e.g. folder "proj" and the default name give
    // "proj/character.png", paired with the changed flag.
    return {state().projectFolder + "/" + state().characterImageFilename, state().characterImageChanged};
}

std::string makeFreeCharacterImageFilename()
{
    // Tries character_img_0.png, character_img_1.png and so on in the project folder, returning
    // the first name with no existing file; the loop ends only when such a name is found.
    for (int n = 0;; ++n) {
        const std::string name = "character_img_" + intToString(n) + ".png";
        if (!fileExists(state().projectFolder + "/" + name)) return name;
    }
}

std::string getPsdLayoutDataPath() { return state().projectFolder + "/psd_layout_data.json"; }
const std::string& getLastSavedCharacterFile() { return state().lastSavedCharacterFile; }
void setLastSavedCharacterFile(const std::string& path) { state().lastSavedCharacterFile = path; }
bool isDocumentModified() { return state().modified; }
void setDocumentModified(bool modified) { state().modified = modified; }
GuideCanvas* getGuideCanvas() { return state().guideCanvas; }
void setGuideCanvas(GuideCanvas* canvas) { state().guideCanvas = canvas; }

// ---- Editing state -----------------------------------------------------------------------

std::vector<meshRenderRegion*>& getSelectedRegions() { return state().selectedRegions; }
std::vector<meshBone*>& getSelectedBones() { return state().selectedBones; }
meshBonesMotor* getSelectedBoneMotor() { return state().selectedBoneMotor; }
void setSelectedBoneMotor(meshBonesMotor* motor) { state().selectedBoneMotor = motor; }
meshPathMotor* getSelectedPathMotor() { return state().selectedPathMotor; }
void setSelectedPathMotor(meshPathMotor* motor) { state().selectedPathMotor = motor; }
meshWarpMotor* getSelectedWarpMotor() { return state().selectedWarpMotor; }
void setSelectedWarpMotor(meshWarpMotor* motor) { state().selectedWarpMotor = motor; }
meshGuideMotor* getSelectedGuideMotor() { return state().selectedGuideMotor; }
void setSelectedGuideMotor(meshGuideMotor* motor) { state().selectedGuideMotor = motor; }
forceFieldMotor* getSelectedForceFieldMotor() { return state().selectedForceField; }
void setSelectedForceFieldMotor(forceFieldMotor* motor) { state().selectedForceField = motor; }

meshDeformMotor* getSelectedRegionDeformMotor()
{
    // Only the first selected region is consulted; with no deform manager or no selection the
    // result is null.
    if (!state().deformManager || state().selectedRegions.empty()) return nullptr;
    return state().deformManager->getMotorForRegion(state().selectedRegions.front());
}

std::vector<meshBonesMotor*> getMotorsOfSelectedBones()
{
    if (!state().bonesManager || state().selectedBones.empty()) return {};
    return state().bonesManager->getMotorsWithBones(state().selectedBones);
}

std::vector<meshBonesMotor*> updateSelectedBoneMotor()
{
    std::vector<meshBonesMotor*> motors = getMotorsOfSelectedBones();
    // Exactly one motor becomes the selection; zero or several motors clear it, while the full
    // list is still returned to the caller.
    state().selectedBoneMotor = motors.size() == 1 ? motors.front() : nullptr;
    return motors;
}

bool fixInvalidBoneMotors(meshRenderBoneComposition* composition)
{
    if (!state().bonesManager) {
        std::cout << "EngineAppUtilities::fixInvalidBoneMotors() - ERROR! No bone motor manager!" << std::endl;
        return false;
    }
    if (!composition) {
        std::cout << "EngineAppUtilities::fixInvalidBoneMotors() - ERROR! No character composition!" << std::endl;
        return false;
    }
    // Invalid motors are replaced using the playback start as the frame, the composition is
    // returned to its world rest points, and only then are motors sorted by bone depth against it.
    meshBoneUtil::replaceInvalidBoneMotors(state().bonesManager, static_cast<float>(state().playbackStart));
    composition->resetToWorldRestPts();
    state().bonesManager->sortMotorsByBoneDepth(composition);
    return true;
}

bool fixInvalidBoneMotors()
{
    // With no bone motor manager the overload is called with null so it prints its own error and
    // returns false.
    if (!state().bonesManager) return fixInvalidBoneMotors(nullptr);
    meshRenderBoneComposition* composition = nullptr;
    if (state().characterEntity) {
        // Only the first render composition of the character entity is used; an entity with none
        // passes null and the overload reports the missing composition.
        const auto& compositions = state().characterEntity->getRenderCompositions();
        if (!compositions.empty()) composition = compositions.front();
    }
    if (!state().characterEntity) {
        std::cout << "EngineAppUtilities::fixInvalidBoneMotors() - ERROR! No character render entity!" << std::endl;
        return false;
    }
    return fixInvalidBoneMotors(composition);
}

std::pair<int, int> getPlaybackRange() { return {state().playbackStart, state().playbackEnd}; }

void setPlaybackRange(int start, int end)
{
    // Empty or reversed ranges are ignored, e.g. (10, 10) or (20, 5) leave start, end and the
    // current frame unchanged.
    if (start >= end) return;
    state().playbackStart = start;
    state().playbackEnd = end;
    // A frame outside the new range would be drawn and keyed out of range.
    setCurrentFrame(state().currentFrame);
}

void applyCurrentClipRange()
{
    const auto& clips = state().animClips;
    const int index = state().currentClipIndex;
    if (index < 0 || index >= static_cast<int>(clips.size())) return;
    const meshAnimClip& clip = clips[static_cast<size_t>(index)];
    // A clip whose start is not before its end leaves the playback range as it is.
    if (clip.start_time < clip.end_time) setPlaybackRange(clip.start_time, clip.end_time);
}

// The inverse of applyCurrentClipRange: the current playback range is written back into the
// selected clip, and nothing happens if no valid clip is selected.
void storePlaybackRangeInClip()
{
    auto& clips = state().animClips;
    const int index = state().currentClipIndex;
    if (index < 0 || index >= static_cast<int>(clips.size())) return;
    clips[static_cast<size_t>(index)].start_time = state().playbackStart;
    clips[static_cast<size_t>(index)].end_time = state().playbackEnd;
}

int getCurrentFrame() { return state().currentFrame; }

void setCurrentFrame(int frame)
{
    // Clamps to the inclusive playback range, e.g. with range 0 to 280 a frame of 300 becomes 280
    // and -5 becomes 0.
    frame = std::max(frame, state().playbackStart);
    frame = std::min(frame, state().playbackEnd);
    state().currentFrame = frame;
}

int getMainMode() { return state().mainMode; }
void setMainMode(int mode) { state().mainMode = mode; }
int getBoneEditMode() { return state().boneEditMode; }
void setBoneEditMode(int mode) { state().boneEditMode = mode; }
renderPoseMeshEntity* getCharacterRenderEntity() { return state().characterEntity; }
void setCharacterRenderEntity(renderPoseMeshEntity* entity) { state().characterEntity = entity; }

// A missing group or a missing item both count as visible, so only an explicit false entry hides
// an item.
bool isItemVisible(const std::string& group, const std::string& item)
{
    const auto& table = state().visibility;
    auto groupIt = table.find(group);
    if (groupIt == table.end()) return true;
    auto itemIt = groupIt->second.find(item);
    return itemIt == groupIt->second.end() ? true : itemIt->second;
}

void setItemVisible(const std::string& group, const std::string& item, bool visible)
{
    // operator[] creates the group and item entries on first use, so both true and false are
    // stored explicitly.
    state().visibility[group][item] = visible;
}

const std::map<std::string, std::map<std::string, bool>>& getVisibilityTable() { return state().visibility; }
void clearVisibility() { state().visibility.clear(); }

const std::string& getImportAtlasJsonPath() { return state().importAtlasJsonPath; }
void setImportAtlasJsonPath(const std::string& path) { state().importAtlasJsonPath = path; }
const std::string& getNormalMapFilename() { return state().normalMapFilename; }
void setNormalMapFilename(const std::string& name) { state().normalMapFilename = name; }
const std::string& getAmbientMapFilename() { return state().ambientMapFilename; }
void setAmbientMapFilename(const std::string& name) { state().ambientMapFilename = name; }
const std::string& getSpecularMapFilename() { return state().specularMapFilename; }
void setSpecularMapFilename(const std::string& name) { state().specularMapFilename = name; }

// Copies all five overlay fields into the caller's references in one call, matching the argument
// order of setOverlayImageSettings.
void getOverlayImageSettings(float& offsetX, float& offsetY, float& scaleX, float& scaleY, float& opacity)
{
    const documentState& s = state();
    offsetX = s.overlayOffsetX;
    offsetY = s.overlayOffsetY;
    scaleX = s.overlayScaleX;
    scaleY = s.overlayScaleY;
    opacity = s.overlayOpacity;
}

void setOverlayImageSettings(float offsetX, float offsetY, float scaleX, float scaleY, float opacity)
{
    documentState& s = state();
    s.overlayOffsetX = offsetX;
    s.overlayOffsetY = offsetY;
    s.overlayScaleX = scaleX;
    s.overlayScaleY = scaleY;
    s.overlayOpacity = opacity;
}

float getNudgeStep() { return state().nudgeStep; }
void setNudgeStep(float step) { state().nudgeStep = step; }
bool getVideoSuperSample() { return state().videoSuperSample; }
void setVideoSuperSample(bool flag) { state().videoSuperSample = flag; }
bool getVideoReadbackDownsample() { return state().videoReadbackDownsample; }
void setVideoReadbackDownsample(bool flag) { state().videoReadbackDownsample = flag; }
bool getPackExportUVFlag() { return state().packExportUV; }
void setPackExportUVFlag(bool flag) { state().packExportUV = flag; }
bool getPackExportColorFlag() { return state().packExportColor; }
void setPackExportColorFlag(bool flag) { state().packExportColor = flag; }
int getPackExportFrameStep() { return state().packExportFrameStep; }
void setPackExportFrameStep(int step) { state().packExportFrameStep = step; }

// ---- Resets ----------------------------------------------------------------------------------

void resetMotorManagers()
{
    // Each selection pointer is nulled next to the manager it belongs to so no selection is left
    // pointing into a dropped or cleared manager.
    documentState& s = state();
    dropOwned(s.bonesManager);
    dropOwned(s.deformManager);
    dropOwned(s.uvManager);
    dropOwned(s.opacityManager);
    // Path and guide managers are emptied in place rather than dropped; their getters create them
    // first if they do not exist yet.
    getPathMotorManager()->clearMotors();
    s.selectedPathMotor = nullptr;
    getGuideMotorManager()->clearGuides();
    s.selectedGuideMotor = nullptr;
    dropOwned(s.warpManager);
    s.selectedWarpMotor = nullptr;
    dropOwned(s.forceFieldManager);
    s.selectedForceField = nullptr;
    s.selectedBoneMotor = nullptr;
    // The layer manager is swapped for a fresh one instead of being dropped like the others.
    resetLayerMotorManager();
}

void resetDocumentContent()
{
    // Clears only the rig, grid and the bone and region selections; motor managers, clips and
    // settings are left alone.
    documentState& s = state();
    deleteBoneComposition(s.rig);
    s.rig = nullptr;
    dropOwned(s.grid);
    s.selectedBones.clear();
    s.selectedRegions.clear();
    invalidateUndoBaseDocument();
}

void resetDocumentState()
{
    // Undo and redo stacks are cleared and the undo base invalidated before the owned objects are
    // freed.
    clearUndoStacks();
    clearRedoStacks();
    invalidateUndoBaseDocument();
    state().deleteOwned();
    // Assigning a newly constructed state restores the default clip and every other field to its
    // constructed value; the temporary's destructor then runs deleteOwned on its own members.
    state() = documentState();
}

} // namespace EngineAppUtilities

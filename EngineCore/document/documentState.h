#pragma once
// The variables behind EngineAppUtilities, for the document's own sources
// (the readers and writers replace several of them at once). Everyone else
// goes through the functions of EngineAppUtilities.h.

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"

namespace EngineAppUtilities {

struct documentState {
    documentState();
    ~documentState();
    documentState(const documentState&) = delete;
    documentState& operator=(const documentState&) = default;
    // Deletes every owned object and nulls its pointer.
    void deleteOwned();

    // Document content (owned)
    meshGrid* grid = nullptr;
    meshBoneComposition* rig = nullptr;
    meshBonesMotorManager* bonesManager = nullptr;
    meshDeformMotorManager* deformManager = nullptr;
    meshUVMotorManager* uvManager = nullptr;
    meshOpacityMotorManager* opacityManager = nullptr;
    meshWarpMotorManager* warpManager = nullptr;
    forceFieldMotorManager* forceFieldManager = nullptr;
    std::shared_ptr<meshLayerMotorManager> layerManager;
    soundMotorManager* soundManager = nullptr;
    meshPathMotorManager* pathManager = nullptr;
    meshGuideMotorManager* guideManager = nullptr;
    soundAssetManager* soundAssets = nullptr;

    std::vector<meshAnimClip> animClips;
    int currentClipIndex = 0;
    meshAnimPoseCaptureManager poseCaptures;
    meshAnimCaptureManager animCaptures;
    anchorPointHolder anchors;
    std::string documentText;
    std::string documentComment;
    std::string projectFolder;
    std::string characterImageFilename = "character.png";
    bool characterImageChanged = false;
    std::string lastSavedCharacterFile;
    bool modified = false;
    GuideCanvas* guideCanvas = nullptr;

    // Editing state (borrowed pointers)
    std::vector<meshRenderRegion*> selectedRegions;
    std::vector<meshBone*> selectedBones;
    meshBonesMotor* selectedBoneMotor = nullptr;
    meshPathMotor* selectedPathMotor = nullptr;
    meshWarpMotor* selectedWarpMotor = nullptr;
    meshGuideMotor* selectedGuideMotor = nullptr;
    forceFieldMotor* selectedForceField = nullptr;
    int playbackStart = 0;
    int playbackEnd = 280;
    int currentFrame = 0;
    int mainMode = 0;
    int boneEditMode = 1;
    renderPoseMeshEntity* characterEntity = nullptr;
    std::map<std::string, std::map<std::string, bool>> visibility;
    std::string importAtlasJsonPath;
    std::string normalMapFilename;
    std::string ambientMapFilename;
    std::string specularMapFilename;
    float overlayOffsetX = 0.f;
    float overlayOffsetY = 0.f;
    float overlayScaleX = 1.f;
    float overlayScaleY = 1.f;
    float overlayOpacity = 0.85f;
    float nudgeStep = 0.05f;
    bool videoSuperSample = true;
    bool videoReadbackDownsample = false;
    bool packExportUV = false;
    bool packExportColor = false;
    int packExportFrameStep = 3;

    // Preferences
    float clearColor[4] = {0.3f, 0.3f, 0.3f, 0.3f};
    float ghostPrevColor[3] = {1.f, 0.f, 0.f};
    float ghostNextColor[3] = {0.f, 1.f, 1.f};
    int undoStackLimit = 20;
    int backupLimit = 15;
    float boneSize = 1.f;
    int playbackSpeed = 0;
    bool fastRender = true;
    bool animPreview = true;

    // Application side
    AppDelegate* appDelegate = nullptr;
    std::string startupOpenFile;
};

documentState& state();

// writeDocument in full, starting from a parse of the document text the
// caller already holds instead of parsing it again (the same result).
bool writeDocumentOverParsedText(dataExSerialize::baseNode& node, const rapidjson::Document& parsedText);
// writeDocument light over the base, without copying it: the node's document
// gets only what the light write writes, and keptMembers the keys of the
// base's members that the whole document would keep from it (mesh grid, rig,
// other clips, header).
bool writeLightDocumentOverBase(dataExSerialize::baseNode& node, const rapidjson::Document& base,
                                std::vector<std::string>& keptMembers);

// The document text's parse, kept while the text stays the same (parsing it
// is the largest part of a full write).
const rapidjson::Document& parsedDocumentText();
// The caller has just written the state's document text from this document,
// or parsed it into this document: it becomes the kept parse (taken, the
// caller's document is left empty), so the next full write does not parse.
void adoptParsedDocumentText(rapidjson::Document& parsed);
// The state was just read whole from its document text: the kept parse of
// the text becomes the base of light checkpoints (shared, not copied).
void renewUndoBaseFromDocumentText();

// The document-wide members a project load takes over besides the document
// itself; filled from the state, then from a parsed document.
struct documentWideMembers {
    std::vector<meshAnimClip> clips;
    meshAnimPoseCaptureManager poseCaptures;
    meshAnimCaptureManager animCaptures;
    anchorPointHolder anchors;
};

// Reads "AnimClips", "PoseCaptureManager", "AnimCaptureManager" and
// "AnchorHolder" into members as the member readers do (absent clips and
// anchors stay, absent captures are reset). False, with the reason printed
// and in errorText, when one cannot be read; members may then be part read.
bool readDocumentWideMembers(rapidjson::Document& doc, documentWideMembers& members, std::string* errorText);

// Deletes an owned object of the state and nulls its pointer.
template <class T>
void dropOwned(T*& slot)
{
    delete slot;
    slot = nullptr;
}

// Deletes the state's object and puts the fresh one in its place.
template <class T>
void replaceOwned(T*& slot, std::unique_ptr<T>& fresh)
{
    delete slot;
    slot = fresh.release();
}

} // namespace EngineAppUtilities

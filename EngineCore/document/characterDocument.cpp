// The character document: one JSON object holding the whole character, used
// for "character.qdf", the save's "tmp.qdf", a restored "restore.qdf", every
// undo snapshot and the document text of the state.
//
// Members: header "name" "root", "type" "root", "comments", "version" 1,
// "character_img_base_filename"; then "AnchorHolder", "AnimCaptureManager",
// "AnimClips", "MeshBoneComposition", "MeshGrid", "MeshGuideMotorManager",
// "MeshPathMotorManager", "PoseCaptureManager", and per clip
// "BonesMotorManager.", "DeformMotorManager.", "ForceFieldMotorManager.",
// "LayerMotorManager.", "OpacityMotorManager.", "UVMotorManager.",
// "WarpMotorManager.", "soundMotorManager." followed by the clip name. A
// document written afresh holds them in ascending byte order of their keys.

#include "EngineCore/document/documentState.h"

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/game/soundAssetManager.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"

#include <algorithm>
#include <functional>
#include <new>
#include <iostream>

using namespace dataExSerialize;

namespace EngineAppUtilities {

namespace {

const rapidjson::Value* findMember(const rapidjson::Value& object, const std::string& key)
{
    auto it = object.FindMember(rapidjson::StringRef(key.c_str(), static_cast<rapidjson::SizeType>(key.size())));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Runs one member's read; a failed RapidJSON check inside it refuses the
// document instead of ending the program.
bool runRead(const std::string& key, const std::function<void()>& read, std::string& error)
{
    try {
        read();
    } catch (const jsonError& e) {
        error = "member " + key + " could not be read (" + e.what() + ")";
        return false;
    } catch (const std::bad_alloc&) {
        error = "member " + key + " asks for more memory than there is";
        return false;
    }
    return true;
}

bool refuseRead(const std::string& function, const std::string& error, std::string* errorText)
{
    std::cout << "EngineAppUtilities::" << function << "() - ERROR! " << error << std::endl;
    if (errorText) *errorText = error;
    return false;
}

// Every manager stores its motors as an object of motor objects. A manager
// reading anything else keeps nothing of it, and the next save would write
// the empty manager over the member.
bool motorsHaveTheirShape(const std::string& key, const rapidjson::Value& member, std::string& error)
{
    const rapidjson::Value* motors = findMember(member, "motors");
    if (!motors) return true;
    if (!motors->IsObject()) {
        error = "member " + key + ": motors is not an object";
        return false;
    }
    for (const auto& motor : motors->GetObject()) {
        if (!motor.value.IsObject()) {
            error = "member " + key + ": motor " + std::string(motor.name.GetString(), motor.name.GetStringLength()) +
                    " is not an object";
            return false;
        }
    }
    return true;
}

// A value of the wrong kind inside a member reads as a default (a grid
// resolution of 0, say), and the next save would write that default over it.
bool noWrongKind(const readBudget& budget, const std::string& key, std::string& error)
{
    if (budget.wrongKind().empty()) return true;
    error = "member " + key + ": " + budget.wrongKind() + " has the wrong type";
    return false;
}

// The managers of one clip and the document-wide objects, read completely
// before any of them replaces the state's.
struct readDocumentParts {
    std::unique_ptr<meshGrid> grid;
    ownedBoneComposition rig;
    std::unique_ptr<meshBonesMotorManager> bones;
    std::unique_ptr<meshDeformMotorManager> deform;
    std::unique_ptr<meshUVMotorManager> uv;
    std::unique_ptr<meshOpacityMotorManager> opacity;
    std::unique_ptr<meshPathMotorManager> paths;
    std::unique_ptr<meshGuideMotorManager> guides;
    std::unique_ptr<meshWarpMotorManager> warps;
    std::unique_ptr<forceFieldMotorManager> forceFields;
    std::shared_ptr<meshLayerMotorManager> layers;
    std::unique_ptr<soundMotorManager> sounds;
};

} // namespace

namespace {

// How the node's document starts: from the kept text (parsed here), as the
// caller filled it with the mesh grid and rig kept (light), from a parse of
// the kept text that the caller holds, or (light) empty, listing the members
// of a document the caller holds that the write keeps (mesh grid, rig, other
// clips) instead of copying them.
enum class writeStart { parseText, lightCopy, parsedText, lightOverBase };

bool writeDocumentAs(baseNode& node, writeStart start, const rapidjson::Document* parsedText,
                     std::vector<std::string>* keptMembers = nullptr);

} // namespace

bool writeDocument(baseNode& node, bool light)
{
    return writeDocumentAs(node, light ? writeStart::lightCopy : writeStart::parseText, nullptr);
}

bool writeDocumentOverParsedText(baseNode& node, const rapidjson::Document& parsedText)
{
    if (!parsedText.IsObject()) return writeDocument(node, false);
    return writeDocumentAs(node, writeStart::parsedText, &parsedText);
}

bool writeLightDocumentOverBase(baseNode& node, const rapidjson::Document& base, std::vector<std::string>& keptMembers)
{
    keptMembers.clear();
    if (!base.IsObject()) return writeDocument(node, true);
    return writeDocumentAs(node, writeStart::lightOverBase, &base, &keptMembers);
}

namespace {

bool writeDocumentAs(baseNode& node, writeStart start, const rapidjson::Document* parsedText,
                     std::vector<std::string>* keptMembers)
{
    const bool light = start == writeStart::lightCopy || start == writeStart::lightOverBase;
    documentState& s = state();
    node.setImageBaseFilename(s.characterImageFilename);

    meshAnimClipHolder clipHolder;
    clipHolder.clips = s.animClips;
    node.setSourceText(s.documentText);

    soundMotorManager* sounds = getSoundMotorManager();
    meshPathMotorManager* paths = getPathMotorManager();
    meshGuideMotorManager* guides = getGuideMotorManager();
    meshWarpMotorManager* warps = getWarpMotorManager();
    meshLayerMotorManager* layers = getLayerMotorManager();
    const bool writeGrid = s.grid && !light;
    const bool writeRig = s.rig && !light;

    node.addNode("AnimClips", &clipHolder);
    node.addNode("PoseCaptureManager", &s.poseCaptures);
    node.addNode("AnimCaptureManager", &s.animCaptures);
    node.addNode("soundMotorManager." + sounds->getName(), sounds);
    node.addNode("AnchorHolder", &s.anchors);
    if (writeGrid) node.addNode("MeshGrid", s.grid);
    if (writeRig) node.addNode("MeshBoneComposition", s.rig);
    if (s.bonesManager && !s.bonesManager->getMotors().empty()) {
        node.addNode("BonesMotorManager." + s.bonesManager->getName(), s.bonesManager);
    }
    if (s.deformManager) node.addNode("DeformMotorManager." + s.deformManager->getName(), s.deformManager);
    if (s.uvManager) node.addNode("UVMotorManager." + s.uvManager->getName(), s.uvManager);
    if (s.opacityManager) node.addNode("OpacityMotorManager." + s.opacityManager->getName(), s.opacityManager);
    node.addNode("MeshPathMotorManager", paths);
    node.addNode("MeshGuideMotorManager", guides);
    node.addNode("WarpMotorManager." + warps->getName(), warps);
    if (s.forceFieldManager) {
        node.addNode("ForceFieldMotorManager." + s.forceFieldManager->getName(), s.forceFieldManager);
    }
    node.addNode("LayerMotorManager." + layers->getName(), layers);

    // Everything the state holds afresh is removed from the kept text first;
    // the other clips' members stay. The bone member goes whenever the
    // manager exists, so a clip whose last bone motor was deleted loses it.
    std::vector<std::string> removal{"AnimClips"};
    if (writeGrid) removal.push_back("MeshGrid");
    if (writeRig) removal.push_back("MeshBoneComposition");
    if (s.bonesManager) removal.push_back("BonesMotorManager." + s.bonesManager->getName());
    if (s.deformManager) removal.push_back("DeformMotorManager." + s.deformManager->getName());
    if (s.uvManager) removal.push_back("UVMotorManager." + s.uvManager->getName());
    if (s.opacityManager) removal.push_back("OpacityMotorManager." + s.opacityManager->getName());
    removal.push_back("MeshPathMotorManager");
    removal.push_back("MeshGuideMotorManager");
    removal.push_back("WarpMotorManager." + warps->getName());
    if (s.forceFieldManager) removal.push_back("ForceFieldMotorManager." + s.forceFieldManager->getName());
    removal.push_back("LayerMotorManager." + layers->getName());
    removal.push_back("soundMotorManager." + sounds->getName());
    removal.push_back("AnimCaptureManager");
    removal.push_back("PoseCaptureManager");
    removal.push_back("AnchorHolder");

    if (start == writeStart::parseText) {
        node.prepareWrite(true, removal);
    } else {
        if (start == writeStart::parsedText || start == writeStart::lightOverBase) {
            // Only what stays is copied: a removed member would be left
            // behind in the document's memory pool.
            rapidjson::Document& doc = node.getDocument();
            doc.SetObject();
            for (const auto& member : parsedText->GetObject()) {
                const std::string key(member.name.GetString(), member.name.GetStringLength());
                if (std::find(removal.begin(), removal.end(), key) != removal.end()) continue;
                if (keptMembers) {
                    keptMembers->push_back(key);
                    continue;
                }
                rapidjson::Value name(member.name, doc.GetAllocator());
                rapidjson::Value value(member.value, doc.GetAllocator());
                doc.AddMember(name, value, doc.GetAllocator());
            }
            writeString(doc, doc, "character_img_base_filename", s.characterImageFilename);
        }
        node.prepareNodes(removal);
    }
    const bool written = node.writeNodes();
    // The nodes stay registered with the caller's node; the clip holder
    // does not outlive this call.
    node.addNode("AnimClips", nullptr);
    return written;
}

} // namespace

bool readDocument(baseNode& node, const std::string& clipName, std::string* errorText)
{
    rapidjson::Document& doc = node.getDocument();
    if (!doc.IsObject()) return refuseRead("readDocument", "the document is not a JSON object", errorText);
    // One budget for everything the file's sizes make the readers build.
    readBudget budget;

    const std::string keys[] = {"AnimClips",
                                "PoseCaptureManager",
                                "AnimCaptureManager",
                                "AnchorHolder",
                                "MeshGrid",
                                "MeshBoneComposition",
                                "BonesMotorManager." + clipName,
                                "DeformMotorManager." + clipName,
                                "UVMotorManager." + clipName,
                                "OpacityMotorManager." + clipName,
                                "MeshPathMotorManager",
                                "MeshGuideMotorManager",
                                "WarpMotorManager." + clipName,
                                "ForceFieldMotorManager." + clipName,
                                "LayerMotorManager." + clipName,
                                "soundMotorManager." + clipName};
    std::map<std::string, const rapidjson::Value*> members;
    for (const std::string& key : keys) {
        const rapidjson::Value* member = findMember(doc, key);
        if (member && !member->IsObject()) {
            return refuseRead("readDocument", "member " + key + " is not an object", errorText);
        }
        std::string shapeError;
        if (member && !motorsHaveTheirShape(key, *member, shapeError)) {
            return refuseRead("readDocument", shapeError, errorText);
        }
        members[key] = member;
    }

    documentState& s = state();
    readDocumentParts parts;
    std::string error;

    if (const rapidjson::Value* member = members["MeshGrid"]) {
        parts.grid = std::make_unique<meshGrid>();
        if (!readNodeChecked(parts.grid.get(), doc, *member)) {
            return refuseRead("readDocument", "member MeshGrid could not be read", errorText);
        }
        if (!noWrongKind(budget, "MeshGrid", error)) return refuseRead("readDocument", error, errorText);
        parts.grid->setTextureFolder(s.projectFolder);
    }
    if (const rapidjson::Value* member = members["MeshBoneComposition"]) {
        parts.rig.reset(new meshBoneComposition());
        std::string rigError;
        if (!parts.rig->dataReadChecked(doc, *member, &rigError)) {
            return refuseRead("readDocument", "member MeshBoneComposition: " + rigError, errorText);
        }
        if (!noWrongKind(budget, "MeshBoneComposition", error)) return refuseRead("readDocument", error, errorText);
    }

    parts.bones = std::make_unique<meshBonesMotorManager>();
    parts.bones->setName(clipName);
    if (const rapidjson::Value* member = members["BonesMotorManager." + clipName]) {
        if (!parts.rig) {
            std::cout << "EngineAppUtilities::readDocument() - Warning, BonesMotorManager." << clipName
                      << " needs a rig to bind its motors to, skipped!" << std::endl;
        } else {
            const std::vector<meshBone*> allBones = parts.rig->getAllBones();
            if (!runRead("BonesMotorManager." + clipName,
                         [&] { parts.bones->dataReadBack(doc, *member, allBones); }, error) ||
                !noWrongKind(budget, "BonesMotorManager." + clipName, error)) {
                return refuseRead("readDocument", error, errorText);
            }
        }
    }

    // One pattern for every other manager: made empty and named after the
    // clip, then read from its member when the document has one.
    auto readManager = [&](auto& manager, const std::string& key, bool named) {
        if (named) manager->setName(clipName);
        const rapidjson::Value* member = members[key];
        if (!member) return true;
        return runRead(key, [&] { manager->dataReadBack(doc, *member); }, error) && noWrongKind(budget, key, error);
    };
    parts.deform = std::make_unique<meshDeformMotorManager>();
    parts.uv = std::make_unique<meshUVMotorManager>();
    parts.opacity = std::make_unique<meshOpacityMotorManager>();
    parts.paths = std::make_unique<meshPathMotorManager>();
    parts.guides = std::make_unique<meshGuideMotorManager>();
    parts.warps = std::make_unique<meshWarpMotorManager>();
    parts.forceFields = std::make_unique<forceFieldMotorManager>();
    parts.layers = std::make_shared<meshLayerMotorManager>();
    parts.sounds = std::make_unique<soundMotorManager>();
    parts.sounds->addMotor(std::make_unique<soundMotor>());
    parts.sounds->setSoundAssetManager(getSoundAssetManager());
    const bool read = readManager(parts.deform, "DeformMotorManager." + clipName, true) &&
                      readManager(parts.uv, "UVMotorManager." + clipName, true) &&
                      readManager(parts.opacity, "OpacityMotorManager." + clipName, true) &&
                      readManager(parts.paths, "MeshPathMotorManager", false) &&
                      readManager(parts.guides, "MeshGuideMotorManager", false) &&
                      readManager(parts.warps, "WarpMotorManager." + clipName, true) &&
                      readManager(parts.forceFields, "ForceFieldMotorManager." + clipName, true) &&
                      readManager(parts.layers, "LayerMotorManager." + clipName, true) &&
                      readManager(parts.sounds, "soundMotorManager." + clipName, true);
    if (!read) return refuseRead("readDocument", error, errorText);

    // The bone motors reach the clip's force fields, the document's paths
    // and the motion captures through their manager.
    parts.bones->setPathMotorManager(parts.paths.get());
    parts.bones->setForceFieldMotorManager(parts.forceFields.get());
    parts.bones->setAnimCaptureManager(&s.animCaptures);

    // Everything was read: the state changes from here on, all at once.
    s.documentComment = readString(doc, "comments");
    // The name is joined to the project folder, which files may not leave.
    std::string imageName = readString(doc, "character_img_base_filename");
    if (!imageName.empty() && !soundAssetManager::isPlainFileName(imageName)) {
        std::cout << "EngineAppUtilities::readDocument() - Warning, character image " << imageName
                  << " is not a file name of the project folder, character.png used!" << std::endl;
        imageName.clear();
    }
    setCharacterImageFilename(imageName);

    // Selections pointing into what is replaced would dangle.
    s.selectedBones.clear();
    s.selectedBoneMotor = nullptr;
    s.selectedPathMotor = nullptr;
    s.selectedWarpMotor = nullptr;
    s.selectedGuideMotor = nullptr;
    s.selectedForceField = nullptr;

    replaceOwned(s.grid, parts.grid);
    deleteBoneComposition(s.rig);
    s.rig = parts.rig.release();
    replaceOwned(s.bonesManager, parts.bones);
    replaceOwned(s.deformManager, parts.deform);
    replaceOwned(s.uvManager, parts.uv);
    replaceOwned(s.opacityManager, parts.opacity);
    replaceOwned(s.pathManager, parts.paths);
    replaceOwned(s.guideManager, parts.guides);
    replaceOwned(s.warpManager, parts.warps);
    replaceOwned(s.forceFieldManager, parts.forceFields);
    s.layerManager = parts.layers;
    replaceOwned(s.soundManager, parts.sounds);
    invalidateUndoBaseDocument();
    return true;
}

namespace {

// Reads a document file for one of its members: false (with the reason
// printed) when the file cannot be read or parsed or its root is not an
// object; member is null when the document lacks it.
bool readMemberOf(baseNode& node, const std::string& path, const std::string& key, const std::string& function,
                  const rapidjson::Value*& member)
{
    member = nullptr;
    if (!node.readFile(path)) return refuseRead(function, "cannot read " + path, nullptr);
    rapidjson::Document& doc = node.getDocument();
    if (!doc.IsObject()) return refuseRead(function, path + " is not a JSON object", nullptr);
    member = findMember(doc, key);
    if (member && !member->IsObject()) return refuseRead(function, "member " + key + " is not an object", nullptr);
    return true;
}

// Reads a list node from its member of a parsed document into a copy, so a
// failed read leaves the target as it was. Absent: the target is reset to a
// new one when resetWhenAbsent, otherwise it stays.
template <class T>
bool readListMember(rapidjson::Document& doc, const std::string& key, const std::string& function, T& target,
                    bool resetWhenAbsent, std::string* errorText)
{
    const rapidjson::Value* member = findMember(doc, key);
    if (member && !member->IsObject()) return refuseRead(function, "member " + key + " is not an object", errorText);
    if (!member) {
        if (resetWhenAbsent) target = T();
        return true;
    }
    T loaded = target;
    readBudget budget;
    if (!readNodeChecked(&loaded, doc, *member)) {
        return refuseRead(function, "member " + key + " could not be read", errorText);
    }
    std::string error;
    if (!noWrongKind(budget, key, error)) return refuseRead(function, error, errorText);
    target = loaded;
    return true;
}

// The same for a document file read on its own.
template <class T>
bool loadListMember(const std::string& path, const std::string& key, const std::string& function, T& target,
                    bool resetWhenAbsent)
{
    baseNode node(1, "");
    const rapidjson::Value* member = nullptr;
    if (!readMemberOf(node, path, key, function, member)) return false;
    return readListMember(node.getDocument(), key, function, target, resetWhenAbsent, nullptr);
}

} // namespace

bool readDocumentWideMembers(rapidjson::Document& doc, documentWideMembers& members, std::string* errorText)
{
    const std::string function = "readDocumentWideMembers";
    if (!doc.IsObject()) return refuseRead(function, "the document is not a JSON object", errorText);
    meshAnimClipHolder holder;
    holder.clips = members.clips;
    if (!readListMember(doc, "AnimClips", function, holder, false, errorText) ||
        !readListMember(doc, "PoseCaptureManager", function, members.poseCaptures, true, errorText) ||
        !readListMember(doc, "AnimCaptureManager", function, members.animCaptures, true, errorText) ||
        !readListMember(doc, "AnchorHolder", function, members.anchors, false, errorText)) {
        return false;
    }
    members.clips = holder.clips;
    return true;
}

bool loadAnimClips(const std::string& path)
{
    meshAnimClipHolder holder;
    holder.clips = state().animClips;
    if (!loadListMember(path, "AnimClips", "loadAnimClips", holder, false)) return false;
    state().animClips = holder.clips;
    return true;
}

bool loadPoseCaptures(const std::string& path)
{
    return loadListMember(path, "PoseCaptureManager", "loadPoseCaptures", state().poseCaptures, true);
}

bool loadAnimCaptures(const std::string& path)
{
    return loadListMember(path, "AnimCaptureManager", "loadAnimCaptures", state().animCaptures, true);
}

bool loadAnchorPoints(const std::string& path)
{
    return loadListMember(path, "AnchorHolder", "loadAnchorPoints", state().anchors, false);
}

void copyMemberIfPresent(const rapidjson::Value& source, rapidjson::Value& destination, const std::string& key,
                         rapidjson::Document::AllocatorType& allocator)
{
    if (!source.IsObject() || !destination.IsObject()) return;
    const rapidjson::Value* value = findMember(source, key);
    if (!value) return;
    const rapidjson::Value name(rapidjson::StringRef(key.c_str(), static_cast<rapidjson::SizeType>(key.size())));
    while (destination.HasMember(name)) destination.RemoveMember(name);
    rapidjson::Value copiedKey(key.c_str(), static_cast<rapidjson::SizeType>(key.size()), allocator);
    rapidjson::Value copiedValue(*value, allocator);
    destination.AddMember(copiedKey, copiedValue, allocator);
}

bool transferRigFromProject(const std::string& otherPath, const std::string& outputPath, std::string* errorText)
{
    const std::string function = "transferRigFromProject";
    documentState& s = state();
    if (!s.grid || !s.rig) return refuseRead(function, "this project has no mesh or rig", errorText);

    baseNode other(1, "");
    if (!other.readFile(otherPath)) return refuseRead(function, "cannot read " + otherPath, errorText);
    rapidjson::Document& otherDoc = other.getDocument();
    if (!otherDoc.IsObject()) return refuseRead(function, otherPath + " is not a JSON object", errorText);
    const rapidjson::Value* otherGrid = findMember(otherDoc, "MeshGrid");
    const rapidjson::Value* otherRig = findMember(otherDoc, "MeshBoneComposition");
    if (!otherGrid || !otherRig || !otherRig->IsObject()) {
        return refuseRead(function, otherPath + " holds no mesh or rig", errorText);
    }

    // The other project's bones over this project's packages, with fresh
    // weights: the stored weights belong to the other project's meshes.
    ownedBoneComposition rig(new meshBoneComposition());
    std::string rigError;
    if (!rig->dataReadChecked(otherDoc, *otherRig, &rigError)) {
        return refuseRead(function, "the other rig: " + rigError, errorText);
    }
    rig->clearTriPackages(true);
    for (const meshTriPackage* package : s.rig->getTriPackages()) {
        rig->addTriPackage(new meshTriPackage(*package));
    }
    rig->refreshWeights();

    baseNode combined(1, "");
    combined.setImageBaseFilename(s.characterImageFilename);
    combined.addNode("MeshGrid", s.grid);
    combined.addNode("MeshBoneComposition", rig.get());
    combined.prepareWrite(false, {});
    if (!combined.writeNodes()) return refuseRead(function, "the combined rig could not be written", errorText);

    copyMemberIfPresent(combined.getDocument(), otherDoc, "MeshGrid", otherDoc.GetAllocator());
    copyMemberIfPresent(combined.getDocument(), otherDoc, "MeshBoneComposition", otherDoc.GetAllocator());

    // Region motors of every clip of the other document name its regions,
    // which this project does not have.
    std::vector<std::string> stale;
    for (const auto& member : otherDoc.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        for (const char* prefix : {"DeformMotorManager.", "UVMotorManager.", "OpacityMotorManager."}) {
            if (key.rfind(prefix, 0) == 0) stale.push_back(key);
        }
    }
    for (const std::string& key : stale) {
        otherDoc.RemoveMember(rapidjson::StringRef(key.c_str(), static_cast<rapidjson::SizeType>(key.size())));
    }

    if (!other.writeFile(outputPath)) return refuseRead(function, "cannot write " + outputPath, errorText);
    return true;
}

} // namespace EngineAppUtilities

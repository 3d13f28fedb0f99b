// Animation clips. Only the current clip's managers are live; every other
// clip lives in the document text under keys such as "BonesMotorManager."
// followed by its name.

#include "EngineCore/document/documentState.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <iostream>

using dataExSerialize::baseNode;

namespace EngineAppUtilities {

namespace {

// A full write of the present document becomes the document text (and the
// written document its kept parse).
bool storeCurrentClip()
{
    baseNode node(1, getDocumentComment());
    const bool written = state().documentText.empty() ? writeDocument(node, false)
                                                      : writeDocumentOverParsedText(node, parsedDocumentText());
    if (!written) return false;
    setDocumentText(node.getJsonString());
    adoptParsedDocumentText(node.getDocument());
    return true;
}

void appendClipOverPlaybackRange(const std::string& name)
{
    const std::pair<int, int> range = getPlaybackRange();
    state().animClips.emplace_back(name, range.first, range.second);
}

// The character render entity steps the current clip's managers.
void attachManagersToEntity()
{
    documentState& s = state();
    renderPoseMeshEntity* entity = s.characterEntity;
    if (!entity) return;
    entity->setBonesMotorManager(s.bonesManager);
    entity->setDeformMotorManager(s.deformManager);
    entity->setUVMotorManager(s.uvManager);
    entity->setOpacityMotorManager(s.opacityManager);
    entity->setWarpMotorManager(s.warpManager);
    entity->setForceFieldMotorManager(s.forceFieldManager);
    entity->setLayerMotorManager(s.layerManager.get());
}

// Deletes the state's manager and puts an empty one named after the clip in
// its place.
template <class T>
void replaceWithEmpty(T*& slot, const std::string& clipName)
{
    auto fresh = std::make_unique<T>();
    fresh->setName(clipName);
    replaceOwned(slot, fresh);
}

} // namespace

std::string makeUniqueClipName()
{
    for (int n = 0;; ++n) {
        const std::string name = "default" + intToString(n);
        if (!hasAnimClip(name)) return name;
    }
}

void resetAnimClips()
{
    documentState& s = state();
    s.animClips.clear();
    s.animClips.emplace_back("default", s.playbackStart, s.playbackEnd);
    s.currentClipIndex = 0;
    invalidateUndoBaseDocument();
}

bool createAnimClip(const std::string& name)
{
    if (hasAnimClip(name)) return false;
    documentState& s = state();
    appendClipOverPlaybackRange(name);
    storeCurrentClip();

    // The selections point into the managers deleted below.
    s.selectedBoneMotor = nullptr;
    s.selectedWarpMotor = nullptr;
    s.selectedForceField = nullptr;

    replaceWithEmpty(s.bonesManager, name);
    replaceWithEmpty(s.deformManager, name);
    replaceWithEmpty(s.uvManager, name);
    replaceWithEmpty(s.opacityManager, name);
    replaceWithEmpty(s.warpManager, name);
    replaceWithEmpty(s.forceFieldManager, name);
    dropOwned(s.soundManager);
    getSoundMotorManager()->setName(name);
    resetLayerMotorManager();
    s.layerManager->setName(name);

    // Whoever held the old managers is given the new ones: a pointer to a
    // deleted manager would be stepped on the next frame.
    s.bonesManager->setPathMotorManager(getPathMotorManager());
    s.bonesManager->setForceFieldMotorManager(s.forceFieldManager);
    s.bonesManager->setAnimCaptureManager(&s.animCaptures);
    attachManagersToEntity();
    invalidateUndoBaseDocument();
    return true;
}

bool duplicateAnimClip(const std::string& name)
{
    if (hasAnimClip(name)) return false;
    documentState& s = state();
    appendClipOverPlaybackRange(name);
    storeCurrentClip();

    if (s.bonesManager) s.bonesManager->setName(name);
    if (s.deformManager) s.deformManager->setName(name);
    if (s.uvManager) s.uvManager->setName(name);
    if (s.opacityManager) s.opacityManager->setName(name);
    getWarpMotorManager()->setName(name);
    if (s.forceFieldManager) s.forceFieldManager->setName(name);
    getSoundMotorManager()->setName(name);
    getLayerMotorManager()->setName(name);
    invalidateUndoBaseDocument();
    return true;
}

bool switchAnimClip(const std::string& name, bool writeCurrent)
{
    if (writeCurrent) storeCurrentClip();
    baseNode node(1, getDocumentComment());
    // A copy of the kept parse costs far less than parsing the text again.
    const rapidjson::Document& parsed = parsedDocumentText();
    if (parsed.IsObject()) {
        node.getDocument().CopyFrom(parsed, node.getDocument().GetAllocator());
    } else if (!node.readFromString(state().documentText)) {
        std::cout << "EngineAppUtilities::switchAnimClip() - ERROR! the document text cannot be parsed" << std::endl;
        return false;
    }
    const bool read = readDocument(node, name);
    if (read) {
        attachManagersToEntity();
        renewUndoBaseFromDocumentText();
    }
    return read;
}

bool deleteAnimClip(const std::string& name)
{
    documentState& s = state();
    // Refused before any switch: an unknown name would otherwise leave the
    // live managers read empty for a clip that does not exist.
    if (!hasAnimClip(name) || s.animClips.size() <= 1) return false;
    if (name != getCurrentClipName()) switchAnimClip(name, true);

    std::vector<meshAnimClip> kept;
    for (const meshAnimClip& clip : s.animClips) {
        if (clip.name != name) kept.push_back(clip);
    }
    s.animClips = kept;

    baseNode node(1, s.documentComment);
    node.setSourceText(s.documentText);
    node.setImageBaseFilename(s.characterImageFilename);
    meshAnimClipHolder holder;
    holder.clips = s.animClips;
    node.addNode("AnimClips", &holder);
    node.prepareWrite(true, {"AnimClips", "BonesMotorManager." + name, "DeformMotorManager." + name,
                             "UVMotorManager." + name, "WarpMotorManager." + name, "OpacityMotorManager." + name});
    node.writeNodes();
    node.addNode("AnimClips", nullptr);
    setDocumentText(node.getJsonString());
    return true;
}

} // namespace EngineAppUtilities

#pragma once
// The runtime export of the open document: every clip is switched in and
// baked into a character's caches, a copy of those caches is kept per clip
// in an export packet, the sprite-swap atlas is built when some clip swaps
// images, and the runtime JSON is written from the packets.
//
// Switching a clip reads the rig afresh from the document text, so a
// character built before the switch points at deleted bones: after every
// switch the character is built again, by the caller's builder (the animate
// view rebuilds its posed character and hands it over) or, without one, as a
// private character of the export made from the document's rig.
//
// Runs on the main thread with the views' drawing stopped: it switches clips
// in the document state and bakes into the character's caches, both of
// which a render thread reads while it draws.

#include "EngineCore/export/JSONExport.h"
#include "EngineCore/export/meshBoneExportPacket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class renderPoseMeshEntity;

// Clip name -> (first frame, last frame) exported instead of the clip's own
// range.
using exportFrameRangeMap = std::map<std::string, std::pair<int32_t, int32_t>>;

// Builds the character of the clip now current in the document (its
// managers attached) and returns it; it must stay valid until the next call.
// Null when the character cannot be built.
using exportCharacterBuilder = std::function<renderPoseMeshEntity*()>;

// One export's clip bakes. The clip current at construction is switched in
// again (and the character rebuilt) when the object goes.
class documentExportBake {
public:
    explicit documentExportBake(exportCharacterBuilder builderIn = nullptr);
    virtual ~documentExportBake();
    documentExportBake(const documentExportBake&) = delete;
    documentExportBake& operator=(const documentExportBake&) = delete;

    // One packet per clip of the clip list, in list order: the clip is
    // switched in (the current one written back to the document text first),
    // the character rebuilt, baked over the clip's range, and the four caches
    // copied with the packet's range (frameRanges' entry for the clip, else
    // the clip's range). Progress runs from 0 to 1 over the clips. False, with
    // the reason printed and in errorText, when a clip cannot be switched in,
    // the character cannot be built, or progress cancels.
    bool bakeClips(const exportFrameRangeMap& frameRanges, const exportProgressCallback& progress = nullptr,
                   std::string* errorText = nullptr);
    // Switches the clip in and rebuilds the character; null on failure.
    renderPoseMeshEntity* switchToClip(const std::string& clipName);
    // The character of the document as it stands, without a switch.
    renderPoseMeshEntity* buildCharacter();

    std::vector<meshBoneExportPacket>& getPackets() { return packets; }
    // True when some clip's UV warps draw from the sprite atlas.
    bool usesSpriteSwap() const { return spriteSwap; }
    // The character of the clip switched in last; null before the first.
    renderPoseMeshEntity* getCharacter() const { return character; }

private:
    exportCharacterBuilder builder;
    std::unique_ptr<renderPoseMeshEntity> ownCharacter;
    renderPoseMeshEntity* character = nullptr;
    std::string startClip;
    bool switched = false;
    std::vector<meshBoneExportPacket> packets;
    bool spriteSwap = false;
};

struct runtimeExportSettings {
    // multiplies every position written (points, bone points, displacements)
    float scale = 1.f;
    bool fullPrecision = false;
    bool counterClockwise = false;
    exportFrameRangeMap frameRanges;

    // The texture written beside the JSON; empty: no image is written. When
    // some clip swaps sprites, the character image is packed with the
    // sprite atlas (atlasJsonPath, atlasImagePath) into a square atlas of
    // textureResolution pixels and the UVs are written remapped into it;
    // otherwise the character image is copied there unchanged.
    std::string outputImagePath;
    std::string characterImagePath;
    std::string atlasJsonPath;
    std::string atlasImagePath;
    int32_t textureResolution = 2048;
};

// The whole export of the open document to jsonPath (and the texture, when
// the settings name one), with the document's anchor points. False, with an
// error line and the reason in errorText, when there is no rig, a clip
// cannot be baked, the texture cannot be made or written, the JSON cannot be
// written, or progress cancels. When only the texture fails, the JSON is
// still written, with the character's own UVs.
bool writeDocumentRuntimeJSON(const std::string& jsonPath, const runtimeExportSettings& settings,
                              const exportCharacterBuilder& builder = nullptr,
                              const exportProgressCallback& progress = nullptr, std::string* errorText = nullptr);

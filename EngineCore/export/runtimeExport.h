#pragma once
// The runtime export of the open document: every clip is switched in and
// baked into the character render entity's caches, a copy of those caches is
// kept per clip in an export packet, the sprite-swap atlas is built when some
// clip swaps images, and the runtime JSON is written from the packets.
//
// Runs on the main thread with the views' drawing stopped: it switches clips
// in the document state and bakes into the entity's caches, both of which a
// render thread reads while it draws. The clip current at the start is
// current again at the end, whatever happened in between.

#include "EngineCore/export/JSONExport.h"
#include "EngineCore/export/meshBoneExportPacket.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class renderPoseMeshEntity;

// Clip name -> (first frame, last frame) exported instead of the clip's own
// range.
using exportFrameRangeMap = std::map<std::string, std::pair<int32_t, int32_t>>;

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

// One packet per clip of the document's clip list, in list order: the clip is
// switched in (the current one written back to the document text first), its
// motors bound to the entity's first composition and baked over the clip's
// range into the entity's caches, and the four caches copied with the
// packet's range (frameRanges' entry for the clip, else the clip's range).
// usesSpriteSwap is set when some clip's UV warps draw from the sprite atlas.
// False, with the reason in errorText, when a clip cannot be switched in or
// progress cancels (fractions run from 0 to 1 over the clips).
bool bakeDocumentExportPackets(renderPoseMeshEntity& entity, const exportFrameRangeMap& frameRanges,
                               std::vector<meshBoneExportPacket>& packets, bool& usesSpriteSwap,
                               const exportProgressCallback& progress = nullptr, std::string* errorText = nullptr);

// The whole export of the open document to jsonPath (and the texture, when
// settings name one), with the document's character render entity and
// anchor points. False, with an error line and the reason in errorText,
// without a character render entity, when a clip cannot be baked, the sprite
// atlas cannot hold the character image, a file cannot be written, or
// progress cancels. The runtime JSON is not written when the atlas fails.
bool writeDocumentRuntimeJSON(const std::string& jsonPath, const runtimeExportSettings& settings,
                              const exportProgressCallback& progress = nullptr, std::string* errorText = nullptr);

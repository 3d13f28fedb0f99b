#pragma once
// The sprite-swap bake of one clip for the runtime export. The export packs
// the character image as one member of a new atlas that also holds the swap
// images; buildUVAtlasPacket remaps the character UVs and every swap image
// into that atlas, bakes the swap motors over the clip against it, lists the
// swap items per region, and then puts the character UVs, the image table
// and the motors back as they were.

#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class meshUVMotorManager;

namespace TextureAtlas {
class Container;
}

struct meshUVAtlasPacket {
    std::vector<float> savedUvs;  // the character UVs as they were, two per point
    std::vector<float> atlasUvs;  // the same UVs in the new atlas
    meshUVWarpCacheManager uvWarpCache;  // the clip's UV warps against the atlas
    bool ready = false;
};

// One image as a region would show it: exactly the UV warp the swap motor
// sets for that image.
struct meshUVSwapItem {
    glm::vec2 localOffset{0.f, 0.f};   // the region's UV centre
    glm::vec2 globalOffset{0.f, 0.f};  // the image's texture centre
    glm::vec2 scale{1.f, 1.f};         // image size / region UV size (uvSwapScale)
    int32_t tag = 0;                   // the image's key
};

using meshUVSwapItemTable = std::map<std::string, std::vector<meshUVSwapItem>>;

// The character member lies at (memberPos) with size memberSize in an atlas
// of atlasSize pixels; uvBuffer holds the character's pointCount UVs. Fills
// the packet (ready set last) and, for every swap motor with a region,
// swapItems[region name] with one item per image in key order. Nothing is
// done (ready stays false) for a non-positive atlas size, no buffer or no
// manager.
void buildUVAtlasPacket(meshUVAtlasPacket& packet, int32_t startFrame, int32_t endFrame,
                        const meshRegionMap& regions, meshUVMotorManager* manager, const glm::vec2& memberSize,
                        const glm::vec2& atlasSize, const TextureAtlas::Container& atlas, float* uvBuffer,
                        int32_t pointCount, const glm::vec2& memberPos, meshUVSwapItemTable& swapItems);

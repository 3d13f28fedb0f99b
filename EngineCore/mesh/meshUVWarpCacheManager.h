#pragma once
// Per-frame records of every region's UV warp (offsets, scale, texture slot),
// read back from the frame below a fractional time (no blending).

#include "EngineCore/mesh/meshCacheFrameTable.h"
#include "EngineCore/mesh/meshMaps.h"

#include <glm/glm.hpp>

#include <string>

class meshUVWarpCache {
public:
    explicit meshUVWarpCache(const std::string& nameIn) : name(nameIn) {}
    virtual ~meshUVWarpCache() = default;
    meshUVWarpCache(const meshUVWarpCache&) = default;
    meshUVWarpCache& operator=(const meshUVWarpCache&) = default;
    meshUVWarpCache(meshUVWarpCache&&) = default;
    meshUVWarpCache& operator=(meshUVWarpCache&&) = default;

    void setUvWarpLocalOffset(const glm::vec2& v) { local_offset = v; }
    void setUvWarpGlobalOffset(const glm::vec2& v) { global_offset = v; }
    void setUvWarpScale(const glm::vec2& v) { scale = v; }
    const glm::vec2& getUvWarpLocalOffset() const { return local_offset; }
    const glm::vec2& getUvWarpGlobalOffset() const { return global_offset; }
    const glm::vec2& getUvWarpScale() const { return scale; }

    std::string name;
    glm::vec2 local_offset{0.f, 0.f};
    glm::vec2 global_offset{0.f, 0.f};
    glm::vec2 scale{-1.f, -1.f};
    bool enabled = false;  // the region's useUvWarp when stored
    int32_t textureSlot = 0;
};

class meshUVWarpCacheManager : public meshCacheFrameTable<meshUVWarpCache> {
public:
    meshUVWarpCacheManager() = default;
    ~meshUVWarpCacheManager() override = default;
    meshUVWarpCacheManager(const meshUVWarpCacheManager&) = default;
    meshUVWarpCacheManager& operator=(const meshUVWarpCacheManager&) = default;

    bool makeCacheAtTime(int32_t frame, const meshRegionMap& regionsMap);
    // For a region that warps now or did when stored: offsets, scale and
    // texture slot of the floor frame. The region's flag is kept and the warp
    // is not run (skinning runs it).
    bool retrieveValuesAtTime(const meshRegionMap& regionsMap, float time);
    // Outputs become (0, 0), (0, 0), (-1, -1), or the record's values for a
    // warping region; untouched (false) when a frame is not stored.
    bool retrieveSingleValuesAtTime(const meshRenderRegion* region, glm::vec2& localOffsetOut,
                                    glm::vec2& globalOffsetOut, glm::vec2& scaleOut, float time);
};

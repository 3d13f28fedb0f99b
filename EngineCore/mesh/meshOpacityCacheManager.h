#pragma once
// Per-frame records of every region's opacity, read back from the frame below
// a fractional time (no blending).

#include "EngineCore/mesh/meshCacheFrameTable.h"
#include "EngineCore/mesh/meshMaps.h"

#include <string>

class meshOpacityCache {
public:
    explicit meshOpacityCache(const std::string& nameIn) : name(nameIn) {}
    virtual ~meshOpacityCache() = default;
    meshOpacityCache(const meshOpacityCache&) = default;
    meshOpacityCache& operator=(const meshOpacityCache&) = default;
    meshOpacityCache(meshOpacityCache&&) = default;
    meshOpacityCache& operator=(meshOpacityCache&&) = default;

    std::string name;
    float opacity = 0.f;  // 0 to 100
};

class meshOpacityCacheManager : public meshCacheFrameTable<meshOpacityCache> {
public:
    meshOpacityCacheManager() = default;
    ~meshOpacityCacheManager() override = default;
    meshOpacityCacheManager(const meshOpacityCacheManager&) = default;
    meshOpacityCacheManager& operator=(const meshOpacityCacheManager&) = default;

    bool makeCacheAtTime(int32_t frame, const meshRegionMap& regionsMap);
    // Floor frame's opacity into every region named in it, once the ceiling
    // frame is stored too.
    bool retrieveValuesAtTime(const meshRegionMap& regionsMap, float time);
    // Leaves `opacityOut` untouched (false) when not stored or not recorded.
    bool retrieveSingleValueAtTime(const meshRenderRegion* region, float& opacityOut, float time);
};

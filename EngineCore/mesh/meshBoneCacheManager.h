#pragma once
// Per-frame records of every bone's posed start and end points, read back as
// the linear blend of the frames below and above a fractional time.

#include "EngineCore/mesh/meshCacheFrameTable.h"
#include "EngineCore/mesh/meshMaps.h"

#include <glm/glm.hpp>

#include <string>
#include <utility>

class meshBoneCache {
public:
    explicit meshBoneCache(const std::string& nameIn) : name(nameIn) {}
    virtual ~meshBoneCache() = default;
    meshBoneCache(const meshBoneCache&) = default;
    meshBoneCache& operator=(const meshBoneCache&) = default;
    meshBoneCache(meshBoneCache&&) = default;
    meshBoneCache& operator=(meshBoneCache&&) = default;

    std::string name;
    glm::vec4 start_pt{0.f};
    glm::vec4 end_pt{0.f};
};

class meshBoneCacheManager : public meshCacheFrameTable<meshBoneCache> {
public:
    meshBoneCacheManager() = default;
    ~meshBoneCacheManager() override = default;
    meshBoneCacheManager(const meshBoneCacheManager&) = default;
    meshBoneCacheManager& operator=(const meshBoneCacheManager&) = default;

    // Stores every bone's posed points, one record per map entry in map order.
    // A frame outside the range is refused with a warning (false).
    bool makeCacheAtTime(int32_t frame, const meshBoneMap& bonesMap);
    // Writes the blended points into every bone of the map named in the frame;
    // false (nothing written) when the floor or ceiling frame is not stored.
    bool retrieveValuesAtTime(const meshBoneMap& bonesMap, float time);
    // (start, end) blended; (zero, zero) when not stored or not recorded.
    std::pair<glm::vec4, glm::vec4> retrieveSingleBoneValueAtTime(const std::string& boneName, float time);
};

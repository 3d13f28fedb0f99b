#pragma once
// Per-frame records of every region's local (before skinning) and post (after
// skinning) displacements, read back as the linear blend of the frames below
// and above a fractional time.

#include "EngineCore/mesh/meshCacheFrameTable.h"
#include "EngineCore/mesh/meshMaps.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class meshDisplacementCache {
public:
    explicit meshDisplacementCache(const std::string& nameIn) : name(nameIn) {}
    virtual ~meshDisplacementCache() = default;
    meshDisplacementCache(const meshDisplacementCache&) = default;
    meshDisplacementCache& operator=(const meshDisplacementCache&) = default;
    meshDisplacementCache(meshDisplacementCache&&) = default;
    meshDisplacementCache& operator=(meshDisplacementCache&&) = default;

    std::vector<glm::vec2>& getLocalDisplacements() { return local_displacements; }
    std::vector<glm::vec2>& getPostDisplacements() { return post_displacements; }

    std::string name;
    // Empty when the region did not use that kind of displacement.
    std::vector<glm::vec2> local_displacements;
    std::vector<glm::vec2> post_displacements;
};

class meshDisplacementCacheManager : public meshCacheFrameTable<meshDisplacementCache> {
public:
    // Every frame holds every region's displacements: frames are reused.
    meshDisplacementCacheManager() { setKeepsSpareFrames(true); }
    ~meshDisplacementCacheManager() override = default;
    meshDisplacementCacheManager(const meshDisplacementCacheManager&) = default;
    meshDisplacementCacheManager& operator=(const meshDisplacementCacheManager&) = default;

    // Records are named by the map's key; a list is stored only while the
    // region uses it.
    bool makeCacheAtTime(int32_t frame, const meshRegionMap& regionsMap);
    // For each region named in the frame and using a kind of displacement:
    // the blend when both stored lists match the region's length, else zeros.
    bool retrieveValuesAtTime(const meshRegionMap& regionsMap, float time);
    // The same for one region, over the length of its own lists; a stored list
    // shorter than the region's gives zeros.
    bool retrieveSingleDisplacementsAtTime(const std::string& regionName, meshRenderRegion* region, float time);
    // The same blend into `buffer` (grown to fit): local values first, then post
    // values over them when the region uses both.
    bool retrieveSingleDisplacementsToBuffer(const std::string& regionName, const meshRenderRegion* region,
                                             std::vector<glm::vec2>& buffer, float time);
    // The stored lists whatever the region's flags: each output is resized to
    // the floor record's list when that list is not empty.
    bool retrieveSingleDisplacementsToVectors(const std::string& regionName, std::vector<glm::vec2>& localOut,
                                              std::vector<glm::vec2>& postOut, float time);
};

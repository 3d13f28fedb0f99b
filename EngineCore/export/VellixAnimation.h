#pragma once
// One clip of a runtime character file, held as the four per-frame caches
// the editor's bake fills (bones, region displacements, UV warps,
// opacities), each over the clip's frame range, plus the pre-posed point
// frames VellixManager::makePointCache may add.
//
// A clip the reader cannot trust (missing or mistyped members, frame keys
// that are not frame numbers, a frame range over kMaxClipFrames) is refused
// with one line on standard error and isValid() false; VellixManager does
// not take such a clip.

#include "EngineCore/export/VellixJsonData.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VellixModule {

// Frames from a clip's first to its last; every frame costs an (empty)
// record list in each cache even when the file skips it.
constexpr int32_t kMaxClipFrames = 100000;

class VellixAnimation {
public:
    VellixAnimation(const JsonDataHolder& holder, const std::string& clipName);
    virtual ~VellixAnimation();

    VellixAnimation(const VellixAnimation&) = delete;
    VellixAnimation& operator=(const VellixAnimation&) = delete;

    bool isValid() const { return valid; }
    const std::string& getLoadError() const { return loadError; }

    // Whole frame numbers.
    float getStartTime() const { return startTime; }
    float getEndTime() const { return endTime; }
    void setStartTime(int32_t frame) { startTime = static_cast<float>(frame); }
    void setEndTime(int32_t frame) { endTime = static_cast<float>(frame); }
    const std::string& getName() const { return name; }

    meshBoneCacheManager& getBonesCache() { return bonesCache; }
    meshDisplacementCacheManager& getDisplacementsCache() { return displacementsCache; }
    meshUVWarpCacheManager& getUVWarpCache() { return uvWarpCache; }
    meshOpacityCacheManager& getOpacityCache() { return opacityCache; }

    // One buffer of x, y, z per character point for every frame from the
    // first on.
    bool hasCachedPoints() const { return !cachedPoints.empty(); }
    std::vector<std::vector<float>>& getCachedPoints() { return cachedPoints; }
    void clearCachedPoints();
    // frame - (truncated start), clamped to the buffers held; 0 without any.
    int32_t getCachedPointsIndex(int32_t frame) const;

private:
    void initFromJSON(const rapidjson::Value& clip);

    std::string name;
    float startTime = 0.f;
    float endTime = 0.f;
    meshBoneCacheManager bonesCache;
    meshDisplacementCacheManager displacementsCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    std::vector<std::vector<float>> cachedPoints;
    bool valid = false;
    std::string loadError;
};

} // namespace VellixModule

#pragma once
// One clip of a runtime character file, held as the four per-frame caches
// the editor's bake fills (bones, region displacements, UV warps,
// opacities), each over the clip's frame range, plus the pre-posed point
// frames VellixManager::makePointCache may add.
//
// A clip the reader cannot trust (missing or mistyped members, frame keys
// that are not frame numbers, a frame range over kMaxClipFrames or over what
// the player has left of kMaxPlayerFrames) is refused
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
// record list in each cache even when the file skips it, about 200 bytes.
constexpr int32_t kMaxClipFrames = 100000;
// Frames of all the clips one player holds together (about 100 MB of empty
// frames): a file of many clips each just under kMaxClipFrames is refused
// clip by clip once they pass it.
constexpr int64_t kMaxPlayerFrames = 5 * int64_t(kMaxClipFrames);

class VellixAnimation {
public:
    // framesLeft: what the player may still give this clip (the clip is
    // refused before its caches are allocated when its range is longer).
    VellixAnimation(const JsonDataHolder& holder, const std::string& clipName,
                    int64_t framesLeft = kMaxClipFrames);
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
    // Frames from the first to the last (0 for a clip that failed to load).
    int64_t getFrameCount() const;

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
    void initFromJSON(const rapidjson::Value& clip, int64_t framesLeft);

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

#pragma once
// One clip's baked caches, copied out of the document after the clip's bake so
// that the writers read them after the next clip's bake has overwritten the
// live caches.

#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"

#include <cstdint>
#include <string>

class meshBoneExportPacket {
public:
    meshBoneExportPacket(const meshBoneCacheManager& boneCacheIn, const meshDisplacementCacheManager& displacementCacheIn,
                         const meshUVWarpCacheManager& uvWarpCacheIn, const meshOpacityCacheManager& opacityCacheIn,
                         const std::string& clipNameIn, int32_t startFrameIn, int32_t endFrameIn)
        : boneCache(boneCacheIn),
          displacementCache(displacementCacheIn),
          uvWarpCache(uvWarpCacheIn),
          opacityCache(opacityCacheIn),
          clipName(clipNameIn),
          startFrame(startFrameIn),
          endFrame(endFrameIn)
    {
    }
    virtual ~meshBoneExportPacket() = default;
    meshBoneExportPacket(const meshBoneExportPacket&) = default;
    meshBoneExportPacket& operator=(const meshBoneExportPacket&) = default;

    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    std::string clipName;
    int32_t startFrame = 0;
    // inclusive
    int32_t endFrame = 0;
};

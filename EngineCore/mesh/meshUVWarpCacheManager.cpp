/*
 * Snapshots each region's UV warp settings into a per-frame list of records and writes them back
 * to the regions later. makeCacheAtTime builds one record per non-null region and hands the list
 * to the frame table. Both retrieval methods go through readFrames and use only the lower frame it
 * passes, ignoring the upper frame and the fraction.
 */
#include "EngineCore/mesh/meshUVWarpCacheManager.h"

#include "EngineCore/mesh/meshRenderRegion.h"

bool meshUVWarpCacheManager::makeCacheAtTime(int32_t frame, const meshRegionMap& regionsMap)
{
    // If acceptsFrame rejects the frame, nothing is stored and the method returns false.
    if (!acceptsFrame(frame, "meshUVWarpCacheManager::makeCacheAtTime()"))
        return false;
    cacheFrame records;
    records.reserve(regionsMap.size());
    for (const auto& entry : regionsMap) {
        const meshRenderRegion* region = entry.second;
        if (!region)
            continue;
        // Records are matched back to regions by name, so the region's name is taken at store
        // time.
        records.emplace_back(region->getName());
        meshUVWarpCache& record = records.back();
        record.local_offset = region->getUvWarpLocalOffset();
        record.global_offset = region->getUvWarpGlobalOffset();
        record.scale = region->getUvWarpScale();
        record.enabled = region->getUseUvWarp();
        record.textureSlot = region->getTextureSlot();
    }
    return storeFrame(frame, std::move(records));
}

bool meshUVWarpCacheManager::retrieveValuesAtTime(const meshRegionMap& regionsMap, float time)
{
    return readFrames(time, [&](const cacheFrame& lo, const cacheFrame&, float) {
        for (const meshUVWarpCache& record : lo) {
            auto it = regionsMap.find(record.name);
            if (it == regionsMap.end() || !it->second)
                continue;
            meshRenderRegion* region = it->second;
            // A record is applied when the region warps now or warped when stored; the region's
            // own use flag is never changed here.
            if (!region->getUseUvWarp() && !record.enabled)
                continue;
            region->setUvWarpLocalOffset(record.local_offset);
            region->setUvWarpGlobalOffset(record.global_offset);
            region->setUvWarpScale(record.scale);
            region->setTextureSlot(record.textureSlot);
        }
    });
}

bool meshUVWarpCacheManager::retrieveSingleValuesAtTime(const meshRenderRegion* region, glm::vec2& localOffsetOut,
                                                        glm::vec2& globalOffsetOut, glm::vec2& scaleOut,
                                                        float time)
{
    if (!region)
        return false;
    return readFrames(time, [&](const cacheFrame& lo, const cacheFrame&, float) {
        // The outputs are reset inside the callback, so they change only when readFrames runs it;
        // a region with no record gets (0, 0), (0, 0) and (-1, -1).
        localOffsetOut = glm::vec2(0.f);
        globalOffsetOut = glm::vec2(0.f);
        scaleOut = glm::vec2(-1.f);
        size_t k = 0;
        const meshUVWarpCache* record = findRecord(lo, region->getName(), k);
        if (record && (region->getUseUvWarp() || record->enabled)) {
            localOffsetOut = record->local_offset;
            globalOffsetOut = record->global_offset;
            scaleOut = record->scale;
        }
    });
}

/*
 * Records each region's opacity per frame under the region's name, and writes cached values back
 * onto the regions found by name.
 */
#include "EngineCore/mesh/meshOpacityCacheManager.h"

#include "EngineCore/mesh/meshRenderRegion.h"

bool meshOpacityCacheManager::makeCacheAtTime(int32_t frame, const meshRegionMap& regionsMap)
{
    if (!acceptsFrame(frame, "meshOpacityCacheManager::makeCacheAtTime()"))
        return false;
    // Records follow the map's name order, and null regions are skipped.
    cacheFrame records;
    records.reserve(regionsMap.size());
    for (const auto& entry : regionsMap) {
        const meshRenderRegion* region = entry.second;
        if (!region)
            continue;
        records.emplace_back(region->getName());
        records.back().opacity = region->getOpacity();
    }
    return storeFrame(frame, std::move(records));
}

bool meshOpacityCacheManager::retrieveValuesAtTime(const meshRegionMap& regionsMap, float time)
{
    // The second frame and the float passed to the callback are unused, so the values come from
    // the first frame alone. A record whose region is absent or null changes nothing.
    return readFrames(time, [&](const cacheFrame& lo, const cacheFrame&, float) {
        for (const meshOpacityCache& record : lo) {
            auto it = regionsMap.find(record.name);
            if (it != regionsMap.end() && it->second)
                it->second->setOpacity(record.opacity);
        }
    });
}

bool meshOpacityCacheManager::retrieveSingleValueAtTime(const meshRenderRegion* region, float& opacityOut,
                                                         float time)
{
    // A null region returns false without consulting the cache, and only the first record handed
    // to the callback is used.
    if (!region)
        return false;
    return readRecord(time, region->getName(),
                      [&](const meshOpacityCache& lo, const meshOpacityCache&, float) { opacityOut = lo.opacity; });
}

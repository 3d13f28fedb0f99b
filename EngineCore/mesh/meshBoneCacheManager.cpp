/*
 * Copies bone poses into the frame table that meshBoneCacheManager inherits from
 * meshCacheFrameTable, and reads them back. makeCacheAtTime turns each map entry's posed start and
 * end points into one record of a frame. Both readers pass a fractional time to the table, which
 * hands over the stored records around that time and a blend weight a. Each point read back is hi
 * * a + lo * (1 - a).
 */
#include "EngineCore/mesh/meshBoneCacheManager.h"

#include "EngineCore/mesh/meshBone.h"

bool meshBoneCacheManager::makeCacheAtTime(int32_t frame, const meshBoneMap& bonesMap)
{
    if (!acceptsFrame(frame, "meshBoneCacheManager::makeCacheAtTime()"))
        return false;
    // There is one record per map entry, even for a null bone, which keeps zero points, so a frame
    // holds every name in map order.
    cacheFrame records;
    records.reserve(bonesMap.size());
    for (const auto& entry : bonesMap) {
        records.emplace_back(entry.first);
        if (const meshBone* bone = entry.second) {
            records.back().start_pt = bone->getWorldStartPt();
            records.back().end_pt = bone->getWorldEndPt();
        }
    }
    return storeFrame(frame, std::move(records));
}

bool meshBoneCacheManager::retrieveValuesAtTime(const meshBoneMap& bonesMap, float time)
{
    // a = 0 gives the lo frame and a = 1 gives hi. With a = 0.25, a start x of 0 in lo and 8 in hi
    // gives x = 2.
    return readFrames(time, [&](const cacheFrame& lo, const cacheFrame& hi, float a) {
        for (size_t k = 0; k < lo.size(); ++k) {
            const meshBoneCache& loRecord = lo[k];
            auto it = bonesMap.find(loRecord.name);
            // Names that were recorded but are no longer in the map, or that now map to null, are
            // skipped without refusing the read.
            if (it == bonesMap.end() || !it->second)
                continue;
            const meshBoneCache& hiRecord = partnerRecord(hi, k, loRecord);
            it->second->setWorldStartPt(hiRecord.start_pt * a + loRecord.start_pt * (1.f - a));
            it->second->setWorldEndPt(hiRecord.end_pt * a + loRecord.end_pt * (1.f - a));
        }
    });
}

std::pair<glm::vec4, glm::vec4> meshBoneCacheManager::retrieveSingleBoneValueAtTime(const std::string& boneName,
                                                                                    float time)
{
    std::pair<glm::vec4, glm::vec4> result(glm::vec4(0.f), glm::vec4(0.f));
    readRecord(time, boneName, [&](const meshBoneCache& lo, const meshBoneCache& hi, float a) {
        result.first = hi.start_pt * a + lo.start_pt * (1.f - a);
        result.second = hi.end_pt * a + lo.end_pt * (1.f - a);
    });
    return result;
}

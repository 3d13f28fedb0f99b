/*
 * Copies each region's local and post displacement lists out of a region map into one frame's
 * records, and writes blends of two stored frames back into regions, into a flat buffer, or into
 * plain vectors. Frame storage, the choice of floor and ceiling frames and the blend weight come
 * from the inherited meshCacheFrameTable calls; this file only fills and reads the records those
 * calls hand over. Records are matched to regions by name. The map keys used when a frame is made
 * must therefore be the names used when it is read.
 */
#include "EngineCore/mesh/meshDisplacementCacheManager.h"

#include "EngineCore/mesh/meshRenderRegion.h"

#include <algorithm>

namespace {

// out[i] = hi[i] * a + lo[i] * (1 - a) for the first n entries; both stored
// lists hold at least n.
inline void blendInto(glm::vec2* out, const std::vector<glm::vec2>& lo, const std::vector<glm::vec2>& hi,
                      size_t n, float a)
{
    // a is the ceiling's weight, so a = 0.25 with lo (0,0) and hi (4,8) gives (1,2).
    const float b = 1.f - a;
    for (size_t i = 0; i < n; ++i)
        out[i] = hi[i] * a + lo[i] * b;
}

// Blends the first n entries into out, or zeros them when either stored list
// is too short to cover them.
inline void blendOrZero(glm::vec2* out, const std::vector<glm::vec2>& lo, const std::vector<glm::vec2>& hi,
                        size_t n, float a)
{
    // All or nothing: a region list of 10 entries against a stored list of 8 is zeroed in full
    // rather than half blended.
    if (lo.size() >= n && hi.size() >= n)
        blendInto(out, lo, hi, n, a);
    else
        std::fill(out, out + n, glm::vec2(0.f));
}

} // namespace

bool meshDisplacementCacheManager::makeCacheAtTime(int32_t frame, const meshRegionMap& regionsMap)
{
    // A refused frame returns false before a spare frame is taken, so no storage is touched.
    if (!acceptsFrame(frame, "meshDisplacementCacheManager::makeCacheAtTime()"))
        return false;
    // A spare frame's records are overwritten in place, keeping their storage.
    cacheFrame records = takeSpareFrame();
    // A reused frame may already hold records; used counts only those written in this pass.
    records.reserve(regionsMap.size());
    size_t used = 0;
    for (const auto& entry : regionsMap) {
        // An existing slot keeps its vectors, so the list assignments below can reuse their
        // capacity.
        if (used < records.size())
            records[used].name = entry.first;
        else
            records.emplace_back(entry.first);
        meshDisplacementCache& record = records[used++];
        const meshRenderRegion* region = entry.second;
        // A null region stores empty lists, the same as a region not using that kind of
        // displacement.
        if (region && region->getUseLocalDisplacements())
            record.local_displacements = region->getLocalDisplacements();
        else
            record.local_displacements.clear();
        if (region && region->getUsePostDisplacements())
            record.post_displacements = region->getPostDisplacements();
        else
            record.post_displacements.clear();
    }
    // Drops records left over from a spare frame that had more regions than the map: 5 old records
    // and 3 regions leave 3.
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(used), records.end());
    return storeFrame(frame, std::move(records));
}

bool meshDisplacementCacheManager::retrieveValuesAtTime(const meshRegionMap& regionsMap, float time)
{
    // The callback gets the floor frame, the ceiling frame and the ceiling's weight a.
    return readFrames(time, [&](const cacheFrame& lo, const cacheFrame& hi, float a) {
        // Only regions named in the floor frame are written. Map entries absent from it, or null,
        // keep their current values.
        for (size_t k = 0; k < lo.size(); ++k) {
            const meshDisplacementCache& loRecord = lo[k];
            auto it = regionsMap.find(loRecord.name);
            if (it == regionsMap.end() || !it->second)
                continue;
            meshRenderRegion* region = it->second;
            const meshDisplacementCache& hiRecord = partnerRecord(hi, k, loRecord);
            if (region->getUseLocalDisplacements()) {
                std::vector<glm::vec2>& target = region->getLocalDisplacements();
                const size_t n = target.size();
                // Lengths must match exactly. A region with 12 entries blends only if both stored
                // lists hold 12. An empty stored list, from a frame where the region did not use
                // that kind, clears it.
                if (loRecord.local_displacements.size() == n && hiRecord.local_displacements.size() == n)
                    blendInto(target.data(), loRecord.local_displacements, hiRecord.local_displacements, n, a);
                else
                    region->clearLocalDisplacements();
            }
            if (region->getUsePostDisplacements()) {
                std::vector<glm::vec2>& target = region->getPostDisplacements();
                const size_t n = target.size();
                if (loRecord.post_displacements.size() == n && hiRecord.post_displacements.size() == n)
                    blendInto(target.data(), loRecord.post_displacements, hiRecord.post_displacements, n, a);
                else
                    region->clearPostDisplacements();
            }
        }
    });
}

bool meshDisplacementCacheManager::retrieveSingleDisplacementsAtTime(const std::string& regionName,
                                                                     meshRenderRegion* region, float time)
{
    // A null region returns false without reading any record.
    if (!region)
        return false;
    return readRecord(time, regionName, [&](const meshDisplacementCache& lo, const meshDisplacementCache& hi, float a) {
        if (region->getUseLocalDisplacements()) {
            std::vector<glm::vec2>& target = region->getLocalDisplacements();
            // The region's own list length sets n. Stored lists longer than that blend only their
            // first n entries.
            blendOrZero(target.data(), lo.local_displacements, hi.local_displacements, target.size(), a);
        }
        if (region->getUsePostDisplacements()) {
            std::vector<glm::vec2>& target = region->getPostDisplacements();
            blendOrZero(target.data(), lo.post_displacements, hi.post_displacements, target.size(), a);
        }
    });
}

bool meshDisplacementCacheManager::retrieveSingleDisplacementsToBuffer(const std::string& regionName,
                                                                       const meshRenderRegion* region,
                                                                       std::vector<glm::vec2>& buffer, float time)
{
    if (!region)
        return false;
    return readRecord(time, regionName, [&](const meshDisplacementCache& lo, const meshDisplacementCache& hi, float a) {
        // A region whose list is empty leaves the buffer untouched, even when its flag is set.
        const size_t localCount = region->getLocalDisplacements().size();
        if (region->getUseLocalDisplacements() && localCount > 0) {
            // The buffer only grows. With a size of 20 and a count of 8, entries 8 to 19 keep
            // their old values.
            if (buffer.size() < localCount)
                buffer.resize(localCount);
            blendOrZero(buffer.data(), lo.local_displacements, hi.local_displacements, localCount, a);
        }
        const size_t postCount = region->getPostDisplacements().size();
        if (region->getUsePostDisplacements() && postCount > 0) {
            if (buffer.size() < postCount)
                buffer.resize(postCount);
            blendOrZero(buffer.data(), lo.post_displacements, hi.post_displacements, postCount, a);
        }
    });
}

bool meshDisplacementCacheManager::retrieveSingleDisplacementsToVectors(const std::string& regionName,
                                                                        std::vector<glm::vec2>& localOut,
                                                                        std::vector<glm::vec2>& postOut, float time)
{
    return readRecord(time, regionName, [&](const meshDisplacementCache& lo, const meshDisplacementCache& hi, float a) {
        // Entries the ceiling record lacks are taken from the floor record alone.
        auto blendAll = [a](std::vector<glm::vec2>& out, const std::vector<glm::vec2>& loList,
                            const std::vector<glm::vec2>& hiList) {
            // Each output takes the floor list's length. With lo at 5 and hi at 3, entries 0–2 are
            // blended and 3–4 are copied from lo; extra hi entries are ignored.
            out.resize(loList.size());
            const size_t shared = std::min(loList.size(), hiList.size());
            blendInto(out.data(), loList, hiList, shared, a);
            std::copy(loList.begin() + shared, loList.end(), out.begin() + shared);
        };
        // An empty floor list leaves that output exactly as the caller passed it, not cleared.
        if (!lo.local_displacements.empty())
            blendAll(localOut, lo.local_displacements, hi.local_displacements);
        if (!lo.post_displacements.empty())
            blendAll(postOut, lo.post_displacements, hi.post_displacements);
    });
}

/*
 * Lets posing read a clip's caches by record position instead of by name. bind must run first. For
 * each cache it records which bone or region each record of the first frame names, and which
 * frames list the same names in the same order. Each read method uses those positions only when
 * the cache is wholly ready, the time is finite and both frames around the time are aligned.
 * Otherwise it falls back to the cache's own name-keyed retrieveValuesAtTime. Bones and
 * displacements blend the floor and ceiling frames; UV warps and opacities take the floor frame.
 */
#include "EngineCore/export/VellixClipBinding.h"

#include "EngineCore/export/VellixAnimation.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"

#include <cmath>

namespace VellixModule {

namespace {

template <class Target, class Record>
void bindTable(VellixClipBinding::table<Target>& out, const std::vector<std::vector<Record>>& frames,
               const std::map<std::string, Target*>& targets)
{
    // The first frame's records set the layout. A name missing from the composition binds to
    // nullptr, and that position is then skipped when reading.
    out.targets.clear();
    out.aligned.assign(frames.size(), 0);
    if (frames.empty())
        return;
    const std::vector<Record>& layout = frames.front();
    for (const Record& record : layout) {
        auto it = targets.find(record.name);
        out.targets.push_back(it == targets.end() ? nullptr : it->second);
    }
    // A frame counts as aligned only with the same count and the same names in the same order. For
    // example, if the layout is [arm, leg], a frame [leg, arm] is read by name.
    for (size_t f = 0; f < frames.size(); ++f) {
        bool same = frames[f].size() == layout.size();
        for (size_t k = 0; same && k < layout.size(); ++k)
            same = frames[f][k].name == layout[k].name;
        out.aligned[f] = same;
    }
}

// Floor and ceiling slots of `time` in a wholly filled cache whose frames
// follow the layout, clamped into the range as the cache's own read does;
// false when the cache has to read by name instead.
template <class Manager, class Target>
bool boundSlots(Manager& cache, const VellixClipBinding::table<Target>& bound, float time, size_t& lo, size_t& hi)
{
    const auto& frames = cache.getCacheTable();
    // A table whose size no longer matches the cache's frames, for instance after the cache was
    // set up again since bind, is not used.
    if (!std::isfinite(time) || frames.empty() || bound.aligned.size() != frames.size() || !bound.ready)
        return false;
    const double last = static_cast<double>(frames.size()) - 1.0;
    auto slot = [&](double frame) {
        // Clamping matches the cache's own read. With start 10 and 20 frames, time 12.4 gives
        // slots 2 and 3, time 40 gives 19 and 19, and time 5 gives 0 and 0.
        const double index = std::min(frame - static_cast<double>(cache.getStartTime()), last);
        return static_cast<size_t>(std::max(index, 0.0));
    };
    lo = slot(std::floor(static_cast<double>(time)));
    hi = slot(std::ceil(static_cast<double>(time)));
    const size_t n = bound.targets.size();
    // The frame sizes are checked against the target count as well, so the read lambdas never
    // index past a frame's records.
    return bound.aligned[lo] && bound.aligned[hi] && frames[lo].size() == n && frames[hi].size() == n;
}

// Runs fn(floor frame, ceiling frame, blend factor) over the bound frames
// around `time`, or the cache's own name-keyed read when they are not bound.
template <class Manager, class Target, class Map, class Fn>
void readBound(Manager& cache, const VellixClipBinding::table<Target>& bound, Map& map, float time, Fn&& fn)
{
    size_t lo, hi;
    if (!boundSlots(cache, bound, time, lo, hi)) {
        cache.retrieveValuesAtTime(map, time);
        return;
    }
    const auto& frames = cache.getCacheTable();
    // The blend factor is the time's fraction past its floor: 12.4 gives about 0.4, and a whole
    // time gives 0, so only the floor frame counts.
    fn(frames[lo], frames[hi], time - std::floor(time));
}

// out[i] = hi[i] * a + lo[i] * (1 - a) when both lists match out's length,
// else zeros: the displacement cache's own rule.
void blendList(std::vector<glm::vec2>& out, const std::vector<glm::vec2>& lo, const std::vector<glm::vec2>& hi,
               float a)
{
    const size_t n = out.size();
    // Either frame's list having the wrong length zeroes the region's list instead of blending
    // partial data.
    if (lo.size() != n || hi.size() != n) {
        std::fill(out.begin(), out.end(), glm::vec2(0.f));
        return;
    }
    const float b = 1.f - a;
    for (size_t i = 0; i < n; ++i)
        out[i] = hi[i] * a + lo[i] * b;
}

} // namespace

void VellixClipBinding::bind(VellixAnimation& clip, meshRenderBoneComposition& composition)
{
    // Bones bind through the bone map; the other three caches all bind through the region map.
    bindTable(bones, clip.getBonesCache().getCacheTable(), composition.getBonesMap());
    bindTable(displacements, clip.getDisplacementsCache().getCacheTable(), composition.getRegionsMap());
    bindTable(uvWarps, clip.getUVWarpCache().getCacheTable(), composition.getRegionsMap());
    bindTable(opacities, clip.getOpacityCache().getCacheTable(), composition.getRegionsMap());
    // A cache never marked ready, such as opacities in a file without them, is never read by
    // position.
    bones.ready = clip.getBonesCache().allReady();
    displacements.ready = clip.getDisplacementsCache().allReady();
    uvWarps.ready = clip.getUVWarpCache().allReady();
    opacities.ready = clip.getOpacityCache().allReady();
}

void VellixClipBinding::readBones(VellixAnimation& clip, meshBoneMap& bonesMap, float time) const
{
    readBound(clip.getBonesCache(), bones, bonesMap, time, [&](const auto& lo, const auto& hi, float a) {
        for (size_t k = 0; k < bones.targets.size(); ++k) {
            if (meshBone* bone = bones.targets[k]) {
                // Bone ends are set in world space; with a equal to 0 they take the floor frame's
                // values exactly.
                bone->setWorldStartPt(hi[k].start_pt * a + lo[k].start_pt * (1.f - a));
                bone->setWorldEndPt(hi[k].end_pt * a + lo[k].end_pt * (1.f - a));
            }
        }
    });
}

void VellixClipBinding::readDisplacements(VellixAnimation& clip, meshRegionMap& regionsMap, float time) const
{
    readBound(clip.getDisplacementsCache(), displacements, regionsMap, time,
              [&](const auto& lo, const auto& hi, float a) {
                  for (size_t k = 0; k < displacements.targets.size(); ++k) {
                      meshRenderRegion* region = displacements.targets[k];
                      if (!region)
                          continue;
                      if (region->getUseLocalDisplacements())
                          blendList(region->getLocalDisplacements(), lo[k].local_displacements,
                                    hi[k].local_displacements, a);
                      if (region->getUsePostDisplacements())
                          blendList(region->getPostDisplacements(), lo[k].post_displacements,
                                    hi[k].post_displacements, a);
                  }
              });
}

// UV warps and opacities come from the floor frame alone.
void VellixClipBinding::readUvWarps(VellixAnimation& clip, meshRegionMap& regionsMap, float time) const
{
    readBound(clip.getUVWarpCache(), uvWarps, regionsMap, time, [&](const auto& lo, const auto&, float) {
        for (size_t k = 0; k < uvWarps.targets.size(); ++k) {
            meshRenderRegion* region = uvWarps.targets[k];
            const meshUVWarpCache& record = lo[k];
            // A record still applies its warp to a region whose own warp is off when the record is
            // enabled. It is skipped only when neither uses a warp.
            if (!region || (!region->getUseUvWarp() && !record.enabled))
                continue;
            region->setUvWarpLocalOffset(record.local_offset);
            region->setUvWarpGlobalOffset(record.global_offset);
            region->setUvWarpScale(record.scale);
            region->setTextureSlot(record.textureSlot);
        }
    });
}

void VellixClipBinding::readOpacities(VellixAnimation& clip, meshRegionMap& regionsMap, float time) const
{
    // Each bound region takes the floor frame's opacity with no blending, so opacity changes step
    // at whole frames.
    readBound(clip.getOpacityCache(), opacities, regionsMap, time, [&](const auto& lo, const auto&, float) {
        for (size_t k = 0; k < opacities.targets.size(); ++k) {
            if (meshRenderRegion* region = opacities.targets[k])
                region->setOpacity(lo[k].opacity);
        }
    });
}

} // namespace VellixModule

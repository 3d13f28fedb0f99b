// Per-frame caches at bake size: 1,000 frames x 200 regions x 500 points of
// local displacements (about 800 MB of point data once full), and 200 bones.

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshRenderRegion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Each full table holds 1,000 × 200 × 500 = 100,000,000 points, and the byte counters below count
// each point as one glm::vec2.
constexpr int kFrames = 1000;
constexpr int kRegions = 200;
constexpr int kPoints = 500;

struct cacheRig {
    // All regions are built on these same shared buffers with the same range arguments, so every
    // region has the same 500 rest points (3 floats each) and uvs (2 floats each).
    std::vector<float> rest = std::vector<float>(3 * kPoints, 0.f);
    std::vector<float> uvs = std::vector<float>(2 * kPoints, 0.f);
    std::vector<uint32_t> indices{0, 1, 2};
    std::vector<std::unique_ptr<meshRenderRegion>> regions;
    // The map from region name to region is what the cache both snapshots and writes back into.
    // The names "region0" to "region199" are distinct, so every region gets its own entry.
    meshRegionMap map;
    meshDisplacementCacheManager cache;
    // Counts the leading frames already stored, so fillAll only stores the frames still missing
    // after another benchmark has reset or partly filled the table.
    int stored = 0;

    cacheRig()
    {
        for (int r = 0; r < kRegions; ++r) {
            regions.push_back(std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), 0,
                                                                 kPoints - 1, 0, 2));
            regions.back()->setName("region" + std::to_string(r));
            regions.back()->setUseLocalDisplacements(true);
            map[regions.back()->getName()] = regions.back().get();
        }
        // Sets up the frame range 0 to 999 before anything is stored.
        cache.init(0, kFrames - 1);
    }
    // Writes the frame number into each region's first displacement, so every stored frame differs
    // from its neighbours, then snapshots all regions into that frame's slot.
    void store(int frame)
    {
        for (auto& region : regions)
            region->getLocalDisplacements()[0].x = static_cast<float>(frame);
        cache.makeCacheAtTime(frame, map);
    }
    void fillAll()
    {
        for (; stored < kFrames; ++stored)
            store(stored);
    }
    // Sums capacities rather than sizes, so the figure is memory held: each frame's record array
    // plus each record's two vec2 arrays.
    double tableBytes()
    {
        double bytes = 0;
        for (auto& frame : cache.getCacheTable()) {
            bytes += frame.capacity() * sizeof(meshDisplacementCache);
            for (auto& record : frame)
                bytes += (record.local_displacements.capacity() + record.post_displacements.capacity()) *
                         sizeof(glm::vec2);
        }
        return bytes;
    }
};

// One rig, built on first use, is shared by every displacement benchmark, so the full table is
// filled at most once per run and not once per benchmark.
cacheRig& rig()
{
    static cacheRig instance;
    return instance;
}

// As a bake stores: the range is initialised (every frame freed), then frames
// are stored in order into empty slots.
void BM_DisplacementCacheStore(benchmark::State& state)
{
    cacheRig& r = rig();
    int frame = 0;
    r.cache.init(0, kFrames - 1);
    r.stored = 0;
    // Stores frames 0, 1, 2 … in order and keeps stored in step, so a later fillAll continues from
    // where this benchmark stopped.
    for (auto _ : state) {
        r.store(frame);
        r.stored = std::max(r.stored, frame + 1);
        if (++frame == kFrames) {
            // The re-init after frame 999 runs with the timer paused, so the cost of freeing the
            // range is not counted as store time.
            state.PauseTiming();
            r.cache.init(0, kFrames - 1);
            r.stored = 0;
            frame = 0;
            state.ResumeTiming();
        }
    }
    // Each iteration stores one frame of 200 × 500 = 100,000 points, or 800,000 bytes of vec2.
    state.SetItemsProcessed(state.iterations() * kRegions * kPoints);
    state.SetBytesProcessed(state.iterations() * kRegions * kPoints * sizeof(glm::vec2));
}
BENCHMARK(BM_DisplacementCacheStore)->Unit(benchmark::kMicrosecond);

// A frame stored again without init (a single-frame re-bake during a drag):
// the old frame is replaced.
void BM_DisplacementCacheRestore(benchmark::State& state)
{
    cacheRig& r = rig();
    r.fillAll();
    int frame = 0;
    for (auto _ : state) {
        r.store(frame);
        // A step of 7 has no common factor with 1,000, so 1,000 iterations visit every frame once:
        // 0, 7, 14, … 994, 1, 8, ….
        frame = (frame + 7) % kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kRegions * kPoints);
    state.SetBytesProcessed(state.iterations() * kRegions * kPoints * sizeof(glm::vec2));
}
BENCHMARK(BM_DisplacementCacheRestore)->Unit(benchmark::kMicrosecond);

void BM_DisplacementCacheBlendedRead(benchmark::State& state)
{
    cacheRig& r = rig();
    r.fillAll();
    // The reads start at 0.25 and step by 1.37, so they land between stored frames and each one
    // blends two frames. Past 999 the time wraps back by 999, for example 998.87 + 1.37 = 1000.24
    // becomes 1.24.
    float t = 0.25f;
    for (auto _ : state) {
        r.cache.retrieveValuesAtTime(r.map, t);
        // Keeps the written-back displacements observable, so the read cannot be dropped.
        benchmark::DoNotOptimize(r.regions[0]->getLocalDisplacements().data());
        t += 1.37f;
        if (t > kFrames - 1)
            t -= kFrames - 1;
    }
    state.SetItemsProcessed(state.iterations() * kRegions * kPoints);
    // Measured after the run, when all 1,000 frames are stored.
    state.counters["table_MB"] = r.tableBytes() / (1024.0 * 1024.0);
}
BENCHMARK(BM_DisplacementCacheBlendedRead)->Unit(benchmark::kMicrosecond);

void BM_BoneCacheBlendedRead(benchmark::State& state)
{
    // The bone benchmark builds its own 200 bones and a full 1,000-frame cache before timing
    // starts; only the blended reads are timed.
    std::vector<std::unique_ptr<meshBone>> bones;
    meshBoneMap map;
    for (int i = 0; i < 200; ++i) {
        bones.push_back(std::make_unique<meshBone>("bone" + std::to_string(i), glm::vec4(0, 0, 0, 1),
                                                   glm::vec4(1, 0, 0, 1)));
        map[bones.back()->getName()] = bones.back().get();
    }
    meshBoneCacheManager cache;
    cache.init(0, kFrames - 1);
    for (int f = 0; f < kFrames; ++f)
        cache.makeCacheAtTime(f, map);
    float t = 0.25f;
    for (auto _ : state) {
        cache.retrieveValuesAtTime(map, t);
        benchmark::DoNotOptimize(bones[0]->getWorldStartPt());
        t += 1.37f;
        if (t > kFrames - 1)
            t -= kFrames - 1;
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BoneCacheBlendedRead)->Unit(benchmark::kMicrosecond);

} // namespace

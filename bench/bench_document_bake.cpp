// The animation bake the animate view runs after every edit: 280 frames of a
// character of 61 bones (six chains of ten from a root), 20 bone motors (19
// FK, one bend physics on the last chain), 10 deform motors on regions of
// 1,000 points each (ripple, flap and blink kinds, the last a soft body), one
// sphere warp motor and an opacity motor per region: 10,000 points in all.
//
// BM_Bake runs the whole bake with oneTBB held to 1 or 2 threads (the ratio
// of the two is the parallel speed-up: the deform motors, the regions of the
// warp point cache beside the frame's stores, the fast skinning tables beside
// the first frame and the warp binding spread over them); "per_frame" is the
// wall time of one baked frame. BM_SingleMotorPreview is the drag preview of one FK motor and one
// deform motor at frame 140.

#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "tests/EngineCore/document/bakeTestRig.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <memory>

namespace {

constexpr int32_t kFrames = 280;

baketest::character& benchCharacter()
{
    // The first bake builds what later bakes reuse (the warp sphere's
    // bindings, the soft body's constraints); it is not what an edit costs.
    static baketest::character c{baketest::referenceShape()};
    static const bool warmed = (c.bake(0, kFrames - 1), true);
    (void)warmed;
    return c;
}

void BM_Bake(benchmark::State& state)
{
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)));
    baketest::character& c = benchCharacter();
    for (auto _ : state) {
        c.bake(0, kFrames - 1);
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Bake)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleMotorPreview(benchmark::State& state)
{
    baketest::character& c = benchCharacter();
    c.bake(0, kFrames - 1);
    meshBonesMotor* fk = c.boneMotors.getMotors().front().get();
    meshDeformMotor* ripple = c.deformMotors.getMotorForRegion(c.region(0));
    for (auto _ : state) {
        meshBoneUtil::computeSingleMotorCache(0, kFrames / 2, &c.boneCache, &c.boneMotors, &c.displacementCache,
                                              &c.uvWarpCache, &c.deformMotors, &c.uvMotors, fk, c.root, ripple,
                                              c.composition.getBonesMap(), c.composition.getRegionsMap());
    }
}
BENCHMARK(BM_SingleMotorPreview)->Unit(benchmark::kMillisecond);

} // namespace

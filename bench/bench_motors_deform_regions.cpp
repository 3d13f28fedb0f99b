// One run of a deform motor on one region, as each baked frame does it (the
// motor's list cleared, its tracks stepped, the motor run), on the calling
// thread. The regions are triangulated lattices on a one-bone skeleton.
//   BM_CageRun:          cage motor, 10,000 points, one cage point keyed away.
//   BM_GridRun:          16 x 8 grid motor, 10,000 points, one grid point moved.
//   BM_XformRun/1, /2:   simple transform at scale 1 and 2 on 5,000 points
//                        (at 2 three quarters of the points leave the region
//                        and bind to the triangle with the nearest circle).
//   BM_ControlPtsRun/0, /1: 20 control points on 5,000 points, local mode and
//                        post-binding mode.
//   BM_SoftBodyBake:     soft body on 2,000 points over 240 frames from a
//                        reset, the bone swinging; time per frame reported.

#include "EngineCore/motors/deform/meshDeformControlPtsMotor.h"
#include "EngineCore/motors/deform/meshDeformGridMotor.h"
#include "EngineCore/motors/deform/meshDeformMeanValueMotor.h"
#include "EngineCore/motors/deform/meshDeformPBDMotor.h"
#include "EngineCore/motors/deform/meshDeformXformMotor.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace latticetest;

namespace {

template <typename Motor>
Motor* installQuietly(lattice& l, const char* typeName)
{
    vxtest::StdoutCapture quiet;
    return l.install<Motor>(typeName);
}

// The per-frame work of one motor, repeated.
void runFrames(benchmark::State& state, lattice& l, meshDeformMotor* motor)
{
    l.startBake();
    for (auto _ : state) {
        updateDeformMotorsSerial(l.manager.getMotors(), false);
        benchmark::DoNotOptimize(l.region()->getLocalDisplacements().data());
        benchmark::DoNotOptimize(l.region()->getPostDisplacements().data());
    }
    state.SetItemsProcessed(state.iterations() * l.numPts());
}

void BM_CageRun(benchmark::State& state)
{
    lattice l(100, 100);
    auto* cage = installQuietly<meshDeformMeanValueMotor>(l, "meshDeformCageMotor");
    keyConstant(*cage, "Point0X", 120.f);
    runFrames(state, l, cage);
}
BENCHMARK(BM_CageRun)->Unit(benchmark::kMicrosecond);

void BM_GridRun(benchmark::State& state)
{
    lattice l(100, 100);
    auto* grid = installQuietly<meshDeformGridMotor>(l, "meshDeformGridMotor");
    grid->rebuildGrid(16, 8, true, 0.f);
    grid->getPointInterpolator(7, 3, true)->setKeyValue(0.f, 50.f);
    runFrames(state, l, grid);
}
BENCHMARK(BM_GridRun)->Unit(benchmark::kMicrosecond);

void BM_XformRun(benchmark::State& state)
{
    lattice l(100, 50);
    auto* xform = installQuietly<meshDeformXformMotor>(l, "meshDeformXformMotor");
    const float scale = static_cast<float>(state.range(0));
    keyConstant(*xform, "scaleX", scale);
    keyConstant(*xform, "scaleY", scale);
    l.turnBone(0.4f);
    runFrames(state, l, xform);
}
BENCHMARK(BM_XformRun)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ControlPtsRun(benchmark::State& state)
{
    lattice l(100, 50);
    auto* motor = installQuietly<meshDeformControlPtsMotor>(l, "meshDeformControlPtsMotor");
    motor->setUsePostBindings(state.range(0) != 0);
    for (int i = 0; i < 20; ++i) {
        const glm::vec2 rest(5.f + 4.5f * static_cast<float>(i), 10.f + 30.f * static_cast<float>(i % 2));
        const std::string base = "cp" + std::to_string(i);
        motor->addControlPoint(meshDeformControlPt(rest, 3.f), base + "_x", base + "_y", base + "_angle",
                               base + "_sx", base + "_sy");
        keyConstant(*motor, base + "_x", rest.x + 2.f);
        keyConstant(*motor, base + "_y", rest.y - 1.5f);
        keyConstant(*motor, base + "_angle", 15.f);
        keyConstant(*motor, base + "_sx", 1.2f);
        keyConstant(*motor, base + "_sy", 0.9f);
    }
    l.turnBone(0.4f);
    runFrames(state, l, motor);
}
BENCHMARK(BM_ControlPtsRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SoftBodyBake(benchmark::State& state)
{
    constexpr int kFrames = 240;
    lattice l(50, 40);
    auto* body = installQuietly<meshDeformPBDMotor>(l, "meshDeformPhysicsMotor");
    for (int c = 0; c < 50; ++c)
        body->addConstrainedIndex(c);
    for (auto _ : state) {
        l.restPose();
        l.startBake();
        for (int f = 0; f < kFrames; ++f) {
            l.turnBone(0.6f * std::sin(0.1f * static_cast<float>(f)));
            updateDeformMotorsSerial(l.manager.getMotors(), false);
        }
        benchmark::DoNotOptimize(l.region()->getPostDisplacements().data());
    }
    state.counters["per_frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoftBodyBake)->Unit(benchmark::kMillisecond);

} // namespace

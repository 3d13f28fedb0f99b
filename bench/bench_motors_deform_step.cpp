// One bake's worth of deform stepping: 240 frames of 20 deform motors, each
// on its own region of 2,000 points, stepped by the manager's parallel step
// (one task per region) and by the same work done serially on one thread.
// The ratio Serial / Parallel is the speed-up of the parallel step; the
// Speedup benchmark measures it directly, the two clips in turn.
//
// The motors are cage-like: at reset every point gets inverse-distance
// weights to 16 cage points around its region; each frame the cage points
// move with the motor's "amount" track and every point's local displacement
// is the weighted sum of the cage points' moves (32,000 weighted terms per
// motor and frame).

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <glm/glm.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 240;
constexpr int kMotors = 20;
constexpr int kPointsPerRegion = 2000;
constexpr int kCagePoints = 16;

class cageLikeMotor : public meshDeformMotor {
public:
    cageLikeMotor()
    {
        setTypeName("benchCageMotor");
        addSetter("amount", [this](basicInterpolator* interp) { amount = interp->getValue(); });
    }

    void reset() override
    {
        cage.clear();
        weights.clear();
        if (!region)
            return;
        const int n = region->getNumPts();
        glm::vec2 low(1e30f), high(-1e30f);
        for (int i = 0; i < n; ++i) {
            low = glm::min(low, region->getRestPt(i));
            high = glm::max(high, region->getRestPt(i));
        }
        const glm::vec2 centre = (low + high) * 0.5f;
        const glm::vec2 radius = (high - low) * 0.5f + glm::vec2(1.f);
        for (int j = 0; j < kCagePoints; ++j) {
            const float a = 6.2831853f * static_cast<float>(j) / kCagePoints;
            cage.push_back(centre + radius * glm::vec2(std::cos(a), std::sin(a)));
        }
        weights.resize(static_cast<size_t>(n) * kCagePoints);
        for (int i = 0; i < n; ++i) {
            float sum = 0.f;
            for (int j = 0; j < kCagePoints; ++j) {
                const float w = 1.f / (glm::length(region->getRestPt(i) - cage[j]) + 1e-3f);
                weights[static_cast<size_t>(i) * kCagePoints + j] = w;
                sum += w;
            }
            for (int j = 0; j < kCagePoints; ++j)
                weights[static_cast<size_t>(i) * kCagePoints + j] /= sum;
        }
    }

    void run() override
    {
        glm::vec2 moves[kCagePoints];
        for (int j = 0; j < kCagePoints; ++j)
            moves[j] = glm::vec2(std::sin(amount + 0.4f * j), std::cos(amount * 1.3f + 0.7f * j)) * amount;
        std::vector<glm::vec2>& out = region->getLocalDisplacements();
        for (size_t i = 0; i < out.size(); ++i) {
            glm::vec2 d(0.f);
            const float* w = &weights[i * kCagePoints];
            for (int j = 0; j < kCagePoints; ++j)
                d += moves[j] * w[j];
            out[i] += d;
        }
    }

    float amount = 0.f;
    std::vector<glm::vec2> cage;
    std::vector<float> weights;
};

struct benchCharacter {
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    meshRenderBoneComposition composition;
    meshDeformMotorManager manager;

    benchCharacter()
    {
        const size_t total = static_cast<size_t>(kMotors) * kPointsPerRegion;
        rest.resize(3 * total);
        uvs.resize(2 * total);
        indices.resize(total);
        for (size_t p = 0; p < total; ++p) {
            rest[3 * p] = static_cast<float>(p % 50);
            rest[3 * p + 1] = static_cast<float>(p / 50);
            indices[p] = static_cast<uint32_t>(p);
        }
        for (int r = 0; r < kMotors; ++r) {
            const int first = r * kPointsPerRegion;
            const int last = first + kPointsPerRegion - 1;
            auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), first, last, first, last);
            region->setTagId(r);
            region->setName("region" + std::to_string(r));
            composition.addRegion(region);

            auto motor = std::make_unique<cageLikeMotor>();
            motor->setupForRegion(region, nullptr);
            auto track = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.5f);
            track->setKeyValue(static_cast<float>(kFrames), 2.f + 0.1f * static_cast<float>(r));
            track->rebuildFrameTable();
            motor->setInterpolator("amount", std::move(track));
            motor->setName("mesh_motor_" + std::to_string(r + 1));
            manager.addMotor(std::move(motor));
        }
    }
};

// The 240 frames of a bake, from the reset.
void stepClip(benchCharacter& character, bool parallel)
{
    character.manager.resetMotorsToTime(0.f);
    character.manager.setTime(0.f);
    for (int frame = 0; frame < kFrames; ++frame) {
        if (parallel) {
            character.manager.step();
        } else {
            updateDeformMotorsSerial(character.manager.getMotors(), false);
            character.manager.setTime(character.manager.getTime() + character.manager.getTimeDelta());
        }
    }
    benchmark::DoNotOptimize(character.composition.getRegions()[3]->getLocalDisplacements()[17]);
}

void BM_DeformStep240Frames(benchmark::State& state, bool parallel)
{
    benchCharacter character;
    for (auto _ : state)
        stepClip(character, parallel);
    state.counters["frame_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Serial and parallel clips taken in turn within each iteration, so both see
// the same machine load; "speedup" is the serial time over the parallel time.
// The argument caps the parallel step's threads (0: every core).
void BM_DeformStep240FramesSpeedup(benchmark::State& state)
{
    std::unique_ptr<tbb::global_control> threadCap;
    if (state.range(0) > 0)
        threadCap = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                          static_cast<size_t>(state.range(0)));
    benchCharacter character;
    double serialSeconds = 0.0;
    double parallelSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        stepClip(character, false);
        const auto t1 = std::chrono::steady_clock::now();
        stepClip(character, true);
        const auto t2 = std::chrono::steady_clock::now();
        serialSeconds += std::chrono::duration<double>(t1 - t0).count();
        parallelSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double clips = static_cast<double>(state.iterations());
    state.counters["serial_ms"] = 1e3 * serialSeconds / clips;
    state.counters["parallel_ms"] = 1e3 * parallelSeconds / clips;
    state.counters["speedup"] = parallelSeconds > 0.0 ? serialSeconds / parallelSeconds : 0.0;
}

BENCHMARK_CAPTURE(BM_DeformStep240Frames, Serial, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DeformStep240Frames, Parallel, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeformStep240FramesSpeedup)->ArgName("threads")->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

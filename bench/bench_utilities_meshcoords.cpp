/*
 * Times mean-value binding and per-frame interpolation, and controlGrid construction and
 * computePts, each over 20,000 points in a 100 x 100 square. The frame benchmark computes weights
 * once outside the timed loop and then moves one cage point, so only interpolatePt is measured.
 * DoNotOptimize on each result buffer keeps the timed work from being dropped.
 */
#include "EngineCore/Utilities/MeshCoords.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

std::vector<glm::vec2> randomPoints(size_t n, float size)
{
    // A fixed seed gives every benchmark and every run the same points, so timings stay
    // comparable.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0.f, size);
    std::vector<glm::vec2> pts(n);
    for (auto& p : pts) {
        p = {u(rng), u(rng)};
    }
    return pts;
}

// 16 points around the box (0, 0)-(size, size), as a cage motor lays them.
std::vector<glm::vec2> cage16(float size)
{
    std::vector<glm::vec2> cage;
    // With size 100: lo = -5, hi = 105, step = 27.5. Each side starts at its own corner and stops
    // one step short of the next, so no corner repeats. The 5% margin keeps every sampled point
    // strictly inside the cage.
    const float lo = -0.05f * size, hi = 1.05f * size, step = (hi - lo) / 4.f;
    for (int i = 0; i < 4; ++i) cage.emplace_back(lo + i * step, lo);
    for (int i = 0; i < 4; ++i) cage.emplace_back(hi, lo + i * step);
    for (int i = 0; i < 4; ++i) cage.emplace_back(hi - i * step, hi);
    for (int i = 0; i < 4; ++i) cage.emplace_back(lo, hi - i * step);
    return cage;
}

} // namespace

// Binding 20,000 points to a 16-point cage (done once, when a cage is set up).
static void BM_MeanValueBind20000Pts16Cage(benchmark::State& state)
{
    const auto pts = randomPoints(20000, 100.f);
    const auto cage = cage16(100.f);
    // Allocated once outside the loop, so each iteration refills the same per-point weight
    // vectors.
    std::vector<std::vector<float>> weights(pts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < pts.size(); ++i) {
            MeshCoords::genMeanValueCoords(cage, pts[i], weights[i]);
        }
        benchmark::DoNotOptimize(weights.data());
    }
}
BENCHMARK(BM_MeanValueBind20000Pts16Cage)->Unit(benchmark::kMillisecond);

// One frame of a cage deformation: 20,000 points from a moved 16-point cage.
static void BM_MeanValueFrame20000Pts16Cage(benchmark::State& state)
{
    const auto pts = randomPoints(20000, 100.f);
    auto cage = cage16(100.f);
    std::vector<std::vector<float>> weights(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        MeshCoords::genMeanValueCoords(cage, pts[i], weights[i]);
    }
    // Index 5 is the second point of the right side, (105, 22.5), so the interpolated points
    // differ from the bound ones.
    cage[5] += glm::vec2(3.f, 1.f);
    std::vector<glm::vec2> out(pts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < pts.size(); ++i) {
            out[i] = MeshCoords::interpolatePt(cage, weights[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MeanValueFrame20000Pts16Cage)->Unit(benchmark::kMillisecond);

// controlGrid::computePts on a 4 x 4 grid (16 control points) over 20,000 points.
static void BM_ControlGridComputePts20000Pts16Ctrl(benchmark::State& state)
{
    MeshCoords::controlGrid grid(randomPoints(20000, 100.f), 4, 4);
    grid.ctrlPts[5] += glm::vec2(3.f, 1.f);
    for (auto _ : state) {
        grid.computePts();
        benchmark::DoNotOptimize(grid.boundPts.data());
    }
}
BENCHMARK(BM_ControlGridComputePts20000Pts16Ctrl)->Unit(benchmark::kMillisecond);

static void BM_ControlGridBuild20000Pts16Ctrl(benchmark::State& state)
{
    const auto pts = randomPoints(20000, 100.f);
    for (auto _ : state) {
        // Built inside the loop, so every iteration pays the full grid construction.
        MeshCoords::controlGrid grid(pts, 4, 4);
        benchmark::DoNotOptimize(grid.cells.data());
    }
}
BENCHMARK(BM_ControlGridBuild20000Pts16Ctrl)->Unit(benchmark::kMillisecond);

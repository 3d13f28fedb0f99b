// Re-targeting's mesh work: thinning a region with the quadric simplifier and
// mapping a region's points onto another mesh.
#include "EngineCore/export/QuadricSimplify.h"
#include "EngineCore/export/meshMap.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Fills (cols+1)*(rows+1) points row by row, spaced cell apart, and two triangles per cell, so
// 2*cols*rows triangles; 100 x 100 gives 10,201 points and 20,000 triangles.
void makeGrid(int cols, int rows, float cell, std::vector<glm::vec2>& pts, std::vector<int32_t>& idx)
{
    pts.clear();
    idx.clear();
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x)
            pts.emplace_back(x * cell, y * cell);
    // Row-major index of lattice point (x, y); each row holds cols+1 points.
    const auto at = [cols](int x, int y) { return y * (cols + 1) + x; };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // Each cell is split along its diagonal from (x, y) to (x+1, y+1), and both halves
            // share one winding.
            idx.insert(idx.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            idx.insert(idx.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
}

// 100 x 100 cells: 20,000 triangles down to 2,000.
void BM_SimplifyGrid20kTo10Percent(benchmark::State& state)
{
    std::vector<glm::vec2> pts;
    std::vector<int32_t> idx;
    makeGrid(100, 100, 1.f, pts, idx);
    size_t left = 0;
    for (auto _ : state) {
        // A fresh simplifier each iteration, so every run starts from the full grid.
        QuadricSimplify::Simplifier s;
        s.setMesh(pts, idx);
        s.simplify(2000, 7);
        left = s.triangles.size();
        benchmark::DoNotOptimize(left);
    }
    // Holds the count from the last iteration only.
    state.counters["triangles_left"] = double(left);
}
BENCHMARK(BM_SimplifyGrid20kTo10Percent)->Unit(benchmark::kMillisecond);

// A 2,000-triangle region (32 x 32 cells minus a few) mapped onto 1,000 points.
void BM_MapRegion2kTrianglesOnto1kPoints(benchmark::State& state)
{
    meshMap::mesh src;
    std::vector<glm::vec2> pts;
    std::vector<int32_t> idx;
    // 40 x 25 cells give 2,000 triangles covering 0..100 by 0..62.5.
    makeGrid(40, 25, 2.5f, pts, idx);
    src.setPoints(pts);
    src.setIndices(idx);
    // Fixed seed: every run maps the same target points.
    std::mt19937 rng(3);
    // Ranges reach 2 units past each grid edge, so some targets fall outside the source mesh.
    std::uniform_real_distribution<float> dx(-2.f, 102.f), dy(-2.f, 64.5f);
    std::vector<glm::vec2> targets(1000);
    for (glm::vec2& p : targets)
        p = {dx(rng), dy(rng)};
    for (auto _ : state) {
        meshMap::mesh dst;
        dst.setPoints(targets);
        dst.setSourceMesh(&src);
        dst.computeMapping();
        benchmark::DoNotOptimize(dst.getMapping().data());
    }
    state.counters["source_triangles"] = double(src.getNumTriangles());
}
BENCHMARK(BM_MapRegion2kTrianglesOnto1kPoints)->Unit(benchmark::kMillisecond);

} // namespace

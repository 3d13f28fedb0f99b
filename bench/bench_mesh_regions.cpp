// Region flood fill and subdivision on large grids.
#include "EngineCore/mesh/meshGrid.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

namespace {

// 200 x 200 points (79,202 triangles). Range 0: every triangle active (one
// region); range 1: vertical stripes of 3 active cells and 1 free cell, so
// ~50 regions.
void BM_generateEntities200(benchmark::State& state)
{
    meshGrid grid(200, 200);
    const int cellsPerRow = 199;
    for (size_t i = 0; i < grid.getTris().size(); ++i) {
        const int column = static_cast<int>((i / 2) % cellsPerRow);
        grid.getTris()[i].active = state.range(0) == 0 || (column % 4) != 3;
    }
    size_t regions = 0;
    for (auto _ : state) {
        grid.generateEntities();
        regions = grid.getEntities().size();
        benchmark::DoNotOptimize(regions);
    }
    state.counters["triangles"] = static_cast<double>(grid.getTris().size());
    state.counters["regions"] = static_cast<double>(regions);
}

// A region of 10,000 triangles (a 51 x 101 point grid) split in four.
void BM_subdivide10000(benchmark::State& state)
{
    vxtest::StdoutCapture quiet; // the "Removing:" line of every call
    for (auto _ : state) {
        state.PauseTiming();
        meshGrid grid(51, 101);
        for (auto& t : grid.getTris()) {
            t.active = true;
        }
        grid.generateEntities();
        state.ResumeTiming();
        grid.getEntities()[0].subdivideRegion(grid);
        benchmark::DoNotOptimize(grid.getTris().size());
    }
}

} // namespace

BENCHMARK(BM_generateEntities200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_subdivide10000)->Unit(benchmark::kMillisecond);

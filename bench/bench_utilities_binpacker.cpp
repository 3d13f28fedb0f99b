#include "EngineCore/Utilities/BinPacker.h"

#include <benchmark/benchmark.h>

#include <random>

// 2,000 rectangles of 4 to 64 pixels a side into 1024-pixel squares.
static void BM_BinPack2000Rects(benchmark::State& state)
{
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> side(4, 64);
    std::vector<int32_t> rects;
    for (int i = 0; i < 2000; ++i) {
        rects.push_back(side(rng));
        rects.push_back(side(rng));
    }
    BinPacker packer;
    std::vector<std::vector<int32_t>> packs;
    const bool rotate = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(packer.Pack(rects, packs, 1024, rotate));
    }
    state.counters["squares"] = static_cast<double>(packs.size());
}
BENCHMARK(BM_BinPack2000Rects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

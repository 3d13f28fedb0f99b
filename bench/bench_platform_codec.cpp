// Throughput of the FastLZ block codec on text-like data (the change archive's
// JSON) and on random data, per level.

#include "platform/codec/fastlzCodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> jsonLikeSample(size_t n)
{
    static const char* words[] = {"{\"name\": \"bone_", "\"posX\": ", "0.10000000149011612", ", ",
                                  "\"times\": [", "12.0", "], ", "\"values\": [", "-3.25",
                                  "\"type\": \"bezierPathSplineInterpolator\"}", "\n", "42"};
    std::mt19937 rng(7);
    std::vector<uint8_t> b;
    b.reserve(n);
    while (b.size() < n) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        b.insert(b.end(), w, w + std::strlen(w));
        if (rng() % 4 == 0) {
            std::string num = std::to_string(rng() % 100000);
            b.insert(b.end(), num.begin(), num.end());
        }
    }
    b.resize(n);
    return b;
}

std::vector<uint8_t> randomSample(size_t n)
{
    std::mt19937 rng(9);
    std::vector<uint8_t> b(n);
    for (auto& c : b) c = uint8_t(rng());
    return b;
}

std::vector<uint8_t> sampleOf(int kind)
{
    const size_t n = 4 << 20;
    return kind == 0 ? jsonLikeSample(n) : randomSample(n);
}

void compressBench(benchmark::State& state)
{
    const int level = int(state.range(0));
    std::vector<uint8_t> data = sampleOf(int(state.range(1)));
    std::vector<uint8_t> out(fastlzMaxCompressedSize(data.size()));
    size_t written = 0;
    for (auto _ : state) {
        fastlzCompress(level, data.data(), data.size(), out.data(), out.size(), written);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(written) / double(data.size());
}

void decompressBench(benchmark::State& state)
{
    const int level = int(state.range(0));
    std::vector<uint8_t> data = sampleOf(int(state.range(1)));
    std::vector<uint8_t> block = fastlzCompress(level, data.data(), data.size());
    std::vector<uint8_t> out(data.size());
    size_t written = 0;
    for (auto _ : state) {
        fastlzDecompress(block.data(), block.size(), out.data(), out.size(), written);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

// args: level, data (0 = JSON-like text, 1 = random)
BENCHMARK(compressBench)->ArgNames({"level", "random"})->Args({1, 0})->Args({2, 0})->Args({2, 1});
BENCHMARK(decompressBench)->ArgNames({"level", "random"})->Args({1, 0})->Args({2, 0})->Args({2, 1});

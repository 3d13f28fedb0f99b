// Throughput of the FastLZ block codec on text-like data (the change archive's
// JSON), random data and zeros, per level. The compressor runs side by side
// with the one it replaced (kept below as it was: matches extended a byte at a
// time), which writes the same bytes.

#include "platform/codec/fastlzCodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

namespace before {

constexpr size_t maxLiteralRun = 32;
constexpr size_t minMatch = 3;
// level 1: one length byte after L = 7, so 7 + 2 + 255
constexpr size_t maxLevel1Match = 264;
constexpr size_t level1MaxDistance = 8192;
// level 2: distances up to 8191 in the near form; the far form adds 8192 to a
// 16-bit field
constexpr size_t level2NearDistance = 8191;
constexpr size_t level2FarBase = 8192;
constexpr size_t level2MaxDistance = 65535 + level2FarBase;

constexpr int hashLog = 14;
constexpr uint32_t hashSize = 1u << hashLog;

inline uint32_t read24(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

inline uint32_t hash24(uint32_t v)
{
    return (v * 2654435769u) >> (32 - hashLog);
}

uint8_t* emitLiterals(const uint8_t* src, size_t count, uint8_t* op)
{
    while (count > 0) {
        size_t run = count < maxLiteralRun ? count : maxLiteralRun;
        *op++ = uint8_t(run - 1);
        std::memcpy(op, src, run);
        op += run;
        src += run;
        count -= run;
    }
    return op;
}

// length >= 3, 1 <= distance <= level1MaxDistance
uint8_t* emitLevel1Match(size_t length, size_t distance, uint8_t* op)
{
    const size_t d = distance - 1;
    // Split overlong matches into pieces of 262 so that the rest is never
    // shorter than the 3-byte minimum.
    while (length > maxLevel1Match) {
        *op++ = uint8_t((7 << 5) + (d >> 8));
        *op++ = uint8_t(262 - 9);
        *op++ = uint8_t(d & 255);
        length -= 262;
    }
    const size_t l = length - 2;
    if (l < 7) {
        *op++ = uint8_t((l << 5) + (d >> 8));
    } else {
        *op++ = uint8_t((7 << 5) + (d >> 8));
        *op++ = uint8_t(l - 7);
    }
    *op++ = uint8_t(d & 255);
    return op;
}

// length >= 3, 1 <= distance <= level2MaxDistance
uint8_t* emitLevel2Match(size_t length, size_t distance, uint8_t* op)
{
    const size_t l = length - 2;
    const bool far = distance > level2NearDistance;
    const size_t d = far ? 31 * 256 + 255 : distance - 1;
    if (l < 7) {
        *op++ = uint8_t((l << 5) + (d >> 8));
    } else {
        *op++ = uint8_t((7 << 5) + (d >> 8));
        size_t rest = l - 7;
        for (; rest >= 255; rest -= 255) {
            *op++ = 255;
        }
        *op++ = uint8_t(rest);
    }
    *op++ = uint8_t(d & 255);
    if (far) {
        const size_t f = distance - level2FarBase;
        *op++ = uint8_t(f >> 8);
        *op++ = uint8_t(f & 255);
    }
    return op;
}

bool compressBefore(int level, const void* input, size_t length, void* output, size_t capacity,
                    size_t& written)
{
    written = 0;
    if ((level != 1 && level != 2) || capacity < fastlzMaxCompressedSize(length)) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* const opStart = static_cast<uint8_t*>(output);
    uint8_t* op = opStart;

    // Matches are only searched while 13 bytes remain, so the tail is literal
    // and every 3- and 5-byte read below stays inside the input.
    if (length > 13) {
        const size_t matchBound = length - 4;
        const size_t searchLimit = length - 13;
        const size_t maxDistance = level == 1 ? level1MaxDistance - 1 : level2MaxDistance - 2;
        std::vector<uint32_t> table(hashSize, 0);

        size_t anchor = 0;
        // the first instruction must be a literal run: it carries the level marker
        size_t ip = 2;
        while (ip < searchLimit) {
            uint32_t seq = read24(in + ip);
            uint32_t h = hash24(seq);
            size_t ref = table[h];
            table[h] = uint32_t(ip);
            size_t distance = ip - ref;
            if (distance == 0 || distance > maxDistance || read24(in + ref) != seq) {
                ++ip;
                continue;
            }
            // a far match costs 4 bytes or more, so it must cover at least 5
            if (level == 2 && distance > level2NearDistance &&
                (in[ref + 3] != in[ip + 3] || in[ref + 4] != in[ip + 4])) {
                ++ip;
                continue;
            }
            size_t matchLength = minMatch;
            while (ip + matchLength < matchBound && in[ref + matchLength] == in[ip + matchLength]) {
                ++matchLength;
            }
            op = emitLiterals(in + anchor, ip - anchor, op);
            op = level == 1 ? emitLevel1Match(matchLength, distance, op)
                            : emitLevel2Match(matchLength, distance, op);
            ip += matchLength;
            // index the two positions before the match end
            table[hash24(read24(in + ip - 2))] = uint32_t(ip - 2);
            table[hash24(read24(in + ip - 1))] = uint32_t(ip - 1);
            anchor = ip;
        }
        op = emitLiterals(in + anchor, length - anchor, op);
    } else {
        op = emitLiterals(in, length, op);
    }
    if (level == 2) {
        opStart[0] |= uint8_t(1 << 5);
    }
    written = size_t(op - opStart);
    return true;
}

} // namespace before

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

// 0: 4 MiB JSON-like text, 1: 4 MiB random, 2: 100 KB of zeros.
std::vector<uint8_t> sampleOf(int kind)
{
    const size_t n = 4 << 20;
    return kind == 0 ? jsonLikeSample(n) : kind == 1 ? randomSample(n) : std::vector<uint8_t>(100000, 0);
}

void compressBench(benchmark::State& state)
{
    const int level = int(state.range(0));
    std::vector<uint8_t> data = sampleOf(int(state.range(1)));
    std::vector<uint8_t> out(fastlzMaxCompressedSize(data.size()));
    size_t written = 0;
    const bool old = state.range(2) == 0;
    for (auto _ : state) {
        if (old)
            before::compressBefore(level, data.data(), data.size(), out.data(), out.size(), written);
        else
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

// args: level, data (0 = JSON-like text, 1 = random, 2 = 100 KB of zeros), after (0 = the loop it replaced)
BENCHMARK(compressBench)
    ->ArgNames({"level", "data", "after"})
    ->ArgsProduct({{1, 2}, {0, 1, 2}, {0, 1}});
BENCHMARK(decompressBench)->ArgNames({"level", "data"})->ArgsProduct({{1, 2}, {0, 1, 2}});

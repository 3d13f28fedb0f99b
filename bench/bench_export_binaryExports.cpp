// Conversions of a large runtime JSON: 61 bones, 40 regions of 100 points
// (4,000 points), 8 clips whose frames all carry local displacements for
// every point, written with four decimals. The frame count per clip is the
// argument (30, 60, 120), so time against input size shows whether the
// conversions stay linear.
//
// Counters: MB/s of runtime JSON converted (bytes_per_second) and the sizes
// of the input and of what was written. The packed file loads the JSON into
// the runtime player and poses every third frame of every clip (the export
// window's default step) with UVs and colours.
#include "EngineCore/export/flatBinaryExport.h"
#include "EngineCore/export/regionOrderMetaExport.h"
#include "EngineCore/export/vellixPackExport.h"

#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// With 40 regions of 100 points, there are 4,000 points in all.
constexpr int bones = 61, regions = 40, pointsPerRegion = 100, clips = 8;
constexpr int points = regions * pointsPerRegion;

// Numbers are printed with four decimals, e.g. 1.37 becomes 1.3700.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// Values run base + 0.37 * (i % 97) and repeat every 97 entries, e.g. numbers(3, 1.0) gives
// [1.0000,1.3700,1.7400].
std::string numbers(int count, double base)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + number(base + 0.37 * (i % 97));
    return out + "]";
}

std::string boneName(int b) { return b == 0 ? "root" : "bone" + std::to_string(b); }
std::string regionName(int r) { return "region" + std::to_string(r); }

// The runtime JSON text, in the writer's member order.
std::string bigRuntimeJson(int frames)
{
    // Points and UVs hold 8,000 numbers each, and the indices hold 12,000, each i % 4000.
    std::string t = "{\"mesh\":{\"points\":" + numbers(2 * points, 1.0) + ",\"uvs\":" + numbers(2 * points, 0.0) +
                     ",\"indices\":[";
    for (int i = 0; i < 3 * points; ++i) t += (i ? "," : "") + std::to_string(i % points);
    t += "],\"regions\":{";
    for (int r = 0; r < regions; ++r) {
        // Region r owns points 100r..100r+99 and indices 300r..300r+299 (region 2 holds points
        // 200..299 and indices 600..899), and it is weighted to root and to bone r + 1.
        const int p0 = r * pointsPerRegion, i0 = 3 * p0;
        t += (r ? ",\"" : "\"") + regionName(r) + "\":{\"start_pt_index\":" + std::to_string(p0) +
             ",\"end_pt_index\":" + std::to_string(p0 + pointsPerRegion - 1) + ",\"start_index\":" +
             std::to_string(i0) + ",\"end_index\":" + std::to_string(i0 + 3 * pointsPerRegion - 1) +
             ",\"id\":" + std::to_string(r) + ",\"weights\":{\"root\":" + numbers(pointsPerRegion, 0.5) + ",\"" +
             boneName(1 + r) + "\":" + numbers(pointsPerRegion, 0.5) + "}}";
    }
    t += "}},\"skeleton\":{";
    for (int b = 0; b < bones; ++b) {
        // Each bone lists only the next bone as its child, and the last lists none, so the 61
        // bones form one chain from root.
        t += (b ? ",\"" : "\"") + boneName(b) + "\":{\"name\":\"" + boneName(b) + "\",\"id\":" + std::to_string(b) +
             ",\"restParentMat\":" + numbers(16, 0.0) + ",\"localRestStartPt\":" + numbers(2, 0.0) +
             ",\"localRestEndPt\":" + numbers(2, 2.0) + ",\"children\":[" +
             (b + 1 < bones ? std::to_string(b + 1) : "") + "]}";
    }
    t += "},\"animation\":{";
    for (int c = 0; c < clips; ++c) {
        t += (c ? ",\"" : "\"") + std::string("clip") + std::to_string(c) + "\":{";
        const char* tracks[] = {"bones", "meshes", "uv_swaps", "mesh_opacities"};
        for (int k = 0; k < 4; ++k) {
            t += (k ? ",\"" : "\"") + std::string(tracks[k]) + "\":{";
            // Every frame adds one entry per bone (61) or per region (40) to each of the four
            // tracks, so the text grows linearly with the frame count.
            for (int f = 0; f < frames; ++f) {
                t += (f ? ",\"" : "\"") + std::to_string(f) + "\":{";
                const int entries = k == 0 ? bones : regions;
                for (int e = 0; e < entries; ++e) {
                    t += (e ? ",\"" : "\"") + (k == 0 ? boneName(e) : regionName(e)) + "\":";
                    if (k == 0) {
                        t += "{\"start_pt\":" + numbers(2, f) + ",\"end_pt\":" + numbers(2, f + 2) + "}";
                    } else if (k == 1) {
                        // Each region's frame carries 200 displacement numbers, so the meshes
                        // track holds 8,000 of them per frame across the 40 regions.
                        t += "{\"use_dq\":true,\"use_local_displacements\":true,\"use_post_displacements\":false,"
                             "\"local_displacements\":" +
                             numbers(2 * pointsPerRegion, 0.01 * f) + "}";
                    } else if (k == 2) {
                        t += "{\"local_offset\":[0.0000,0.0000],\"global_offset\":[0.0000,0.0000],"
                             "\"scale\":[-1.0000,-1.0000],\"enabled\":false}";
                    } else {
                        t += "{\"opacity\":100.0000}";
                    }
                }
                t += "}";
            }
            t += "}";
        }
        t += "}";
    }
    // The document ends with an empty uv_swap_items object and an empty AnchorPoints list.
    return t + "},\"uv_swap_items\":{},\"anchor_points_items\":{\"AnchorPoints\":[]}}";
}

struct bigFile {
    vxtest::TempDir dir;
    // The path needs dir, which is declared first and is therefore built first.
    std::string json = dir.file("big_character_data.json");
    size_t bytes = 0;
    // The text size is kept for the bytes-processed and json_MB counters.
    explicit bigFile(int frames)
    {
        const std::string text = bigRuntimeJson(frames);
        bytes = text.size();
        vxtest::writeFile(json, text);
    }
};

void BM_FlatBinaryOfRuntimeJson(benchmark::State& state)
{
    // Each frame count gets its own file, written before timing starts.
    const bigFile file(static_cast<int>(state.range(0)));
    const std::string flat = file.dir.file("big_character_data.bytes");
    // The converter's success line, once per iteration, would bury the table.
    std::streambuf* const shown = std::cout.rdbuf(nullptr);
    bool converted = true;
    // The call comes first in the &&, so it runs on every iteration even after a failure, while
    // converted stays false from then on.
    for (auto _ : state) converted = exportFlatBinary(file.json, flat) && converted;
    std::cout.rdbuf(shown);
    std::cout.clear();
    if (!converted) state.SkipWithError("the conversion failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes));
    state.counters["json_MB"] = double(file.bytes) / 1e6;
    // Both sizes come from the files as they stand after the loop.
    state.counters["flat_MB"] = double(std::filesystem::file_size(flat)) / 1e6;
}
BENCHMARK(BM_FlatBinaryOfRuntimeJson)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);

void BM_RegionOrderOfRuntimeJson(benchmark::State& state)
{
    const bigFile file(static_cast<int>(state.range(0)));
    const std::string meta = file.dir.file("big_character_data_meta.mdata");
    for (auto _ : state) {
        if (!writeRegionOrderMeta(file.json, meta, {})) state.SkipWithError("the conversion failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes));
    state.counters["json_MB"] = double(file.bytes) / 1e6;
}
// This converter and the packed one run only at 30 and 120 frames.
BENCHMARK(BM_RegionOrderOfRuntimeJson)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);

void BM_PackedBinaryOfRuntimeJson(benchmark::State& state)
{
    const bigFile file(static_cast<int>(state.range(0)));
    const std::string pack = file.dir.file("big_character_data.vellix_pack");
    bool converted = true;
    // This follows the flat conversion's pattern: every iteration converts, and any failure keeps
    // converted false.
    for (auto _ : state) converted = exportVellixPack(file.json, pack, true, true, 3) && converted;
    if (!converted) state.SkipWithError("the conversion failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes));
    state.counters["json_MB"] = double(file.bytes) / 1e6;
    state.counters["pack_MB"] = double(std::filesystem::file_size(pack)) / 1e6;
}
BENCHMARK(BM_PackedBinaryOfRuntimeJson)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);

} // namespace

// Runtime JSON of a large character: 61 bones (a root and four chains of
// 15), 40 regions of 100 points (4,000 points), 8 clips whose frames all
// carry local displacements for every point, in both number forms. The
// frame count per clip is the argument (60, 120, 240), so time against
// output size shows whether writing stays linear.
//
// Counters: MB/s of JSON written (bytes_per_second), the file size, and the
// writer's peak resident memory over the file size (the caches the writer
// reads exist before it starts and are not counted).
#include "EngineCore/export/JSONExport.h"

#include "EngineCore/animation/anchorPoint.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// One root plus 4 × 15 chain bones gives 61 bones, and 40 × 100 gives 4,000 points.
constexpr int chains = 4, bonesPerChain = 15, regions = 40, pointsPerRegion = 100, clips = 8;

// Resident and peak resident memory in bytes; the peak is reset first when
// asked (Linux: writing 5 to clear_refs).
size_t residentBytes(const char* field)
{
    // Reads lines such as "VmRSS:  1234 kB". The field is matched as a line prefix, and stoull
    // skips the spaces and stops at " kB". The kB value is scaled to bytes. If the file or field
    // is missing, the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return size_t(std::stoull(line.substr(std::strlen(field)))) * 1024;
    }
    return 0;
}
void resetPeakResident()
{
    // The temporary stream writes and closes within this statement, so the reset has happened
    // before the write that follows is measured.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Owns the vertex, UV and index buffers the regions point into. These vectors must not be resized
// once the regions exist, or the regions' pointers dangle.
struct bigCharacter {
    std::vector<float> rest, uvs;
    std::vector<uint32_t> indices;
    meshRenderBoneComposition composition;
    std::vector<meshBone*> bones;
    std::vector<meshBoneExportPacket> packets;
    anchorPointHolder anchors;
    meshUVSwapItemTable swapItems;

    explicit bigCharacter(int frames)
    {
        auto* root = new meshBone("root", {0, 0, 0, 1}, {0, 2, 0, 1});
        // Tag ids follow creation order: root 1 and chain bones 2..61, each set to bones.size() +
        // 1 before the push.
        root->setTagId(1);
        bones.push_back(root);
        for (int c = 0; c < chains; ++c) {
            meshBone* parent = root;
            for (int b = 0; b < bonesPerChain; ++b) {
                // Chain c stands at x = 10c, and bone b runs from y = 2 + 2b to y = 4 + 2b.
                const float x = float(c * 10), y = float(2 + 2 * b);
                auto* bone = new meshBone("chain" + std::to_string(c) + "_bone" + std::to_string(b), {x, y, 0, 1},
                                          {x, y + 2.f, 0, 1});
                bone->setTagId(int32_t(bones.size()) + 1);
                parent->addChild(bone);
                bones.push_back(bone);
                parent = bone;
            }
        }
        // This is called after the whole tree is linked, so every bone's rest transform sees its
        // parent.
        root->computeRestParentTransforms();
        composition.setRootBone(root);
        composition.initBonesMap();

        const int side = 10;
        // 4,000 points need 12,000 rest floats (z left at 0) and 8,000 UV floats.
        rest.resize(size_t(regions) * pointsPerRegion * 3);
        uvs.resize(size_t(regions) * pointsPerRegion * 2);
        for (int r = 0; r < regions; ++r) {
            const int first = r * pointsPerRegion;
            for (int p = 0; p < pointsPerRegion; ++p) {
                // Each region is a 10 × 10 grid, shifted 3.1 along x per region. Point p sits at
                // column p % 10, row p / 10.
                rest[3 * (first + p)] = float(r) * 3.1f + float(p % side) * 0.37f;
                rest[3 * (first + p) + 1] = float(p / side) * 0.41f;
                uvs[2 * (first + p)] = float(p % side) / side;
                uvs[2 * (first + p) + 1] = (float(r) + float(p / side) / side) / regions;
            }
            // A 9 × 9 grid of cells with two triangles each gives 162 indices per region and 6,480
            // in total.
            for (int y = 0; y + 1 < side; ++y)
                for (int x = 0; x + 1 < side; ++x) {
                    const uint32_t a = uint32_t(first + y * side + x);
                    indices.insert(indices.end(), {a, a + 1, a + side, a + 1, a + side + 1, a + side});
                }
        }
        // the regions point into the finished buffers
        const int32_t indicesPerRegion = int32_t(indices.size()) / regions;
        for (int r = 0; r < regions; ++r) {
            const int first = r * pointsPerRegion;
            auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), first,
                                                first + pointsPerRegion - 1, r * indicesPerRegion,
                                                (r + 1) * indicesPerRegion - 1);
            region->setName("region_" + std::to_string(r));
            region->setTagId(100 + r);
            // Each region is weighted 0.5 to two consecutive non-root bones, bones[1 + (r + k) %
            // 60]. Region 0 uses bones 1 and 2, and region 39 uses bones 40 and 41.
            for (int k = 0; k < 2; ++k)
                region->getWeights()[bones[size_t(1 + (r + k) % (bones.size() - 1))]->getName()] =
                    std::vector<float>(pointsPerRegion, 0.5f);
            composition.addRegion(region);
        }
        composition.initRegionsMap();

        meshBoneCacheManager boneCache;
        meshDisplacementCacheManager displacementCache;
        meshUVWarpCacheManager uvWarpCache;
        meshOpacityCacheManager opacityCache;
        // Every cache spans frames 0..frames-1, and its table is indexed by frame number.
        boneCache.init(0, frames - 1);
        displacementCache.init(0, frames - 1);
        uvWarpCache.init(0, frames - 1);
        opacityCache.init(0, frames - 1);
        for (int f = 0; f < frames; ++f) {
            auto& boneFrame = boneCache.getCacheTable()[size_t(f)];
            for (const meshBone* bone : bones) {
                boneFrame.emplace_back(bone->getName());
                // The start point's x is sin(0.1f) plus the tag id, and y is 0.3f. The end point
                // is offset by (0.7, 2.1). For example, the root at f = 0 goes from (1, 0) to
                // (1.7, 2.1).
                boneFrame.back().start_pt = glm::vec4(std::sin(0.1f * f) + bone->getTagId(), 0.3f * f, 0, 1);
                boneFrame.back().end_pt = boneFrame.back().start_pt + glm::vec4(0.7f, 2.1f, 0, 0);
            }
            auto& displacementFrame = displacementCache.getCacheTable()[size_t(f)];
            auto& uvFrame = uvWarpCache.getCacheTable()[size_t(f)];
            auto& opacityFrame = opacityCache.getCacheTable()[size_t(f)];
            for (const auto& region : composition.getRegions()) {
                displacementFrame.emplace_back(region->getName());
                auto& local = displacementFrame.back().local_displacements;
                local.resize(pointsPerRegion);
                for (int p = 0; p < pointsPerRegion; ++p)
                    local[size_t(p)] = glm::vec2(0.013f * std::sin(0.05f * f + p), -0.021f * std::cos(0.07f * f + p));
                uvFrame.emplace_back(region->getName());
                opacityFrame.emplace_back(region->getName());
                // Opacity cycles 0..100 with the frame number.
                opacityFrame.back().opacity = float(f % 101);
            }
        }
        // The caches are marked ready only after every frame is filled.
        boneCache.makeAllReady();
        displacementCache.makeAllReady();
        uvWarpCache.makeAllReady();
        opacityCache.makeAllReady();
        // All eight clips take the same caches. Only the names differ, so clip count multiplies
        // the output without more setup.
        for (int c = 0; c < clips; ++c)
            packets.emplace_back(boneCache, displacementCache, uvWarpCache, opacityCache,
                                 "clip_" + std::to_string(c), 0, frames - 1);
        anchors.setAnchorPoint("clip_0", {1.f, 2.f});
    }
    // The bones were allocated with new. Deleting the root's children and then the root frees all
    // 61.
    ~bigCharacter()
    {
        bones.front()->deleteChildren();
        delete bones.front();
    }
};

void BM_RuntimeJsonToFile(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const bool fullPrecision = state.range(1) != 0;
    bigCharacter character(frames);
    vxtest::TempDir dir;
    const std::string path = dir.file("bench_character_data.json");
    size_t bytes = 0;
    double peakRatio = 0.0;
    for (auto _ : state) {
        // Current RSS is read before the peak is reset, and VmHWM is read right after the write.
        // The difference is the writer's growth. If the peak is not above the starting value, the
        // growth counts as 0, and the ratio kept is the largest over the iterations.
        const size_t before = residentBytes("VmRSS:");
        resetPeakResident();
        // The point count is uvs.size() / 2 = 4,000.
        const bool ok = writeCharacterExportJSON(
            character.packets, character.composition, int32_t(character.indices.size()),
            int32_t(character.uvs.size() / 2), character.indices.data(), character.rest.data(), 1.f,
            character.uvs.data(), path, fullPrecision, character.swapItems, character.anchors, false);
        const size_t peak = residentBytes("VmHWM:");
        if (!ok)
            state.SkipWithError("write failed");
        bytes = size_t(std::filesystem::file_size(path));
        peakRatio = std::max(peakRatio, double(peak > before ? peak - before : 0) / double(bytes));
    }
    // Throughput comes from the last file's size times iterations, since every pass writes the
    // same text.
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["fileMB"] = double(bytes) / 1e6;
    state.counters["peakOverFile"] = peakRatio;
}
// Six runs: 60, 120 and 240 frames, each in both number forms.
BENCHMARK(BM_RuntimeJsonToFile)
    ->ArgsProduct({{60, 120, 240}, {0, 1}})
    ->ArgNames({"frames", "full"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same text built in memory: the formatting alone, without the disk.
void BM_RuntimeJsonToMemory(benchmark::State& state)
{
    const bool fullPrecision = state.range(0) != 0;
    // Fixed at 240 frames, the largest file case.
    bigCharacter character(240);
    std::string text;
    for (auto _ : state) {
        // shrink_to_fit releases the previous buffer, so each pass pays for growing the text from
        // empty as a first write would.
        text.clear();
        text.shrink_to_fit();
        buildCharacterExportJSONText(character.packets, character.composition, int32_t(character.indices.size()),
                                     int32_t(character.uvs.size() / 2), character.indices.data(),
                                     character.rest.data(), 1.f, character.uvs.data(), fullPrecision,
                                     character.swapItems, character.anchors, false, text);
        // Keeps the built text observable, so the build cannot be dropped.
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
    state.counters["fileMB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_RuntimeJsonToMemory)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// FBX scene export of a large rig: 100 bones in one chain, 10 clips of 300
// frames each (about 900,000 keys over the rotation and translation curves).
#include "EngineCore/export/fbxSceneExport.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Everything built before the timed loop (the chain, the single region and the per-clip bone
// caches) is done once, so each timed pass measures only exportFbxScene. Each pass writes the same
// packets to the same file. The benchmark argument becomes the final flag of exportFbxScene, and
// registration runs it with 0 and with 1.
void BM_FbxExport100Bones10Clips300Frames(benchmark::State& state)
{
    const bool ascii = state.range(0) != 0;
    constexpr int bones = 100, clips = 10, frames = 300;
    meshRenderBoneComposition composition;
    // Each bone starts where the one before it ends, so bone b spans x = 5b to x = 5(b + 1). For
    // example, bone 3 runs from 15 to 20. Every bone is allocated with new and hangs from root,
    // which is freed at the end.
    auto* root = new meshBone("bone0", {0, 0, 0, 1}, {5, 0, 0, 1});
    meshBone* last = root;
    for (int b = 1; b < bones; ++b) {
        auto* bone = new meshBone("bone" + std::to_string(b), {5.f * b, 0, 0, 1}, {5.f * (b + 1), 0, 0, 1});
        last->addChild(bone);
        last = bone;
    }
    composition.setRootBone(root);
    // This is called only once the whole chain hangs from the root, because the per-frame loop
    // below looks up every bone by its name in this map.
    composition.initBonesMap();
    // one region of a strip of 2 x (bones + 1) points, weighted to its nearest bone
    const int points = 2 * (bones + 1);
    std::vector<float> rest, uvs;
    std::vector<uint32_t> indices;
    // There are two points per station i = 0..100, at y = -2 and y = +2, with index 2i + s. That
    // gives 202 points, 606 rest floats and 404 UV floats.
    for (int i = 0; i <= bones; ++i)
        for (int s = 0; s < 2; ++s) {
            rest.insert(rest.end(), {5.f * i, s ? 2.f : -2.f, 0.f});
            uvs.insert(uvs.end(), {float(i) / bones, float(s)});
        }
    for (int i = 0; i < bones; ++i) {
        const uint32_t a = 2 * i;
        // The cell between stations i and i + 1 is split into two triangles, (a, a+2, a+3) and (a,
        // a+3, a+1). The 100 cells therefore give 600 indices.
        indices.insert(indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    // The region covers point range 0..201 and index range 0..599, which is the whole strip.
    auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, points - 1, 0,
                                        int32_t(indices.size()) - 1);
    region->setName("body");
    for (int b = 0; b < bones; ++b) {
        std::vector<float> w(points, 0.f);
        // Bone b fully weights only the two points at station b. The last station (points 200 and
        // 201) gets weight 0 from every bone.
        w[2 * b] = w[2 * b + 1] = 1.f;
        region->getWeights()["bone" + std::to_string(b)] = w;
    }
    composition.addRegion(region);

    std::vector<meshBoneExportPacket> packets;
    for (int c = 0; c < clips; ++c) {
        meshBoneCacheManager cache;
        cache.init(0, frames - 1);
        for (int f = 0; f < frames; ++f) {
            glm::vec2 at(0.f);
            for (int b = 0; b < bones; ++b) {
                meshBone* bone = composition.getBonesMap()["bone" + std::to_string(b)];
                // Each bone's world angle stays within plus or minus 0.2 rad, and its phase is
                // shifted by frame, bone and clip, so no two clips are identical. At f = 0, b = 0,
                // c = 0 the angle is 0 and bone0 ends at (5, 0).
                const float a = 0.2f * std::sin(0.05f * f + 0.3f * b + c);
                const glm::vec2 end = at + 5.f * glm::vec2(std::cos(a), std::sin(a));
                bone->setWorldStartPt(glm::vec4(at, 0, 1));
                bone->setWorldEndPt(glm::vec4(end, 0, 1));
                at = end;
            }
            // The bone map has just been posed for frame f, and this records that pose in this
            // clip's cache.
            cache.makeCacheAtTime(f, composition.getBonesMap());
        }
        // Only bone motion is exported. The displacement, UV-warp and opacity caches are
        // default-constructed.
        packets.emplace_back(cache, meshDisplacementCacheManager(), meshUVWarpCacheManager(),
                             meshOpacityCacheManager(), "clip" + std::to_string(c), 0, frames - 1);
    }
    vxtest::TempDir dir;
    for (auto _ : state)
        exportFbxScene(packets, composition, int32_t(indices.size()), points, indices.data(), rest.data(), 0.f, 1.f,
                       uvs.data(), false, dir.file("none.png"), dir.file("big.fbx"), ascii);
    // The chain was allocated with new. deleteChildren on the root, followed by deleting the root
    // itself, releases it.
    root->deleteChildren();
    delete root;
}
BENCHMARK(BM_FbxExport100Bones10Clips300Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

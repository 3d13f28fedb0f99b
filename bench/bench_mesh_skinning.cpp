// Skinning of one 50,000-point region over a 64-bone rig, each point with four
// influences above the fast routine's 0.05 threshold and zeros for the other
// 60 bones (the builder keeps one full list per bone of the rig).

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kBones = 64;
constexpr int kPoints = 50000;

glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

struct skinRig {
    std::unique_ptr<meshBone> root;
    meshBoneMap bones;
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    std::vector<float> out;
    std::unique_ptr<meshRenderRegion> region;

    skinRig()
    {
        // Eight chains of eight bones fanning out from the origin.
        root = std::make_unique<meshBone>("root", pt(0, 0), pt(10, 0));
        root->computeRestParentTransforms();
        int made = 1;
        for (int c = 0; c < 8 && made < kBones; ++c) {
            meshBone* parent = root.get();
            float angle = 0.785f * c;
            glm::vec2 dir(std::cos(angle), std::sin(angle));
            glm::vec2 start(10.f, 0.f);
            for (int k = 0; k < 8 && made < kBones; ++k, ++made) {
                glm::vec2 end = start + 20.f * dir;
                auto* bone = new meshBone("bone" + std::to_string(made), pt(start.x, start.y), pt(end.x, end.y),
                                          parent->getRestWorldMat());
                parent->addChild(bone);
                root->computeRestParentTransforms();
                parent = bone;
                start = end;
            }
        }
        bones = meshRenderBoneComposition::genBonesMap(root.get());

        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-150.f, 150.f);
        std::uniform_int_distribution<int> pick(0, kBones - 1);
        for (int i = 0; i < kPoints; ++i) {
            rest.insert(rest.end(), {coord(rng), coord(rng), 0.f});
            uvs.insert(uvs.end(), {0.f, 0.f});
        }
        out.assign(rest.size(), 0.f);
        region = std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), 0, kPoints - 1, 0, 2);
        auto& weights = region->getWeights();
        std::vector<std::vector<float>*> lists;
        for (const auto& entry : bones) {
            auto& list = weights[entry.first];
            list.assign(kPoints, 0.f);
            lists.push_back(&list);
        }
        const float share[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (int i = 0; i < kPoints; ++i) {
            int chosen[4];
            for (int k = 0; k < 4; ++k) {
                bool again;
                do {
                    chosen[k] = pick(rng);
                    again = false;
                    for (int j = 0; j < k; ++j)
                        again = again || chosen[j] == chosen[k];
                } while (again);
                (*lists[chosen[k]])[i] = share[k];
            }
        }
        region->initFastWeights(bones);

        // Pose: every bone turned a little more than its parent.
        root->resetToWorldRestPts();
        int n = 0;
        for (meshBone* bone : root->getAllChildren()) {
            float a = 0.02f * (n++ % 9);
            glm::vec4 s = bone->getWorldStartPt();
            glm::vec4 e = bone->getWorldEndPt();
            glm::vec2 d(e - s);
            glm::vec2 r(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
            bone->setWorldEndPt(pt(s.x + r.x, s.y + r.y));
        }
        root->computeParentTransforms();
        root->computeDeltaTransforms();
        root->alignDqSigns(root->getWorldDq());
    }
    ~skinRig() { root->deleteChildren(); }
};

skinRig& rig()
{
    static skinRig instance;
    return instance;
}

void BM_FastDualQuaternionSkinning(benchmark::State& state)
{
    skinRig& r = rig();
    for (auto _ : state) {
        r.region->poseFastFinalPts(r.out.data(), true, true, false);
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FastDualQuaternionSkinning)->Unit(benchmark::kMicrosecond);

void BM_FullSkinning(benchmark::State& state)
{
    skinRig& r = rig();
    r.region->setUseDq(state.range(0) != 0);
    for (auto _ : state) {
        r.region->poseFinalPts(r.out.data(), r.bones);
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    r.region->setUseDq(true);
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(state.range(0) ? "dual quaternion" : "matrix");
}
BENCHMARK(BM_FullSkinning)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

// Posing a 200-bone tree: posed parent frames, deltas as matrix and dual
// quaternion, sign alignment (what every frame of a character runs).

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A homogeneous 2D point with z = 0 and w = 1.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

void BM_PoseBoneTree(benchmark::State& state)
{
    const int boneCount = static_cast<int>(state.range(0));
    meshBone* root = new meshBone("root", pt(0, 0), pt(10, 0));
    root->computeRestParentTransforms();
    // Ten chains of up to twenty bones.
    int made = 1;
    // Each chain starts at the root's end (10, 0), points at 0.6·c radians and adds bones 5 units
    // long. With 200 bones, made starts at 1, nine chains of 20 reach 181, and the tenth chain
    // stops at 19 bones.
    for (int c = 0; made < boneCount; ++c) {
        meshBone* parent = root;
        float angle = 0.6f * c;
        glm::vec2 dir(std::cos(angle), std::sin(angle));
        glm::vec2 start(10.f, 0.f);
        for (int k = 0; k < 20 && made < boneCount; ++k, ++made) {
            glm::vec2 end = start + 5.f * dir;
            auto* bone = new meshBone("bone" + std::to_string(made), pt(start.x, start.y), pt(end.x, end.y),
                                      parent->getRestWorldMat());
            parent->addChild(bone);
            parent = bone;
            start = end;
        }
    }
    // Runs again now that the children are attached, so the rest transforms cover the whole tree.
    root->computeRestParentTransforms();
    meshRenderBoneComposition comp;
    comp.setRootBone(root);
    comp.resetToWorldRestPts();
    int n = 0;
    for (meshBone* bone : root->getAllChildren()) {
        glm::vec4 e = bone->getWorldEndPt();
        // Moves each end point by 0.3·(n % 5) in x and −0.2·(n % 3) in y, so the bones are posed
        // unevenly; n = 7 moves its end by (+0.6, −0.2).
        bone->setWorldEndPt(pt(e.x + 0.3f * (n % 5), e.y - 0.2f * (n % 3)));
        ++n;
    }
    // Only the full transform update is timed.
    for (auto _ : state) {
        comp.updateAllTransforms(true);
        benchmark::DoNotOptimize(root->getWorldDq());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bones"] = static_cast<double>(boneCount);
    // The tree is held by raw pointers, so it is freed by hand after the run.
    root->deleteChildren();
    delete root;
}
BENCHMARK(BM_PoseBoneTree)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

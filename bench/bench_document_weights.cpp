// Automatic weights over a large rig and one weight-brush stroke.
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneWeights.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <benchmark/benchmark.h>

namespace {

// 30 packages of 20 x 20 = 400 points, spread over a 6 x 5 grid of cells,
// and 80 bones.
struct weightRig {
    meshBoneComposition* rig;
    std::vector<meshBone*> bones;
    // Package i goes to column i % 6 and row i / 6, two units apart, so package 7 lands at (2, 2);
    // its final points are recomputed after the move.
    weightRig()
        : rig(docfixture::makeRig(30, 20, 80))
    {
        for (size_t i = 0; i < rig->getTriPackages().size(); ++i) {
            meshTriPackage* package = rig->getTriPackages()[i];
            package->setTranslate(glm::vec2(float(i % 6) * 2.f, float(i / 6) * 2.f));
            package->computeFinalPts();
        }
        bones = rig->getAllBones();
    }
    // The destructor deletes the composition that the fixture returned.
    ~weightRig() { deleteBoneComposition(rig); }
};

void BM_AutoWeightAllBones(benchmark::State& state)
{
    weightRig rig;
    for (auto _ : state) {
        // Each iteration weights all 80 bones of the rig.
        for (meshBone* bone : rig.bones)
            meshBoneUtil::autoWeightBone(bone, 20, rig.rig->getTriPackages(), 1.f, 1.f, 0.5f);
    }
}
BENCHMARK(BM_AutoWeightAllBones)->Unit(benchmark::kMillisecond);

void BM_BrushStroke(benchmark::State& state)
{
    weightRig rig;
    float x = 0.f;
    for (auto _ : state) {
        // The stroke point moves 0.1 along y = 1 on each iteration and goes back to 0 once it
        // passes 10, always painting bone 3.
        meshBoneUtil::paintBoneWeights(rig.bones[3], glm::vec2(x, 1.f), rig.rig->getTriPackages(), 1.f, 1.5f, 0.5f);
        x = x > 10.f ? 0.f : x + 0.1f;
    }
}
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMicrosecond);

} // namespace

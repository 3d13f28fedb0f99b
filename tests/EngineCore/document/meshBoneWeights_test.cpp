/*
 * Checks the weight helpers: brush painting, automatic weights along a bone, smoothing,
 * normalising, assigning bones to the packages they cross, and picking each render region's
 * dominant bone. Weights are held per package, one list per bone name with one float per point.
 * Packages come from makeTrianglePackage, which computes final points before any helper reads
 * them. Bones come from makeBone with rest transforms already computed.
 */
#include "EngineCore/document/meshBoneWeights.h"

#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "documentFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

meshTriPackage* makeTrianglePackage(const std::vector<glm::vec2>& pts, const std::vector<int32_t>& indices)
{
    // The package is returned raw from new, and each test wraps it in a unique_ptr.
    auto* package = new meshTriPackage("tri", pts, indices, glm::vec2(1.f), false);
    package->computeFinalPts();
    return package;
}

std::unique_ptr<meshBone> makeBone(const std::string& name, glm::vec2 start, glm::vec2 end)
{
    auto bone = std::make_unique<meshBone>(name, glm::vec4(start, 0.f, 1.f), glm::vec4(end, 0.f, 1.f));
    // Rest transforms are computed before any helper reads the bone.
    bone->computeRestParentTransforms();
    return bone;
}

} // namespace

TEST(meshBoneWeights, BrushIsFullInsideTheHardCoreAndFadesToNothingAtTheRadius)
{
    // Points at distances 0, 5, 7.5, 10 and 12 from the brush centre.
    std::unique_ptr<meshTriPackage> package(makeTrianglePackage(
        {{0.f, 0.f}, {5.f, 0.f}, {7.5f, 0.f}, {10.f, 0.f}, {12.f, 0.f}}, {0, 1, 2, 2, 3, 4}));
    auto bone = makeBone("arm", {0.f, 0.f}, {1.f, 0.f});
    package->getWeights("arm").assign(5, 0.f);
    // Painting value 1 with radius 10 and 0.5: full weight up to distance 5, then a linear fade
    // that reaches 0 at 10.
    meshBoneUtil::paintBoneWeights(bone.get(), {0.f, 0.f}, {package.get()}, 1.f, 10.f, 0.5f);
    const std::vector<float>& w = package->getWeights("arm");
    EXPECT_FLOAT_EQ(w[0], 1.f);
    EXPECT_FLOAT_EQ(w[1], 1.f);
    // At distance 7.5 the fade is (10 - 7.5) / (10 - 5) = 0.5.
    EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    // A point at the radius, or beyond it, is not touched.
    EXPECT_FLOAT_EQ(w[3], 0.f);
    EXPECT_FLOAT_EQ(w[4], 0.f);

    // Erasing lowers towards 0 and never below; painting never exceeds 1.
    meshBoneUtil::paintBoneWeights(bone.get(), {0.f, 0.f}, {package.get()}, 0.f, 10.f, 0.5f);
    EXPECT_FLOAT_EQ(w[0], 0.f);
    // The 0.5 falloff moves the weight halfway from 0.5 toward 0, giving 0.25.
    EXPECT_NEAR(w[2], 0.25f, 1e-6f);
    meshBoneUtil::paintBoneWeights(bone.get(), {0.f, 0.f}, {package.get()}, 3.f, 10.f, 1.f);
    // A brush value of 3 at full strength is clamped to 1.
    EXPECT_FLOAT_EQ(w[0], 1.f);
}

TEST(meshBoneWeights, PackageWithoutAListForTheBoneGetsOneEntryPerPoint)
{
    std::unique_ptr<meshTriPackage> package(makeTrianglePackage({{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}}, {0, 1, 2}));
    auto bone = makeBone("new", {0.f, 0.f}, {1.f, 0.f});
    // The bone has no list in this package, so painting creates one with three entries; only point
    // 0 is within the 0.5 radius.
    meshBoneUtil::paintBoneWeights(bone.get(), {0.f, 0.f}, {package.get()}, 1.f, 0.5f, 1.f);
    ASSERT_EQ(package->getWeights("new").size(), 3u);
    EXPECT_FLOAT_EQ(package->getWeights("new")[0], 1.f);
    EXPECT_FLOAT_EQ(package->getWeights("new")[1], 0.f);

    package->getWeightMap().erase("new");
    // autoWeightBone also creates the missing list, one entry per point.
    meshBoneUtil::autoWeightBone(bone.get(), 0, {package.get()}, 1.f, 0.f, 1.f);
    ASSERT_EQ(package->getWeights("new").size(), 3u);
    // Point 1 lies on the bone's end and gets full weight, while point 2 at (0, 1) gets none.
    EXPECT_FLOAT_EQ(package->getWeights("new")[1], 1.f);
    EXPECT_FLOAT_EQ(package->getWeights("new")[2], 0.f);
}

TEST(meshBoneWeights, AutomaticWeightsCoverTheBandAlongTheRestSegment)
{
    std::unique_ptr<meshTriPackage> package(makeTrianglePackage(
        {{0.f, 0.f}, {2.f, 0.5f}, {4.f, -0.5f}, {2.f, 2.f}, {5.f, 0.f}}, {0, 1, 3, 1, 2, 4}));
    auto bone = makeBone("arm", {0.f, 0.f}, {4.f, 0.f});
    // Points within 0.5 of the segment from (0, 0) to (4, 0) get 0.75; (2, 2) is too far to the
    // side and (5, 0) lies past the end.
    meshBoneUtil::autoWeightBone(bone.get(), 0, {package.get()}, 0.75f, 1.f, 0.5f);
    EXPECT_EQ(package->getWeights("arm"), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.f, 0.f}));

    // A bone of zero rest length weighs every point.
    auto dot = makeBone("dot", {2.f, 0.f}, {2.f, 0.f});
    // A zero-length bone has no segment to measure from, so every point gets the value.
    meshBoneUtil::autoWeightBone(dot.get(), 0, {package.get()}, 1.f, 0.f, 0.5f);
    EXPECT_EQ(package->getWeights("dot"), (std::vector<float>(5, 1.f)));
}

TEST(meshBoneWeights, SmoothingOneTriangleSpreadsTheWeightToItsNeighbours)
{
    std::unique_ptr<meshTriPackage> package(makeTrianglePackage({{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}}, {0, 1, 2}));
    auto bone = makeBone("arm", {0.f, 0.f}, {1.f, 0.f});
    package->getWeights("arm") = {1.f, 0.f, 0.f};
    // With these arguments each point ends as the mean of its neighbours' old weights: point 0
    // gets (0 + 0) / 2, and points 1 and 2 get (1 + 0) / 2.
    meshBoneUtil::smoothBoneWeights(bone.get(), {package.get()}, 1, 1.f);
    EXPECT_EQ(package->getWeights("arm"), (std::vector<float>{0.f, 0.5f, 0.5f}));
}

TEST(meshBoneWeights, NormalisingDividesByThePositiveSumAndKeepsZeroPoints)
{
    std::map<std::string, std::vector<float>> weights{{"a", {2.f, 0.f}}, {"b", {2.f, 0.f}}};
    // Normalises across bones, point by point.
    meshBoneUtil::normalizeWeights(weights);
    // Point 0 sums to 4, so each weight becomes 2 / 4; point 1 sums to 0 and keeps its zeros
    // instead of being divided by zero.
    EXPECT_EQ(weights["a"], (std::vector<float>{0.5f, 0.f}));
    EXPECT_EQ(weights["b"], (std::vector<float>{0.5f, 0.f}));
}

TEST(meshBoneWeights, BonesAreAssignedOnlyToThePackagesTheyCross)
{
    std::unique_ptr<meshBoneComposition> rig(docfixture::makeRig(2, 3, 0));
    std::vector<meshTriPackage*>& packages = rig->getTriPackages();
    // The second package is moved 10 along x, so the short bone at the origin crosses only the
    // first.
    packages[1]->setTranslate({10.f, 0.f});
    // Final points are recomputed so the translate is applied before any overlap test.
    for (meshTriPackage* package : packages) package->computeFinalPts();
    auto inside = makeBone("inside", {-0.5f, 0.f}, {0.5f, 0.f});
    auto outside = makeBone("outside", {50.f, 50.f}, {51.f, 50.f});
    // Tag ids are the keys of the rig's bone-to-packages map.
    inside->setTagId(2);
    outside->setTagId(3);
    for (meshTriPackage* package : packages) {
        package->initWeights("inside");
        package->getWeights("outside").assign(package->getPts().size(), 0.25f);
    }
    // A non-zero list in the package the bone does not cross, to check that it gets cleared.
    packages[1]->getWeights("inside").assign(packages[1]->getPts().size(), 0.5f);

    EXPECT_TRUE(meshBoneUtil::isBoneOverRegion(inside.get(), packages[0]));
    EXPECT_FALSE(meshBoneUtil::isBoneOverRegion(inside.get(), packages[1]));
    // Only packages a bone crosses are recorded for it.
    meshBoneUtil::autoAssignBoneRegions({inside.get(), outside.get()}, packages, rig.get());

    const auto& map = rig->getBoneWeightPackagesMap();
    ASSERT_EQ(map.count(2), 1u);
    EXPECT_EQ(map.at(2), (std::vector<int32_t>{packages[0]->getTagId()}));
    // The package the bone does not cross has its list for that bone zeroed.
    EXPECT_EQ(packages[1]->getWeights("inside"), std::vector<float>(packages[1]->getPts().size(), 0.f));
    EXPECT_EQ(map.count(3), 0u);
    // A bone over no package gets no map entry and its lists are left as they were.
    EXPECT_EQ(packages[1]->getWeights("outside"), std::vector<float>(packages[1]->getPts().size(), 0.25f));
    // The rig's packages are cleared before the rig is deleted.
    rig->clearTriPackages(true);
}

TEST(meshBoneWeights, DominantBoneIsTheLargestPositiveSumAndFirstWinsATie)
{
    uint32_t indices[3] = {0, 1, 2};
    float points[9] = {};
    float uvs[6] = {};
    meshRenderRegion tie(indices, points, uvs, 0, 1, 0, 2);
    // a and b both sum to 1 and c to 0.
    tie.getWeights() = {{"a", {0.5f, 0.5f}}, {"b", {1.f, 0.f}}, {"c", {0.f, 0.f}}};
    meshRenderRegion none(indices, points, uvs, 0, 1, 0, 2);
    none.getWeights() = {{"a", {0.f, 0.f}}};
    // A stale name, to check that a region with no positive sum is reset.
    none.setMainBoneName("old");
    meshBoneUtil::assignDominantBones({&tie, &none});
    // The tie goes to a, the first name in the map's ordered keys.
    EXPECT_EQ(tie.getMainBoneName(), "a");
    // With no positive sum the main bone name is set to an empty string, replacing "old".
    EXPECT_EQ(none.getMainBoneName(), "");
}

/*
 * Tests meshTriPackage, a set of points and triangle indices with texture coordinates, a scale,
 * rotate and translate transform, per-bone weight lists and a tag id. Most tests build a package,
 * call computeFinalPts to refresh the cached final points and bounding box, then read them back.
 * The containment test shows that moving a package without recomputing leaves the old box in
 * charge. Other tests cover vertex adjacency, how weight lists follow bone renames and point
 * changes, what copies carry over, and group scaling through scaleTriPackages.
 */
#include "EngineCore/mesh/meshTriPackage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares each component separately within eps, so small float error from rotation or centring
// does not fail a test.
void expectNear(const glm::vec2& got, const glm::vec2& want, float eps = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

meshTriPackage unitSquare(const std::string& name = "sq")
{
    // Points 0..3 form two triangles, (0,1,2) and (2,1,3), sharing the edge between points 1 and
    // 2. With a factor of (1, 1) the uvs equal the points.
    return meshTriPackage(name, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 2, 1, 3}, glm::vec2(1.f, 1.f), false);
}

} // namespace

TEST(meshTriPackage, CentringMovesPointsButKeepsUvs)
{
    // The uvs are the points times (0.5, 1), so (2, 0) becomes (1, 0). Centring then subtracts the
    // mean (2/3, 2/3) from the points only: for example (2, 0) becomes (4/3, -2/3).
    meshTriPackage p("tri", {{0, 0}, {2, 0}, {0, 2}}, {0, 1, 2}, glm::vec2(0.5f, 1.f), true);
    EXPECT_EQ(p.getUvs(), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {0, 2}}));
    ASSERT_EQ(p.getPts().size(), 3u);
    expectNear(p.getPts()[0], {-2.f / 3.f, -2.f / 3.f});
    expectNear(p.getPts()[1], {4.f / 3.f, -2.f / 3.f});
    expectNear(p.getPts()[2], {-2.f / 3.f, 4.f / 3.f});
    // A new package starts out flagged for recompute, with tag id 0.
    EXPECT_TRUE(p.getShouldRecompute());
    EXPECT_EQ(p.getTagId(), 0);
}

TEST(meshTriPackage, FinalPointsScaleThenRotateThenTranslate)
{
    meshTriPackage p("r", {{1, 0}, {0, 0}, {0, 1}}, {0, 1, 2}, glm::vec2(1.f, 1.f), false);
    // This is a 90 degree counter-clockwise turn about the origin: (1, 0) goes to (0, 1) and (0,
    // 1) goes to (-1, 0).
    p.setAngle(static_cast<float>(M_PI / 2));
    p.computeFinalPts();
    expectNear(p.getFinalPts()[0], {0.f, 1.f});
    expectNear(p.getFinalPts()[2], {-1.f, 0.f});

    // Scale is applied first: (1, 0) becomes (2, 0), and after translation (12, 20). Likewise (0,
    // 1) becomes (0, 3), then (10, 23). The box runs from the minimum corner (10, 20) to the
    // maximum (12, 23).
    p.setScale(2.f, 3.f);
    p.setAngle(0.f);
    p.setTranslate(glm::vec2(10.f, 20.f));
    p.computeFinalPts();
    expectNear(p.getFinalPts()[0], {12.f, 20.f});
    expectNear(p.getFinalPts()[2], {10.f, 23.f});
    expectNear(p.getBoundingBox().first, {10.f, 20.f});
    expectNear(p.getBoundingBox().second, {12.f, 23.f});
}

TEST(meshTriPackage, RecomputingWithoutAChangeDoesNothing)
{
    meshTriPackage p = unitSquare();
    // The first call clears the flag. The second call, with nothing changed, must leave the box as
    // it was. With the identity transform the final points equal the points.
    p.computeFinalPts();
    const auto box = p.getBoundingBox();
    EXPECT_FALSE(p.getShouldRecompute());
    p.computeFinalPts();
    EXPECT_EQ(p.getBoundingBox(), box);
    EXPECT_EQ(p.getFinalPts(), p.getPts());
}

TEST(meshTriPackage, ContainsPointUsesTheStoredBoxAndTheTriangles)
{
    meshTriPackage p = unitSquare();
    p.computeFinalPts();
    // (0.25, 0.25) lies in triangle (0,1,2) and (0.75, 0.75) in triangle (2,1,3). (1.5, 0.5) falls
    // outside the box.
    EXPECT_TRUE(p.containsPt(glm::vec2(0.25f, 0.25f)));
    EXPECT_TRUE(p.containsPt(glm::vec2(0.75f, 0.75f)));
    EXPECT_FALSE(p.containsPt(glm::vec2(1.5f, 0.5f)));
    // moved but not recomputed: the stale box decides
    p.setTranslate(glm::vec2(5.f, 0.f));
    EXPECT_FALSE(p.containsPt(glm::vec2(5.5f, 0.5f)));
    p.computeFinalPts();
    EXPECT_TRUE(p.containsPt(glm::vec2(5.5f, 0.5f)));
}

TEST(meshTriPackage, ConnectedPointsAreTheOtherCornersOfTrianglesUsingIt)
{
    meshTriPackage p = unitSquare();
    // Point 1 is in both triangles, so it gets {0, 2} from the first and {2, 3} from the second,
    // merged into a set. An index used by no triangle gives an empty set.
    EXPECT_EQ(p.getConnectedPts(1), (std::set<int32_t>{0, 2, 3}));
    EXPECT_EQ(p.getConnectedPts(0), (std::set<int32_t>{1, 2}));
    EXPECT_TRUE(p.getConnectedPts(9).empty());
    // An index list of only two entries yields no neighbours, even for point 0, which it names.
    meshTriPackage none("n", {{0, 0}}, {0, 0}, glm::vec2(1.f), false);
    EXPECT_TRUE(none.getConnectedPts(0).empty());
}

TEST(meshTriPackage, WeightListsFollowTheirRules)
{
    meshTriPackage p = unitSquare();
    // Clearing a bone that has no list must not create one.
    p.clearWeights("absent");
    EXPECT_TRUE(p.getWeightMap().empty());
    p.initWeights("arm");
    EXPECT_EQ(p.getWeights("arm"), std::vector<float>(4, 0.f));
    p.getWeights("arm")[1] = 1.f;
    p.initWeights("leg");
    p.getWeights("leg")[0] = 0.5f;
    // The renamed list replaces the existing "leg" list, so leg's 0.5 is lost, and "arm" is
    // removed.
    p.renameWeightBone("arm", "leg"); // replaces leg's weights
    EXPECT_EQ(p.getWeightMap().count("arm"), 0u);
    EXPECT_EQ(p.getWeights("leg"), (std::vector<float>{0.f, 1.f, 0.f, 0.f}));
    p.renameWeightBone("nothing", "x");
    EXPECT_EQ(p.getWeightMap().count("x"), 0u);
    p.clearWeights("leg");
    EXPECT_EQ(p.getWeights("leg"), std::vector<float>(4, 0.f));
    // Asking for an unknown bone gives an empty list, not a zero-filled one.
    EXPECT_TRUE(p.getWeights("new").empty());
}

TEST(meshTriPackage, WeightListsFollowAChangeOfPoints)
{
    meshTriPackage p = unitSquare();
    p.initWeights("arm");
    p.getWeights("arm")[3] = 0.5f;
    // Growing the point list keeps the existing weights and pads with zeros, one per new point.
    // Shrinking it truncates.
    p.setPts({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(p.getWeights("arm"), (std::vector<float>{0.f, 0.f, 0.f, 0.5f, 0.f, 0.f}));
    EXPECT_TRUE(p.getShouldRecompute());
    p.setPts({{0, 0}, {1, 0}});
    EXPECT_EQ(p.getWeights("arm").size(), 2u);
}

TEST(meshTriPackage, CopiesDoNotTakeFixedBones)
{
    meshTriPackage p = unitSquare("src");
    p.getFixedBoneIds() = {1, 2};
    p.setTagId(5);
    p.initWeights("b");
    EXPECT_TRUE(p.hasFixedBoneId(2));
    // Copy construction carries the name, tag and weights but starts with no fixed bone ids.
    // Assignment below keeps the target's own fixed ids while taking the points.
    meshTriPackage copy(p);
    EXPECT_TRUE(copy.getFixedBoneIds().empty());
    EXPECT_EQ(copy.getTagId(), 5);
    EXPECT_EQ(copy.getName(), "src");
    EXPECT_EQ(copy.getWeightMap().size(), 1u);
    meshTriPackage assigned;
    assigned.getFixedBoneIds() = {9};
    assigned = p;
    EXPECT_EQ(assigned.getFixedBoneIds(), std::vector<int32_t>{9});
    EXPECT_EQ(assigned.getPts(), p.getPts());
}

TEST(meshTriPackage, GroupScaleMovesPackagesAboutTheirCommonCentre)
{
    meshTriPackage a("a", {{-1, -1}, {1, -1}, {-1, 1}}, {0, 1, 2}, glm::vec2(1.f), false);
    meshTriPackage b("b", {{-1, -1}, {1, -1}, {-1, 1}}, {0, 1, 2}, glm::vec2(1.f), false);
    a.setTranslate(glm::vec2(-4.f, 0.f));
    b.setTranslate(glm::vec2(4.f, 0.f));
    a.computeFinalPts();
    b.computeFinalPts();
    // Sets each package's scale to the factor and recomputes, which is why the recompute flag
    // reads false afterwards.
    scaleTriPackages(glm::vec2(2.f, 2.f), {&a, &b});
    EXPECT_EQ(a.getScaleX(), 2.f);
    EXPECT_EQ(b.getScaleY(), 2.f);
    // box centres (-4, 0) and (4, 0) about g = (0, 0); translate = mean of the
    // scaled final points, whose mean was (-4 - 1/3, -1/3)
    expectNear(a.getTranslate(), {2.f * (-4.f - 1.f / 3.f), -2.f / 3.f});
    expectNear(b.getTranslate(), {2.f * (4.f - 1.f / 3.f), -2.f / 3.f});
    EXPECT_FALSE(a.getShouldRecompute());
    // An empty package list is accepted.
    scaleTriPackages(glm::vec2(2.f, 2.f), {});
}

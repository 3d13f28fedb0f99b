/*
 * Checks the curve-posing helpers: arc-length parameters of a polyline, the point and segment at a
 * parameter, fitting a bone chain onto a curve, and chain groups with their manager and JSON form.
 * Most tests build their own chainRig, so the tests share no state. Each rig child is constructed
 * from its parent's rest world matrix, so rest transforms are recomputed on the root after each
 * level is attached.
 */
#include "EngineCore/Utilities/MeshBoneCurvePose.h"

#include "EngineCore/mesh/meshBone.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MeshBoneCurvePose;

namespace {

glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// A chain root (id 1) -> a (id 2) -> b (id 3) along +x, each bone of the
// given length, and a sibling of a, "side" (id 4), under root.
struct chainRig {
    std::unique_ptr<meshBone> root;
    meshBone* a = nullptr;
    meshBone* b = nullptr;
    meshBone* side = nullptr;

    // With the defaults, root spans x 0 to 1, a spans 1 to 4 and b spans 4 to 6, while side rises
    // from (1, 0) to (1, 5) as a sibling of a.
    explicit chainRig(float rootLength = 1.f, float aLength = 3.f, float bLength = 2.f)
    {
        root = std::make_unique<meshBone>("root", pt(0, 0), pt(rootLength, 0));
        root->setTagId(1);
        root->computeRestParentTransforms();
        a = new meshBone("a", pt(rootLength, 0), pt(rootLength + aLength, 0), root->getRestWorldMat());
        a->setTagId(2);
        root->addChild(a);
        // Needed before b is built, since b's constructor reads a's rest world matrix.
        root->computeRestParentTransforms();
        b = new meshBone("b", pt(rootLength + aLength, 0), pt(rootLength + aLength + bLength, 0), a->getRestWorldMat());
        b->setTagId(3);
        a->addChild(b);
        side = new meshBone("side", pt(rootLength, 0), pt(rootLength, 5), root->getRestWorldMat());
        side->setTagId(4);
        root->addChild(side);
        root->computeRestParentTransforms();
    }
    // The children came from new; deleteChildren frees them, and the unique_ptr then frees the
    // root.
    ~chainRig() { root->deleteChildren(); }
};

void expectNear(const glm::vec2& actual, const glm::vec2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

} // namespace

TEST(MeshBoneCurvePose, CurveParametersFollowTheLengthAlongTheCurve)
{
    const std::vector<glm::vec2> curve{{0, 0}, {2, 0}, {2, 6}};
    // Segments of 2 and 6 total 8, so the middle point gets 2 / 8 = 0.25; one point gives a single
    // 0.
    EXPECT_EQ(computeCurveTs(curve), (std::vector<float>{0.f, 0.25f, 1.f}));
    EXPECT_EQ(computeCurveTs({{3, 3}}), (std::vector<float>{0.f}));
}

TEST(MeshBoneCurvePose, PointAtAParameterLiesOnTheCurveAndStopsAtItsEnds)
{
    const std::vector<glm::vec2> bent{{0, 0}, {2, 0}, {2, 6}};
    const std::vector<glm::vec2> straight{{0, 0}, {4, 0}, {8, 0}};
    struct pointCase {
        const std::vector<glm::vec2>* curve;
        float t;
        glm::vec2 point;
        glm::vec2 segmentEnd;
    };
    // On the bent curve, t 0.5 is 4 of its 8 units: 2 on the first segment and 2 of the second's
    // 6, so (2, 2). A t outside 0 to 1 holds at an end, and t = -1 reports the first segment's end
    // (4, 0).
    const pointCase cases[] = {
        {&bent, 0.5f, {2, 2}, {2, 6}},          // a third of the way up the second segment
        {&bent, 1.f, {2, 6}, {2, 6}},
        {&straight, 0.25f, {2, 0}, {4, 0}},
        {&straight, 0.75f, {6, 0}, {8, 0}},
        {&straight, 1.f, {8, 0}, {8, 0}},
        {&straight, 3.5f, {8, 0}, {8, 0}},      // past the end: the last point
        {&straight, -1.f, {0, 0}, {4, 0}},
    };
    for (const pointCase& c : cases) {
        // Starts at -1 so that an output left unwritten fails the check.
        glm::vec2 point(-1.f);
        const curveSegment segment = getCurveSegment(computeCurveTs(*c.curve), *c.curve, &point, c.t);
        SCOPED_TRACE(c.t);
        expectNear(point, c.point);
        expectNear(segment.second, c.segmentEnd);
    }
}

TEST(MeshBoneCurvePose, BoneParametersAreTheChainLengthUpToEachBonesEnd)
{
    chainRig rig(1.f, 3.f);
    boneChainGroup group;
    std::string error;
    // The bones are passed tip first, yet bone_ids come back root first.
    ASSERT_TRUE(group.addBones(rig.root.get(), {rig.a, rig.root.get()}, error));
    EXPECT_EQ(group.bone_ids, (std::vector<int32_t>{1, 2}));
    group.computeBoneTParams();
    // Each value is the length up to the bone's end over the chain's length: root ends at 1 of 4,
    // and a ends at 4 of 4.
    EXPECT_EQ(group.boneTParams, (std::vector<float>{0.25f, 1.f}));
}

TEST(MeshBoneCurvePose, ChainOfThreeBonesFittedToAStraightCurveLiesOnIt)
{
    chainRig rig;
    // Unevenly spaced points along one line.
    const std::vector<glm::vec2> curve{{0, 10}, {3, 10}, {4, 10}, {9, 10}};
    // Rest lengths of 1, 3 and 2 still get 3 units each of the 9-unit curve, and the loop reads
    // the placement back from the bones' world rest points.
    const auto placed = fitBonesToCurve({rig.root.get(), rig.a, rig.b}, rig.root.get(), curve);
    ASSERT_EQ(placed.size(), 3u);
    const meshBone* bones[] = {rig.root.get(), rig.a, rig.b};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(bones[i]->getName());
        const glm::vec4 start = bones[i]->getWorldRestStartPt();
        const glm::vec4 end = bones[i]->getWorldRestEndPt();
        EXPECT_NEAR(start.x, 3.f * i, 1e-4f);
        EXPECT_NEAR(end.x, 3.f * (i + 1), 1e-4f);
        EXPECT_NEAR(start.y, 10.f, 1e-4f);
        EXPECT_NEAR(end.y, 10.f, 1e-4f);
    }
    // Two bones on (0, 0), (4, 0), (8, 0): one half each.
    chainRig two;
    const auto halves = fitBonesToCurve({two.root.get(), two.a}, two.root.get(), {{0, 0}, {4, 0}, {8, 0}});
    expectNear(halves.at("root").second, {4, 0});
    expectNear(halves.at("a").first, {4, 0});
    expectNear(halves.at("a").second, {8, 0});
}

TEST(MeshBoneCurvePose, DuplicateAndSiblingBonesAreRefusedWithTheirTexts)
{
    chainRig rig;
    boneChainGroup group;
    std::string error;
    ASSERT_TRUE(group.addBone(2, rig.root.get(), error));
    EXPECT_FALSE(group.addBone(2, rig.root.get(), error));
    EXPECT_EQ(error, "Cannot add bone to group, it has already been added!");
    EXPECT_EQ(group.bone_ids.size(), 1u);

    error.clear();
    // An id that no bone under the root carries is refused with no error text.
    EXPECT_FALSE(group.addBone(77, rig.root.get(), error));
    EXPECT_TRUE(error.empty());

    boneChainGroup siblings;
    vxtest::StdoutCapture out;
    // a and side are both children of root, so they form no chain; the text is both returned and
    // printed, and nothing is added.
    EXPECT_FALSE(siblings.addBones(rig.root.get(), {rig.a, rig.side}, error));
    const std::string chainText = "Cannot install, input bones are not a chain sequence! Make sure every bone is a "
                                  "direct child of every other bone.";
    EXPECT_EQ(error, chainText);
    EXPECT_TRUE(out.contains(chainText));
    EXPECT_TRUE(siblings.bone_ids.empty());
    EXPECT_THROW(siblings.getBoneMotor("a"), std::out_of_range);
}

TEST(MeshBoneCurvePose, GroupManagerNamesGroupsAndKeepsTheirIdsThroughJson)
{
    chainRig rig;
    boneChainGroupManager manager;
    EXPECT_EQ(manager.getUniqueGroupName(), "boneGroup_0");
    std::string error;
    ASSERT_TRUE(manager.addGroup("boneGroup_0", rig.root.get(), {rig.root.get(), rig.a}, error));
    // The clashing name is replaced by the next unique one, and a may belong to two groups.
    ASSERT_TRUE(manager.addGroup("boneGroup_0", rig.root.get(), {rig.a, rig.b}, error));
    EXPECT_EQ(manager.groups[1].groupName, "boneGroup_1");
    EXPECT_EQ(manager.getUniqueGroupName(), "boneGroup_2");
    EXPECT_EQ(manager.getGroup("boneGroup_1"), &manager.groups[1]);
    EXPECT_EQ(manager.getGroup("none"), nullptr);
    EXPECT_FALSE(manager.addGroup("x", rig.root.get(), {rig.a, rig.side}, error));
    EXPECT_EQ(manager.groups.size(), 2u);

    const std::string text = vxtest::saveNode(manager);
    boneChainGroupManager read;
    vxtest::loadNode(text, read);
    ASSERT_EQ(read.groups.size(), 2u);
    EXPECT_EQ(read.groups[0].bone_ids, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(read.groups[1].bone_ids, (std::vector<int32_t>{2, 3}));
}

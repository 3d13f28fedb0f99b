/*
 * Tests the free bone helpers. These cover writing bones to RapidJSON keyed by tag id, reading
 * points, linking a child-id table into a tree, segment-frame and rotation maths, and gathering
 * image rectangles for each grid region. Each test builds its own bones and frees them itself.
 * Linking is expected to refuse shared children and cycles before any link is made, so the bones
 * stay unchanged on failure.
 */
#include "EngineCore/mesh/meshBoneUtil.h"

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <memory>

namespace {

// A heap-built chain root → child → grandchild with tag ids 4, 9 and 12, each built from its
// parent's rest world matrix.
struct threeBones {
    meshBone* root;
    meshBone* child;
    meshBone* grandchild;
    threeBones()
    {
        root = new meshBone("root", {0.f, 0.f, 0.f, 1.f}, {1.f, 0.f, 0.f, 1.f});
        root->setTagId(4);
        child = new meshBone("child", {1.f, 0.f, 0.f, 1.f}, {1.f, 2.f, 0.f, 1.f}, root->getRestWorldMat());
        child->setTagId(9);
        root->addChild(child);
        grandchild = new meshBone("hand", {1.f, 2.f, 0.f, 1.f}, {0.f, 2.f, 0.f, 1.f}, child->getRestWorldMat());
        grandchild->setTagId(12);
        child->addChild(grandchild);
    }
    ~threeBones()
    {
        // deleteChildren frees the whole subtree but not the root itself, which is deleted
        // separately.
        root->deleteChildren();
        delete root;
    }
};

} // namespace

TEST(meshBoneUtil, WriteBonesKeysEachBoneByIdInListOrder)
{
    threeBones rig;
    rapidjson::Document doc;
    doc.SetObject();
    EXPECT_TRUE(meshBoneUtil::writeBones(doc, doc, "all_bones", rig.root->getAllChildren()));
    const rapidjson::Value& all = doc["all_bones"];
    ASSERT_EQ(all.MemberCount(), 3u);
    auto it = all.MemberBegin();
    // Keys follow the list order 4, 9, 12 rather than string order, where "12" would come before
    // "9".
    EXPECT_STREQ(it->name.GetString(), "4");
    EXPECT_STREQ((++it)->name.GetString(), "9");
    EXPECT_STREQ((++it)->name.GetString(), "12");
    const rapidjson::Value& child = all["9"];
    EXPECT_STREQ(child["name"].GetString(), "child");
    EXPECT_EQ(child["id"].GetInt(), 9);
    // The rest parent matrix is written as 16 numbers, and each local point as four.
    EXPECT_EQ(child["restParentMat"].Size(), 16u);
    EXPECT_EQ(child["localRestStartPt"].Size(), 4u);
    EXPECT_EQ(child["localRestEndPt"].Size(), 4u);
    ASSERT_EQ(child["children"].Size(), 1u);
    EXPECT_EQ(child["children"][0].GetInt(), 12);

    EXPECT_TRUE(meshBoneUtil::writeBone(doc, doc, "one", rig.grandchild));
    EXPECT_STREQ(doc["one"]["name"].GetString(), "hand");
}

TEST(meshBoneUtil, BonePointsReadFromTwoOrFourNumbers)
{
    rapidjson::Document doc;
    doc.Parse(R"({"four":[1,2,3,0.5],"two":[1,2],"three":[1,2,3]})");
    EXPECT_EQ(meshBoneUtil::readBonePoint(doc, "four"), glm::vec4(1.f, 2.f, 3.f, 0.5f));
    // Two numbers are padded with z = 0 and w = 1. Any other count, or a missing member, gives
    // (0,0,0,1) and a printed message.
    EXPECT_EQ(meshBoneUtil::readBonePoint(doc, "two"), glm::vec4(1.f, 2.f, 0.f, 1.f));
    vxtest::StdoutCapture out;
    EXPECT_EQ(meshBoneUtil::readBonePoint(doc, "three"), glm::vec4(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(meshBoneUtil::readBonePoint(doc, "absent"), glm::vec4(0.f, 0.f, 0.f, 1.f));
    const std::string text = out.text();
    EXPECT_NE(text.find("three should hold 2 or 4 numbers"), std::string::npos);
    EXPECT_NE(text.find("absent not found"), std::string::npos);
}

TEST(meshBoneUtil, LinkBoneChildrenBuildsTheTreeAndFindsTheRoot)
{
    auto a = std::make_unique<meshBone>("a", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f));
    auto b = std::make_unique<meshBone>("b", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f));
    auto c = std::make_unique<meshBone>("c", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f));
    meshBone* root = nullptr;
    // Id 5 is never listed as a child, so its bone a becomes the root. Child id 77 names no bone
    // and is skipped.
    EXPECT_TRUE(meshBoneUtil::linkBoneChildren({{1, b.get()}, {2, c.get()}, {5, a.get()}},
                                               {{5, {1, 2}}, {1, {}}, {2, {77}}}, root));
    EXPECT_EQ(root, a.get());
    EXPECT_EQ(a->getChildren(), (std::vector<meshBone*>{b.get(), c.get()}));
    EXPECT_TRUE(c->getChildren().empty()) << "an id naming no bone is skipped";
    // a's child links are emptied before each unique_ptr frees its own bone.
    a->getChildren().clear();
}

TEST(meshBoneUtil, LinkBoneChildrenRefusesSharedChildrenAndCyclesBeforeLinking)
{
    struct linkCase {
        const char* what;
        std::map<int32_t, std::vector<int32_t>> childIds;
        const char* message;
    } cases[] = {
        {"one child under two parents", {{1, {2, 3}}, {2, {4}}, {3, {4}}}, "Bone 4 is listed as a child twice!"},
        {"one child twice in a list", {{1, {2, 2}}}, "Bone 2 is listed as a child twice!"},
        {"a bone its own child", {{1, {2}}, {3, {3}}}, "form a cycle through bone 3"},
        {"every bone a child", {{1, {2}}, {2, {3}}, {3, {1}}}, "form a cycle"},
        {"a cycle below a root", {{1, {2}}, {3, {4}}, {4, {3}}}, "form a cycle"},
    };
    for (const linkCase& c : cases) {
        std::vector<std::unique_ptr<meshBone>> owned;
        std::map<int32_t, meshBone*> bonesById;
        for (int32_t id = 1; id <= 4; ++id) {
            owned.push_back(std::make_unique<meshBone>("b", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f)));
            bonesById[id] = owned.back().get();
        }
        meshBone* root = owned[0].get();
        std::string printed;
        bool linked;
        {
            vxtest::StdoutCapture out;
            linked = meshBoneUtil::linkBoneChildren(bonesById, c.childIds, root);
            printed = out.text();
        }
        EXPECT_FALSE(linked) << c.what;
        EXPECT_NE(printed.find("linkBoneChildren() - ERROR! "), std::string::npos) << c.what;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
        // On refusal the root pointer and every bone's child list must stay exactly as they were
        // before the call.
        EXPECT_EQ(root, owned[0].get()) << c.what;
        for (const auto& bone : owned) {
            EXPECT_TRUE(bone->getChildren().empty()) << c.what;
        }
    }
}

TEST(meshBoneUtil, SegmentFrameMeasuresAlongAndAcross)
{
    const glm::vec3 a(0.f, 0.f, 0.f), b(2.f, 0.f, 0.f);
    // With a = (0,0) and b = (2,0), the point (1,±3) measures 1 along a→b and ±3 across it, and
    // the sign follows the side.
    EXPECT_EQ(meshBoneUtil::toSegmentFrame(a, b, {1.f, 3.f, 0.f}), glm::vec2(1.f, 3.f));
    EXPECT_EQ(meshBoneUtil::toSegmentFrame(a, b, {1.f, -3.f, 0.f}), glm::vec2(1.f, -3.f));
    // From a = (1,1), the direction toward b = (1,5) is (0,1) and its left perpendicular is
    // (-1,0). Going 2 along and 3 across gives (1-3, 1+2) = (-2,3).
    const glm::vec3 p = meshBoneUtil::fromSegmentFrame({1.f, 1.f, 0.f}, {1.f, 5.f, 0.f}, {2.f, 3.f}, {1.f, 1.f});
    EXPECT_NEAR(p.x, -2.f, 1e-6f);
    EXPECT_NEAR(p.y, 3.f, 1e-6f);
}

TEST(meshBoneUtil, PerpendicularsRotationsAndAverages)
{
    // Each perpendicular maps (x,y) to (-y,x) and keeps any further components as they were.
    EXPECT_EQ(meshBoneUtil::perpendicular2({1.f, 2.f}), glm::vec2(-2.f, 1.f));
    EXPECT_EQ(meshBoneUtil::perpendicular3({1.f, 2.f, 3.f}), glm::vec3(-2.f, 1.f, 3.f));
    EXPECT_EQ(meshBoneUtil::perpendicular4({1.f, 2.f, 3.f, 4.f}), glm::vec4(-2.f, 1.f, 3.f, 4.f));
    const float q = glm::half_pi<float>();
    const glm::vec2 r2 = meshBoneUtil::rotateVec2({1.f, 0.f}, q);
    EXPECT_NEAR(r2.x, 0.f, 1e-6f);
    EXPECT_NEAR(r2.y, 1.f, 1e-6f);
    // Rotating by a quarter turn turns only x and y, so (0,2) becomes (-2,0) and z stays 5.
    const glm::vec3 r3 = meshBoneUtil::rotateVec3({0.f, 2.f, 5.f}, q);
    EXPECT_NEAR(r3.x, -2.f, 1e-6f);
    EXPECT_NEAR(r3.y, 0.f, 1e-6f);
    EXPECT_EQ(r3.z, 5.f);
    // A negative quarter turn takes (1,0) to (0,-1) and leaves w untouched.
    const glm::vec4 r4 = meshBoneUtil::rotateVec4({1.f, 0.f, 5.f, 1.f}, -q);
    EXPECT_NEAR(r4.y, -1.f, 1e-6f);
    EXPECT_EQ(r4.w, 1.f);
    EXPECT_EQ(meshBoneUtil::averagePoint({{0.f, 0.f}, {2.f, 4.f}, {4.f, 2.f}}), glm::vec2(2.f, 2.f));
    // An empty list averages to the zero point.
    EXPECT_EQ(meshBoneUtil::averagePoint({}), glm::vec2(0.f));
    // (3,0,4) has length 5, so it normalises to (0.6,0,0.8), with w set to 1.
    EXPECT_EQ(meshBoneUtil::normalizedVec4({3.f, 0.f, 4.f}), glm::vec4(0.6f, 0.f, 0.8f, 1.f));
    EXPECT_EQ(meshBoneUtil::vec2ToVec4({1.f, 2.f}), glm::vec4(1.f, 2.f, 0.f, 1.f));
    EXPECT_EQ(meshBoneUtil::vec4ToVec2({1.f, 2.f, 3.f, 4.f}), glm::vec2(1.f, 2.f));
}

TEST(meshBoneUtil, RegionImagePortionsBoundEveryTriangleOfTheRegion)
{
    meshGrid grid(3, 3);
    grid.generateGrid();
    ASSERT_GE(grid.getTris().size(), 2u);
    // Builds the expected rectangle as (min x, min y, max x, max y) over every corner of the
    // listed triangles.
    const auto boundsOf = [&grid](const std::vector<int32_t>& tris) {
        std::vector<glm::vec2> pts;
        for (int32_t t : tris)
            for (int32_t i : grid.getTris()[size_t(t)].indices)
                pts.push_back(grid.getPts()[size_t(i)]);
        const auto b = getPointsBounds(pts);
        return glm::vec4(b.first, b.second);
    };
    // one active and one inactive triangle: both count
    meshGridEntity region("arm");
    region.addTri(0, grid.getTris()[0]);
    // Triangle 1 is made inactive, yet it must still count toward the region's rectangle.
    grid.getTris()[1].active = false;
    region.addTri(1, grid.getTris()[1]);
    grid.getEntities().push_back(region);
    grid.getEntities().emplace_back("empty");
    meshGridEntity remeshed("leg");
    remeshed.buildPrivateGrid(grid, 2, 2, glm::vec2(0.25f, 0.5f), glm::vec2(0.75f, 1.5f));
    grid.getEntities().push_back(remeshed);

    const std::vector<glm::vec4> rects = meshBoneUtil::collectRegionImagePortions(grid);
    // One rectangle per entity, in entity order. The empty entity gives all zeros and the remeshed
    // entity gives the box it was built on.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], boundsOf({0, 1}));
    EXPECT_EQ(rects[1], glm::vec4(0.f));
    EXPECT_EQ(rects[2], glm::vec4(0.25f, 0.5f, 0.75f, 1.5f));
}

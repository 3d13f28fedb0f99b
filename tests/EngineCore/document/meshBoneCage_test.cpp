/*
 * Checks that meshBoneRenderManager packs several rigs into one shared set of point, UV and index
 * buffers, and checks the bone mean-value cage that surrounds bones and drives their FK motors.
 * builtRender runs one build over the given rigs, takes the builder's arrays into unique_ptr
 * members and deletes the compositions the build produced. The render tests read the second rig's
 * offsets, the index winding under negative scales, the V flip and the zero weights for a missing
 * bone. The cage tests build a rectangle around a lone bone and key a motor by shifting the cage.
 */
#include "EngineCore/document/meshBoneCage.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "documentFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The buffers and compositions of one build, freed together.
struct builtRender {
    // Filled by buildRenderData, one per rig in the order added; the destructor deletes each one.
    std::vector<meshRenderBoneComposition*> compositions;
    std::unique_ptr<uint32_t[]> indices;
    std::unique_ptr<float[]> points;
    std::unique_ptr<float[]> uvs;
    int32_t numPoints = 0;

    builtRender(const std::vector<meshRenderRig*>& rigs, bool flipV)
    {
        meshBoneRenderManager builder;
        for (meshRenderRig* rig : rigs) builder.addComposition(rig);
        builder.buildRenderData(compositions, flipV);
        // The builder's arrays go into the unique_ptr members, so delete[] frees them when the
        // build goes out of scope.
        indices.reset(builder.getIndices());
        points.reset(builder.getPoints());
        uvs.reset(builder.getUVs());
        numPoints = builder.getNumPoints();
    }
    ~builtRender()
    {
        for (meshRenderBoneComposition* composition : compositions) delete composition;
    }
};

// Deleter for the unique_ptrs below, so each fixture rig is released through
// deleteBoneComposition.
void freeRig(meshBoneComposition* rig)
{
    deleteBoneComposition(rig);
}

} // namespace

TEST(meshBoneRenderData, TwoRigsShareOneBufferWithTheSecondRigsIndicesOffset)
{
    std::unique_ptr<meshBoneComposition, void (*)(meshBoneComposition*)> first(docfixture::makeRig(1, 2, 2), freeRig);
    std::unique_ptr<meshBoneComposition, void (*)(meshBoneComposition*)> second(docfixture::makeRig(1, 2, 0), freeRig);
    builtRender built({first.get(), second.get()}, false);
    ASSERT_EQ(built.compositions.size(), 2u);
    // Each rig gives 4 points and 6 indices, so the second rig's region starts at point 4 and
    // index 6, and its indices 6 to 11 all point at 4 or higher.
    EXPECT_EQ(built.numPoints, 8);
    const meshRenderRegion& region = *built.compositions[1]->getRegions().front();
    EXPECT_EQ(region.getStartPtIndex(), 4);
    EXPECT_EQ(region.getStartIndex(), 6);
    for (int i = 6; i < 12; ++i) EXPECT_GE(built.indices[i], 4u);
    // The bone-less rig names no main bone.
    EXPECT_EQ(region.getMainBoneName(), "");
    EXPECT_EQ(built.compositions[0]->getRegions().front()->getMainBoneName(), "bone_0");
}

TEST(meshBoneRenderData, WindingFollowsTheSignOfTheScalesAndFlipVInvertsV)
{
    struct scaleCase {
        float x, y;
        bool swapped;
    };
    // The winding swaps only when exactly one scale is negative: (-1, 1) gives {0, 2, 1}, while
    // (-1, -1) and a zero x keep {0, 1, 2}.
    for (const scaleCase c : {scaleCase{-1.f, 1.f, true}, {1.f, -1.f, true}, {-1.f, -1.f, false}, {0.f, 1.f, false}}) {
        std::unique_ptr<meshTriPackage> package(
            new meshTriPackage("p", {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}}, {0, 1, 2}, glm::vec2(1.f), false));
        package->setScale(c.x, c.y);
        meshSimpleRenderRig rig({package.get()}, nullptr);
        builtRender built({&rig}, true);
        const std::vector<uint32_t> expected = c.swapped ? std::vector<uint32_t>{0, 2, 1} : std::vector<uint32_t>{0, 1, 2};
        EXPECT_EQ(std::vector<uint32_t>(built.indices.get(), built.indices.get() + 3), expected) << c.x << " " << c.y;
    }
    std::unique_ptr<meshTriPackage> package(
        new meshTriPackage("p", {{0.25f, 0.1f}, {1.f, 0.f}, {0.f, 1.f}}, {0, 1, 2}, glm::vec2(1.f), false));
    meshSimpleRenderRig rig({package.get()}, nullptr);
    builtRender built({&rig}, true);
    // With flipV, u stays 0.25 and v 0.1 becomes 1 - 0.1 = 0.9.
    EXPECT_FLOAT_EQ(built.uvs[0], 0.25f);
    EXPECT_FLOAT_EQ(built.uvs[1], 0.9f);
}

TEST(meshBoneRenderData, PackageWithoutABonesListGivesTheRegionZerosForIt)
{
    std::unique_ptr<meshBoneComposition, void (*)(meshBoneComposition*)> rig(docfixture::makeRig(1, 2, 2), freeRig);
    // With bone_1 gone from the package's weight map, the region still gets a bone_1 entry of four
    // zeros, one per point.
    rig->getTriPackages().front()->getWeightMap().erase("bone_1");
    builtRender built({rig.get()}, false);
    const meshRenderRegion& region = *built.compositions[0]->getRegions().front();
    EXPECT_EQ(region.getWeights().at("bone_1"), std::vector<float>(4, 0.f));
}

TEST(boneMeanValueCage, CageStandsOffTheBonesAndReproducesTheirPoints)
{
    // A single horizontal bone: without a margin the cage would have no height.
    auto bone = std::make_unique<meshBone>("b", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(4.f, 0.f, 0.f, 1.f));
    bone->setTagId(7);
    bone->computeRestParentTransforms();
    bone->resetToWorldRestPts();
    meshBoneUtil::boneMeanValueCage cage({bone.get()}, nullptr);
    const std::vector<glm::vec2>& pts = cage.getCagePts();
    // The corners run lower-left, lower-right, upper-right, upper-left, and each one lies outside
    // the bone's span of x 0 to 4 at y 0.
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_LT(pts[0].x, 0.f);
    EXPECT_LT(pts[0].y, 0.f);
    EXPECT_GT(pts[2].x, 4.f);
    EXPECT_GT(pts[2].y, 0.f);
    EXPECT_EQ(pts[1], glm::vec2(pts[2].x, pts[0].y));
    EXPECT_EQ(pts[3], glm::vec2(pts[0].x, pts[2].y));
    // The record is keyed by the bone's tag id, and without a motor manager it holds no motor.
    ASSERT_EQ(cage.getBoneRecords().count(7), 1u);
    const auto& record = cage.getBoneRecords().at(7);
    EXPECT_EQ(record.motor, nullptr);
    // Mapping the end weights back through the cage points gives the bone's end point (4, 0).
    const glm::vec2 end = MeshCoords::interpolatePt(pts, record.endWeights);
    EXPECT_NEAR(end.x, 4.f, 1e-4f);
    EXPECT_NEAR(end.y, 0.f, 1e-4f);
}

TEST(boneMeanValueCage, MovingTheCageKeysTheFKMotorsOfTheBones)
{
    std::unique_ptr<meshBoneComposition, void (*)(meshBoneComposition*)> rig(docfixture::makeRig(0, 2, 1), freeRig);
    meshBone* root = rig->getRootBone();
    root->resetToWorldRestPts();
    meshBonesMotorManager manager;
    std::unique_ptr<meshBonesMotor> fk = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    fk->addBones({root});
    // Each channel gets a flat curve with its key at frame 0, so the cage finds this FK motor on
    // the root and can key it.
    for (const char* channel : {"angle", "posX", "posY"})
        fk->setInterpolator(channel, std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    manager.addMotor(std::move(fk));
    meshBoneUtil::boneMeanValueCage cage({root}, &manager);
    ASSERT_NE(cage.getBoneRecords().at(root->getTagId()).motor, nullptr);
    // Every cage point moves 3 along x, so keying at frame 5 should give posX a value of 3.
    for (glm::vec2& p : cage.getCagePts()) p += glm::vec2(3.f, 0.f);
    meshBoneUtil::keyFKMotorsToBonePoints(cage, root, nullptr, 5.f);
    meshFKMotor* motor = cage.getBoneRecords().at(root->getTagId()).motor;
    ASSERT_NE(motor->getInterpolator("posX"), nullptr);
    EXPECT_NEAR(motor->getInterpolator("posX")->getValueAt(5.f), 3.f, 1e-3f);
}

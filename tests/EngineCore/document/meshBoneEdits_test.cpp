/*
 * Checks the meshBoneUtil rig edits on rigs built by the docfixture helpers: adding bone chains,
 * removing bones and tri packages, reparenting, and fitting a package to a bone chain. Every test
 * gets a fresh rig from makeRig, so no state is shared between tests. Tests that add bones call
 * initBoneTagIdCnter before addBoneChain, so generated names and tag ids start from the counter's
 * initial state. Where a meshBonesMotorManager or a render composition is passed to removeBone or
 * reparentBone, the test checks that motors, render bone maps and region weights follow the edit.
 */
#include "EngineCore/document/meshBoneEdits.h"

#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "documentFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using rigPtr = std::unique_ptr<meshBoneComposition, void (*)(meshBoneComposition*)>;

rigPtr makeRig(int packages, int bones)
{
    // The captureless lambda converts to the plain function-pointer deleter, so destruction goes
    // through deleteBoneComposition. The rig is freed even when an ASSERT leaves the test early.
    return rigPtr(docfixture::makeRig(packages, 2, bones), [](meshBoneComposition* r) { deleteBoneComposition(r); });
}

// Only x and y are compared, each within 1e-4; z and w are ignored, so only the 2D position
// counts.
void expectNear(const glm::vec4& a, const glm::vec4& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

} // namespace

TEST(meshBoneEdits, FirstBoneOfANewRigIsBone0WithId2AndBecomesTheRoot)
{
    rigPtr rig = makeRig(1, 0);
    rig->initBoneTagIdCnter();
    const std::vector<meshBone*> added = meshBoneUtil::addBoneChain(1, rig.get(), nullptr);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->getName(), "Bone_0");
    EXPECT_EQ(added[0]->getTagId(), 2);
    EXPECT_EQ(rig->getRootBone(), added[0]);
    // The new bone gets a weight list in the package at once, all zeros; the test expects four
    // entries here.
    EXPECT_EQ(rig->getTriPackages()[0]->getWeights("Bone_0"), std::vector<float>(4, 0.f));

    // A second root is refused.
    EXPECT_TRUE(meshBoneUtil::addBoneChain(3, rig.get(), nullptr).empty());
    // The refused call adds nothing at all, not even part of the requested chain.
    EXPECT_EQ(rig->getAllBones().size(), 1u);
}

TEST(meshBoneEdits, GeneratedNamesFillGapsAndIdsNeverGoDown)
{
    rigPtr rig = makeRig(1, 0);
    rig->initBoneTagIdCnter();
    const std::vector<meshBone*> chain = meshBoneUtil::addBoneChain(3, rig.get(), nullptr);
    ASSERT_EQ(chain.size(), 3u);
    // addBoneChain links each new bone under the one before it.
    EXPECT_EQ(chain[2]->getParent(), chain[1]);
    const int32_t lastId = chain[2]->getTagId();
    // The expected count of 2 is the middle bone together with the bone below it.
    EXPECT_EQ(meshBoneUtil::removeBone(rig.get(), nullptr, nullptr, chain[1], 0.f), 2);
    EXPECT_EQ(rig->getTriPackages()[0]->getWeightMap().count("Bone_1"), 0u);
    // The freed name Bone_1 is reused as the lowest free name, but the new tag id must still
    // exceed every earlier one, so tag ids are never recycled.
    const std::vector<meshBone*> next = meshBoneUtil::addBoneChain(1, rig.get(), chain[0]);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]->getName(), "Bone_1");
    EXPECT_GT(next[0]->getTagId(), lastId);
}

TEST(meshBoneEdits, ReparentingKeepsWorldRestPointsAndRefusesTheRootAndCycles)
{
    rigPtr rig = makeRig(1, 5);
    meshBone* root = rig->getRootBone();
    meshBone* moved = root->getChildByName("bone_1");
    meshBone* target = root->getChildByName("bone_2");
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(target, nullptr);
    const glm::vec4 start = moved->getWorldRestStartPt();
    // bone_3 lies under the bone being moved; its world end point is recorded to check that
    // descendants keep their world pose too.
    const glm::vec4 grandchildEnd = root->getChildByName("bone_3")->getWorldRestEndPt();

    meshBonesMotorManager manager;
    docfixture::addBoneMotors(manager, *rig, 1, 0, 0);
    const size_t motors = manager.getMotors().size();
    // The root can never be reparented.
    EXPECT_FALSE(meshBoneUtil::reparentBone(root, target, root, rig.get(), &manager, nullptr, 0.f));
    // Moving a bone under its own descendant would form a cycle, so it is refused.
    EXPECT_FALSE(meshBoneUtil::reparentBone(moved, root->getChildByName("bone_3"), root, rig.get(), &manager,
                                            nullptr, 0.f));
    // A refused reparent leaves the motor list untouched.
    EXPECT_EQ(manager.getMotors().size(), motors);

    // A null motor manager is accepted.
    ASSERT_TRUE(meshBoneUtil::reparentBone(moved, target, root, rig.get(), nullptr, nullptr, 0.f));
    EXPECT_EQ(meshBoneUtil::findParentBone(root, moved), target);
    // The new parent changes the local rest transform, but the world rest start point must stay
    // where it was.
    expectNear(moved->getWorldRestStartPt(), start);
    expectNear(root->getChildByName("bone_3")->getWorldRestEndPt(), grandchildEnd);
}

TEST(meshBoneEdits, RemovingTheMiddleOfAThreeBoneIKChainLeavesAnFKMotorOnTheFirst)
{
    rigPtr rig = makeRig(1, 0);
    rig->initBoneTagIdCnter();
    const std::vector<meshBone*> chain = meshBoneUtil::addBoneChain(3, rig.get(), nullptr);
    meshBonesMotorManager manager;
    std::string errorText;
    // The IK motor drives all three bones of the chain.
    ASSERT_TRUE(meshBoneUtil::installBoneMotor(&manager, chain, "meshIKMotor", errorText, 0.f)) << errorText;
    // Removing chain[1] also removes chain[2] below it, so only chain[0] survives; chain[1] and
    // chain[2] must not be used after this call.
    meshBoneUtil::removeBone(rig.get(), nullptr, &manager, chain[1], 0.f);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotors()[0]->getTypeName(), "meshFKMotor");
    // With one bone left, the IK motor is gone and a single FK motor on chain[0] drives it.
    EXPECT_EQ(manager.getMotors()[0]->getBones(), std::vector<meshBone*>{chain[0]});
}

TEST(meshBoneEdits, RemovingTheRootEmptiesTheSkeletonAndEveryWeightList)
{
    // Two packages and three bones, so the root removal below has weight lists in more than one
    // package to clear.
    rigPtr rig = makeRig(2, 3);
    meshBonesMotorManager manager;
    docfixture::addBoneMotors(manager, *rig, 3, 0, 0);
    // Removing the root takes the whole tree, which is all three bones.
    EXPECT_EQ(meshBoneUtil::removeBone(rig.get(), nullptr, &manager, rig->getRootBone(), 0.f), 3);
    EXPECT_EQ(rig->getRootBone(), nullptr);
    // Every package loses every weight list, not just the lists for the removed bone.
    for (meshTriPackage* package : rig->getTriPackages()) EXPECT_TRUE(package->getWeightMap().empty());
    EXPECT_TRUE(manager.getMotors().empty());
}

TEST(meshBoneEdits, PackageLaidHorizontallyBackwardsRunsRightToLeft)
{
    rigPtr rig = makeRig(1, 0);
    rig->initBoneTagIdCnter();
    const std::vector<meshBone*> chain = meshBoneUtil::addBoneChain(2, rig.get(), nullptr);
    // With these flags the chain is laid right to left along y = 0, as the next two checks expect.
    meshBoneUtil::fitTriPackageToCurve(rig->getTriPackages()[0], rig.get(), chain, true, false);
    EXPECT_GT(chain[0]->getWorldRestStartPt().x, chain[1]->getWorldRestEndPt().x);
    EXPECT_NEAR(chain[0]->getWorldRestStartPt().y, 0.f, 1e-4f);
}

TEST(meshBoneEdits, RemovingAPackageDeletesItFromTheRig)
{
    rigPtr rig = makeRig(2, 1);
    meshTriPackage* second = rig->getTriPackages()[1];
    // Null composition and manager are accepted; only the rig's package list changes.
    meshBoneUtil::removeTriPackage(rig.get(), nullptr, nullptr, second);
    EXPECT_EQ(rig->getTriPackages().size(), 1u);
}

TEST(meshBoneEdits, RemovingABoneRenormalisesRegionsAndRebuildsTheCompositionsBoneMap)
{
    rigPtr rig = makeRig(1, 3);
    // Point 0 sums to 4 (1 + 1 + 2) and point 1 to 1, so removing bone_2 tests renormalisation of
    // what is left.
    meshTriPackage* package = rig->getTriPackages()[0];
    package->getWeights("bone_0") = {1.f, 0.f, 0.f, 0.f};
    package->getWeights("bone_1") = {1.f, 1.f, 0.f, 0.f};
    package->getWeights("bone_2") = {2.f, 0.f, 0.f, 0.f};
    meshBoneRenderManager builder;
    builder.addComposition(rig.get());
    std::vector<meshRenderBoneComposition*> out;
    // buildRenderData hands the caller the index, point and UV arrays and the render compositions,
    // and the test owns them from here.
    builder.buildRenderData(out, false);
    std::unique_ptr<uint32_t[]> indices(builder.getIndices());
    std::unique_ptr<float[]> points(builder.getPoints());
    std::unique_ptr<float[]> uvs(builder.getUVs());
    // Declared last, so the composition is destroyed before the arrays its regions were built
    // from.
    std::unique_ptr<meshRenderBoneComposition> composition(out.front());

    // Passing the render composition makes removeBone update its bone map and region weights as
    // well as the rig.
    meshBoneUtil::removeBone(rig.get(), composition.get(), nullptr, rig->getRootBone()->getChildByName("bone_2"), 0.f);
    EXPECT_EQ(composition->getBonesMap().count("bone_2"), 0u);
    const meshRenderRegion& region = *composition->getRegions().front();
    EXPECT_EQ(region.getWeights().count("bone_2"), 0u);
    // With bone_2 gone, point 0 has bone_0 = 1 and bone_1 = 1, so each becomes 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(region.getWeights().at("bone_0")[0], 0.5f);
    EXPECT_FLOAT_EQ(region.getWeights().at("bone_1")[0], 0.5f);
    // Point 1 had only bone_1 = 1, so it stays at 1.
    EXPECT_FLOAT_EQ(region.getWeights().at("bone_1")[1], 1.f);
}

/*
 * Covers meshBoneUtil helpers that stand apart from installing: carrying a moved bone's pose down
 * its subtree, writing keys into a motor's named curve, the motor type table, and the channel that
 * reads a chain's rest end. Each test builds its own rig or motor, so nothing carries over between
 * them.
 */
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"

#include <gtest/gtest.h>

using namespace bonetest;

// The root is turned from (1, 0) to (0, 1) about its start at the origin; every descendant must
// turn with it, so side's end (1, 1) lands on (-1, 1).
TEST(meshBoneUtil, PropagateBonePoseCarriesTheSubtreeRigidly)
{
    rig r;
    auto c = buildChain(r, 3);
    meshBone* side = r.add(c[0], "side", {1.f, 0.f}, {1.f, 1.f});

    // Turn the root 90 degrees counter-clockwise about its start.
    c[0]->setWorldEndPt(glm::vec4(0.f, 1.f, 0.f, 1.f));
    meshBoneUtil::propagateBonePose(c[0], {});
    expectPoint(c[1]->getWorldStartPt(), 0.f, 1.f);
    expectPoint(c[1]->getWorldEndPt(), 0.f, 2.f);
    expectPoint(c[2]->getWorldEndPt(), 0.f, 3.f, "grandchild follows through its own parent");
    expectPoint(side->getWorldEndPt(), -1.f, 1.f);
}

TEST(meshBoneUtil, PropagateBonePoseLeavesSkippedChildrenAndTheirSubtrees)
{
    rig r;
    auto c = buildChain(r, 3);
    meshBone* side = r.add(c[0], "side", {1.f, 0.f}, {1.f, 1.f});
    c[0]->setWorldEndPt(glm::vec4(0.f, 1.f, 0.f, 1.f));
    // Skipping b1 by name leaves b1 and its child b2 at their rest places along x, while the
    // sibling side still turns with the root.
    meshBoneUtil::propagateBonePose(c[0], {"b1"});
    expectPoint(c[1]->getWorldStartPt(), 1.f, 0.f);
    expectPoint(c[2]->getWorldStartPt(), 2.f, 0.f);
    expectPoint(side->getWorldStartPt(), 0.f, 1.f);
}

TEST(meshBoneUtil, SetChannelKeysKeysTheNamedCurve)
{
    recordingMotor motor;
    auto* curve = new bezierPathSplineInterpolator(0.f, 0.f);
    motor.setInterpolator("value", curve);
    // The frames are given out of order with frame 5 twice; the curve then holds three keys, with
    // frame 5 read back as value 3 at point 3 and frame 10 at point 6.
    EXPECT_TRUE(meshBoneUtil::setChannelKeys(&motor, "value", {{5.f, 2.f}, {10.f, 4.f}, {5.f, 3.f}}));
    EXPECT_EQ(curve->getKeyCount(), 3);
    EXPECT_EQ(curve->getPoint(3), glm::vec2(5.f, 3.f));
    EXPECT_EQ(curve->getPoint(6), glm::vec2(10.f, 4.f));
    // An unknown channel name makes setChannelKeys return false.
    EXPECT_FALSE(meshBoneUtil::setChannelKeys(&motor, "missing", {{1.f, 1.f}}));
}

TEST(meshBoneUtil, TypeTableFindsRegisteredTypesAndNothingElse)
{
    // The same type value is added twice under two names, giving two entries; getTypeNames lists
    // them alphabetically, not in order of adding.
    meshBoneUtil::boneMotorTypeTable table;
    meshBoneUtil::boneMotorType type;
    type.typeName = "recordingMotor";
    type.make = [] { return std::make_unique<recordingMotor>(); };
    type.channels = {meshBoneUtil::constantChannel("value", 2.f)};
    table.add(type);
    type.typeName = "alphaMotor";
    table.add(type);
    EXPECT_EQ(table.getTypeNames(), (std::vector<std::string>{"alphaMotor", "recordingMotor"}));
    ASSERT_NE(table.find("recordingMotor"), nullptr);
    EXPECT_EQ(table.find("recordingMotor")->channels[0].value({}), 2.f);
    EXPECT_EQ(table.find("meshTeleportMotor"), nullptr);

    // Neither the empty name nor an unregistered one yields a motor.
    EXPECT_EQ(meshBoneUtil::createBoneMotorByType(""), nullptr);
    EXPECT_EQ(meshBoneUtil::createBoneMotorByType("meshScaleBounceMotor"), nullptr);
}

TEST(meshBoneUtil, LastBoneRestEndChannelReadsTheChainEnd)
{
    rig r;
    auto c = buildChain(r, 2);
    // A two-bone chain of unit bones along x ends at (2, 0), so index 0 reads 2 and index 1 reads
    // 0.
    EXPECT_EQ(meshBoneUtil::lastBoneRestEndChannel("targetX", 0).value(c), 2.f);
    EXPECT_EQ(meshBoneUtil::lastBoneRestEndChannel("targetY", 1).value(c), 0.f);
}

/*
 * Tests the rotate IK motor, which moves its target clockwise round an ellipse centred on targetX
 * and targetY and solves the chain towards it. rotateChain sets every track to a constant and
 * calls updateInterpolators, so the target methods can be called directly without a motor step.
 * updateTarget turns an angle by speed times the time step and places the point through
 * computeEllipsePoint, with one scale for each half. updateArcTarget instead walks a 50-sample arc
 * table by distance. Further tests cover the ellipse handle, a one-bone chain, and the reset done
 * by setupFromBones.
 */
#include "EngineCore/motors/bone/meshIKRotateMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/ikTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bonetest;
using namespace iktest;

namespace {

// A float pi used to build expected angles.
const float kPi = 3.14159265f;

struct rotateChain {
    rig r;
    std::vector<meshBone*> bones;
    meshIKRotateMotor motor;

    explicit rotateChain(const std::map<std::string, float>& values, int n = 3)
    {
        bones = buildChain(r, n);
        motor.addBones(bones);
        motor.setupFromBones();
        // Defaults: a unit circle at (5, 7) with all scales 1, and speed 0 so the target stays
        // still.
        std::map<std::string, float> all = {{"targetX", 5.f}, {"targetY", 7.f},  {"speed", 0.f},
                                            {"phase", 0.f},   {"width", 1.f},    {"height", 1.f},
                                            {"scaleLeft", 1.f}, {"scaleRight", 1.f}, {"scaleTop", 1.f},
                                            {"scaleBottom", 1.f}};
        for (const auto& v : values)
            all[v.first] = v.second;
        setConstants(motor, all);
        // Loads the constants so the direct calls to updateTarget and the arc methods see them
        // without a motor step.
        motor.updateInterpolators();
    }
};

} // namespace

TEST(meshIKRotateMotor, StillTargetRestsAtTheRightHandEnd)
{
    rotateChain c({{"width", 2.f}, {"scaleRight", 1.5f}});
    c.motor.updateTarget();
    // Width and the right-hand scale act together, placing the right-hand end 2 * 1.5 = 3 from the
    // centre.
    EXPECT_NEAR(c.motor.getTargetPoint().x, 5.f + 3.f, 1e-5f);
    EXPECT_NEAR(c.motor.getTargetPoint().y, 7.f, 1e-5f);
}

TEST(meshIKRotateMotor, QuarterTurnPerStepPutsTheTargetBelowTheCentre)
{
    // speed 12 pi with a time step of 1/24: -pi/2 after one step, where the
    // bottom half's scale applies.
    rotateChain c({{"width", 2.f}, {"height", 1.f}, {"speed", 12.f * kPi}});
    // This manager is never attached; it only shows the default step that an unattached motor
    // uses.
    meshBonesMotorManager manager;
    EXPECT_FLOAT_EQ(manager.getTimeStep(), 1.f / 24.f);
    c.motor.updateTarget();
    // 12 pi * 1/24 = pi/2, turned clockwise, so the angle is negative.
    EXPECT_NEAR(c.motor.getRotationAngle(), -kPi / 2.f, 1e-6f);
    EXPECT_NEAR(c.motor.getTargetPoint().x, 5.f, 1e-5f);
    EXPECT_NEAR(c.motor.getTargetPoint().y, 6.f, 1e-5f);

    rotateChain squashed({{"width", 2.f}, {"height", 1.f}, {"speed", 12.f * kPi}, {"scaleBottom", 3.f}});
    squashed.motor.updateTarget();
    // scaleBottom 3 stretches the lower half: y = 7 - 1 * 3 = 4.
    EXPECT_NEAR(squashed.motor.getTargetPoint().y, 4.f, 1e-5f);
}

TEST(meshIKRotateMotor, TheAttachedManagersTimeStepDrivesTheTurn)
{
    // speed 12 pi: a quarter turn in the default 1/24 s, a half turn in 1/12 s
    for (const auto& [step, angle] : {std::pair<float, float>{1.f / 24.f, -kPi / 2.f}, {1.f / 12.f, -kPi}}) {
        rotateChain c({{"width", 2.f}, {"height", 1.f}, {"speed", 12.f * kPi}});
        meshBonesMotorManager manager;
        manager.setTimeStep(step);
        // Once attached, the manager's own time step sets the turn, here 1/12 * 12 pi = pi.
        c.motor.setManager(&manager);
        c.motor.updateTarget();
        EXPECT_NEAR(c.motor.getRotationAngle(), angle, 1e-5f) << step;
        // The manager is declared after the chain in the loop body, so it is destroyed first.
        // Detaching here keeps the motor from holding a pointer to it.
        c.motor.setManager(nullptr);
    }
}

TEST(meshIKRotateMotor, EachScaleActsOnlyOnItsHalf)
{
    struct caseData {
        float degrees;  // wrapped phase angle of the target
        float expectX, expectY;
    };
    // scaleLeft 2, scaleTop 3, scaleRight and scaleBottom 1, unit circle at (5, 7).
    const caseData cases[] = {{45.f, 5.f + std::cos(kPi / 4.f), 7.f + 3.f * std::sin(kPi / 4.f)},
                              {135.f, 5.f - 2.f * std::cos(kPi / 4.f), 7.f + 3.f * std::sin(kPi / 4.f)},
                              {225.f, 5.f - 2.f * std::cos(kPi / 4.f), 7.f - std::sin(kPi / 4.f)},
                              {315.f, 5.f + std::cos(kPi / 4.f), 7.f - std::sin(kPi / 4.f)}};
    for (const caseData& cd : cases) {
        rotateChain c({{"scaleLeft", 2.f}, {"scaleTop", 3.f}});
        // The same angle is passed in radians and in degrees.
        c.motor.computeEllipsePoint(degreesToRadians(cd.degrees), cd.degrees);
        EXPECT_NEAR(c.motor.getTargetPoint().x, cd.expectX, 1e-5f) << cd.degrees;
        EXPECT_NEAR(c.motor.getTargetPoint().y, cd.expectY, 1e-5f) << cd.degrees;
    }
}

TEST(meshIKRotateMotor, PhaseShiftsTheAngleBySpeedTimesPhase)
{
    rotateChain base({{"speed", 2.f}});
    rotateChain shifted({{"speed", 2.f}, {"phase", 1.f}});
    base.motor.updateTarget();
    shifted.motor.updateTarget();
    float a0 = 0.f, q0 = 0.f, a1 = 0.f, q1 = 0.f;
    base.motor.getPhaseAngle(a0, q0);
    shifted.motor.getPhaseAngle(a1, q1);
    // phase 1 times speed 2 moves the angle back by 2 radians.
    EXPECT_NEAR(a1 - a0, -2.f, 1e-6f);
    EXPECT_GE(q1, 0.f);
    // The degree angle is wrapped into [0, 360).
    EXPECT_LT(q1, 360.f);
}

TEST(meshIKRotateMotor, ArcTableOfAUnitCircle)
{
    rotateChain c({});
    c.motor.buildArcTable();
    const auto& samples = c.motor.getArcSamples();
    ASSERT_EQ(samples.size(), 50u);
    // A 50-sided polygon inscribed in the circle: just below 2 pi.
    const float twoPi = 2.f * kPi;
    EXPECT_LT(c.motor.getArcLength(), twoPi);
    // The perimeter of a 50-sided polygon of radius 1 is 50 * 2 sin(pi/50) = 100 sin(pi/50), about
    // 6.2790, against 2 pi, about 6.2832.
    EXPECT_NEAR(c.motor.getArcLength(), 100.f * std::sin(kPi / 50.f), 1e-4f);
    // Sample 0 is the right-hand end; the samples run clockwise.
    EXPECT_NEAR(samples[0].position.x, 6.f, 1e-5f);
    EXPECT_NEAR(samples[0].position.y, 7.f, 1e-5f);
    EXPECT_LT(samples[1].position.y, 7.f);
    const glm::vec3 start = c.motor.getArcPointAt(0.f);
    EXPECT_NEAR(start.x, 6.f, 1e-5f);
    EXPECT_NEAR(start.y, 7.f, 1e-5f);
    // Just below the full length: on the closing segment, near the start.
    const glm::vec3 closing = c.motor.getArcPointAt(c.motor.getArcLength() - 0.01f);
    // Clockwise, so the last sample lies just above the right-hand end.
    EXPECT_GT(samples[49].position.y, 7.f);
    EXPECT_LT(closing.y, samples[49].position.y);
    EXPECT_GT(closing.y, 7.f);
    // The closing segment is a straight chord back to sample 0, so 0.01 before the full length
    // lies 0.01 from that sample.
    EXPECT_NEAR(glm::distance(closing, samples[0].position), 0.01f, 1e-4f);
    // A quarter of the way: the bottom.
    const glm::vec3 bottom = c.motor.getArcPointAt(c.motor.getArcLength() * 0.25f);
    EXPECT_NEAR(bottom.x, 5.f, 1e-4f);
    // The y tolerance is loose because the polygon's chord points sit slightly inside the circle.
    EXPECT_NEAR(bottom.y, 6.f, 2e-3f);
}

TEST(meshIKRotateMotor, NegativePhaseWrapsLikeItsPositiveCounterpart)
{
    // A phase of -0.25 wraps round to 0.75 of the way.
    rotateChain negative({{"phase", -0.25f}, {"speed", 1.f}});
    rotateChain positive({{"phase", 0.75f}, {"speed", 1.f}});
    negative.motor.updateArcTarget();
    positive.motor.updateArcTarget();
    EXPECT_NEAR(negative.motor.getTargetPoint().x, positive.motor.getTargetPoint().x, 1e-5f);
    EXPECT_NEAR(negative.motor.getTargetPoint().y, positive.motor.getTargetPoint().y, 1e-5f);
    // Three quarters clockwise from the right-hand end is the top.
    EXPECT_NEAR(positive.motor.getTargetPoint().x, 5.f, 1e-4f);
    EXPECT_NEAR(positive.motor.getTargetPoint().y, 8.f, 2e-3f);
    // The arc distance advances by |speed| / 10 per step.
    EXPECT_NEAR(positive.motor.getArcDistance(), 0.1f, 1e-7f);

    rotateChain c({});
    c.motor.buildArcTable();
    const float length = c.motor.getArcLength();
    // Distances wrap into [0, length): -0.25 L gives 0.75 L, and 2.5 L gives 0.5 L.
    EXPECT_NEAR(c.motor.wrapArcDistance(-0.25f * length), 0.75f * length, 1e-5f);
    EXPECT_NEAR(c.motor.wrapArcDistance(2.5f * length), 0.5f * length, 1e-4f);
}

TEST(meshIKRotateMotor, EllipseOfNoSizeKeepsTheArcTargetAtItsCentre)
{
    rotateChain c({{"width", 0.f}, {"height", 0.f}, {"speed", 3.f}});
    c.motor.updateArcTarget();
    EXPECT_EQ(c.motor.getArcLength(), 0.f);
    EXPECT_EQ(c.motor.getTargetPoint(), glm::vec3(5.f, 7.f, 0.f));
    // With no length, wrapArcDistance gives 0.
    EXPECT_EQ(c.motor.wrapArcDistance(1.f), 0.f);
}

TEST(meshIKRotateMotor, TipFollowsTheCirclingTarget)
{
    // A two-bone arm from (0,0) circling a target of radius 0.5 around (1.2, 0.8).
    rotateChain c({{"targetX", 1.2f}, {"targetY", 0.8f}, {"width", 0.5f}, {"height", 0.5f}, {"speed", 6.f}}, 2);
    // No limits, so the elbow may bend whichever way the target needs.
    c.motor.setValidIKAngles(meshIKMotor::kAnglesAll);
    for (int frame = 0; frame < 24; ++frame) {
        stepMotor(c.motor);
        const glm::vec3 t = c.motor.getTargetPoint();
        EXPECT_NEAR(glm::distance(glm::vec2(t), glm::vec2(1.2f, 0.8f)), 0.5f, 1e-5f);
        EXPECT_NEAR(glm::distance(glm::vec2(c.bones.back()->getWorldEndPt()), glm::vec2(t)), 0.f, 3e-3f);
    }
    // Clockwise: after 24 steps at speed 6 the angle is -6 radians.
    EXPECT_NEAR(c.motor.getRotationAngle(), -6.f, 1e-4f);
}

TEST(meshIKRotateMotor, ChainOfOneBoneNeitherMovesNorAdvances)
{
    rotateChain c({{"speed", 5.f}}, 1);
    stepMotor(c.motor);
    // A one-bone chain does not advance its angle.
    EXPECT_EQ(c.motor.getRotationAngle(), 0.f);
    expectPoint(c.bones[0]->getWorldEndPt(), 1.f, 0.f);
}

TEST(meshIKRotateMotor, EllipseHandleShowsAndKeysTheTargetArea)
{
    rotateChain c({});
    ASSERT_EQ(c.motor.getGuiNodes().size(), 1u);
    auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(c.motor.getGuiNodes()[0].get());
    ASSERT_NE(handle, nullptr);
    // The handle is the tip joint after three bones and carries the last bone's name.
    EXPECT_EQ(handle->index, 3);
    EXPECT_EQ(handle->name, "b2");
    EXPECT_FALSE(handle->ground);
    EXPECT_EQ(handle->groundY, -1.f);

    c.motor.setInterpolator("width", new bezierPathSplineInterpolator(0.f, 4.f));
    c.motor.setInterpolator("scaleTop", new bezierPathSplineInterpolator(0.f, 0.5f));
    c.motor.updateGuiNodes(0.f);
    EXPECT_EQ(handle->position, glm::vec3(5.f, 7.f, 0.f));
    EXPECT_EQ(handle->circleWidth, 4.f);  // from the keyframe track
    // height stays the constant field value, since only width was given a keyframe track.
    EXPECT_EQ(handle->circleHeight, 1.f);  // the field
    EXPECT_EQ(handle->scaleTop, 0.5f);

    handle->position = glm::vec3(-1.f, -2.f, 0.f);
    handle->circleWidth = 9.f;
    handle->circleHeight = 8.f;
    // Stores the position into the target constants, and width and height into their tracks at
    // frame 0.
    c.motor.storeGuiNode(0, 0.f);
    EXPECT_EQ(static_cast<constantInterpolator*>(c.motor.getInterpolator("targetX"))->constValue, -1.f);
    EXPECT_EQ(static_cast<constantInterpolator*>(c.motor.getInterpolator("targetY"))->constValue, -2.f);
    EXPECT_EQ(c.motor.getInterpolator("width")->getValueAt(0.f), 9.f);
    EXPECT_EQ(static_cast<constantInterpolator*>(c.motor.getInterpolator("height"))->constValue, 8.f);
}

TEST(meshIKRotateMotor, SetupRestartsTheAngleAndTheArc)
{
    rotateChain c({{"speed", 4.f}});
    stepMotor(c.motor);
    // Both the ellipse angle and the arc distance are moved away from zero before the reset.
    c.motor.updateArcTarget();
    EXPECT_NE(c.motor.getRotationAngle(), 0.f);
    EXPECT_NE(c.motor.getArcDistance(), 0.f);
    // setupFromBones zeroes the angle and the arc distance and empties the arc table.
    c.motor.setupFromBones();
    EXPECT_EQ(c.motor.getRotationAngle(), 0.f);
    EXPECT_EQ(c.motor.getArcDistance(), 0.f);
    EXPECT_EQ(c.motor.getArcLength(), 0.f);
    EXPECT_TRUE(c.motor.getArcSamples().empty());
}

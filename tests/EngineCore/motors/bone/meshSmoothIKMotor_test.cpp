/*
 * Checks the smooth IK motor by posing chains of unit bones and reading back joints, curve control
 * points and its GUI handle. A reachable target lays the joints on a quadratic curve from the
 * chain start to the target through a solved bend point, each joint at its rest parameter along
 * the chain, and the angle mode picks the side of the bend. The rotate variant first moves the
 * target around an ellipse each step, and its setup restarts that rotation.
 */
#include "EngineCore/motors/bone/meshSmoothIKMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/ikTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bonetest;
using namespace iktest;

namespace {

// A straight chain of four unit bones along +x from the origin.
template <typename Motor>
struct smoothChain {
    rig r;
    std::vector<meshBone*> bones;
    Motor motor;

    // Bones are added and the angle mode set before setupFromBones reads the straight rest chain.
    explicit smoothChain(int32_t mode, int n = 4)
    {
        bones = buildChain(r, n);
        motor.addBones(bones);
        motor.setValidIKAngles(mode);
        motor.setupFromBones();
    }

    void stepTo(float x, float y, float bendRatio = 0.5f)
    {
        // The target and bend ratio go in as named constants, then one step poses the chain from
        // them.
        setConstants(motor, {{"targetX", x}, {"targetY", y}, {"bendRatio", bendRatio}});
        stepMotor(motor);
    }

    std::vector<glm::vec2> joints() const
    {
        // Drops z from each joint; n bones give n + 1 joints.
        std::vector<glm::vec2> out;
        for (const glm::vec3& j : motor.getJointPoints())
            out.emplace_back(j.x, j.y);
        return out;
    }
};

glm::vec2 quadratic(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, float t)
{
    // Quadratic Bezier from a to c with control b, weights (1 - t)², 2t(1 - t) and t².
    return a * ((1.f - t) * (1.f - t)) + b * (2.f * t * (1.f - t)) + c * (t * t);
}

} // namespace

TEST(meshSmoothIKMotor, StraightChainWithItsTargetAtTheTipKeepsTheRestPose)
{
    // Modes 0, 1 and 2 all keep the rest pose when the target is the tip (4,0).
    for (int32_t mode : {0, 1, 2}) {
        smoothChain<meshSmoothIKMotor> c(mode);
        c.stepTo(4.f, 0.f);
        for (int i = 0; i < 4; ++i) {
            expectPoint(c.bones[i]->getWorldStartPt(), float(i), 0.f, "start");
            expectPoint(c.bones[i]->getWorldEndPt(), float(i + 1), 0.f, "end");
        }
    }
}

TEST(meshSmoothIKMotor, SidewaysTargetLaysTheJointsOnOneSmoothArc)
{
    smoothChain<meshSmoothIKMotor> c(meshIKMotor::kAnglesPositive);
    // The target is sqrt(11.25), about 3.35, from the origin, under the reach of 4, so the tip
    // gets there and the chain must bend.
    c.stepTo(3.f, 1.5f);
    const std::vector<glm::vec2> j = c.joints();
    ASSERT_EQ(j.size(), 5u);
    // Root and tip: the chain start and the (reachable) target.
    EXPECT_NEAR(glm::distance(j[0], glm::vec2(0.f, 0.f)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(j[4], glm::vec2(3.f, 1.5f)), 0.f, 1e-4f);
    // The solved bend point is 2 from both ends; every joint lies on the
    // curve at its rest parameter (0, 1/4, 1/2, 3/4, 1).
    const glm::vec2 bend(glm::vec3(c.motor.getCurveControlPoints()[1]));
    EXPECT_NEAR(glm::length(bend), 2.f, 1e-4f);
    EXPECT_NEAR(glm::distance(bend, glm::vec2(3.f, 1.5f)), 2.f, 1e-4f);
    // For unit bones joint i's rest parameter is its distance i along the chain over the total 4.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::distance(j[i], quadratic(j[0], bend, j[4], i / 4.f)), 0.f, 1e-4f) << i;
    // One smooth arc: every joint turns the same way.
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(turnBetween(c.bones[i - 1], c.bones[i]), 0.f) << i;
}

TEST(meshSmoothIKMotor, PositiveAndNegativeBendsAreMirrorImages)
{
    // Targets straight ahead at 2.5 and 1 are closer than the reach 4 and force a bend; each
    // joint's x is compared with the mirror's x and y with its negated y.
    for (const glm::vec2 target : {glm::vec2(2.5f, 0.f), glm::vec2(1.f, 0.f)}) {
        smoothChain<meshSmoothIKMotor> positive(meshIKMotor::kAnglesPositive);
        smoothChain<meshSmoothIKMotor> negative(meshIKMotor::kAnglesNegative);
        smoothChain<meshSmoothIKMotor> all(meshIKMotor::kAnglesAll);
        positive.stepTo(target.x, target.y);
        negative.stepTo(target.x, target.y);
        all.stepTo(target.x, target.y);
        const auto p = positive.joints();
        const auto n = negative.joints();
        bool bends = false;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].x, n[i].x, 1e-5f) << i;
            EXPECT_NEAR(p[i].y, -n[i].y, 1e-5f) << i;
            bends = bends || std::fabs(p[i].y) > 0.1f;
        }
        // Requiring some joint off the axis keeps a straight pose from passing the mirror check
        // trivially.
        EXPECT_TRUE(bends);
        // Positive turns the bend counter-clockwise, so the bend point (and
        // the middle of the curve) falls below the line to a target ahead; All
        // bends like Negative.
        EXPECT_LT(p[2].y, 0.f);
        EXPECT_TRUE(sameBits(posedPoints(all.bones), posedPoints(negative.bones)));
    }
}

TEST(meshSmoothIKMotor, TargetBeyondReachStraightensTheChainTowardsIt)
{
    smoothChain<meshSmoothIKMotor> c(meshIKMotor::kAnglesPositive);
    // (-6,8) is 10 away, beyond the reach 4, along the direction (-0.6, 0.8).
    c.stepTo(-6.f, 8.f);
    const glm::vec2 dir(-0.6f, 0.8f);
    const auto j = c.joints();
    for (size_t i = 0; i < j.size(); ++i) {
        // On the line towards the target, at its rest distance along the chain.
        EXPECT_NEAR(j[i].x * dir.y - j[i].y * dir.x, 0.f, 1e-4f) << i;
        EXPECT_NEAR(glm::dot(j[i], dir), float(i), 1e-4f) << i;
    }
    // Every bone points along the target direction.
    for (meshBone* b : c.bones)
        EXPECT_NEAR(glm::dot(posedDir(b), dir), 1.f, 1e-5f) << b->getName();
}

TEST(meshSmoothIKMotor, ReachIsTheStraightDistanceBetweenTheEndJoints)
{
    // A bent rest chain: (0,0)-(1,0)-(1,1); its end joints are sqrt 2 apart.
    rig r;
    meshBone* a = r.add(nullptr, "a", {0.f, 0.f}, {1.f, 0.f});
    meshBone* b = r.add(a, "b", {1.f, 0.f}, {1.f, 1.f});
    meshSmoothIKMotor motor;
    motor.addBones({a, b});
    motor.setupFromBones();
    setConstants(motor, {{"targetX", 0.f}, {"targetY", 5.f}, {"bendRatio", 0.5f}});
    stepMotor(motor);
    // The tip ends sqrt 2 from the origin toward the far target, so the reach is the rest distance
    // between the end joints, not the summed bone length of 2.
    EXPECT_NEAR(glm::length(glm::vec2(glm::vec3(motor.getJointPoints().back()))), std::sqrt(2.f), 1e-5f);
}

TEST(meshSmoothIKMotor, BendRatioAtAnEndGivesAStraightLineTowardsTheTarget)
{
    // Ratios 0 and 1 must still give finite joints on the line from the origin toward (2,2).
    for (float ratio : {0.f, 1.f}) {
        smoothChain<meshSmoothIKMotor> c(meshIKMotor::kAnglesPositive);
        c.stepTo(2.f, 2.f, ratio);
        const glm::vec2 dir = glm::normalize(glm::vec2(2.f, 2.f));
        for (const glm::vec2& j : c.joints()) {
            ASSERT_TRUE(std::isfinite(j.x) && std::isfinite(j.y));
            EXPECT_NEAR(j.x * dir.y - j.y * dir.x, 0.f, 1e-4f) << ratio;
        }
    }
}

TEST(meshSmoothIKMotor, HandleSitsOnTheThirdControlPoint)
{
    smoothChain<meshSmoothIKMotor> c(meshIKMotor::kAnglesPositive);
    // One translate handle with index 2, named after the last bone, sits at the rest tip (4,0,0);
    // four bones give a chain of 3 and five rest joints.
    ASSERT_EQ(c.motor.getGuiNodes().size(), 1u);
    const meshBoneGuiNode* handle = c.motor.getGuiNodes()[0].get();
    EXPECT_NE(dynamic_cast<const meshBoneGuiTranslateNode*>(handle), nullptr);
    EXPECT_EQ(handle->index, 2);
    EXPECT_EQ(handle->name, "b3");
    EXPECT_EQ(handle->position, glm::vec3(4.f, 0.f, 0.f));
    EXPECT_EQ(c.motor.getChain().size(), 3u);
    EXPECT_EQ(c.motor.getRestJointCopy().size(), 5u);
}

TEST(meshSmoothIKMotor, ChainOfOneBoneIsLeftAlone)
{
    // A single bone ignores the target (0,1) and keeps its rest end (1,0).
    smoothChain<meshSmoothIKMotor> c(meshIKMotor::kAnglesPositive, 1);
    c.stepTo(0.f, 1.f);
    expectPoint(c.bones[0]->getWorldEndPt(), 1.f, 0.f);

    // A motor with no bones can be set up and stepped and offers no handle.
    meshSmoothIKMotor empty;
    empty.setupFromBones();
    stepMotor(empty);
    EXPECT_TRUE(empty.getGuiNodes().empty());
}

TEST(meshSmoothIKRotateMotor, StillTargetRestsAtTheRightHandEndOfItsEllipse)
{
    smoothChain<meshSmoothIKRotateMotor> c(meshIKMotor::kAnglesPositive);
    // With speed and phase 0 the target sits at the ellipse's right end: centre x 2 plus width 1
    // times scaleRight 1.5 gives 3.5, y the centre's 1.
    setConstants(c.motor, {{"targetX", 2.f},    {"targetY", 1.f},   {"speed", 0.f},      {"phase", 0.f},
                           {"width", 1.f},      {"height", 1.f},    {"scaleLeft", 1.f},  {"scaleRight", 1.5f},
                           {"scaleTop", 1.f},   {"scaleBottom", 1.f}, {"bendRatio", 0.5f}});
    stepMotor(c.motor);
    EXPECT_NEAR(c.motor.getTargetPoint().x, 3.5f, 1e-6f);
    EXPECT_NEAR(c.motor.getTargetPoint().y, 1.f, 1e-6f);
    EXPECT_NEAR(glm::distance(glm::vec2(glm::vec3(c.motor.getJointPoints().back())), glm::vec2(3.5f, 1.f)), 0.f,
                1e-4f);
}

TEST(meshSmoothIKRotateMotor, TargetCirclesClockwiseAndRestartsOnSetup)
{
    smoothChain<meshSmoothIKRotateMotor> c(meshIKMotor::kAnglesPositive);
    // This speed moves the target a quarter of the ellipse per step, clockwise from the right end:
    // the first step reaches the bottom (2, 0.5) with height 0.5, the second the left end, x = 1.
    const float quarterTurnSpeed = 12.f * 3.14159265f;
    setConstants(c.motor, {{"targetX", 2.f},    {"targetY", 1.f},   {"speed", quarterTurnSpeed}, {"phase", 0.f},
                           {"width", 1.f},      {"height", 0.5f},   {"scaleLeft", 1.f},  {"scaleRight", 1.f},
                           {"scaleTop", 1.f},   {"scaleBottom", 1.f}, {"bendRatio", 0.5f}});
    stepMotor(c.motor);
    EXPECT_NEAR(c.motor.getTargetPoint().x, 2.f, 1e-5f);
    EXPECT_NEAR(c.motor.getTargetPoint().y, 0.5f, 1e-5f);
    stepMotor(c.motor);
    EXPECT_NEAR(c.motor.getTargetPoint().x, 1.f, 1e-5f);
    c.motor.setupFromBones();
    // Setup resets the accumulated rotation angle to 0.
    EXPECT_EQ(c.motor.getRotationAngle(), 0.f);

    auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(c.motor.getGuiNodes().back().get());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->index, 2);
    // The translate-scale handle, index 2, sits at the ellipse centre (2,1,0) with circle height
    // 0.5 and ground false.
    c.motor.updateGuiNodes(0.f);
    EXPECT_EQ(handle->position, glm::vec3(2.f, 1.f, 0.f));
    EXPECT_EQ(handle->circleHeight, 0.5f);
    EXPECT_FALSE(handle->ground);
}

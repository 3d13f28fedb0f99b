#include "EngineCore/motors/bone/meshLegMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/ikTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace bonetest;
using namespace iktest;

namespace {

// The installed starting values, target aside.
std::map<std::string, float> installedValues()
{
    return {{"speed", 2.f},       {"phase", 0.f},      {"scaleLeft", 1.f},   {"scaleRight", 1.f},
            {"scaleTop", 1.f},    {"scaleBottom", 1.f}, {"width", 1.f},      {"height", 1.f},
            {"liftTime", 50.f},   {"liftSpeed", 10.f},  {"landTime", 10.f},  {"landSpeed", 10.f},
            {"liftAngle", -70.f}, {"landAngle", 10.f},  {"footPhase", 30.f}, {"smartGroundActive", 1.f},
            {"smartGroundY", -1.f}, {"smartFootScale", 2.f}};
}

// Thigh (0,0.5)-(0,-0.5), shin to (0,-1.5), foot to (0.6,-1.5): a leg of
// reach 2 whose hip is close enough to the ground at -1 that the circling
// ankle would sink below it.
struct leg {
    rig r;
    std::vector<meshBone*> bones;
    meshLegMotor motor;

    explicit leg(const std::map<std::string, float>& overrides)
    {
        meshBone* thigh = r.add(nullptr, "thigh", {0.f, 0.5f}, {0.f, -0.5f});
        meshBone* shin = r.add(thigh, "shin", {0.f, -0.5f}, {0.f, -1.5f});
        meshBone* foot = r.add(shin, "foot", {0.f, -1.5f}, {0.6f, -1.5f});
        bones = {thigh, shin, foot};
        motor.addBones(bones);
        motor.setupFromBones();
        std::map<std::string, float> values = installedValues();
        values["targetX"] = 0.3f;
        values["targetY"] = -0.6f;
        for (const auto& v : overrides)
            values[v.first] = v.second;
        setConstants(motor, values);
    }

    glm::vec2 joint(int i) const { return glm::vec2(motor.getJointPoints()[static_cast<size_t>(i)]); }
};

} // namespace

TEST(meshLegMotor, FootPhaseShiftsTheCyclePercent)
{
    struct caseData {
        float footPhase;
        float turnDegrees;  // clockwise turn after one step
        float expected;
    };
    // 288 degrees clockwise is 80% of the cycle; 30 more wraps round to 10.
    const caseData cases[] = {{30.f, 288.f, 10.f}, {0.f, 288.f, 80.f}, {30.f, 180.f, 80.f}, {60.f, 288.f, 40.f}};
    for (const caseData& cd : cases) {
        leg l({{"footPhase", cd.footPhase}, {"smartGroundActive", 0.f},
               {"speed", degreesToRadians(cd.turnDegrees) * 24.f}});
        l.motor.updateInterpolators();
        l.motor.updateTarget();
        EXPECT_NEAR(l.motor.getCyclePercent(), cd.expected, 1e-3f) << cd.footPhase << " at " << cd.turnDegrees;
    }
}

TEST(meshLegMotor, SmartGroundKeepsAnkleAndToeOnOrAboveTheGround)
{
    leg l({});
    float lowestAnkle = 1e9f;
    for (int frame = 0; frame < 240; ++frame) {
        stepMotor(l.motor);
        const meshBone* foot = l.bones[2];
        // The foot bone starts at the ankle; it only takes the direction from
        // ankle to toe point, so its own end may pass a toe point that the
        // ground pulled up closer than the foot's length.
        EXPECT_GE(foot->getWorldStartPt().y, -1.f - 1e-4f) << "frame " << frame;
        EXPECT_GE(l.joint(2).y, -1.f) << "frame " << frame;
        EXPECT_GE(l.joint(3).y, -1.f) << "frame " << frame;
        lowestAnkle = std::min(lowestAnkle, l.joint(2).y);
        // The foot bone keeps its length.
        EXPECT_NEAR(glm::distance(foot->getWorldStartPt(), foot->getWorldEndPt()), 0.6f, 1e-4f);
    }
    // The ground did hold the ankle up.
    EXPECT_EQ(lowestAnkle, -1.f);

    // Without smart ground the same leg sinks below the line.
    leg free({{"smartGroundActive", 0.f}});
    float lowest = 1e9f;
    for (int frame = 0; frame < 240; ++frame) {
        stepMotor(free.motor);
        lowest = std::min(lowest, free.joint(2).y);
    }
    EXPECT_LT(lowest, -1.1f);
}

TEST(meshLegMotor, SmartFootScaleStretchesOnlyTheToePoint)
{
    for (float scale : {1.f, 2.f}) {
        leg l({{"smartFootScale", scale}, {"smartGroundY", -100.f}});
        stepMotor(l.motor);
        EXPECT_NEAR(glm::distance(l.joint(2), l.joint(3)), 0.6f * scale, 1e-5f);
        EXPECT_NEAR(glm::distance(l.bones[2]->getWorldStartPt(), l.bones[2]->getWorldEndPt()), 0.6f, 1e-4f);
    }
}

TEST(meshLegMotor, NegativeSpeedSwapsLiftAndLandOnTheGround)
{
    // Halfway round the arc (left of the ellipse) the foot takes the lift
    // angle, or the land angle when the target runs backwards.
    struct caseData {
        float speed;
        float expectDegrees;
    };
    for (const caseData cd : {caseData{1.f, -70.f}, caseData{-1.f, 10.f}}) {
        leg l({{"phase", 0.5f}, {"speed", cd.speed}, {"smartGroundY", -100.f}});
        stepMotor(l.motor);
        const glm::vec2 footDir = l.joint(3) - l.joint(2);
        EXPECT_NEAR(radiansToDegrees(std::atan2(footDir.y, footDir.x)), cd.expectDegrees, 1e-3f);
    }
}

TEST(meshLegMotor, TransitionRatesAreClampedBetweenOneAndNinetyNinePercent)
{
    struct caseData {
        float liftSpeed;
        float rate;
    };
    const caseData cases[] = {{99.f, 0.99f}, {150.f, 0.99f}, {50.f, 0.5f}, {1.f, 0.01f}, {-20.f, 0.01f}};
    for (const caseData& cd : cases) {
        // Lift and land at 0: the whole cycle eases towards the lift angle.
        leg l({{"smartGroundActive", 0.f}, {"liftTime", 0.f}, {"landTime", 0.f}, {"liftSpeed", cd.liftSpeed},
               {"liftAngle", 0.f}});
        stepMotor(l.motor);
        EXPECT_FALSE(l.motor.isFirstStep());
        EXPECT_EQ(l.motor.getFootAngle(), 0.f);  // first step: taken directly
        setConstant(l.motor, "liftAngle", -100.f);
        stepMotor(l.motor);
        EXPECT_NEAR(l.motor.getFootAngle(), -100.f * cd.rate, 1e-4f) << cd.liftSpeed;
    }
}

TEST(meshLegMotor, FootEasesBetweenTheLiftAndLandAngles)
{
    leg l({{"smartGroundActive", 0.f}});
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int frame = 0; frame < 400; ++frame) {
        stepMotor(l.motor);
        lowest = std::min(lowest, l.motor.getFootAngle());
        highest = std::max(highest, l.motor.getFootAngle());
        const glm::vec2 footDir = l.joint(3) - l.joint(2);
        EXPECT_NEAR(radiansToDegrees(std::atan2(footDir.y, footDir.x)), l.motor.getFootAngle(), 1e-3f);
    }
    EXPECT_GE(lowest, -70.f);
    EXPECT_LE(highest, 10.f);
    EXPECT_LT(lowest, -50.f);
    EXPECT_GT(highest, 0.f);
}

TEST(meshLegMotor, PositiveBendsTheKneeTheOtherWay)
{
    auto kneeSide = [](int32_t mode) {
        leg l({{"smartGroundActive", 0.f}, {"speed", 0.f}, {"width", 0.f}, {"height", 0.f}});
        l.motor.setValidIKAngles(mode);
        stepMotor(l.motor);
        const glm::vec2 hip = l.joint(0);
        const glm::vec2 a = l.joint(2) - hip;
        const glm::vec2 k = l.joint(1) - hip;
        EXPECT_NEAR(glm::distance(l.joint(2), glm::vec2(0.3f, -0.6f)), 0.f, 1e-4f);
        return a.x * k.y - a.y * k.x > 0.f;
    };
    const bool positive = kneeSide(meshIKMotor::kAnglesPositive);
    EXPECT_NE(positive, kneeSide(meshIKMotor::kAnglesAll));
    EXPECT_NE(positive, kneeSide(meshIKMotor::kAnglesNegative));
}

TEST(meshLegMotor, EqualLiftAndLandTimesTakeTheTargetAngleAtOnce)
{
    // footPhase puts the first step at or past the lift time, where the
    // transition's span of |liftTime - landTime| = 0 is divided by
    for (float footPhase : {0.f, 45.f, 70.f}) {
        leg l({{"smartGroundActive", 0.f}, {"liftTime", 40.f}, {"landTime", 40.f}, {"liftSpeed", 30.f},
               {"landSpeed", 30.f}, {"liftAngle", 30.f}, {"landAngle", -20.f}, {"footPhase", footPhase}});
        stepMotor(l.motor);
        if (footPhase > 0.f) {
            ASSERT_GE(l.motor.getCyclePercent(), 40.f) << footPhase;
        }
        EXPECT_FLOAT_EQ(l.motor.getFootAngle(), 30.f) << footPhase;
        for (int frame = 0; frame < 50; ++frame) {
            stepMotor(l.motor);
            ASSERT_TRUE(std::isfinite(l.motor.getFootAngle())) << frame;
        }
    }
}

TEST(meshLegMotor, LegWithoutThreeBonesIsLeftAlone)
{
    rig r;
    std::vector<meshBone*> bones = buildChain(r, 2);
    meshLegMotor motor;
    motor.addBones(bones);
    motor.setupFromBones();
    EXPECT_FALSE(motor.hasEnoughBones());
    setConstants(motor, installedValues());
    setConstants(motor, {{"targetX", 0.f}, {"targetY", -1.f}});
    stepMotor(motor);
    expectPoint(bones[1]->getWorldEndPt(), 2.f, 0.f);
    EXPECT_EQ(motor.getArcDistance(), 0.f);
}

TEST(meshLegMotor, HandleShowsTheGroundLine)
{
    leg l({});
    l.motor.updateInterpolators();
    l.motor.updateGuiNodes(0.f);
    auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(l.motor.getGuiNodes().back().get());
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->ground);
    EXPECT_EQ(handle->groundY, -1.f);
    EXPECT_EQ(handle->name, "foot");
}

TEST(meshLegMotor, SetupMakesTheNextStepPlaceTheFootDirectly)
{
    leg l({});
    EXPECT_TRUE(l.motor.isFirstStep());
    stepMotor(l.motor);
    EXPECT_FALSE(l.motor.isFirstStep());
    l.motor.setupFromBones();
    EXPECT_TRUE(l.motor.isFirstStep());
}

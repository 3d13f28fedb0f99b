/*
 * Tests the oscillating bone motors: the factory builds the rotate, move and custom cycle and path
 * bone motors by type name but refuses the scale bounce motor, installing keys every channel at
 * time 0, and stepping the manager moves bones by the expected sine values. Each test builds a
 * rig, installs a motor through bonetest::install, may override channels with key(), then calls
 * startBake before manager.step(). The expected values assume each step advances time by 1/24 from
 * the bake start. A step places a child in the parent frame held before that step, so a child
 * follows its parent one step later.
 */
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshAnimDataCapture.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"
#include "EngineCore/motors/bone/meshMoveBounceMotor.h"
#include "EngineCore/motors/bone/meshPathBoneMotor.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/meshRotateCycleMotor.h"
#include "EngineCore/motors/bone/meshScaleBounceMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using bonetest::install;
using bonetest::key;
using bonetest::startBake;

// Builds a homogeneous point with z 0 and w 1, so 2D coordinates can be passed wherever world
// points are glm::vec4.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

constexpr float kPi = 3.14159265358979f;

// A chain along x from the origin: `count` bones, each `length` long, ids
// from 1, posed at rest with their parent frames computed.
struct chainRig {
    bonetest::rig r;
    meshBone* root = nullptr;
    std::vector<meshBone*> bones;
    // Bone i runs from (length*i, 0) to (length*(i+1), 0) and is added under the previous bone.
    // For example, count 3 gives (0,0)-(10,0), (10,0)-(20,0) and (20,0)-(30,0), a chain in which
    // each bone's start is its parent's end.
    explicit chainRig(int count, float length = 10.f)
    {
        meshBone* parent = nullptr;
        for (int i = 0; i < count; ++i) {
            const float x = length * static_cast<float>(i);
            parent = r.add(parent, "b" + std::to_string(i), {x, 0.f}, {x + length, 0.f});
            bones.push_back(parent);
        }
        // Read from the rig only after every bone is added, so it names the first bone of the
        // chain.
        root = r.root;
    }
};

// Returns the world direction from start to end in degrees, in the range atan2 gives. For example,
// (0,0)-(0,10) gives 90 and (0,10)-(-10,10) gives 180.
float angleOf(const meshBone* bone)
{
    const glm::vec4 d = bone->getWorldEndPt() - bone->getWorldStartPt();
    return std::atan2(d.y, d.x) * 180.f / kPi;
}

} // namespace

TEST(cycleMotorFamily, TypesAreMadeByNameAndScaleBounceIsNotOffered)
{
    for (const char* type : {"meshRotateCycleMotor", "meshMoveBounceMotor", "meshCustomCycleMotor",
                             "meshPathBoneMotor"}) {
        auto motor = meshBoneUtil::createBoneMotorByType(type);
        ASSERT_NE(motor, nullptr) << type;
        EXPECT_EQ(motor->getTypeName(), type);
    }
    // The scale bounce type is refused both by the plain factory and by createBoneMotor. The
    // manager stays empty, so a failed create adds no motor.
    EXPECT_EQ(meshBoneUtil::createBoneMotorByType("meshScaleBounceMotor"), nullptr);
    meshBonesMotorManager manager;
    chainRig rig(1);
    std::string error;
    EXPECT_FALSE(meshBoneUtil::createBoneMotor(&manager, "meshScaleBounceMotor", rig.bones, error, 0.f));
    EXPECT_TRUE(manager.getMotors().empty());

    EXPECT_EQ(getPropertyDescription("meshRotateCycleMotor", "speed"), "Determines how quickly the system rotates.");
    // A property with no help text yields an empty string rather than failing.
    EXPECT_EQ(getPropertyDescription("meshRotateCycleMotor", "pivotX"), "");
    EXPECT_EQ(getPropertyDescription("meshPathBoneMotor", "offsetY"), "Y dispalcement along the curve");
}

TEST(cycleMotorFamily, InstallerKeysEveryPropertyAtTheInstallFrame)
{
    struct installCase {
        const char* type;
        std::vector<std::pair<const char*, float>> keys;
    };
    // Each row lists every channel the installer creates together with its value at time 0. The
    // size check on the next lines means no extra channel is allowed either.
    const installCase cases[] = {
        {"meshRotateCycleMotor",
         {{"startAngle", -90.f}, {"endAngle", 90.f}, {"phase", 0.f}, {"speed", 1.f}, {"pivotX", 0.f}, {"pivotY", 0.f}}},
        {"meshMoveBounceMotor",
         {{"ampX", 1.f}, {"ampY", 2.f}, {"speedX", 10.f}, {"speedY", 3.f}, {"phaseX", 0.5f}, {"phaseY", 1.7f}}},
        {"meshCustomCycleMotor",
         {{"dispX", 0.f}, {"dispY", 0.f}, {"phase", 0.f}, {"scale", 1.f}, {"speed", 25.f}, {"angle", 0.f}}},
        {"meshPathBoneMotor",
         {{"speed", 1.f}, {"angle", 0.f}, {"scale", 1.f}, {"timeOffset", 1.f}, {"offsetX", 0.f}, {"offsetY", 0.f},
          {"keepLength", 0.f}, {"manualPathTime", -1.f}}},
    };
    for (const auto& c : cases) {
        meshBonesMotorManager manager;
        chainRig rig(3);
        meshBonesMotor* motor = install(manager, c.type, rig.bones);
        ASSERT_NE(motor, nullptr) << c.type;
        EXPECT_EQ(motor->getInterpolators().size(), c.keys.size()) << c.type;
        for (const auto& k : c.keys) {
            basicInterpolator* interp = motor->getInterpolator(k.first);
            ASSERT_NE(interp, nullptr) << c.type << " " << k.first;
            EXPECT_FLOAT_EQ(interp->getValueAt(0.f), k.second) << c.type << " " << k.first;
        }
    }
}

TEST(meshRotateCycleMotor, FirstStepTurnsAboutThreePointSevenFiveDegrees)
{
    meshBonesMotorManager manager;
    chainRig rig(1);
    install(manager, "meshRotateCycleMotor", rig.bones);
    startBake(manager, 0.f);
    manager.step();
    // Traced for speed 1 and one step of t = 1/24: sin(0.041667) = 0.041655, halved and raised by
    // 0.5 gives 0.520827. Multiplied by 180 that is 93.7489, and minus 90 it is 3.7489 degrees,
    // which the next check also states as a literal.
    const double expected = -90.0 + 180.0 * (0.5 * std::sin(1.0 / 24.0) + 0.5);
    EXPECT_NEAR(angleOf(rig.root), expected, 1e-4);
    EXPECT_NEAR(angleOf(rig.root), 3.7489, 1e-3);
    // The default pivot (0, 0) is the bone's start, so the start stays put and the length of 10 is
    // kept.
    EXPECT_NEAR(rig.root->getWorldStartPt().x, 0.f, 1e-5f);
    EXPECT_NEAR(glm::length(rig.root->getWorldEndPt() - rig.root->getWorldStartPt()), 10.f, 1e-4f);
}

TEST(meshRotateCycleMotor, EqualAnglesHoldAFixedTurnAboutThePivot)
{
    meshBonesMotorManager manager;
    chainRig rig(1);
    meshBonesMotor* motor = install(manager, "meshRotateCycleMotor", rig.bones);
    key(motor, "startAngle", 30.f);
    key(motor, "endAngle", 30.f);
    key(motor, "pivotX", 10.f);  // turn about the bone's end
    startBake(manager, 0.f);
    // With startAngle equal to endAngle the sine term is multiplied by zero, so every step gives
    // the same 30 degrees. The end at (10, 0) stays fixed because the pivot sits there.
    for (int i = 0; i < 20; ++i) {
        manager.step();
        EXPECT_NEAR(angleOf(rig.root), 30.f, 1e-3f) << i;
        EXPECT_NEAR(rig.root->getWorldEndPt().x, 10.f, 1e-4f) << i;
        EXPECT_NEAR(rig.root->getWorldEndPt().y, 0.f, 1e-4f) << i;
    }
}

TEST(meshRotateCycleMotor, ChildBoneIsPlacedInItsParentsFrameFromBeforeTheRun)
{
    meshBonesMotorManager manager;
    chainRig rig(2);
    meshBonesMotor* motor = install(manager, "meshRotateCycleMotor", rig.bones);
    key(motor, "startAngle", 90.f);
    key(motor, "endAngle", 90.f);
    startBake(manager, 0.f);
    manager.step();
    // both turn by 90 degrees about their own start in the frame the parent
    // had before this step: the child's start has not moved yet
    EXPECT_NEAR(angleOf(rig.bones[0]), 90.f, 1e-3f);
    EXPECT_NEAR(angleOf(rig.bones[1]), 90.f, 1e-3f);
    EXPECT_NEAR(rig.bones[1]->getWorldStartPt().x, 10.f, 1e-4f);
    manager.step();
    // the next step sees the parent's turned frame: the child starts at the
    // parent's end (0, 10) and points along -x
    bonetest::expectPoint(rig.bones[1]->getWorldStartPt(), 0.f, 10.f, "child start");
    // The child's world angle is the parent's 90 plus its own 90, so 180, and it runs back along
    // -x by its length of 10.
    bonetest::expectPoint(rig.bones[1]->getWorldEndPt(), -10.f, 10.f, "child end");
}

TEST(meshMoveBounceMotor, FirstStepOffsetsByTheInstalledSines)
{
    meshBonesMotorManager manager;
    chainRig rig(1);
    install(manager, "meshMoveBounceMotor", rig.bones);
    startBake(manager, 0.f);
    manager.step();
    // Each offset is amplitude * sin(speed * t + phase), using the installed values. For x that is
    // 1 * sin(10/24 + 0.5), and for y it is 2 * sin(3/24 + 1.7). The second step at t = 2/24 gives
    // the 20/24 and 6/24 arguments checked below.
    const float ox = static_cast<float>(std::sin(10.0 / 24.0 + 0.5));
    const float oy = static_cast<float>(2.0 * std::sin(3.0 / 24.0 + 1.7));
    EXPECT_NEAR(rig.root->getWorldStartPt().x, ox, 1e-5f);
    EXPECT_NEAR(rig.root->getWorldStartPt().y, oy, 1e-5f);
    // Start and end shift by the same offset, so the bone translates without turning.
    EXPECT_NEAR(rig.root->getWorldEndPt().x, 10.f + ox, 1e-5f);
    EXPECT_NEAR(rig.root->getWorldEndPt().y, oy, 1e-5f);
    manager.step();
    EXPECT_NEAR(rig.root->getWorldStartPt().x, std::sin(20.0 / 24.0 + 0.5), 1e-5);
    EXPECT_NEAR(rig.root->getWorldStartPt().y, 2.0 * std::sin(6.0 / 24.0 + 1.7), 1e-5);
}

TEST(meshMoveBounceMotor, OffsetTurnsWithTheParent)
{
    meshBonesMotorManager manager;
    chainRig rig(2);
    // pose the parent turned by 90 degrees about its start
    rig.root->setWorldEndPt(pt(0, 10));
    rig.root->computeParentTransforms();
    // Only the child gets the motor, so any turn in its offset comes from the parent's frame.
    install(manager, "meshMoveBounceMotor", {rig.bones[1]});
    startBake(manager, 0.f);
    manager.step();
    const float ox = static_cast<float>(std::sin(10.0 / 24.0 + 0.5));
    const float oy = static_cast<float>(2.0 * std::sin(3.0 / 24.0 + 1.7));
    // child rest start (10, 0) in the parent frame lands at (0, 10); the
    // offset (ox, oy) turns into (-oy, ox)
    EXPECT_NEAR(rig.bones[1]->getWorldStartPt().x, -oy, 1e-4f);
    EXPECT_NEAR(rig.bones[1]->getWorldStartPt().y, 10.f + ox, 1e-4f);
}

TEST(meshScaleBounceMotor, StretchesTheVerticalExtentByTheSineOfTime)
{
    meshBonesMotorManager manager;
    meshBone bone("s", pt(0, 0), pt(4, 8));
    bone.resetToWorldRestPts();
    // Built by hand because the factory refuses this type. It is given only speed 1, phase 0 and
    // scale 2, and the expected factor is sin(0.5) * 2 = 0.9589.
    auto motor = std::make_unique<meshScaleBounceMotor>();
    ASSERT_TRUE(motor->addBones({&bone}));
    motor->setInterpolator("speed", std::make_unique<bezierPathSplineInterpolator>(0.f, 1.f));
    motor->setInterpolator("phase", std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    motor->setInterpolator("scale", std::make_unique<bezierPathSplineInterpolator>(0.f, 2.f));
    manager.addMotor(std::move(motor));
    startBake(manager, 0.5f);
    // Captures stdout during the step. The check looks for the first five characters of the
    // printed factor, for example "0.958" from "0.958851".
    vxtest::StdoutCapture out;
    manager.step();
    const float f = static_cast<float>(std::sin(0.5) * 2.0);
    EXPECT_TRUE(out.contains(std::to_string(f).substr(0, 5)));
    // Only the vertical extent scales: x stays 4 while y becomes 8 * 0.9589 = 7.67.
    EXPECT_NEAR(bone.getWorldEndPt().x, 4.f, 1e-5f);
    EXPECT_NEAR(bone.getWorldEndPt().y, 8.f * f, 1e-4f);

    // it saves itself with the base type
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::prepareNodeWrite(manager.getMotors()[0].get(), doc);
    // getType reports the base class name even though the motor's type name differs.
    EXPECT_EQ(manager.getMotors()[0]->getType(), "meshBonesMotor");
}

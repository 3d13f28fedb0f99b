// Installing, making and reloading the IK family through the motor-type table.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshIKMotor.h"
#include "EngineCore/motors/bone/meshLegMotor.h"
#include "EngineCore/motors/bone/meshSmoothIKMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/ikTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;
using namespace iktest;

namespace {

// The five IK-family type names that the factory and the installers are checked against.
const char* const kIKTypes[] = {"meshIKMotor", "meshIKRotateMotor", "meshLegMotor", "meshSmoothIKMotor",
                                "meshSmoothIKRotateMotor"};

// Returns the first n bones; n must not exceed bones.size(), because the end iterator is formed
// without a check.
std::vector<meshBone*> firstBones(const std::vector<meshBone*>& bones, size_t n)
{
    return std::vector<meshBone*>(bones.begin(), bones.begin() + static_cast<long>(n));
}

// Returns the value of a channel's first key, or -12345 when the channel is missing or is not a
// bezier spline, so a wrong channel shows as a plain mismatch.
float firstKeyValue(const meshBonesMotor& motor, const std::string& property)
{
    auto* track = dynamic_cast<const bezierPathSplineInterpolator*>(motor.getInterpolator(property));
    return track ? track->getPoint(0).y : -12345.f;
}

} // namespace

TEST(meshIKMotorTypes, FactoryMakesEveryIKClassByItsName)
{
    for (const char* name : kIKTypes) {
        // Every name must give a motor whose type name matches and which casts to meshIKMotor, so
        // all five share the IK base.
        std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType(name);
        ASSERT_NE(motor, nullptr) << name;
        EXPECT_EQ(motor->getTypeName(), name);
        EXPECT_NE(dynamic_cast<meshIKMotor*>(motor.get()), nullptr);
        rapidjson::Document doc;
        doc.SetObject();
        // getType is compared only after prepareNodeWrite has run on a JSON document.
        dataExSerialize::prepareNodeWrite(motor.get(), doc);
        EXPECT_EQ(motor->getType(), name);
    }
}

TEST(meshIKMotorTypes, InstallersRefuseTooFewBonesWithTheirMessage)
{
    struct caseData {
        const char* type;
        size_t bones;
        const char* message;
    };
    // The plain, rotate and smooth motors need at least two bones, while the leg motor needs
    // exactly three, so both two and four bones are refused.
    const caseData cases[] = {
        {"meshIKMotor", 1, "You need at least 2 bones to install this motor!"},
        {"meshIKRotateMotor", 1, "You need at least 2 bones to install this motor!"},
        {"meshSmoothIKMotor", 1, "You need at least 2 bones to install this motor!"},
        {"meshSmoothIKRotateMotor", 1, "You need at least 2 bones to install this motor!"},
        {"meshLegMotor", 2, "You need 3 bones to install this motor!"},
        {"meshLegMotor", 4, "You need 3 bones to install this motor!"},
    };
    for (const caseData& cd : cases) {
        rig r;
        // Each case gets a fresh four-bone rig and manager, so a refused install leaves nothing
        // behind for the next case.
        std::vector<meshBone*> bones = buildChain(r, 4);
        meshBonesMotorManager manager;
        std::string error;
        // createBoneMotor and installBoneMotor must report the same message, and a refusal leaves
        // the manager with no motor.
        EXPECT_FALSE(meshBoneUtil::createBoneMotor(&manager, cd.type, firstBones(bones, cd.bones), error, 0.f))
            << cd.type;
        EXPECT_EQ(error, cd.message) << cd.type << " on " << cd.bones;
        EXPECT_TRUE(manager.getMotors().empty());

        std::string viaInstall;
        EXPECT_FALSE(meshBoneUtil::installBoneMotor(&manager, firstBones(bones, cd.bones), cd.type, viaInstall, 0.f));
        EXPECT_EQ(viaInstall, cd.message);
    }
}

TEST(meshIKMotorTypes, InstalledMotorsStartWithTheirChannelsAndHoldTheRestPose)
{
    struct caseData {
        const char* type;
        size_t bones;
        std::map<std::string, float> keys;
    };
    // The rotate motors' ten channels with their first-key values; the leg motor adds ten more for
    // twenty, and the smooth rotate motor adds bendRatio for eleven.
    const std::map<std::string, float> rotate = {{"targetX", 3.f}, {"targetY", 0.f},    {"speed", 2.f},
                                                 {"phase", 0.f},   {"scaleLeft", 1.f},  {"scaleRight", 1.f},
                                                 {"scaleTop", 1.f}, {"scaleBottom", 1.f}, {"width", 1.f},
                                                 {"height", 1.f}};
    std::map<std::string, float> leg = rotate;
    leg.insert({{"liftTime", 50.f}, {"liftSpeed", 10.f}, {"landTime", 10.f}, {"landSpeed", 10.f},
                {"liftAngle", -70.f}, {"landAngle", 10.f}, {"footPhase", 30.f}, {"smartGroundActive", 1.f},
                {"smartGroundY", -1.f}, {"smartFootScale", 2.f}});
    std::map<std::string, float> smoothRotate = rotate;
    smoothRotate["bendRatio"] = 0.5f;
    const caseData cases[] = {
        {"meshIKMotor", 3, {{"targetX", 3.f}, {"targetY", 0.f}}},
        {"meshSmoothIKMotor", 3, {{"targetX", 3.f}, {"targetY", 0.f}, {"bendRatio", 0.5f}}},
        {"meshIKRotateMotor", 3, rotate},
        {"meshLegMotor", 3, leg},
        {"meshSmoothIKRotateMotor", 3, smoothRotate},
    };
    for (const caseData& cd : cases) {
        rig r;
        std::vector<meshBone*> bones = buildChain(r, 3);
        meshBonesMotorManager manager;
        std::string error;
        vxtest::StdoutCapture out;
        // The motor is installed at frame 5; the checks below read each channel's first key.
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(&manager, bones, cd.type, error, 5.f)) << cd.type;
        // The first motor in a manager is named motor_1, and the install is announced on stdout.
        EXPECT_TRUE(out.contains(std::string("Installing new motor of type: ") + cd.type + " with name: motor_1"));
        ASSERT_EQ(manager.getMotors().size(), 1u);
        const meshBonesMotor& motor = *manager.getMotors()[0];
        // Equal counts show that no channel is missing or extra for the type.
        EXPECT_EQ(motor.getInterpolators().size(), cd.keys.size()) << cd.type;
        for (const auto& key : cd.keys)
            EXPECT_FLOAT_EQ(firstKeyValue(motor, key.first), key.second) << cd.type << " " << key.first;
        // Every IK-family motor starts Positive.
        EXPECT_EQ(dynamic_cast<const meshIKMotor&>(motor).getValidIKAngles(), meshIKMotor::kAnglesPositive);
    }

    // The plain and smooth IK motors hold the rest pose once stepped.
    for (const char* type : {"meshIKMotor", "meshSmoothIKMotor"}) {
        rig r;
        std::vector<meshBone*> bones = buildChain(r, 3);
        meshBonesMotorManager manager;
        std::string error;
        vxtest::StdoutCapture quiet;
        // buildChain gives a straight chain of unit bones along +x, as the checks below assume,
        // and the initial target (3,0) is its end, so stepping should leave every bone at rest.
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(&manager, bones, type, error, 0.f));
        manager.resetAllMotors(0.f);
        // Two steps are taken, so the pose has to stay put across repeated solves, not only on the
        // first one.
        manager.step();
        manager.step();
        for (int i = 0; i < 3; ++i) {
            expectPoint(bones[i]->getWorldStartPt(), float(i), 0.f, type);
            expectPoint(bones[i]->getWorldEndPt(), float(i + 1), 0.f, type);
        }
    }
}

TEST(meshIKMotorTypes, ManagerSavesAndReloadsTheFamily)
{
    rig r;
    std::vector<meshBone*> legBones = buildChain(r, 3);
    // tail1 hangs down from the first leg bone's end at (1,0), and tail2 continues it, giving a
    // second chain for the smooth IK rotate motor.
    meshBone* tail1 = r.add(legBones[0], "tail1", {1.f, 0.f}, {1.f, -1.f});
    meshBone* tail2 = r.add(tail1, "tail2", {1.f, -1.f}, {1.f, -2.f});
    meshBonesMotorManager manager;
    std::string error;
    {
        vxtest::StdoutCapture quiet;
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(&manager, legBones, "meshLegMotor", error, 0.f));
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(&manager, {tail1, tail2}, "meshSmoothIKRotateMotor", error, 0.f));
    }
    ASSERT_EQ(manager.getMotors().size(), 2u);
    // The second motor is switched to Negative before saving, so the round trip has a non-default
    // angle mode to carry.
    dynamic_cast<meshIKMotor&>(*manager.getMotors()[1]).setValidIKAngles(meshIKMotor::kAnglesNegative);

    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::prepareNodeWrite(&manager, doc);
    manager.dataWrite(doc);

    meshBonesMotorManager loaded;
    // Reading back resolves bone ids against every bone in the rig, and the motors are found again
    // by their saved names motor_1 and motor_2.
    loaded.dataReadBack(doc, manager.getJsonValue(), r.all());
    ASSERT_EQ(loaded.getMotors().size(), 2u);
    auto* leg = dynamic_cast<meshLegMotor*>(loaded.findMotor("motor_1"));
    auto* tail = dynamic_cast<meshSmoothIKRotateMotor*>(loaded.findMotor("motor_2"));
    ASSERT_NE(leg, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(leg->getBones(), legBones);
    EXPECT_EQ(tail->getValidIKAngles(), meshIKMotor::kAnglesNegative);
    EXPECT_FLOAT_EQ(firstKeyValue(*leg, "footPhase"), 30.f);
    EXPECT_FLOAT_EQ(firstKeyValue(*tail, "bendRatio"), 0.5f);

    // The reloaded motors step.
    loaded.resetAllMotors(0.f);
    // Ten steps of the reloaded motors must leave every bone end finite, including bones that no
    // motor drives.
    for (int i = 0; i < 10; ++i)
        loaded.step();
    for (meshBone* b : r.all()) {
        EXPECT_TRUE(std::isfinite(b->getWorldEndPt().x) && std::isfinite(b->getWorldEndPt().y)) << b->getName();
    }
}

TEST(meshIKMotorTypes, ConstructorsRegisterTheirPropertyHelp)
{
    // Only the leg and smooth IK rotate motors are constructed here, yet the lookups expect
    // entries under five type names, including meshIKMotor, meshIKRotateMotor and
    // meshSmoothIKMotor.
    meshLegMotor leg;
    meshSmoothIKRotateMotor smoothRotate;
    EXPECT_EQ(getPropertyDescription("meshIKMotor", "targetX"), "The X position of the target point");
    EXPECT_EQ(getPropertyDescription("meshIKRotateMotor", "speed"),
              "Determines how quickly the target arc is traversed.");
    EXPECT_EQ(getPropertyDescription("meshLegMotor", "footPhase"),
              "An offset value allowing you to shift both the lift and land times earlier or later.");
    EXPECT_EQ(getPropertyDescription("meshSmoothIKMotor", "bendRatio"),
              "Determines how far along the chain of bones bending occurs.");
    EXPECT_EQ(getPropertyDescription("meshSmoothIKRotateMotor", "scaleBottom"),
              "A scaling factor on the lower half of the arc.");
    // The help page quotes the description and valid-values text exactly as registered.
    EXPECT_EQ(getPropertyHelpPage("meshLegMotor", "smartGroundY"),
              "<h3>meshLegMotor: smartGroundY</h3><p>The Y coordinate value of where the Smart Ground is for the "
              "foot to automatically place on.<br><b>Valid Values:</b> A in absolute world space Y coordinates for "
              "the Y value of the ground.</p>");
    // The leg's ellipse properties stay under the IK rotate motor's name.
    EXPECT_EQ(getPropertyDescription("meshLegMotor", "speed"), "");
}

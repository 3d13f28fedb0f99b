/*
 * Tests of the bend, smooth-bend and pin-rope physics motors, each installed on a bone chain
 * through a motors manager the way the motor window does. The tests cover default values and how
 * channels map onto getters, the installers' modes and bone-count limits, the motion and stability
 * solvers under gravity and force fields, zero-length bones, saving and reading back, and editing
 * of the rope's pin handle. Each test follows the same order: install, set channels with
 * setChannel, call restartAt0, then step the manager. A channel's value reaches a getter only
 * after the motor is reset and its interpolators updated.
 */
#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"
#include "EngineCore/motors/bone/meshPinRopePhysicsMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bonetest;

namespace {

// A field that returns the same force at every point, so the field's share of a particle's motion
// can be computed by hand in the motion-mode test.
class constantField : public forceFieldMotor {
public:
    explicit constantField(glm::vec2 forceIn) : force(forceIn) {}
    glm::vec2 getForceAt(const glm::vec2&) const override { return force; }
    glm::vec2 force;
};

// Installs a motor of the type on the chain the way the motor window does.
template <typename Motor>
Motor* install(meshBonesMotorManager& manager, const std::string& type, const std::vector<meshBone*>& chain)
{
    // The dynamic_cast turns the installed motor into the requested type and yields null when it
    // is some other type or when install returned null, which is why callers assert on the result.
    return dynamic_cast<Motor*>(bonetest::install(manager, type, chain));
}

void setChannel(interpolatorManager* motor, const std::string& name, float value)
{
    // Swaps the named channel for a spline whose first point holds value. Getters see it only
    // after resetAllToTime and updateInterpolators, or after a manager restart and step.
    motor->setInterpolator(name, new bezierPathSplineInterpolator(0.f, value));
}

void restartAt0(meshBonesMotorManager& manager)
{
    // Tests call this after changing channels or force fields so the next step starts from frame 0
    // and from the rest pose. Motion mode snaps to rest on its first step after a reset.
    manager.resetAllMotors(0.f);
    manager.setTime(0.f);
}

void stepFrames(meshBonesMotorManager& manager, int frames)
{
    for (int f = 0; f < frames; ++f) {
        manager.step();
    }
}

// A NaN or an infinity in any of the three components makes this false.
bool finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

// Damping maps to a factor of velocity kept per step. Between 0 and 100 it falls as 1 - damping /
// 100, so 10 gives 0.9. Negative damping is held at 1, and 150 gives 0.001 instead of the -0.5 the
// line would give.
TEST(meshBendPhysicsMotor, DampingBecomesAVelocityRetentionFactor)
{
    const struct {
        float damping;
        float factor;
    } cases[] = {{0.f, 1.f}, {10.f, 0.9f}, {100.f, 0.f}, {150.f, 0.001f}, {-20.f, 1.f}};
    for (const auto& c : cases) {
        meshBendPhysicsMotor motor;
        setChannel(&motor, "damping", c.damping);
        // Both the reset and the interpolator update are needed before getDampingFactor reflects
        // the channel.
        motor.resetAllToTime(0.f);
        motor.updateInterpolators();
        EXPECT_FLOAT_EQ(motor.getDampingFactor(), c.factor) << c.damping;
    }
}

TEST(meshBendPhysicsMotor, NewMotorValuesAndSetters)
{
    meshBendPhysicsMotor motor;
    // Values on a fresh motor, read before any channel is set or updated.
    EXPECT_EQ(motor.getTypeName(), "meshBendPhysicsMotor");
    EXPECT_FLOAT_EQ(motor.getGravityScale(), 1.f);
    EXPECT_FLOAT_EQ(motor.getStretchStiffness(), 100.f);
    EXPECT_FLOAT_EQ(motor.getReactionFactor(), 0.1f);
    EXPECT_EQ(motor.getPhysicsMode(), 0);
    EXPECT_FALSE(motor.isFirstRun());
    EXPECT_TRUE(motor.isPhysicsMotor());
    EXPECT_TRUE(motor.usesGravity());
    EXPECT_EQ(motor.getRequiredBoneCount(), 2);

    // A gravityFactor of 1 becomes a gravity scale of 0.5. The other three channels pass through
    // unchanged.
    setChannel(&motor, "gravityFactor", 1.f);
    setChannel(&motor, "stiffness", 7.f);
    setChannel(&motor, "stretchStiffness", 8.f);
    setChannel(&motor, "fadeStiffnessRatio", 0.25f);
    motor.resetAllToTime(0.f);
    motor.updateInterpolators();
    EXPECT_FLOAT_EQ(motor.getGravityScale(), 0.5f);
    EXPECT_FLOAT_EQ(motor.getStiffness(), 7.f);
    EXPECT_FLOAT_EQ(motor.getStretchStiffness(), 8.f);
    EXPECT_FLOAT_EQ(motor.getFadeStiffnessRatio(), 0.25f);

    // The help page for damping must contain this text, and fadeStiffnessRatio must have no
    // description.
    EXPECT_NE(getPropertyHelpPage("meshBendPhysicsMotor", "damping").find("Valid Values:</b> Any value > 0."),
              std::string::npos);
    EXPECT_EQ(getPropertyDescription("meshBendPhysicsMotor", "fadeStiffnessRatio"), "");
}

// The bend installer picks mode 1 and starts fadeStiffnessRatio at 1. The smooth installer picks
// mode 0 and starts it at 0.5. Both refuse a single bone.
TEST(meshBendPhysicsMotor, InstallerSetsModesChannelsAndRefusesOneBone)
{
    rig r;
    std::vector<meshBone*> chain = buildChain(r, 3);
    meshBonesMotorManager manager;
    auto* bend = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", chain);
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->getPhysicsMode(), 1);
    // The stiffness channel still reads 0 here because no step has updated it yet.
    EXPECT_EQ(bend->getInterpolatorValue("stiffness"), 0.f); // not stepped yet
    auto* fade = dynamic_cast<bezierPathSplineInterpolator*>(bend->getInterpolator("fadeStiffnessRatio"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getPoint(0).y, 1.f);

    meshBonesMotorManager other;
    auto* smooth = install<meshSmoothBendPhysicsMotor>(other, "meshSmoothBendPhysicsMotor", chain);
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(smooth->getPhysicsMode(), 0);
    EXPECT_EQ(smooth->getTypeName(), "meshSmoothBendPhysicsMotor");
    fade = dynamic_cast<bezierPathSplineInterpolator*>(smooth->getInterpolator("fadeStiffnessRatio"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getPoint(0).y, 0.5f);

    std::string error;
    // createBoneMotor returns false and writes the reason into error when the chain is shorter
    // than the motor needs.
    EXPECT_FALSE(meshBoneUtil::createBoneMotor(&manager, "meshSmoothBendPhysicsMotor", {chain[0]}, error, 0.f));
    EXPECT_EQ(error, "You need at least 2 bones to install this motor!");
    EXPECT_NE(meshBoneUtil::createBoneMotorByType("meshPinRopePhysicsMotor"), nullptr);
}

// In stability mode, each segment's stiffness is the one before it times fadeStiffnessRatio. With
// 0.5 over four segments this gives 25, 12.5, 6.25 and 3.125.
TEST(meshBendPhysicsMotor, StabilitySegmentsFadeTheirStiffness)
{
    rig r;
    meshBonesMotorManager manager;
    auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", buildChain(r, 4));
    motor->setPhysicsMode(0);
    setChannel(motor, "fadeStiffnessRatio", 0.5f);
    restartAt0(manager);
    manager.step();
    const auto& states = motor->getSegmentStates();
    ASSERT_EQ(states.size(), 4u);
    const float expected[] = {25.f, 12.5f, 6.25f, 3.125f};
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_FLOAT_EQ(states[i].stiffness, expected[i]) << i;
        // 0.9 is the same factor that damping 10 gives in the first test.
        EXPECT_FLOAT_EQ(states[i].damping, 0.9f) << i;
    }

    // Motion mode ignores the ratio: its target spring uses stiffness itself,
    // so two motors differing only in the ratio move alike
    rig r2, r3;
    meshBonesMotorManager m2, m3;
    auto* a = install<meshBendPhysicsMotor>(m2, "meshBendPhysicsMotor", buildChain(r2, 4));
    auto* b = install<meshBendPhysicsMotor>(m3, "meshBendPhysicsMotor", buildChain(r3, 4));
    setChannel(b, "fadeStiffnessRatio", 0.2f);
    restartAt0(m2);
    restartAt0(m3);
    stepFrames(m2, 10);
    stepFrames(m3, 10);
    // The two runs must match exactly, not just within a tolerance.
    EXPECT_EQ(a->getJointPoints(), b->getJointPoints());
}

// In each mode, a horizontal four-bone chain with gravity on and stiffness 5 must sag after 30
// frames. Its root joint must stay exactly at the origin, and the last bone must be written to
// follow the joints.
TEST(meshBendPhysicsMotor, GravityBendsAHorizontalChainDownInBothModes)
{
    for (int mode : {0, 1}) {
        rig r;
        meshBonesMotorManager manager;
        auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", buildChain(r, 4));
        motor->setPhysicsMode(mode);
        setChannel(motor, "gravityFactor", 1.f);
        setChannel(motor, "stiffness", 5.f);
        restartAt0(manager);
        stepFrames(manager, 30);
        const glm::vec3 tip = motor->getJointPoints().back();
        EXPECT_LT(tip.y, -0.01f) << "mode " << mode;
        EXPECT_TRUE(finite(tip)) << "mode " << mode;
        // the root joint stays at the anchor
        EXPECT_EQ(motor->getJointPoints().front(), glm::vec3(0.f)) << "mode " << mode;
        EXPECT_LT(r.root->getChildByName("b3")->getWorldEndPt().y, -0.01f) << "bones follow the joints";
    }
}

// buildChain lays unit-length bones along +x from the origin, so joint i rests at (i, 0). With no
// gravity, neither mode may drift more than 1e-4 from there in five frames.
TEST(meshBendPhysicsMotor, WithoutGravityAChainAtRestStaysAtRest)
{
    for (int mode : {0, 1}) {
        rig r;
        meshBonesMotorManager manager;
        auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", buildChain(r, 3));
        motor->setPhysicsMode(mode);
        setChannel(motor, "gravityFactor", 0.f);
        restartAt0(manager);
        stepFrames(manager, 5);
        const auto& joints = motor->getJointPoints();
        for (size_t i = 0; i < joints.size(); ++i) {
            EXPECT_NEAR(joints[i].x, float(i), 1e-4f) << "mode " << mode << " joint " << i;
            EXPECT_NEAR(joints[i].y, 0.f, 1e-4f) << "mode " << mode << " joint " << i;
        }
    }
}

// The chain moves for four frames in the installer's mode 1. After switching to mode 2, which
// neither solver handles, four more steps must leave every joint bit-for-bit where it was.
TEST(meshBendPhysicsMotor, AnUnknownModeLeavesTheChainWhereItWas)
{
    rig r;
    meshBonesMotorManager manager;
    auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", buildChain(r, 3));
    setChannel(motor, "gravityFactor", 1.f);
    restartAt0(manager);
    stepFrames(manager, 4);
    const std::vector<glm::vec3> moved = motor->getJointPoints();
    motor->setPhysicsMode(2);
    stepFrames(manager, 4);
    EXPECT_EQ(motor->getJointPoints(), moved);
}

// The first motion step places the joints on the rest shape and sets each particle's previous
// position equal to its position. Because of that, no velocity is carried into the second step.
TEST(meshBendPhysicsMotor, TheFirstMotionStepSnapsToTheRestShape)
{
    rig r;
    meshBonesMotorManager manager;
    auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", buildChain(r, 3));
    setChannel(motor, "gravityFactor", 1.f);
    restartAt0(manager);
    manager.step();
    EXPECT_FALSE(motor->isFirstRun());
    const auto& joints = motor->getJointPoints();
    for (size_t i = 0; i < joints.size(); ++i) {
        EXPECT_NEAR(joints[i].x, float(i), 1e-5f) << i;
        EXPECT_NEAR(joints[i].y, 0.f, 1e-5f) << i;
        EXPECT_EQ(motor->getParticles()[i].position, motor->getParticles()[i].previous) << i;
    }
}

// Every processed j adds the fields' force at every particle, so particle j
// integrates with j copies of it: after a step from rest (no velocity, no
// springs, no gravity, no velocity kept) it has moved 2 * j * F * h.
TEST(meshBendPhysicsMotor, MotionModeAddsTheFieldForceOncePerProcessedPoint)
{
    rig r;
    meshBonesMotorManager manager;
    forceFieldMotorManager fields;
    manager.setForceFieldMotorManager(&fields);
    auto* field = new constantField({30.f, 1000.f});
    field->setName("push");
    ASSERT_TRUE(fields.addMotor(field));

    auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", buildChain(r, 3));
    setChannel(motor, "gravityFactor", 0.f);
    setChannel(motor, "stiffness", 0.f);
    setChannel(motor, "stretchStiffness", 0.f);
    setChannel(motor, "damping", 100.f);
    restartAt0(manager);
    // The first step after a reset only snaps to rest, so joint 3 is still at x = 3.
    manager.step(); // snaps to rest, fields or not
    EXPECT_NEAR(motor->getJointPoints()[3].x, 3.f, 1e-5f);

    // no listed ids: no field force
    manager.step();
    EXPECT_NEAR(motor->getJointPoints()[3].y, 0.f, 1e-6f);

    // Fields are matched by unique id. The restart replays the snap step, so the second step below
    // is the first that integrates.
    motor->addForceField(field->getUniqueId());
    restartAt0(manager);
    manager.step();
    manager.step();
    // h is the square of 1/48. For particle 3 along y: 2 * 3 * 1000 * h = 6000 / 2304, about
    // 2.604. For particle 2 along x: 2 + 2 * 2 * 30 * h, about 2.052. Damping 100 keeps no
    // velocity, so only the field moves the particles.
    const float h = (1.f / 48.f) * (1.f / 48.f);
    const auto& joints = motor->getJointPoints();
    for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(joints[j].x, float(j) + 2.f * j * 30.f * h, 1e-4f) << j;
        EXPECT_NEAR(joints[j].y, 2.f * j * 1000.f * h, 1e-4f) << j;
    }
    // The anchor joint is pinned, so the field force leaves it at the origin.
    EXPECT_EQ(joints[0], glm::vec3(0.f));
}

// Two middle bones have start equal to end. For each type and each mode, 40 gravity steps must
// leave the rest-shape coordinates, joints and bone ends all finite. The cast to
// meshBendPhysicsMotor must succeed for all three types.
TEST(meshBendPhysicsMotor, ZeroLengthSegmentsNeverGiveNaN)
{
    const char* types[] = {"meshBendPhysicsMotor", "meshSmoothBendPhysicsMotor", "meshPinRopePhysicsMotor"};
    for (const char* type : types) {
        for (int mode : {0, 1}) {
            rig r;
            meshBone* b0 = r.add(nullptr, "b0", {0.f, 0.f}, {1.f, 0.f});
            meshBone* b1 = r.add(b0, "b1", {1.f, 0.f}, {1.f, 0.f}); // no length
            meshBone* b2 = r.add(b1, "b2", {1.f, 0.f}, {1.f, 0.f}); // no length
            meshBone* b3 = r.add(b2, "b3", {1.f, 0.f}, {2.f, 0.f});
            meshBonesMotorManager manager;
            auto* motor = install<meshBendPhysicsMotor>(manager, type, {b0, b1, b2, b3});
            ASSERT_NE(motor, nullptr) << type;
            // The mode set here replaces whatever mode the installer chose.
            motor->setPhysicsMode(mode);
            setChannel(motor, "gravityFactor", 1.f);
            restartAt0(manager);
            stepFrames(manager, 40);
            for (const glm::vec2& c : motor->getRestShapeCoords()) {
                EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << type;
            }
            for (const glm::vec3& p : motor->getJointPoints()) {
                EXPECT_TRUE(finite(p)) << type << " mode " << mode;
            }
            for (meshBone* bone : {b0, b1, b2, b3}) {
                EXPECT_TRUE(finite(glm::vec3(bone->getWorldEndPt()))) << type << " " << bone->getName();
            }
        }
    }
}

// Two bones give three simulated control points and two rest lengths. The particle count must not
// change while stepping.
TEST(meshSmoothBendPhysicsMotor, SimulatesThreeControlPointsAndLaysTheJointsOnTheCurve)
{
    rig r;
    meshBonesMotorManager manager;
    auto* motor = install<meshSmoothBendPhysicsMotor>(manager, "meshSmoothBendPhysicsMotor", buildChain(r, 2));
    EXPECT_EQ(motor->getParticles().size(), 3u);
    EXPECT_EQ(motor->getRestLengths().size(), 2u);
    setChannel(motor, "gravityFactor", 1.f);
    restartAt0(manager);
    stepFrames(manager, 20);
    EXPECT_EQ(motor->getParticles().size(), 3u);
    const auto& controls = motor->getCurveControlPoints();
    const auto& joints = motor->getJointPoints();
    ASSERT_EQ(joints.size(), 3u);
    // The third control point must sag under gravity.
    EXPECT_LT(controls[2].y, -0.01f);
    // the ends of the curve are its end control points
    EXPECT_NEAR(joints.front().x, controls.front().x, 1e-5f);
    EXPECT_NEAR(joints.back().y, controls.back().y, 1e-5f);
}

// The mode is saved as physics_mode along with the type, bones and force-field ids. A missing key
// or a value outside the offered choices prints a warning and reads as 0, whatever mode the motor
// had before.
TEST(meshBendPhysicsMotor, PhysicsModeIsSavedAndAMissingOneReadsAsStability)
{
    rig r;
    std::vector<meshBone*> chain = buildChain(r, 3);
    meshBonesMotorManager manager;
    auto* motor = install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", chain);
    motor->addForceField(4);

    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::writeNode(doc, doc, "motor", motor);
    EXPECT_EQ(std::string(doc["motor"]["type"].GetString()), "meshBendPhysicsMotor");
    EXPECT_EQ(doc["motor"]["physics_mode"].GetInt(), 1);

    meshBendPhysicsMotor reread;
    reread.dataReadBack(doc, doc["motor"], r.all());
    EXPECT_EQ(reread.getPhysicsMode(), 1);
    EXPECT_EQ(reread.getBones().size(), 3u);
    EXPECT_TRUE(reread.hasForceField(4));
    EXPECT_NE(reread.getInterpolator("stretchStiffness"), nullptr);

    doc["motor"].RemoveMember("physics_mode");
    meshBendPhysicsMotor old;
    old.setPhysicsMode(1);
    // The warning goes to stdout, so it is captured here to check its text.
    vxtest::StdoutCapture out;
    old.dataReadBack(doc, doc["motor"], r.all());
    EXPECT_TRUE(out.contains("readInt() - Warning, physics_mode not found!"));
    EXPECT_EQ(old.getPhysicsMode(), 0);

    // a mode the descriptor does not offer reads as Stability
    dataExSerialize::writeInt(doc, doc["motor"], "physics_mode", 5);
    meshBendPhysicsMotor unknown;
    unknown.setPhysicsMode(1);
    {
        vxtest::StdoutCapture warned;
        unknown.dataReadBack(doc, doc["motor"], r.all());
        EXPECT_TRUE(warned.contains("meshBendPhysicsMotor::dataReadBack() - Warning, physics_mode 5 is not one of its "
                                    "choices, using 0"));
    }
    EXPECT_EQ(unknown.getPhysicsMode(), 0);

    // The smooth motor must save under its own type name, not under the bend type.
    meshSmoothBendPhysicsMotor smooth;
    rapidjson::Document doc2;
    doc2.SetObject();
    smooth.setName("s");
    dataExSerialize::writeNode(doc2, doc2, "motor", &smooth);
    EXPECT_EQ(std::string(doc2["motor"]["type"].GetString()), "meshSmoothBendPhysicsMotor");
}

// Running a motor that only has bones, with no reset or setup, must produce no joints and leave
// the chain's end at its rest place (3, 0).
TEST(meshBendPhysicsMotor, AStepBeforeSetUpDoesNothing)
{
    rig r;
    std::vector<meshBone*> chain = buildChain(r, 3);
    meshBendPhysicsMotor motor;
    motor.addBones(chain);
    motor.run();
    EXPECT_TRUE(motor.getJointPoints().empty());
    bonetest::expectPoint(chain[2]->getWorldEndPt(), 3.f, 0.f);
}

// ---- Pin rope --------------------------------------------------------------------------

namespace {

// Members are initialised in the order declared. The chain is built in r before the manager
// exists, and the motor is installed last, on both of them.
struct ropeRig {
    rig r;
    std::vector<meshBone*> chain = buildChain(r, 4);
    meshBonesMotorManager manager;
    meshPinRopePhysicsMotor* motor = install<meshPinRopePhysicsMotor>(manager, "meshPinRopePhysicsMotor", chain);
};

} // namespace

// Four bones give five particles. The first and last are pinned and the middle is free. A single
// translate handle sits on joint 4 at the last bone's rest end (4, 0) and is named after that
// bone.
TEST(meshPinRopePhysicsMotor, InstalledRopeIsPinnedAtBothEndsWithAHandleOnTheLastJoint)
{
    ropeRig rope;
    ASSERT_NE(rope.motor, nullptr);
    EXPECT_EQ(rope.motor->getTypeName(), "meshPinRopePhysicsMotor");
    EXPECT_EQ(rope.motor->getRequiredBoneCount(), 3);
    EXPECT_TRUE(rope.motor->hasTargetNodes());
    EXPECT_FLOAT_EQ(rope.motor->getReactionFactor(), 1.f);
    EXPECT_EQ(rope.motor->getPhysicsMode(), 1);
    const auto& particles = rope.motor->getParticles();
    ASSERT_EQ(particles.size(), 5u);
    EXPECT_TRUE(particles.front().pinned);
    EXPECT_TRUE(particles.back().pinned);
    EXPECT_FALSE(particles[2].pinned);
    ASSERT_EQ(rope.motor->getGuiNodes().size(), 1u);
    const meshBoneGuiNode& handle = *rope.motor->getGuiNodes()[0];
    EXPECT_NE(dynamic_cast<const meshBoneGuiTranslateNode*>(&handle), nullptr);
    EXPECT_EQ(handle.index, 4);
    EXPECT_EQ(handle.name, "b3");
    EXPECT_EQ(handle.position, glm::vec3(4.f, 0.f, 0.f));

    auto* pinX = dynamic_cast<bezierPathSplineInterpolator*>(rope.motor->getInterpolator("pinX"));
    ASSERT_NE(pinX, nullptr);
    // pinX starts at 4, the x of the last bone's rest end.
    EXPECT_EQ(pinX->getPoint(0).y, 4.f); // the last bone's rest end
    EXPECT_NE(getPropertyDescription("meshPinRopePhysicsMotor", "stiffness"), "");
    EXPECT_EQ(getPropertyDescription("meshPinRopePhysicsMotor", "pinY"), "Determines the target point in Y");

    std::string error;
    // With two bones the rope installer refuses, because the rope needs three.
    EXPECT_FALSE(meshBoneUtil::createBoneMotor(&rope.manager, "meshPinRopePhysicsMotor",
                                               {rope.chain[0], rope.chain[1]}, error, 0.f));
    EXPECT_EQ(error, "You need at least 3 bones to install this motor!");
}

// On every frame, the last joint must sit exactly on the pin and the joint before it one rest
// length away. rest length 4 belongs to the segment ending at joint 4. The last bone's end must
// follow the pin.
TEST(meshPinRopePhysicsMotor, TheEndSitsOnThePinAndTheJointBeforeItOneRestLengthAway)
{
    ropeRig rope;
    forceFieldMotorManager fields;
    rope.manager.setForceFieldMotorManager(&fields);
    setChannel(rope.motor, "gravityFactor", 1.f);
    setChannel(rope.motor, "pinX", 3.f);
    setChannel(rope.motor, "pinY", -1.5f);
    restartAt0(rope.manager);
    for (int frame = 0; frame < 25; ++frame) {
        rope.manager.step();
        const auto& joints = rope.motor->getJointPoints();
        ASSERT_EQ(joints[4], glm::vec3(3.f, -1.5f, 0.f)) << frame;
        const float restLength = rope.motor->getParticleRestLengths()[4];
        EXPECT_NEAR(glm::length(joints[3] - joints[4]), restLength, 1e-5f) << frame;
        EXPECT_TRUE(finite(joints[2])) << frame;
    }
    meshBone* last = rope.chain[3];
    EXPECT_NEAR(last->getWorldEndPt().x, 3.f, 1e-4f);
    EXPECT_NEAR(last->getWorldEndPt().y, -1.5f, 1e-4f);
}

// Both ropes are stepped the same way, and only one has a listed field. Their joints must still
// match exactly.
TEST(meshPinRopePhysicsMotor, ForceFieldsHaveNoEffectOnTheRope)
{
    ropeRig plain, pushed;
    forceFieldMotorManager fields;
    auto* field = new constantField({500.f, 500.f});
    field->setName("push");
    ASSERT_TRUE(fields.addMotor(field));
    pushed.manager.setForceFieldMotorManager(&fields);
    pushed.motor->addForceField(field->getUniqueId());
    for (ropeRig* rope : {&plain, &pushed}) {
        setChannel(rope->motor, "gravityFactor", 1.f);
        restartAt0(rope->manager);
        stepFrames(rope->manager, 10);
    }
    EXPECT_EQ(plain.motor->getJointPoints(), pushed.motor->getJointPoints());
}

// storeGuiNode keys the pins at frame 6 from the handle, and getValueAt(6 * dt) reads that frame
// back. updateGuiNodes copies the keyed values into the handle.
TEST(meshPinRopePhysicsMotor, HandleKeysTheBezierPinsAndSetsConstantOnes)
{
    ropeRig rope;
    auto& handle = *rope.motor->getGuiNodes()[0];
    handle.position = glm::vec3(2.5f, 1.25f, 0.f);
    rope.motor->storeGuiNode(0, 6.f);
    auto* pinX = dynamic_cast<bezierPathSplineInterpolator*>(rope.motor->getInterpolator("pinX"));
    auto* pinY = dynamic_cast<bezierPathSplineInterpolator*>(rope.motor->getInterpolator("pinY"));
    ASSERT_TRUE(pinX && pinY);
    EXPECT_FLOAT_EQ(pinX->getValueAt(6.f * pinX->dt), 2.5f);
    EXPECT_FLOAT_EQ(pinY->getValueAt(6.f * pinY->dt), 1.25f);

    handle.position = glm::vec3(0.f);
    rope.motor->updateGuiNodes(6.f);
    EXPECT_FLOAT_EQ(handle.position.x, 2.5f);
    EXPECT_FLOAT_EQ(handle.position.y, 1.25f);

    // nudges: only the first set flag counts
    rope.motor->transformNodeKeys(true, false, true, false, 6.f, 2.f);
    EXPECT_FLOAT_EQ(pinX->getValueAt(6.f * pinX->dt), 2.f);
    EXPECT_FLOAT_EQ(pinY->getValueAt(6.f * pinY->dt), 1.25f);
    rope.motor->transformNodeKeys(false, false, false, true, 6.f, 2.f);
    EXPECT_FLOAT_EQ(pinY->getValueAt(6.f * pinY->dt), 0.75f);

    // constant pins take the handle's value but are neither shown nor nudged
    rope.motor->setInterpolator("pinX", new constantInterpolator(0.f));
    handle.position = glm::vec3(9.f, 8.f, 0.f);
    // Storing into a constant pinX overwrites its constValue with the handle's x. The handle's y
    // of 8 is keyed into the spline pinY at frame 6.
    rope.motor->storeGuiNode(0, 6.f);
    EXPECT_FLOAT_EQ(static_cast<constantInterpolator*>(rope.motor->getInterpolator("pinX"))->constValue, 9.f);
    handle.position = glm::vec3(0.f);
    rope.motor->updateGuiNodes(6.f);
    EXPECT_EQ(handle.position, glm::vec3(0.f));
    // pinY must still read 8 after this call.
    rope.motor->transformNodeKeys(false, false, true, false, 6.f, 2.f);
    EXPECT_FLOAT_EQ(pinY->getValueAt(6.f * pinY->dt), 8.f);
    // Index 5 has no handle, and the test only requires the call to return.
    rope.motor->storeGuiNode(5, 6.f); // no such handle
}

TEST(meshPinRopePhysicsMotor, CollectedNodeKeysGoIntoThePinChannels)
{
    ropeRig rope;
    // Keys arrive as (frame, value) pairs, the x list for pinX and the y list for pinY. Two keys
    // each, with the last at frame 10.
    rope.motor->collectNodeKeys({{0.f, 1.f}, {10.f, 2.f}}, {{0.f, -1.f}, {10.f, -3.f}});
    auto* pinX = dynamic_cast<bezierPathSplineInterpolator*>(rope.motor->getInterpolator("pinX"));
    auto* pinY = dynamic_cast<bezierPathSplineInterpolator*>(rope.motor->getInterpolator("pinY"));
    ASSERT_TRUE(pinX && pinY);
    EXPECT_EQ(pinX->getKeyCount(), 2);
    EXPECT_FLOAT_EQ(pinX->getValueAt(10.f * pinX->dt), 2.f);
    EXPECT_FLOAT_EQ(pinY->getValueAt(10.f * pinY->dt), -3.f);
    EXPECT_EQ(pinX->getLastFrame(), 10);
}

// Three physics motors on a branched rig are saved and read back through the manager. The reread
// motors must come back in the same order, with the same type names, the modes their installers
// chose (1, 0, 1) and the same bones.
TEST(meshBendPhysicsMotor, ManagerSavesAndRebuildsEveryPhysicsMotorByTypeName)
{
    rig r;
    meshBone* b0 = r.add(nullptr, "b0", {0.f, 0.f}, {1.f, 0.f});
    meshBone* b1 = r.add(b0, "b1", {1.f, 0.f}, {2.f, 0.f});
    meshBone* b2 = r.add(b1, "b2", {2.f, 0.f}, {3.f, 0.f});
    meshBone* c0 = r.add(b0, "c0", {1.f, 0.f}, {1.f, 1.f});
    meshBone* c1 = r.add(c0, "c1", {1.f, 1.f}, {1.f, 2.f});
    meshBone* c2 = r.add(c1, "c2", {1.f, 2.f}, {1.f, 3.f});
    meshBone* c3 = r.add(c2, "c3", {1.f, 3.f}, {1.f, 4.f});
    meshBonesMotorManager manager;
    install<meshBendPhysicsMotor>(manager, "meshBendPhysicsMotor", {b1, b2});
    install<meshSmoothBendPhysicsMotor>(manager, "meshSmoothBendPhysicsMotor", {c0, c1});
    install<meshPinRopePhysicsMotor>(manager, "meshPinRopePhysicsMotor", {c1, c2, c3});

    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::writeNode(doc, doc, "m", &manager);
    meshBonesMotorManager reread;
    reread.dataReadBack(doc, doc["m"], r.all());
    ASSERT_EQ(reread.getMotors().size(), 3u);
    const char* types[] = {"meshBendPhysicsMotor", "meshSmoothBendPhysicsMotor", "meshPinRopePhysicsMotor"};
    const int modes[] = {1, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        auto* motor = dynamic_cast<meshBendPhysicsMotor*>(reread.getMotors()[i].get());
        ASSERT_NE(motor, nullptr) << i;
        EXPECT_EQ(motor->getTypeName(), types[i]);
        EXPECT_EQ(motor->getPhysicsMode(), modes[i]) << types[i];
        EXPECT_EQ(motor->getBones(), manager.getMotors()[i]->getBones()) << types[i];
    }
    auto* rope = dynamic_cast<meshPinRopePhysicsMotor*>(reread.getMotors()[2].get());
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(rope->getInterpolator("pinY"), nullptr);
    rope->resetAllToTime(0.f);
    rope->updateInterpolators();
    // pinY starts at the y of c3's rest end (1, 4), just as pinX started at the last bone's rest x
    // in the test above.
    EXPECT_FLOAT_EQ(rope->getPinY(), 4.f);
}

/*
 * Checks the forward-kinematics motors on a two-bone arm: meshFKMotor turns and shifts a bone in
 * its parent's frame from its angle, posX and posY channels, while meshFreeFKMotor takes posX and
 * posY as world coordinates. Motors are built by installOn with one key at frame 0 per channel,
 * handed to a meshBonesMotorManager, and posed by resetting, setting the time and stepping, in
 * that order. The GUI tests call setupFromBones after a step to create the handle, move it, and
 * then storeGuiNode keys angle, scale or position at a given frame. The last tests cover the
 * static segment-geometry helpers, key nudging and the property-help registry that constructed
 * motors fill.
 */
#include "EngineCore/motors/bone/meshFKMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"

#include <gtest/gtest.h>

using namespace bonetest;

namespace {

// parent (0,0)-(0,2) pointing up; child (0,2)-(0,5) continuing it, so the
// child's local rest direction is +x of the parent's frame; rest length 3.
struct armRig {
    rig r;
    meshBone* parent;
    meshBone* child;
    armRig()
    {
        parent = r.add(nullptr, "parent", {0.f, 0.f}, {0.f, 2.f});
        child = r.add(parent, "child", {0.f, 2.f}, {0.f, 5.f});
    }
};

// Channels as the installer makes them: one key at frame 0.
template <typename Motor>
Motor* installOn(meshBonesMotorManager& manager, meshBone* bone, float angle, float posX = 0.f, float posY = 0.f)
{
    // The manager takes ownership through addMotor, and the returned base pointer is cast back so
    // tests can reach the concrete type.
    auto motor = std::make_unique<Motor>();
    motor->addBones({bone});
    // Each channel gets one key at frame 0; scale is keyed at 1 and the others at the given
    // values.
    motor->setInterpolator("angle", new bezierPathSplineInterpolator(0.f, angle));
    motor->setInterpolator("scale", new bezierPathSplineInterpolator(0.f, 1.f));
    motor->setInterpolator("posX", new bezierPathSplineInterpolator(0.f, posX));
    motor->setInterpolator("posY", new bezierPathSplineInterpolator(0.f, posY));
    return static_cast<Motor*>(manager.addMotor(std::move(motor)));
}

void stepFrom0(meshBonesMotorManager& manager)
{
    // Resetting, then setting time 0, then stepping poses the bones from the frame-0 keys.
    manager.resetAllMotors(0.f);
    manager.setTime(0.f);
    manager.step();
}

} // namespace

TEST(meshFKMotor, AngleNinetyTurnsTheBoneInItsParentsFrame)
{
    armRig a;
    meshBonesMotorManager manager;
    installOn<meshFKMotor>(manager, a.child, 90.f);
    stepFrom0(manager);
    // Turned 90 degrees the bone points along +y of the parent's frame, which
    // is world -x (the parent points up).
    expectPoint(a.child->getWorldStartPt(), 0.f, 2.f, "start stays");
    expectPoint(a.child->getWorldEndPt(), -3.f, 2.f, "end at start + (0, 3) in the parent frame");
}

TEST(meshFKMotor, FollowsItsParentWhileFreeFKIgnoresIt)
{
    armRig a;
    meshBonesMotorManager manager;
    // Angle -90 swings the parent from pointing up to pointing along +x, so its end moves from
    // (0,2) to (2,0).
    meshFKMotor* parentMotor = installOn<meshFKMotor>(manager, a.parent, -90.f);  // parent now points along +x
    installOn<meshFKMotor>(manager, a.child, 0.f, 1.f, 0.f);
    stepFrom0(manager);
    expectPoint(a.parent->getWorldEndPt(), 2.f, 0.f, "parent");
    // In the parent's frame the child starts at its rest start + (1, 0).
    expectPoint(a.child->getWorldStartPt(), 3.f, 0.f, "fk child start");
    // The end is the start plus the rest length 3 along the parent's new +x direction.
    expectPoint(a.child->getWorldEndPt(), 6.f, 0.f, "fk child end");

    armRig b;
    meshBonesMotorManager freeManager;
    installOn<meshFKMotor>(freeManager, b.parent, -90.f);
    // posX 5 and posY 6 are taken as the world start outright, without going through the parent's
    // frame.
    installOn<meshFreeFKMotor>(freeManager, b.child, 0.f, 5.f, 6.f);
    stepFrom0(freeManager);
    expectPoint(b.child->getWorldStartPt(), 5.f, 6.f, "free fk start is world");
    expectPoint(b.child->getWorldEndPt(), 8.f, 6.f, "free fk end");
    // The parent motor reports its keyed -90 after the step.
    EXPECT_EQ(parentMotor->getAngle(), -90.f);
}

TEST(meshFKMotor, ScaleChannelDoesNotChangeThePose)
{
    armRig a;
    meshBonesMotorManager manager;
    meshFKMotor* motor = installOn<meshFKMotor>(manager, a.child, 0.f);
    // The scale channel is rekeyed to 3 at frame 0, yet the stepped motor reports scale 1 and the
    // end stays at the rest point (0,5).
    static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("scale"))->setKeyValue(0.f, 3.f);
    stepFrom0(manager);
    EXPECT_EQ(motor->getScale(), 1.f);
    expectPoint(a.child->getWorldEndPt(), 0.f, 5.f);
}

TEST(meshFKMotor, RotateHandleKeysAngleAndLengthRatio)
{
    armRig a;
    meshBonesMotorManager manager;
    meshFKMotor* motor = installOn<meshFKMotor>(manager, a.child, 0.f);
    stepFrom0(manager);
    // setupFromBones builds the single handle from the posed bone: position on its end,
    // secondaryPosition on its start, named after the bone.
    motor->setupFromBones();
    auto* handle = static_cast<meshBoneGuiTranslateAndMoveNode*>(motor->getGuiNodes().at(0).get());
    EXPECT_EQ(handle->name, "child");
    EXPECT_EQ(handle->position, glm::vec3(0.f, 5.f, 0.f));
    EXPECT_EQ(handle->secondaryPosition, glm::vec3(0.f, 2.f, 0.f));

    // The handle's offset from the start (0,2) sets both keys: its direction against the rest
    // direction gives the angle, and its length over the rest length 3 gives the scale. For
    // example, (-6,2) is 6 to the left, giving 90 degrees and 2, and a handle on the start gives 0
    // and 0 rather than NaN.
    struct Case {
        glm::vec3 handle;
        float angle;
        float scale;
    } cases[] = {
        {{0.f, 5.f, 0.f}, 0.f, 1.f},         // at the tip
        {{0.f, 2.f, 0.f}, 0.f, 0.f},         // on the start
        {{-6.f, 2.f, 0.f}, 90.f, 2.f},       // to the left, twice as long
        {{1.f, 2.f, 0.f}, -90.f, 1.f / 3.f}, // to the right
    };
    for (const Case& c : cases) {
        handle->position = c.handle;
        // Each pass overwrites the keys at frame 12 before they are read back.
        motor->storeGuiNode(0, 12.f);
        auto* angle = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
        auto* scale = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("scale"));
        EXPECT_NEAR(angle->getPointValueAtFrame(12.f), c.angle, 1e-3f) << c.handle.x << "," << c.handle.y;
        EXPECT_NEAR(scale->getPointValueAtFrame(12.f), c.scale, 1e-5f) << c.handle.x << "," << c.handle.y;
    }
}

TEST(meshFKMotor, MoveHandleKeysThePositionInTheParentsFrame)
{
    armRig a;
    meshBonesMotorManager manager;
    meshFKMotor* fk = installOn<meshFKMotor>(manager, a.child, 0.f);
    stepFrom0(manager);
    fk->setupFromBones();
    auto* handle = static_cast<meshBoneGuiTranslateAndMoveNode*>(fk->getGuiNodes().at(0).get());
    // In move mode the secondary handle, which sits on the bone's start, is the one that gets
    // keyed.
    handle->moveMode = true;
    handle->secondaryPosition = glm::vec3(-1.f, 4.f, 0.f);  // 2 up and 1 left of the parent's end
    fk->storeGuiNode(0, 5.f);
    // Parent frame: x world up, y world -x; origin at the parent's end (0, 2).
    // The child's local rest start is (2, 0) in that frame.
    auto value = [fk](const char* name) {
        return static_cast<bezierPathSplineInterpolator*>(fk->getInterpolator(name))->getPointValueAtFrame(5.f);
    };
    // posX and posY store the new start in the parent's frame minus the child's local rest start,
    // so zero keys mean the rest position.
    EXPECT_NEAR(value("posX"), 2.f - a.child->getLocalRestStartPt().x, 1e-5f);
    EXPECT_NEAR(value("posY"), 1.f - a.child->getLocalRestStartPt().y, 1e-5f);

    armRig b;
    meshBonesMotorManager freeManager;
    meshFreeFKMotor* freeFk = installOn<meshFreeFKMotor>(freeManager, b.child, 0.f);
    stepFrom0(freeManager);
    freeFk->setupFromBones();
    auto* freeHandle = static_cast<meshBoneGuiTranslateAndMoveNode*>(freeFk->getGuiNodes().at(0).get());
    freeHandle->moveMode = true;
    freeHandle->secondaryPosition = glm::vec3(-1.f, 4.f, 0.f);
    freeFk->storeGuiNode(0, 5.f);
    // The free motor keys the world point (-1,4) unchanged.
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(freeFk->getInterpolator("posX"))->getPointValueAtFrame(5.f),
              -1.f);
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(freeFk->getInterpolator("posY"))->getPointValueAtFrame(5.f),
              4.f);
}

TEST(meshFKMotor, HandlesFollowThePosedBone)
{
    armRig a;
    meshBonesMotorManager manager;
    meshFKMotor* motor = installOn<meshFKMotor>(manager, a.child, 90.f);
    stepFrom0(manager);
    // updateGuiNodes moves the handles onto the posed bone, with the tip at (-3,2) and the start
    // at y 2.
    manager.updateGuiNodes(0.f);
    auto* handle = static_cast<meshBoneGuiTranslateAndMoveNode*>(motor->getGuiNodes().at(0).get());
    EXPECT_NEAR(handle->position.x, -3.f, 1e-4f);
    EXPECT_NEAR(handle->secondaryPosition.y, 2.f, 1e-4f);
}

TEST(meshFKMotor, AngleAndScaleBetweenSegments)
{
    const glm::vec4 o(0.f, 0.f, 0.f, 1.f), x(1.f, 0.f, 0.f, 1.f);
    struct Case {
        glm::vec4 b1;
        float angle;
        float ratio;
    } cases[] = {
        {{2.f, 0.f, 0.f, 1.f}, 0.f, 2.f},
        {{0.f, 1.f, 0.f, 1.f}, 90.f, 1.f},
        {{0.f, -3.f, 0.f, 1.f}, -90.f, 3.f},
        {{-1.f, 0.f, 0.f, 1.f}, 180.f, 1.f},
        {{0.f, 0.f, 0.f, 1.f}, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        // Angle is the signed turn in degrees from segment a to segment b, counterclockwise
        // positive, and ratio is b's length over a's; (0,-3) gives -90 and 3, and a zero-length b
        // gives 0 and 0.
        auto [angle, ratio] = meshFKMotor::computeAngleAndScale(o, x, o, c.b1);
        EXPECT_NEAR(angle, c.angle, 1e-3f) << c.b1.x << "," << c.b1.y;
        EXPECT_NEAR(ratio, c.ratio, 1e-6f);
    }
    // A reference of no length gives no angle and no ratio (not NaN).
    auto [angle, ratio] = meshFKMotor::computeAngleAndScale(o, o, o, x);
    EXPECT_EQ(angle, 0.f);
    EXPECT_EQ(ratio, 0.f);
    // pointInSegmentFrame uses unit axes: x along the segment (0,0)-(0,2) is world +y and y is
    // world -x, so (1,1) becomes (1,-1) even though the segment is 2 long.
    EXPECT_EQ(meshFKMotor::pointInSegmentFrame(o, glm::vec4(0.f, 2.f, 0.f, 1.f), glm::vec4(1.f, 1.f, 0.f, 1.f)),
              glm::vec3(1.f, -1.f, 0.f));
}

TEST(meshFKMotor, KeyToBonePointsPutsTheBoneOnThePoints)
{
    armRig a;
    meshBonesMotorManager manager;
    meshFKMotor* motor = installOn<meshFKMotor>(manager, a.child, 0.f);
    stepFrom0(manager);
    // keyToBonePoints keys the channels at frame 0, so the next step places the bone on
    // (0,3)-(0,6): one unit up from rest, with the same length 3.
    motor->keyToBonePoints(glm::vec4(0.f, 3.f, 0.f, 1.f), glm::vec4(0.f, 6.f, 0.f, 1.f), 0.f);
    stepFrom0(manager);
    expectPoint(a.child->getWorldStartPt(), 0.f, 3.f);
    expectPoint(a.child->getWorldEndPt(), 0.f, 6.f);
}

TEST(meshFKMotor, AngleNudgeMovesTheKeyByAQuarter)
{
    meshFKMotor motor;
    auto* curve = new bezierPathSplineInterpolator(0.f, 10.f);
    motor.setInterpolator("angle", curve);
    // The first flag lowers the angle key at frame 0 by a quarter of 4, taking 10 to 9; the fourth
    // flag raises it by the same amount.
    motor.transformNodeKeys(true, false, false, false, 0.f, 4.f);
    EXPECT_NEAR(curve->getPointValueAtFrame(0.f), 9.f, 1e-5f);
    motor.transformNodeKeys(false, false, false, true, 0.f, 4.f);
    EXPECT_NEAR(curve->getPointValueAtFrame(0.f), 10.f, 1e-5f);
}

TEST(meshFreeFKMotor, CollectedNodeKeysGoIntoThePositionChannels)
{
    meshFreeFKMotor motor;
    // hasTargetNodes is true for the free motor even before any channel is set.
    EXPECT_TRUE(motor.hasTargetNodes());
    motor.setInterpolator("posX", new bezierPathSplineInterpolator(0.f, 0.f));
    motor.setInterpolator("posY", new bezierPathSplineInterpolator(0.f, 0.f));
    // The two lists hold frame-value pairs for posX and posY; they become the channel keys, two
    // per channel, ending at frame 10.
    motor.collectNodeKeys({{0.f, 1.f}, {10.f, 2.f}}, {{0.f, 3.f}, {10.f, 4.f}});
    auto* x = static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("posX"));
    auto* y = static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("posY"));
    EXPECT_EQ(x->getKeyCount(), 2);
    EXPECT_EQ(y->getPointValueAtFrame(10.f), 4.f);
    EXPECT_EQ(y->getLastFrame(), 10);
}

TEST(propertyHelp, FKRegistersItsPagesAndUnknownKeysGiveNothing)
{
    // The lookups below expect the help entries that constructing these motors registers.
    meshFKMotor motor;
    // A help page is an h3 heading of type and key, followed by one paragraph with the description
    // and, after a line break, the valid values.
    EXPECT_EQ(getPropertyHelpPage("meshFKMotor", "angle"),
              "<h3>meshFKMotor: angle</h3><p>The orientation of the bone in degrees<br><b>Valid Values:</b> -360 to "
              "360.</p>");
    meshFreeFKMotor freeMotor;
    EXPECT_EQ(getPropertyDescription("meshFreeFKMotor", "posY"), "The Y position of the bone");
    // A key with no entry, such as scale, and an unknown motor type both give empty strings.
    EXPECT_EQ(getPropertyHelpPage("meshFKMotor", "scale"), "");
    EXPECT_EQ(getPropertyHelpPage("noSuchMotor", "angle"), "");
    EXPECT_EQ(getPropertyDescription("noSuchMotor", "angle"), "");
}

TEST(propertyHelp, ReRegisteringReplacesAndTextIsNotEscaped)
{
    // Registering the same type and key again replaces the earlier description and range.
    registerPropertyHelp("helpTestMotor", "size", "old", "any");
    registerPropertyHelp("helpTestMotor", "size", "Size in <i>pixels</i> & more", "> 0");
    // Description text goes into the page verbatim, with < and & left unescaped.
    EXPECT_EQ(getPropertyDescription("helpTestMotor", "size"), "Size in <i>pixels</i> & more");
    EXPECT_EQ(getPropertyHelpPage("helpTestMotor", "size"),
              "<h3>helpTestMotor: size</h3><p>Size in <i>pixels</i> & more<br><b>Valid Values:</b> > 0</p>");
}

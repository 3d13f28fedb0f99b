/*
 * Tests the control-points deform motor on lattice characters. Each control point has a rest
 * position and a radius, plus five tracks (x, y, angle in degrees, scale x, scale y) that
 * addPosedPoint keys to a constant pose. The tests cover the falloff weight, zero displacement for
 * an unmoved pose, and weights of several points that add rather than average. They also cover
 * rotation and scale about a point, the post-binding mode after a bone turn, the document round
 * trip, and a document whose two point lists differ in length. Each stepping test installs the
 * motor, poses it, then calls startBake and step.
 */
#include "EngineCore/motors/deform/meshDeformControlPtsMotor.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace latticetest;

namespace {

// Adds a control point named "cp<n>" with its five tracks keyed at the pose.
void addPosedPoint(meshDeformControlPtsMotor& motor, const glm::vec2& rest, float radius, const glm::vec2& posed,
                   float angleDegrees = 0.f, const glm::vec2& scale = glm::vec2(1.f))
{
    // Numbering by the current point count yields cp0, cp1 and so on, which the round-trip test
    // relies on when it looks for the saved track names.
    const std::string base = "cp" + std::to_string(motor.getControlPoints().size());
    motor.addControlPoint(meshDeformControlPt(rest, radius), base + "_x", base + "_y", base + "_angle",
                          base + "_sx", base + "_sy");
    keyConstant(motor, base + "_x", posed.x);
    keyConstant(motor, base + "_y", posed.y);
    keyConstant(motor, base + "_angle", angleDegrees);
    keyConstant(motor, base + "_sx", scale.x);
    keyConstant(motor, base + "_sy", scale.y);
}

} // namespace

TEST(meshDeformControlPtsMotor, WeightIsOneAtTheRadiusAndFallsToASixtyFourthOneUnitOut)
{
    lattice l(5, 1);  // points (0..4, 0)
    // The lattice's points are (0..4, 0), so point i lies i units from the control point at the
    // origin.
    auto* motor = l.install<meshDeformControlPtsMotor>("meshDeformControlPtsMotor");
    ASSERT_NE(motor, nullptr);
    addPosedPoint(*motor, glm::vec2(0.f), 2.f, glm::vec2(0.f));
    motor->reset();
    // The expected values fit a weight of 1 up to the radius and 1 / (1 + d - radius)^6 beyond it:
    // point 3 is one unit out, giving 1/2^6 = 1/64, and point 4 is two units out, giving 1/3^6 =
    // 1/729.
    EXPECT_FLOAT_EQ(motor->getWeight(1, 0), 1.f);
    EXPECT_FLOAT_EQ(motor->getWeight(2, 0), 1.f);
    EXPECT_FLOAT_EQ(motor->getWeight(3, 0), 1.f / 64.f);
    EXPECT_FLOAT_EQ(motor->getWeight(4, 0), 1.f / 729.f);
}

TEST(meshDeformControlPtsMotor, IdentityPoseGivesNoDisplacementInEitherMode)
{
    // Both modes run on a fresh lattice, so neither loop pass sees the other's displacements.
    for (bool post : {false, true}) {
        lattice l(4, 4);
        auto* motor = l.install<meshDeformControlPtsMotor>("meshDeformControlPtsMotor");
        motor->setUsePostBindings(post);
        addPosedPoint(*motor, glm::vec2(1.f, 1.f), 1.5f, glm::vec2(1.f, 1.f));
        addPosedPoint(*motor, glm::vec2(3.f, 2.f), 0.5f, glm::vec2(3.f, 2.f));
        // The bone is turned so that the bones move the mesh; posing each point at its own rest
        // must still leave both displacement lists near zero.
        l.turnBone(0.7f);
        l.startBake();
        l.step();
        EXPECT_LT(lattice::largest(l.region()->getLocalDisplacements()), 1e-5f) << post;
        EXPECT_LT(lattice::largest(l.region()->getPostDisplacements()), 1e-4f) << post;
        // The motor's mode decides which of the two region lists the region uses, and the other is
        // switched off.
        EXPECT_EQ(l.region()->getUsePostDisplacements(), post);
        EXPECT_EQ(l.region()->getUseLocalDisplacements(), !post);
    }
}

TEST(meshDeformControlPtsMotor, WeightsAreNotNormalised)
{
    lattice l(3, 3);
    auto* motor = l.install<meshDeformControlPtsMotor>("meshDeformControlPtsMotor");
    // A radius of 5 covers the whole 3 by 3 lattice (the farthest point is about 2.83 away), so
    // every point gets weight 1 from both control points. Their +0.5 x pushes therefore add to 1,
    // where a normalised blend would give 0.5.
    addPosedPoint(*motor, glm::vec2(0.f), 5.f, glm::vec2(0.5f, 0.f));
    addPosedPoint(*motor, glm::vec2(2.f), 5.f, glm::vec2(2.5f, 2.f));
    l.startBake();
    l.step();
    for (int i = 0; i < l.numPts(); ++i)
        EXPECT_NEAR(l.local(i).x, 1.f, 1e-5f) << i;
}

TEST(meshDeformControlPtsMotor, RotationAndScaleTurnPointsAboutTheControlPoint)
{
    lattice l(3, 1);  // (0, 0), (1, 0), (2, 0)
    auto* motor = l.install<meshDeformControlPtsMotor>("meshDeformControlPtsMotor");
    // With a radius of 10 every point has weight 1. The pose is a 90 degree turn with scale (2, 1)
    // and no move, so each point is transformed about the origin.
    addPosedPoint(*motor, glm::vec2(0.f), 10.f, glm::vec2(0.f), 90.f, glm::vec2(2.f, 1.f));
    l.startBake();
    l.step();
    // (2, 0): scaled to (4, 0), turned counter-clockwise to (0, 4)
    EXPECT_NEAR(l.local(2).x, -2.f, 1e-5f);
    EXPECT_NEAR(l.local(2).y, 4.f, 1e-5f);
}

TEST(meshDeformControlPtsMotor, PostBindingsCarryTheDisplacementThroughTheBones)
{
    lattice local(4, 4), post(4, 4);
    for (lattice* l : {&local, &post}) {
        auto* motor = l->install<meshDeformControlPtsMotor>("meshDeformControlPtsMotor");
        // The two lattices are identical except for the mode, so their results can be compared
        // point by point.
        motor->setUsePostBindings(l == &post);
        addPosedPoint(*motor, glm::vec2(3.f, 3.f), 1.f, glm::vec2(5.f, 3.5f));
        // This is a quarter turn, about pi/2 radians, under which R maps (x, y) to (-y, x).
        l->turnBone(1.5707964f);
        l->startBake();
        l->step();
    }
    // local d before a quarter turn is the post displacement R d after it;
    // points pushed out of the region extrapolate from their nearest triangle
    for (int i = 0; i < local.numPts(); ++i) {
        const glm::vec2 d = local.local(i);
        EXPECT_NEAR(post.post(i).x, -d.y, 1e-3f) << i;
        EXPECT_NEAR(post.post(i).y, d.x, 1e-3f) << i;
    }
    // Point 15 is (3, 3), the control point's own rest, posed at (5, 3.5). Its displacement (2,
    // 0.5) has length about 2.06 and pushes it outside the lattice, so the loop above also checks
    // extrapolated points.
    EXPECT_GT(glm::length(local.local(15)), 1.f);
}

TEST(meshDeformControlPtsMotor, PointsAndModeRoundTripThroughTheDocument)
{
    lattice l(3, 3);
    auto* motor = l.install<meshDeformControlPtsMotor>("meshDeformControlPtsMotor");
    motor->setUsePostBindings(true);
    addPosedPoint(*motor, glm::vec2(0.5f, 1.f), 2.f, glm::vec2(1.f, 1.f));
    addPosedPoint(*motor, glm::vec2(2.f, 0.f), 0.25f, glm::vec2(2.f, 1.f));
    const std::string json = vxtest::saveNode(l.manager);
    // The saved text is matched exactly: the rest point and radius go under control_points, the
    // five track names go in a separate meshDeformPosePt entry, and both entries carry empty
    // names.
    EXPECT_NE(json.find(R"("control_points":[{"name":"","type":"meshDeformControlPt","pt":[0.5,1.0],"radius":2.0})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"({"name":"","type":"meshDeformPosePt","pt_x_string":"cp1_x","pt_y_string":"cp1_y",)"
                        R"("angle_string":"cp1_angle","scale_x_string":"cp1_sx","scale_y_string":"cp1_sy"})"),
              std::string::npos)
        << json;

    // The document is read into a fresh lattice. Saving its manager again must give the same text,
    // which shows that nothing is lost or added on read.
    lattice read(3, 3);
    auto* readMotor = read.readBound<meshDeformControlPtsMotor>(json);
    ASSERT_NE(readMotor, nullptr);
    EXPECT_TRUE(readMotor->getUsePostBindings());
    ASSERT_EQ(readMotor->getControlPoints().size(), 2u);
    EXPECT_EQ(readMotor->getControlPoints()[1].pt, glm::vec2(2.f, 0.f));
    EXPECT_EQ(readMotor->getPoseControlPoints()[1].angle_string, "cp1_angle");
    EXPECT_EQ(vxtest::saveNode(read.manager), json);

    // bound to the region, it moves the points as the saved motor does
    read.startBake();
    read.step();
    l.startBake();
    l.step();
    // This guard keeps the equality check below from passing just because both lists stayed at
    // zero.
    EXPECT_GT(lattice::largest(l.region()->getPostDisplacements()), 0.1f);
    EXPECT_EQ(read.region()->getPostDisplacements(), l.region()->getPostDisplacements());
}

TEST(meshDeformControlPtsMotor, DocumentWithUnpairedPointsKeepsThePairs)
{
    // The motor is bare, with no region or lattice, since only reading the document is tested.
    meshDeformControlPtsMotor motor;
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(R"({"m":{"name":"mesh_motor_1","region_id":7,
        "control_points":[{"pt":[1,2],"radius":3},{"pt":[4,5],"radius":1}],
        "pose_control_points":[{"pt_x_string":"a","pt_y_string":"b","angle_string":"c",
                                "scale_x_string":"d","scale_y_string":"e"}],
        "use_post_bindings":false}})"));
    // The capture catches the warning that dataReadBack prints to standard output.
    vxtest::StdoutCapture out;
    motor.dataReadBack(doc.getDocument(), doc.getDocument()["m"]);
    EXPECT_TRUE(out.contains("meshDeformControlPtsMotor::dataReadBack() - Warning, 2 control points but 1 pose"));
    // The two control points meet only one pose entry, so the list is cut to the pair count and
    // the first point (radius 3) is kept.
    ASSERT_EQ(motor.getControlPoints().size(), 1u);
    EXPECT_EQ(motor.getPoseControlPoints().size(), 1u);
    EXPECT_EQ(motor.getControlPoints()[0].radius, 3.f);
}

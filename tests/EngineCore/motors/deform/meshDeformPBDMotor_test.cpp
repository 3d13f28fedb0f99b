/*
 * Tests for the position-based soft-body motor on a lattice rig. Most tests install the motor on a
 * grid region, set keys, pins or force fields, start a bake, step frames, and then read the
 * region's post displacements. The two helpers average those displacements to show the region's
 * net drift. A field that returns the same force at every point lets one test look for a sideways
 * drift. The save and spring tests call the motor directly and never bake.
 */
#include "EngineCore/motors/deform/meshDeformPBDMotor.h"

#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"
#include "tests/support/jsonTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace latticetest;

namespace {

// Averages the post displacement over every lattice point. For example, a gravity sag shows up as
// a negative mean y.
glm::vec2 meanPost(const lattice& l)
{
    glm::vec2 sum(0.f);
    for (int i = 0; i < l.numPts(); ++i)
        sum += l.post(i);
    return sum / static_cast<float>(l.numPts());
}

float meanPostY(const lattice& l) { return meanPost(l).y; }

// The same push everywhere.
class constantField : public forceFieldMotor {
public:
    explicit constantField(glm::vec2 forceIn) : force(forceIn) {}
    glm::vec2 getForceAt(const glm::vec2&) const override { return force; }
    glm::vec2 force;
};

} // namespace

TEST(meshDeformPBDMotor, AtRestWithoutGravityTheRegionStays)
{
    lattice l(5, 5);
    // The motor is installed under the type name "meshDeformPhysicsMotor", and the save test
    // expects getTypeName to report that same name after a read.
    auto* body = l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isSimulation());
    // With gravity keyed to zero and no fields, nothing pushes the region, so any offset over 1e-3
    // after 24 steps would come from the solver alone.
    keyConstant(*body, "gravity", 0.f);
    l.startBake();
    l.step(24);
    EXPECT_LT(lattice::largest(l.region()->getPostDisplacements()), 1e-3f);
    // Installing the motor is expected to switch the region to post displacements and turn off
    // local ones.
    EXPECT_TRUE(l.region()->getUsePostDisplacements());
    EXPECT_FALSE(l.region()->getUseLocalDisplacements());
}

TEST(meshDeformPBDMotor, GravitySagsTheRegionButAPinnedPointFollowsItsSkin)
{
    lattice l(5, 5);
    auto* body = l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
    // Pinned point 22 must stay at exactly zero post displacement while the unpinned points sag
    // under the default gravity.
    body->addConstrainedIndex(22);
    l.startBake();
    l.step(12);
    EXPECT_LT(meanPostY(l), -1e-3f);
    EXPECT_EQ(l.post(22), glm::vec2(0.f));

    // Turning the bone moves the pin's target; the point follows exactly.
    l.turnBone(0.5f);
    // The turned bone moves the pin's target. The pinned point still reads zero, but the others
    // now show offsets.
    l.step(3);
    EXPECT_EQ(l.post(22), glm::vec2(0.f));
    EXPECT_GT(lattice::largest(l.region()->getPostDisplacements()), 1e-3f);
}

TEST(meshDeformPBDMotor, ListedForceFieldsPushTheParticles)
{
    forceFieldMotorManager fields;
    auto* field = new constantField(glm::vec2(40.f, 0.f));
    field->setName("push");
    ASSERT_TRUE(fields.addMotor(field));
    // Runs the same setup twice, and only the listing of the field on the motor differs. An
    // unlisted field must have no effect even though the manager holds it.
    for (bool listed : {false, true}) {
        lattice l(4, 4);
        // The field manager is handed to the lattice's manager before the motor is installed.
        l.manager.setForceFieldMotorManager(&fields);
        auto* body = l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
        keyConstant(*body, "gravity", 0.f);
        if (listed)
            body->addForceFieldId(field->getUniqueId());
        l.startBake();
        l.step(10);
        if (listed) {
            // A force of 40 along x, applied over 10 steps, must carry the mean offset past 1.
            EXPECT_GT(meanPost(l).x, 1.f);
        } else {
            EXPECT_LT(lattice::largest(l.region()->getPostDisplacements()), 1e-3f);
        }
        // Neither gravity nor the field has a y component, so y must stay near zero in both runs.
        EXPECT_NEAR(meanPost(l).y, 0.f, 1e-3f);
    }
}

TEST(meshDeformPBDMotor, PinningAPointTwiceKeepsItFollowing)
{
    lattice l(4, 4);
    auto* body = l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
    body->addConstrainedIndex(15);
    l.startBake();
    l.step(4);
    // Pins the same index a second time after the bake has started. The point must still follow
    // its skin exactly once the bone turns.
    body->addConstrainedIndex(15);
    l.turnBone(0.8f);
    l.step(2);
    EXPECT_EQ(l.post(15), glm::vec2(0.f));
}

TEST(meshDeformPBDMotor, DampingIsKeptBetweenOneAndAHundred)
{
    struct dampingCase {
        float keyed;
        float same;
    };
    // Each case pairs a keyed damping with the value it should clamp to. For example, 0 and -20
    // become 1, while 150 and 1e6 become 100.
    const dampingCase cases[] = {{0.f, 1.f}, {-20.f, 1.f}, {150.f, 100.f}, {1e6f, 100.f}};
    for (const dampingCase& c : cases) {
        // Two identical lattices are used, one keyed out of range and one keyed at the clamped
        // value. Equal displacements after 30 steps show the clamp reaches the simulation, not
        // only getDamping.
        lattice a(4, 4), b(4, 4);
        auto* keyed = a.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
        auto* same = b.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
        keyConstant(*keyed, "damping", c.keyed);
        keyConstant(*same, "damping", c.same);
        a.startBake();
        b.startBake();
        a.turnBone(0.3f);
        b.turnBone(0.3f);
        a.step(30);
        b.step(30);
        EXPECT_EQ(keyed->getDamping(), c.same);
        EXPECT_EQ(a.region()->getPostDisplacements(), b.region()->getPostDisplacements()) << c.keyed;
        // Even extreme keys must leave no NaN or infinite offset.
        for (const glm::vec2& d : a.region()->getPostDisplacements())
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << c.keyed;
    }
}

TEST(meshDeformPBDMotor, SkippedSimulationLeavesNoStaleOffsets)
{
    lattice l(4, 4);
    l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
    l.startBake();
    l.step(6);
    ASSERT_GT(lattice::largest(l.region()->getPostDisplacements()), 1e-3f);
    // After skipping is switched on, a single step must zero every offset rather than keep the
    // last simulated frame.
    l.manager.setSkipSimulation(true);
    l.step();
    EXPECT_EQ(lattice::largest(l.region()->getPostDisplacements()), 0.f);
}

TEST(meshDeformPBDMotor, PinnedIndicesAreSavedInAscendingOrderAndReadBack)
{
    lattice l(4, 4);
    auto* body = l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
    // Pins are added out of order, and 14 is then removed, so the save must sort them and drop the
    // removed one.
    for (int index : {9, 2, 14, 5, 11})
        body->addConstrainedIndex(index);
    body->removeConstrainedIndex(14);
    body->setDeformableResolution(4);
    const std::string json = vxtest::saveNode(l.manager);
    // The saved type string is "meshDeformSoftBodyMotor", yet the read motor reports
    // "meshDeformPhysicsMotor".
    EXPECT_NE(json.find("\"type\":\"meshDeformSoftBodyMotor\""), std::string::npos) << json;
    // The exact fragment requires the resolution key directly before the index list, with the
    // indices ascending.
    EXPECT_NE(json.find("\"deformable_resolution\":4,\"constrained_indices\":[2,5,9,11]"), std::string::npos)
        << json;

    lattice read(4, 4);
    auto* readBody = read.readBound<meshDeformPBDMotor>(json);
    ASSERT_NE(readBody, nullptr);
    EXPECT_EQ(readBody->getTypeName(), "meshDeformPhysicsMotor");
    EXPECT_EQ(readBody->getConstrainedIndices(), (std::vector<int32_t>{2, 5, 9, 11}));
    EXPECT_EQ(readBody->getDeformableResolution(), 4);
    // Saving the read motor must reproduce the same JSON byte for byte.
    EXPECT_EQ(vxtest::saveNode(read.manager), json);
}

TEST(meshDeformPBDMotor, SpringsJoinEveryEdgeOnceAndBendOnlyAcrossInnerEdges)
{
    lattice l(3, 3);
    auto* body = l.install<meshDeformPBDMotor>("meshDeformPhysicsMotor");
    // Springs are built straight from the bound region, without a bake.
    body->buildSpringConstraints();
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (const auto& s : body->getSprings()) {
        EXPECT_NE(s.a, s.b);
        // insert reports false for a repeated unordered pair, so each pair may appear at most once
        // and never joins a point to itself.
        EXPECT_TRUE(pairs.insert({std::min(s.a, s.b), std::max(s.a, s.b)}).second);
    }
    // 16 edges of the 2 x 2 cells; the bending springs cross the inner ones.
    EXPECT_GT(pairs.size(), 16u);
    // These include grid edges and a cell diagonal (0-4). Each must be joined exactly once.
    for (auto edge : {std::make_pair(0, 1), std::make_pair(0, 4), std::make_pair(4, 8), std::make_pair(6, 7)})
        EXPECT_EQ(pairs.count(edge), 1u) << edge.first << "-" << edge.second;
    // across the inner edge 3-4: from 7 to the opposite point 0
    EXPECT_EQ(pairs.count({0, 7}), 1u);
    // triangle (1, 2, 5) starts with the boundary edge 1-2: no spring to point 0
    EXPECT_EQ(pairs.count({0, 5}), 0u);
}

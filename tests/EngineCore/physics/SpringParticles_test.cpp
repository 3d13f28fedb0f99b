/*
 * Tests a 2D spring chain and its bone helpers. computeBoneMapData turns bone end points, taken in
 * pairs, into a chain of joints, and computeBonePtsFromMapData turns the joints back into points.
 * physicsMotionSolver takes its particles from setSimPoints and builds rest lengths and frames
 * from setRestPoints, which is checked against the sim point count, then moves the particles in
 * step. Bad rest input either throws chainError, whose printed flag says whether the text also
 * went to stdout, or only prints a line and leaves the earlier rest state in place.
 */
#include "EngineCore/physics/SpringParticles.h"

#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

using SpringParticles::boneMapData;
using SpringParticles::chainError;
using SpringParticles::physicsMotionSolver;

namespace {

// Compares each component on its own, with a default tolerance of 1e-4.
void expectNear(const glm::vec2& a, const glm::vec2& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

// Particle positions are vec3, while every expectation here is 2D, so z is dropped before
// comparing.
glm::vec2 xy(const glm::vec3& v)
{
    return {v.x, v.y};
}

} // namespace

TEST(SpringParticles, OddBonePointCountThrowsTheExactText)
{
    try {
        // Bones are read as pairs of points, so three points cannot form whole bones.
        SpringParticles::computeBoneMapData({{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}});
        FAIL() << "three points accepted";
    } catch (const chainError& e) {
        EXPECT_STREQ(e.what(), "SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0");
        // This error is thrown without being printed, unlike the rest-state mismatch further down,
        // which sets printed.
        EXPECT_FALSE(e.printed);
    }
    // Empty input is not an error. It gives zero bones, no joints, and an empty list on the way
    // back.
    const boneMapData empty = SpringParticles::computeBoneMapData({});
    EXPECT_EQ(empty.boneCount, 0);
    EXPECT_TRUE(empty.joints.empty());
    EXPECT_TRUE(SpringParticles::computeBonePtsFromMapData(empty).empty());
}

TEST(SpringParticles, JointsJoinBoneEndsAndRoundTripTheBonePoints)
{
    const boneMapData one = SpringParticles::computeBoneMapData({{1.f, 2.f}, {4.f, 6.f}});
    ASSERT_EQ(one.joints.size(), 2u);
    EXPECT_EQ(one.joints[0], glm::vec2(1.f, 2.f));
    EXPECT_EQ(one.joints[1], glm::vec2(4.f, 6.f));

    // Bones with a gap between them: the inner joint is the gap's midpoint.
    const std::vector<glm::vec2> points{{0.f, 0.f}, {10.f, 0.f}, {10.f, 2.f}, {10.f, 12.f}};
    // The first bone ends at (10, 0) and the second starts at (10, 2). The joint between them is
    // ((10 + 10) / 2, (0 + 2) / 2) = (10, 1).
    boneMapData map = SpringParticles::computeBoneMapData(points);
    EXPECT_EQ(map.boneCount, 2);
    ASSERT_EQ(map.joints.size(), 3u);
    EXPECT_EQ(map.joints[1], glm::vec2(10.f, 1.f));
    // The original (10, 0) and (10, 2) come back, not (10, 1) twice. So the map keeps enough
    // besides the joints to restore the gap.
    const std::vector<glm::vec2> back = SpringParticles::computeBonePtsFromMapData(map);
    ASSERT_EQ(back.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        expectNear(back[i], points[i]);

    // Moving the joints carries the bones with their segments: a turn of
    // 90 degrees about the first joint turns every point.
    for (glm::vec2& j : map.joints)
        j = glm::vec2(-j.y, j.x);
    // (x, y) -> (-y, x) is a quarter turn about the origin, and the origin is the first joint
    // here. So each point is expected at its own quarter-turned position.
    const std::vector<glm::vec2> turned = SpringParticles::computeBonePtsFromMapData(map);
    for (size_t i = 0; i < points.size(); ++i)
        expectNear(turned[i], glm::vec2(-points[i].y, points[i].x));
}

TEST(SpringParticles, ChainAtRestStaysPut)
{
    // With identical sim and rest points, the springs start at their rest lengths and nothing
    // should move over ten steps.
    const std::vector<glm::vec2> rest{{0.f, 0.f}, {10.f, 0.f}, {17.f, 5.f}, {20.f, 14.f}};
    physicsMotionSolver solver;
    solver.setSimPoints(rest);
    solver.setRestPoints(rest);
    for (int s = 0; s < 10; ++s)
        solver.step(1.f / 24.f);
    for (size_t i = 0; i < rest.size(); ++i)
        expectNear(xy(solver.getParticles()[i].position), rest[i], 1e-4f);
}

TEST(SpringParticles, MovedRootDragsTheChainAndItSettles)
{
    std::vector<glm::vec2> rest{{0.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}};
    physicsMotionSolver solver;
    solver.setSimPoints(rest);
    // Damping is set before the rest points move, so all later steps use it.
    solver.setDamping(0.5f);
    for (glm::vec2& p : rest)
        p.y += 5.f;
    solver.setRestPoints(rest);
    // One step after every rest point moved up by 5.
    solver.step(1.f / 24.f);
    // The root jumps onto its rest point; the others lag behind.
    expectNear(xy(solver.getParticles()[0].position), rest[0]);
    EXPECT_LT(solver.getParticles()[2].position.y, 5.f);
    // After 400 more steps the chain is expected within 1e-2 of the shifted rest points.
    for (int s = 0; s < 400; ++s)
        solver.step(1.f / 24.f);
    for (size_t i = 0; i < rest.size(); ++i)
        expectNear(xy(solver.getParticles()[i].position), rest[i], 1e-2f);
}

TEST(SpringParticles, FixedLastParticleEndsOnItsBendTarget)
{
    physicsMotionSolver solver;
    solver.setSimPoints({{0.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}, {30.f, 0.f}});
    // Particle 3 is fixed, so its place comes from the bend target instead of being simulated.
    solver.setFixed(3, true);
    // A bent rest shape: the bend target of the last particle follows the
    // simulated particles before it, not its rest point.
    const std::vector<glm::vec2> rest{{0.f, 0.f}, {10.f, 0.f}, {17.f, 7.f}, {17.f, 17.f}};
    solver.setRestPoints(rest);
    solver.step(1.f / 24.f);
    const auto& p = solver.getParticles();
    const glm::vec2 a = xy(p[1].position), b = xy(p[2].position);
    const glm::vec2 u = glm::normalize(b - a);
    const glm::vec2 w(-u.y, u.x);
    // Frame 2 gives rest point 3 relative to the rest segment from point 1 to point 2. The
    // direction is (7, 7) / |(7, 7)| = (1, 1) / sqrt 2 and the offset is (7, 17). That gives along
    // = (7 + 17) / sqrt 2 and across, using (-1, 1) / sqrt 2, = (-7 + 17) / sqrt 2.
    const glm::vec2 frame = solver.getRestFrames()[2];
    // (17, 17) - (10, 0) along and across the rest segment (10, 0) -> (17, 7)
    EXPECT_NEAR(frame.x, 24.f / std::sqrt(2.f), 1e-3f); // 16.97
    EXPECT_NEAR(frame.y, 10.f / std::sqrt(2.f), 1e-3f); // 7.07
    // The same frame is rebuilt on the simulated segment from particle 1 to particle 2.
    const glm::vec2 target = a + u * frame.x + w * frame.y;
    expectNear(xy(p[3].position), target);
    // previous equals position, so the fixed particle carries no velocity into the next step.
    expectNear(xy(p[3].previous), target);
    // The target lies more than 1 away from rest point (17, 17), which shows it follows the
    // simulated segment.
    EXPECT_GT(glm::length(xy(p[3].position) - rest[3]), 1.f);
}

TEST(SpringParticles, RestStateErrorsPrintTheirLines)
{
    physicsMotionSolver solver;
    solver.setSimPoints({{0.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}});
    solver.setRestPoints({{0.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}});
    // The lengths are kept so the failed calls below can be shown to leave the rest state as it
    // was.
    const std::vector<float> lengths = solver.getRestLengths();
    {
        vxtest::StdoutCapture out;
        // A single rest point only prints the line; nothing is thrown.
        solver.setRestPoints({{5.f, 5.f}});
        EXPECT_EQ(out.text(), "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() < 2\n");
    }
    EXPECT_EQ(solver.getRestLengths(), lengths);
    {
        vxtest::StdoutCapture out;
        try {
            // Two rest points against three particles both prints and throws, so printed is true
            // and stdout holds the same text.
            solver.setRestPoints({{0.f, 0.f}, {1.f, 0.f}});
            ADD_FAILURE() << "mismatched rest points accepted";
        } catch (const chainError& e) {
            EXPECT_STREQ(e.what(),
                         "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() != sim_pts.size()");
            EXPECT_TRUE(e.printed);
        }
        EXPECT_EQ(out.text(),
                  "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() != sim_pts.size()\n");
    }
}

TEST(SpringParticles, ChainTooShortToSimulateIsLeftAlone)
{
    const std::vector<glm::vec2> start{{0.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}};
    {
        // No rest state at all.
        physicsMotionSolver solver;
        solver.setSimPoints(start);
        // With no rest state, step leaves every particle exactly where setSimPoints put it.
        solver.step(1.f / 24.f);
        for (size_t i = 0; i < start.size(); ++i)
            EXPECT_EQ(xy(solver.getParticles()[i].position), start[i]);
    }
    {
        // One rest point for three particles: only the message, no step.
        physicsMotionSolver solver;
        solver.setSimPoints(start);
        vxtest::StdoutCapture out;
        solver.setRestPoints({{3.f, 3.f}});
        // The rest call failed with only a message, so this step moves nothing.
        solver.step(1.f / 24.f);
        EXPECT_TRUE(out.contains("rest_pts.size() < 2"));
        for (size_t i = 0; i < start.size(); ++i)
            EXPECT_EQ(xy(solver.getParticles()[i].position), start[i]);
    }
    {
        physicsMotionSolver solver;
        solver.setSimPoints({{1.f, 1.f}});
        vxtest::StdoutCapture out;
        // One particle with one matching rest point still falls under the two-point minimum, so
        // the particle stays at (1, 1).
        solver.setRestPoints({{3.f, 3.f}});
        solver.step(1.f / 24.f);
        EXPECT_EQ(xy(solver.getParticles()[0].position), glm::vec2(1.f, 1.f));
    }
}

/*
 * Tests the mean-value cage motor, which puts a ring of cage points around a lattice's rest box,
 * keys each point's x and y tracks at its rest place on install, and moves every lattice point by
 * weights over the cage. The tests move cage points through their property tracks, then bake and
 * step. They check that a lattice point lying on the cage follows it exactly, that only tracks
 * named as cage points have any effect, and that a flat region follows a shifted cage.
 */
#include "EngineCore/motors/deform/meshDeformMeanValueMotor.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"

#include <gtest/gtest.h>

using namespace latticetest;

namespace {

// Keys constant values on the cage point's x and y tracks, whose names come from
// makePointPropertyName.
void moveCagePoint(meshDeformMeanValueMotor& cage, int index, const glm::vec2& to)
{
    keyConstant(cage, meshDeformMeanValueMotor::makePointPropertyName(index, true), to.x);
    keyConstant(cage, meshDeformMeanValueMotor::makePointPropertyName(index, false), to.y);
}

} // namespace

TEST(meshDeformMeanValueMotor, CageRunsOnceAroundTheRestBox)
{
    lattice l(5, 3, glm::vec2(0.f), glm::vec2(1.f, 4.f));  // (0, 0) - (4, 8)
    auto* cage = l.install<meshDeformMeanValueMotor>("meshDeformCageMotor");
    ASSERT_NE(cage, nullptr);
    // Sixteen points, four to a side: from the top-right corner left along the top, down the left
    // side, right along the bottom and up the right side, 1 apart across and 2 apart down.
    const std::vector<glm::vec2> expected{{4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}, {0, 6}, {0, 4}, {0, 2},
                                          {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 2}, {4, 4}, {4, 6}};
    EXPECT_EQ(cage->getRestCagePoints(), expected);
    // installation keys every cage point at its rest place
    EXPECT_FLOAT_EQ(cage->getPointInterpolators(5).second->getValueAt(0.f), 6.f);
    // The type name is meshDeformCageMotor, not the class name.
    EXPECT_EQ(cage->getTypeName(), "meshDeformCageMotor");
}

TEST(meshDeformMeanValueMotor, DisplacementsAreZeroAfterInstallAndTheCornerFollowsPointEight)
{
    lattice l(5, 3, glm::vec2(0.f), glm::vec2(1.f, 4.f));
    auto* cage = l.install<meshDeformMeanValueMotor>("meshDeformCageMotor");
    l.startBake();
    l.step();
    // With every cage point at rest, the bake moves nothing.
    EXPECT_LT(lattice::largest(l.region()->getLocalDisplacements()), 1e-4f);

    // rest point 0 is the corner (min.x, min.y)
    EXPECT_FLOAT_EQ(cage->getWeights()[0][8], 1.f);
    // Lattice point 0 has all its weight on cage point 8, so it moves by exactly (-2, -1).
    moveCagePoint(*cage, 8, glm::vec2(-2.f, -1.f));
    l.startBake();
    l.step();
    EXPECT_NEAR(l.local(0).x, -2.f, 1e-5f);
    EXPECT_NEAR(l.local(0).y, -1.f, 1e-5f);
    // the opposite corner stays
    EXPECT_LT(glm::length(l.local(l.numPts() - 1)), 1e-4f);
}

TEST(meshDeformMeanValueMotor, MovingPointZeroMovesTheTopRightCornerMost)
{
    lattice l(5, 3, glm::vec2(0.f), glm::vec2(1.f, 4.f));
    auto* cage = l.install<meshDeformMeanValueMotor>("meshDeformCageMotor");
    // Moves point 0, the top-right corner, one unit to the right.
    moveCagePoint(*cage, 0, glm::vec2(5.f, 8.f));
    l.startBake();
    l.step();
    const float topRight = l.local(l.numPts() - 1).x;
    // The lattice point on that corner follows it fully, the bottom-left corner stays put, and the
    // middle moves part of the way.
    EXPECT_NEAR(topRight, 1.f, 1e-5f);
    EXPECT_LT(std::fabs(l.local(0).x), 1e-5f);
    EXPECT_GT(topRight, l.local(7).x);  // (2, 4), the middle
    EXPECT_GT(l.local(7).x, 0.f);
}

TEST(meshDeformMeanValueMotor, OnlyCageTracksMoveTheCage)
{
    lattice l(5, 3, glm::vec2(0.f), glm::vec2(1.f, 4.f));
    auto* cage = l.install<meshDeformMeanValueMotor>("meshDeformCageMotor");
    // Foreign tracks ending in X or Y are not cage points.
    keyConstant(*cage, "TranslateX", 50.f);
    keyConstant(*cage, "offsetY", -50.f);
    // Point3Y is a cage track and sets point 3's y to 9; the other two tracks are ignored.
    keyConstant(*cage, "Point3Y", 9.f);
    l.startBake();
    l.step();
    std::vector<glm::vec2> expected = cage->getRestCagePoints();
    expected[3].y = 9.f;
    EXPECT_EQ(cage->getCagePoints(), expected);
}

TEST(meshDeformMeanValueMotor, FlatRegionFollowsAShiftedCage)
{
    lattice l(4, 1, glm::vec2(0.f, 3.f));  // one row: no height
    auto* cage = l.install<meshDeformMeanValueMotor>("meshDeformCageMotor");
    // Shifts every cage point by (1, 2); even with no height, each lattice point moves by exactly
    // that amount.
    for (int k = 0; k < meshDeformMeanValueMotor::kCagePoints; ++k)
        moveCagePoint(*cage, k, cage->getRestCagePoints()[k] + glm::vec2(1.f, 2.f));
    l.startBake();
    l.step();
    for (int i = 0; i < l.numPts(); ++i) {
        EXPECT_NEAR(l.local(i).x, 1.f, 1e-5f) << i;
        EXPECT_NEAR(l.local(i).y, 2.f, 1e-5f) << i;
    }
}

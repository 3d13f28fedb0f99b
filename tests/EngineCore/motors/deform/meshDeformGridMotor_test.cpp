/*
 * Tests the grid deform motor, which lays a grid of control points over a lattice's rest box and
 * drives each point's x and y with its own interpolator, named Point_c_r_X or Point_c_r_Y. The
 * grid's size follows the box's shape and is bounded for flat or sliver boxes. The counts are
 * saved with the motor, and a motor that is read back builds its grid only at its first reset.
 * Moving one grid point displaces only the lattice points within one cell of it, and
 * offsetPointKeys adds keys shifted from the sampled position.
 */
#include "EngineCore/motors/deform/meshDeformGridMotor.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace latticetest;

TEST(meshDeformGridMotor, TwoToOneRegionWithEightRowsGetsSixteenColumns)
{
    lattice l(9, 5, glm::vec2(0.f), glm::vec2(2.f, 2.f));  // 16 x 8
    auto* grid = l.install<meshDeformGridMotor>("meshDeformGridMotor");
    ASSERT_NE(grid, nullptr);
    // Eight rows on a 2:1 box give 16 columns: 128 grid points, each with an x and a y
    // interpolator, so 256 interpolators in all.
    EXPECT_EQ(grid->getGridResX(), 16);
    EXPECT_EQ(grid->getGridResY(), 8);
    EXPECT_EQ(grid->getRestGridPoints()->size(), 128u);
    EXPECT_EQ(grid->getInterpolators().size(), 256u);
    EXPECT_NE(grid->getInterpolator("Point_0_0_X"), nullptr);
    EXPECT_NE(grid->getInterpolator("Point_15_7_Y"), nullptr);
    // Column indices run from 0 to 15, so column 16 has no interpolator.
    EXPECT_EQ(grid->getInterpolator("Point_16_0_X"), nullptr);
    // point (c, r) is control point c * rows + r
    EXPECT_EQ((*grid->getRestGridPoints())[grid->getGrid()->getIndex(15, 7)], glm::vec2(16.f, 8.f));
}

TEST(meshDeformGridMotor, MovingOneGridPointMovesOnlyThePointsOfItsCells)
{
    lattice l(33, 17, glm::vec2(0.f), glm::vec2(0.5f, 0.5f));  // 16 x 8
    auto* grid = l.install<meshDeformGridMotor>("meshDeformGridMotor");
    l.startBake();
    // Installation keys each grid point at its rest place, so the first bake moves nothing.
    l.step();
    EXPECT_LT(lattice::largest(l.region()->getLocalDisplacements()), 1e-5f);

    const glm::vec2 rest = (*grid->getRestGridPoints())[grid->getGrid()->getIndex(5, 3)];
    // Keys grid point (5, 3) one unit right of its rest place at frame 0.
    grid->getPointInterpolator(5, 3, true)->setKeyValue(0.f, rest.x + 1.f);
    l.startBake();
    l.step();
    // Sixteen points across a width of 16 are 15 intervals apart, and 8 points across a height of
    // 8 are 7 apart, so dx and dy are one cell; only lattice points closer than one cell on both
    // axes may move.
    const float dx = 16.f / 15.f, dy = 8.f / 7.f;
    int movedCount = 0;
    for (int i = 0; i < l.numPts(); ++i) {
        const glm::vec2 p = l.restPt(i);
        const bool inCells = std::fabs(p.x - rest.x) < dx && std::fabs(p.y - rest.y) < dy;
        if (!inCells) {
            EXPECT_LT(glm::length(l.local(i)), 1e-5f) << i;
        } else if (l.local(i).x > 1e-3f) {
            ++movedCount;
            EXPECT_LE(l.local(i).x, 1.f + 1e-5f);
            EXPECT_NEAR(l.local(i).y, 0.f, 1e-5f);
        }
    }
    // More than four lattice points must actually move.
    EXPECT_GT(movedCount, 4);
}

TEST(meshDeformGridMotor, OffsetPointKeysAddsKeysBesideTheInterpolatedPosition)
{
    lattice l(9, 5, glm::vec2(0.f), glm::vec2(2.f, 2.f));
    auto* grid = l.install<meshDeformGridMotor>("meshDeformGridMotor");
    auto* x = grid->getPointInterpolator(3, 2, true);
    auto* y = grid->getPointInterpolator(3, 2, false);
    const glm::vec2 rest = (*grid->getRestGridPoints())[grid->getGrid()->getIndex(3, 2)];
    // A key at frame 20 ten units to the right puts frame 10 strictly between the rest place and
    // that key.
    x->setKeyValue(20.f, rest.x + 10.f);
    x->rebuildFrameTable();
    // dt * 10 is the time of frame 10.
    const float between = x->getValueAt(x->dt * 10.f);
    EXPECT_GT(between, rest.x);
    EXPECT_LT(between, rest.x + 10.f);
    // Offsets grid point (3, 2) by (1, 0) at frame 10: x gets a key at its sampled value plus 1,
    // and y gets a key at its unchanged value.
    grid->offsetPointKeys({grid->getGrid()->getIndex(3, 2)}, glm::vec2(1.f, 0.f), 10.f);
    ASSERT_TRUE(x->findKeyAtFrame(10.f));
    EXPECT_NEAR(x->getPointValueAtFrame(10.f), between + 1.f, 1e-4f);
    ASSERT_TRUE(y->findKeyAtFrame(10.f));
    EXPECT_NEAR(y->getPointValueAtFrame(10.f), rest.y, 1e-5f);
    // other points keep their single key
    EXPECT_FALSE(grid->getPointInterpolator(3, 3, true)->findKeyAtFrame(10.f));
}

TEST(meshDeformGridMotor, FlatOrSliverRegionsGetABoundedGrid)
{
    struct gridCase {
        int cols, rows;
        glm::vec2 step;
        int expectedX, expectedY;
        bool warns;
    };
    // A box with no height gets one row, and a box with no width gets one column. The 490 by 0.01
    // sliver asks for 490 / 0.01 * 8 = 392000 columns, which is capped at 64 with a warning.
    const gridCase cases[] = {
        {6, 1, {1.f, 1.f}, 8, 1, false},     // no height: one row
        {1, 6, {1.f, 1.f}, 1, 8, false},     // no width: one column
        {1, 1, {1.f, 1.f}, 1, 1, false},     // a single point
        {50, 2, {10.f, 0.01f}, 64, 8, true}, // a sliver: 392000 columns asked
    };
    for (const gridCase& c : cases) {
        lattice l(c.cols, c.rows, glm::vec2(0.f), c.step);
        // Captures the output of the install so the test can look for the rebuildGrid warning.
        vxtest::StdoutCapture out;
        auto* grid = l.install<meshDeformGridMotor>("meshDeformGridMotor");
        const std::string text = out.text();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getGridResX(), c.expectedX) << c.cols << "x" << c.rows;
        EXPECT_EQ(grid->getGridResY(), c.expectedY) << c.cols << "x" << c.rows;
        EXPECT_EQ(text.find("meshDeformGridMotor::rebuildGrid() - Warning") != std::string::npos, c.warns) << text;
        l.startBake();
        l.step();
        // Every case, bounded grids and the single point included, must give finite displacements.
        for (const glm::vec2& d : l.region()->getLocalDisplacements())
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
    }
}

TEST(meshDeformGridMotor, ReadCountsRebuildTheGridAtTheFirstReset)
{
    lattice l(9, 5, glm::vec2(0.f), glm::vec2(2.f, 2.f));
    auto* grid = l.install<meshDeformGridMotor>("meshDeformGridMotor");
    // Four columns by three rows differs from what the box's shape would give, so a matching size
    // after reading can only come from the saved counts.
    grid->rebuildGrid(4, 3, true, 0.f);
    // key grid point (1, 1) 2 units right of its rest place
    const glm::vec2 rest = (*grid->getRestGridPoints())[grid->getGrid()->getIndex(1, 1)];
    grid->getPointInterpolator(1, 1, true)->setKeyValue(0.f, rest.x + 2.f);
    const std::string json = vxtest::saveNode(l.manager);
    EXPECT_NE(json.find("\"grid_res_x\":4,\"grid_res_y\":3"), std::string::npos) << json;

    lattice read(9, 5, glm::vec2(0.f), glm::vec2(2.f, 2.f));
    auto* readGrid = read.readBound<meshDeformGridMotor>(json);
    ASSERT_NE(readGrid, nullptr);
    // The read motor holds the counts but builds no grid until the bake's first reset.
    EXPECT_EQ(readGrid->getGrid(), nullptr);
    read.startBake();
    read.step();
    ASSERT_NE(readGrid->getGrid(), nullptr);
    EXPECT_EQ(readGrid->getGrid()->cols, 4);
    EXPECT_EQ(readGrid->getGrid()->rows, 3);
    l.startBake();
    l.step();
    EXPECT_GT(lattice::largest(read.region()->getLocalDisplacements()), 0.5f);
    // The read motor's key on point (1, 1) reproduces the original's displacements exactly, and
    // the largest of them is over half a unit.
    EXPECT_EQ(read.region()->getLocalDisplacements(), l.region()->getLocalDisplacements());
}

TEST(meshDeformGridMotor, MotorWithoutCountsDeformsNothing)
{
    lattice l(3, 3);
    // Built directly instead of installed, so it has no grid counts.
    meshDeformGridMotor grid;
    grid.setupForRegion(l.region(), &l.composition.getBonesMap());
    grid.reset();
    EXPECT_EQ(grid.getGrid(), nullptr);
    // With no counts, reset builds no grid, sampling returns null and run leaves every
    // displacement at 0.
    EXPECT_EQ(grid.sampleGridPoints(0.f), nullptr);
    grid.run();
    EXPECT_EQ(lattice::largest(l.region()->getLocalDisplacements()), 0.f);
}

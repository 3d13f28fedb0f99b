/*
 * Checks the MeshCoords geometry helpers: mean value weights of a point against a polygon cage,
 * triangle helpers (barycentric weights, the inside test, point distance, a local frame, circles
 * and radius picking), and controlGrid, a lattice of control points over the bounding box of a
 * point set. The tests move a grid through ctrlPts or its drag calls and call computePts before
 * reading boundPts. Fixed seeds make the random cases repeat exactly.
 */
#include "EngineCore/Utilities/MeshCoords.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

using namespace MeshCoords;

namespace {

const std::vector<glm::vec2> kSquare{{0.f, 0.f}, {2.f, 0.f}, {2.f, 2.f}, {0.f, 2.f}};

float sum(const std::vector<float>& w)
{
    float s = 0.f;
    for (float v : w) {
        s += v;
    }
    return s;
}

} // namespace

// On a vertex the weights pick that vertex alone, on an edge they split linearly between its two
// ends, and at the square's centre all four are equal.
TEST(meanValueCoords, VertexEdgeAndCentreWeights)
{
    struct Case {
        glm::vec2 point;
        std::vector<float> weights;
    } cases[] = {
        {{2.f, 0.f}, {0.f, 1.f, 0.f, 0.f}},          // on vertex 1
        {{0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}},          // on vertex 0
        {{1.f, 0.f}, {0.5f, 0.5f, 0.f, 0.f}},        // middle of edge 0-1
        {{0.f, 1.f}, {0.5f, 0.f, 0.f, 0.5f}},        // middle of the closing edge 3-0
        {{2.f, 0.5f}, {0.f, 0.75f, 0.25f, 0.f}},     // a quarter along edge 1-2
        {{1.f, 1.f}, {0.25f, 0.25f, 0.25f, 0.25f}}, // centre
    };
    for (const auto& c : cases) {
        vxtest::StdoutCapture out;
        std::vector<float> w;
        ASSERT_TRUE(genMeanValueCoords(kSquare, c.point, w));
        EXPECT_EQ(out.text(), "");
        ASSERT_EQ(w.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(w[i], c.weights[i], 1e-6) << "point " << c.point.x << "," << c.point.y << " weight " << i;
        }
    }
}

TEST(meanValueCoords, WeightsSumToOneAndReproduceThePoint)
{
    const std::vector<glm::vec2> cage{{0.f, 0.f}, {4.f, -1.f}, {6.f, 2.f}, {3.f, 5.f}, {-1.f, 3.f}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.5f, 3.5f);
    // Each random point must give weights that sum to 1 and, through interpolatePt, rebuild the
    // point itself.
    for (int i = 0; i < 200; ++i) {
        const glm::vec2 p(u(rng), u(rng));
        std::vector<float> w;
        ASSERT_TRUE(genMeanValueCoords(cage, p, w));
        EXPECT_NEAR(sum(w), 1.f, 1e-5);
        const glm::vec2 back = interpolatePt(cage, w);
        EXPECT_NEAR(back.x, p.x, 1e-4);
        EXPECT_NEAR(back.y, p.y, 1e-4);
    }
}

TEST(meanValueCoords, PointOnAnEdgesLineOutsideTheEdgeStaysFinite)
{
    // (3, 0) lies on the line through edge 0-1 of the square, beyond vertex 1.
    std::vector<float> w;
    // The point lies outside the cage on an edge's line; the weights must stay finite and still
    // rebuild (3, 0).
    ASSERT_TRUE(genMeanValueCoords(kSquare, {3.f, 0.f}, w));
    for (float v : w) {
        EXPECT_TRUE(std::isfinite(v));
    }
    const glm::vec2 back = interpolatePt(kSquare, w);
    EXPECT_NEAR(back.x, 3.f, 1e-4);
    EXPECT_NEAR(back.y, 0.f, 1e-4);
}

TEST(meanValueCoords, DegenerateCageIsAClearFailure)
{
    const std::vector<std::vector<glm::vec2>> cages{
        {{0.f, 0.f}, {1.f, 1.f}, {2.f, 2.f}, {3.f, 3.f}}, // all on one line
        {{1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}},             // one point thrice
        {{0.f, 0.f}, {4.f, 0.f}},                         // two points
        {},
    };
    for (const auto& cage : cages) {
        vxtest::StdoutCapture out;
        // Prefilled with a single 9 to show that a failure resizes the weights to the cage's size
        // and zeroes them.
        std::vector<float> w{9.f};
        EXPECT_FALSE(genMeanValueCoords(cage, {5.f, -2.f}, w)) << cage.size() << " points";
        EXPECT_TRUE(out.contains("ERROR! genMeanValueCoords()"));
        EXPECT_EQ(w.size(), cage.size());
        EXPECT_EQ(sum(w), 0.f);
    }
    // On such a cage's own points and edges the weights are still defined.
    std::vector<float> w;
    // (1, 1) is vertex 1 of the collinear cage; (1, 0) is a quarter of the way from (0, 0) to (4,
    // 0), so the weights are 0.75 and 0.25.
    ASSERT_TRUE(genMeanValueCoords(cages[0], {1.f, 1.f}, w));
    EXPECT_EQ(w, (std::vector<float>{0.f, 1.f, 0.f, 0.f}));
    ASSERT_TRUE(genMeanValueCoords(cages[2], {1.f, 0.f}, w));
    EXPECT_NEAR(w[0], 0.75f, 1e-6);
    EXPECT_NEAR(w[1], 0.25f, 1e-6);
}

TEST(meshCoordsTriangles, BarycentricAndInsideIncludeEdgesAndCorners)
{
    const glm::vec2 a(0.f, 0.f), b(4.f, 0.f), c(0.f, 4.f);
    float wa, wb, wc;
    // With a at the origin and legs of 4, wb = x / 4 = 0.25, wc = y / 4 = 0.5, and wa takes the
    // rest, 0.25.
    computeBarycentric(a, b, c, {1.f, 2.f}, wa, wb, wc);
    EXPECT_FLOAT_EQ(wa, 0.25f);
    EXPECT_FLOAT_EQ(wb, 0.25f);
    EXPECT_FLOAT_EQ(wc, 0.5f);
    for (glm::vec2 p : {a, b, c, glm::vec2(2.f, 0.f), glm::vec2(2.f, 2.f), glm::vec2(0.f, 3.f)}) {
        EXPECT_TRUE(isPtInTriangle(a, b, c, p)) << p.x << "," << p.y;
    }
    EXPECT_FALSE(isPtInTriangle(a, b, c, {2.1f, 2.1f}));
    EXPECT_FALSE(isPtInTriangle(a, b, c, {-0.1f, 1.f}));
}

TEST(meshCoordsTriangles, PointTriangleDistanceCoversEveryRegion)
{
    const glm::vec3 a(0.f, 0.f, 0.f), b(4.f, 0.f, 0.f), c(0.f, 4.f, 0.f);
    // Outside the face, the nearest point is on an edge or a corner: (3, 3) drops onto b-c at (2,
    // 2), √2 away, and (-3, -4) is measured to a, giving 5.
    struct Case {
        glm::vec3 p;
        float distance;
    } cases[] = {
        {{1.f, 1.f, 0.f}, 0.f},                                // inside (region 0)
        {{1.f, 1.f, 3.f}, 3.f},                                // above the face
        {{3.f, 3.f, 0.f}, std::sqrt(2.f)},                     // beyond edge b-c (region 1)
        {{-1.f, 6.f, 0.f}, std::sqrt(1.f + 4.f)},              // beyond c (region 2)
        {{-2.f, 1.f, 0.f}, 2.f},                               // beyond edge a-c (region 3)
        {{-3.f, -4.f, 0.f}, 5.f},                              // beyond a (region 4)
        {{2.f, -1.5f, 0.f}, 1.5f},                             // beyond edge a-b (region 5)
        {{7.f, -1.f, 0.f}, std::sqrt(9.f + 1.f)},              // beyond b (region 6)
        {{4.f, 0.f, 0.f}, 0.f},                                // on a corner
    };
    for (const auto& cs : cases) {
        EXPECT_NEAR(ptTriangleDistance(cs.p, a, b, c), cs.distance, 1e-5) << cs.p.x << "," << cs.p.y << "," << cs.p.z;
    }
    // A triangle without area measures to its sides.
    EXPECT_NEAR(ptTriangleDistance({1.f, 1.f, 0.f}, a, b, {2.f, 0.f, 0.f}), 1.f, 1e-6);
}

TEST(meshCoordsTriangles, FrameProjectionRoundTrips)
{
    const glm::vec3 a(1.f, 1.f, 0.f), b(3.f, 1.f, 0.f), c(1.f, 4.f, 0.f);
    const glm::vec3 p(2.5f, -2.f, 0.7f);
    float u, v, w;
    glm::vec3 axis, normal, binormal;
    // The axis runs from a towards b (+x), the normal is +z and the binormal is -y; u is p's
    // offset from a along the axis, 2.5 - 1 = 1.5.
    projectToTriangleFrame(p, a, b, c, u, v, w, axis, normal, binormal);
    EXPECT_NEAR(axis.x, 1.f, 1e-6);
    EXPECT_NEAR(normal.z, 1.f, 1e-6);
    EXPECT_NEAR(binormal.y, -1.f, 1e-6);
    EXPECT_NEAR(u, 1.5f, 1e-6);
    const glm::vec3 back = ptFromTriangleFrame(axis, normal, binormal, a, u, v, w);
    EXPECT_NEAR(back.x, p.x, 1e-5);
    EXPECT_NEAR(back.y, p.y, 1e-5);
    EXPECT_NEAR(back.z, p.z, 1e-5);
}

TEST(meshCoordsTriangles, CirclesAndRadiusPicking)
{
    const glm::vec3 circle = triangleCircle({0.f, 0.f}, {3.f, 0.f}, {0.f, 6.f});
    EXPECT_FLOAT_EQ(circle.x, 3.f) << "half the distance from the first to the third point";
    EXPECT_FLOAT_EQ(circle.y, 1.f);
    EXPECT_FLOAT_EQ(circle.z, 2.f);
    // The expected values fit circleDistance as the distance to (y, z) minus x: (1, 2) gives 0 -
    // 3, and (1, 7) gives 5 - 3.
    EXPECT_FLOAT_EQ(circleDistance({1.f, 2.f}, circle), -3.f);
    EXPECT_FLOAT_EQ(circleDistance({1.f, 7.f}, circle), 2.f);

    const std::vector<glm::vec2> pts{{5.f, 5.f}, {1.f, 0.f}, {0.5f, 0.f}};
    // (1, 0) lies exactly at radius 1 and is accepted, so the bound is inclusive; -1 means no
    // point was found.
    EXPECT_EQ(findPtWithinRadius({0.f, 0.f}, pts, 1.f), 1) << "the first in list order, not the nearest";
    EXPECT_EQ(findPtWithinRadius({0.f, 0.f}, pts, 0.1f), -1);
    EXPECT_EQ(findPtWithinRadius({0.f, 0.f}, {}, 10.f), -1);
}

TEST(controlGrid, IndicesCellsAndCorners)
{
    // Three columns and two rows over the box (0, 0) to (4, 2) give (3 - 1) * (2 - 1) = 2 cells.
    controlGrid grid({{0.f, 0.f}, {4.f, 2.f}}, 3, 2);
    EXPECT_EQ(grid.cols, 3);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.getNumCells(), 2);
    // Indices are column-major, column * rows + row, so (2, 1) is 2 * 2 + 1 = 5.
    EXPECT_EQ(grid.getIndex(2, 1), 5);
    EXPECT_EQ(grid.getColRow(5), std::make_pair(2, 1));
    ASSERT_EQ(grid.restCtrlPts.size(), 6u);
    EXPECT_EQ(grid.restCtrlPts[5], glm::vec2(4.f, 2.f));
    EXPECT_EQ(grid.restCtrlPts[1], glm::vec2(0.f, 2.f)) << "column-major: index 1 is column 0, row 1";
    // Corners run (c, r), (c, r + 1), (c + 1, r + 1), (c + 1, r); a column with no cell to its
    // right, or a negative column, gives an empty list.
    EXPECT_EQ(grid.getCellCornerIndices(1, 0), (std::vector<int32_t>{2, 3, 5, 4}));
    EXPECT_TRUE(grid.getCellCornerIndices(2, 0).empty());
    EXPECT_TRUE(grid.getCellCornerIndices(-1, 0).empty());
    EXPECT_THROW(grid.gatherPts({0, 6}, grid.ctrlPts), std::out_of_range);
    EXPECT_EQ(controlGrid().getNumCells(), 0);
}

TEST(controlGrid, BuiltGridLeavesEveryPointInPlaceAndBindsTheWholeBox)
{
    // The fixed points put some points on the box's corners and on its right and top edges.
    std::vector<glm::vec2> pts{{0.f, 0.f}, {10.f, 6.f}, {10.f, 3.f}, {5.f, 6.f}, {3.3f, 3.f}, {10.f, 0.f}};
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> ux(0.f, 10.f), uy(0.f, 6.f);
    for (int i = 0; i < 300; ++i) {
        pts.emplace_back(ux(rng), uy(rng));
    }
    controlGrid grid(pts, 4, 3);
    grid.computePts();
    ASSERT_EQ(grid.boundPts.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(grid.boundPts[i].x, pts[i].x, 1e-4) << i;
        EXPECT_NEAR(grid.boundPts[i].y, pts[i].y, 1e-4) << i;
    }

    // Moving every control point by one offset moves every point by it, the
    // points on the box's top and right edges included.
    for (auto& c : grid.ctrlPts) {
        c += glm::vec2(2.f, -1.f);
    }
    grid.computePts();
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(grid.boundPts[i].x, pts[i].x + 2.f, 1e-4) << i;
        EXPECT_NEAR(grid.boundPts[i].y, pts[i].y - 1.f, 1e-4) << i;
    }
}

TEST(controlGrid, MovingOneCornerMovesOnlyItsCells)
{
    controlGrid grid({{0.f, 0.f}, {2.f, 2.f}, {0.5f, 0.5f}, {1.5f, 1.5f}}, 3, 3);
    grid.setPtDisplacement(0, {1.f, 0.f});
    EXPECT_EQ(grid.getPtDisplacement(0), glm::vec2(1.f, 0.f));
    EXPECT_EQ(grid.ctrlPts[0], glm::vec2(1.f, 0.f));
    grid.setPtDisplacement(-1, {5.f, 5.f});
    grid.setPtDisplacement(99, {5.f, 5.f});
    grid.computePts();
    EXPECT_EQ(grid.boundPts[0], glm::vec2(1.f, 0.f)) << "a point on a control point follows it";
    // The control points are 1 apart, so (0.5, 0.5) shares a cell with corner 0 and moves, while
    // (1.5, 1.5) sits in the cell of indices 4, 5, 7 and 8.
    EXPECT_GT(grid.boundPts[2].x, 0.5f);
    EXPECT_NEAR(grid.boundPts[3].x, 1.5f, 1e-6) << "the far cell is unmoved";
    grid.resetPts();
    EXPECT_EQ(grid.ctrlPts, grid.restCtrlPts);
}

TEST(controlGrid, DegenerateBoxBindsPointsAlongTheLine)
{
    // Every point has x = 3: the cells have no area, yet points on their edges
    // follow the edge's ends.
    controlGrid grid({{3.f, 0.f}, {3.f, 1.f}, {3.f, 4.f}}, 2, 3);
    // Rows sit at y 0, 2 and 4; lifting row 1 to y 3 moves the point at y 1, halfway up from row
    // 0, to 1.5.
    grid.ctrlPts[1] += glm::vec2(0.f, 1.f); // column 0, row 1 (y = 2)
    grid.ctrlPts[3] += glm::vec2(0.f, 1.f); // column 1, row 1
    grid.computePts();
    EXPECT_NEAR(grid.boundPts[1].y, 1.5f, 1e-5);
    EXPECT_EQ(grid.boundPts[0], glm::vec2(3.f, 0.f));
    EXPECT_EQ(grid.boundPts[2], glm::vec2(3.f, 4.f));
}

TEST(controlGrid, PickingBoxSelectionAndDragging)
{
    controlGrid grid({{0.f, 0.f}, {4.f, 4.f}}, 3, 3);
    // The 3 by 3 grid over 0 to 4 puts index 4 at (2, 2), within 0.5 of (2.1, 2), while (1, 1) is
    // √2 from every control point.
    EXPECT_EQ(grid.pickPt({2.1f, 2.f}, 0.5f), (std::vector<int32_t>{4}));
    EXPECT_TRUE(grid.pickPt({1.f, 1.f}, 0.5f).empty());
    EXPECT_EQ(grid.getPtsInBox({0.f, 0.f}, {2.f, 2.f}), (std::vector<int32_t>{0, 1, 3, 4})) << "edges included";

    // The drag records the start positions and the origin (10, 10); each movePts places the points
    // at start plus (mouse - origin), so the second call gives (2, 2) + (2, 0).
    grid.startMove(grid.ctrlPts, {10.f, 10.f});
    grid.movePts({4}, grid.ctrlPts, {11.f, 9.f});
    grid.movePts({4}, grid.ctrlPts, {12.f, 10.f});
    EXPECT_EQ(grid.ctrlPts[4], glm::vec2(4.f, 2.f)) << "offsets are from the drag's start, not cumulative";
    EXPECT_EQ(grid.getRestPtsInBox({1.f, 1.f}, {3.f, 3.f}), (std::vector<int32_t>{4}));
    EXPECT_EQ(grid.pickRestPt({2.f, 2.f}, 0.1f), (std::vector<int32_t>{4}));
    grid.endMove();
    EXPECT_FALSE(grid.moving);
    EXPECT_TRUE(grid.moveStartPts.empty());
    grid.movePts({4}, grid.ctrlPts, {0.f, 0.f});
    EXPECT_EQ(grid.ctrlPts[4], glm::vec2(4.f, 2.f)) << "no drag, no move";
}

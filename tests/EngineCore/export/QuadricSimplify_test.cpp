/*
 * Tests the 2D quadric edge-collapse simplifier. Each test builds a small triangle mesh, usually a
 * unit grid from makeGrid, and loads it with setMesh. It then either runs simplify(target, 7) or
 * calls refreshMesh(0) and queries edgeError, and checks getIndices, getPoints2D or the public
 * triangles and vertices arrays. setMesh has to succeed before the other calls, and a refused mesh
 * leaves both arrays empty.
 */
#include "EngineCore/export/QuadricSimplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// cols x rows cells of unit size, two counter-clockwise triangles per cell.
void makeGrid(int cols, int rows, std::vector<glm::vec2>& pts, std::vector<int32_t>& idx, float jitter = 0.f)
{
    // The fixed seed makes the jitter, and so every expected result, the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-jitter, jitter);
    pts.clear();
    idx.clear();
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            // Only inner points get jitter, so the outline stays an exact cols x rows rectangle.
            const bool inner = x > 0 && y > 0 && x < cols && y < rows;
            pts.emplace_back(x + (inner ? d(rng) : 0.f), y + (inner ? d(rng) : 0.f));
        }
    // Points are stored row by row, with cols+1 per row; in a 3x3 grid, (x=1, y=2) is index 2*4+1
    // = 9.
    const auto at = [cols](int x, int y) { return y * (cols + 1) + x; };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // With y pointing up, (x,y) to (x+1,y) to (x+1,y+1) turns counter-clockwise, so each
            // unjittered triangle has signedArea +0.5.
            idx.insert(idx.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            idx.insert(idx.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
}

float signedArea(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    // Half the 2D cross product of b-a and c-a, positive for counter-clockwise order; for (0,0),
    // (1,0), (1,1) it is 0.5*(1*1 - 1*0) = 0.5.
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

} // namespace

TEST(QuadricSimplify, TargetAtOrAboveCountOnlyDropsUnusedVertices)
{
    std::vector<glm::vec2> pts;
    std::vector<int32_t> idx;
    makeGrid(3, 3, pts, idx);
    // This becomes index 16, after the 4x4 grid points.
    pts.emplace_back(50.f, 50.f); // used by no triangle
    // A 3x3 grid has 18 triangles, so neither target asks for a collapse; only the stray point
    // should disappear.
    for (int32_t target : {18, 40}) {
        QuadricSimplify::Simplifier s;
        ASSERT_TRUE(s.setMesh(pts, idx));
        s.simplify(target, 7);
        EXPECT_EQ(s.getIndices(), idx);
        std::vector<glm::vec2> expected(pts.begin(), pts.end() - 1);
        EXPECT_EQ(s.getPoints2D(), expected);
    }
}

TEST(QuadricSimplify, FlatEdgeCollapsesToItsMidpointWithNoError)
{
    std::vector<glm::vec2> pts;
    std::vector<int32_t> idx;
    makeGrid(2, 2, pts, idx);
    QuadricSimplify::Simplifier s;
    ASSERT_TRUE(s.setMesh(pts, idx));
    // refreshMesh(0) sets up the per-vertex data, such as border flags, that edgeError and the
    // checks below read, without collapsing anything.
    s.refreshMesh(0);
    // centre (index 4) and its right neighbour (5): an inner and a border vertex
    const auto [err, pos] = s.edgeError(4, 5);
    EXPECT_EQ(err, 0.0);
    // Both points lie on the flat z=0 plane, so the error is zero and the midpoint of (1,1) and
    // (2,1) is expected.
    EXPECT_EQ(pos, glm::vec3(1.5f, 1.f, 0.f));
    EXPECT_EQ(s.vertices[4].border, 0);
    EXPECT_EQ(s.vertices[5].border, 1);
}

TEST(QuadricSimplify, BorderToInnerEdgesNeverCollapse)
{
    // A hexagon fan: the only inner vertex is the centre, so any collapse that
    // moved it would have joined it to the rim.
    std::vector<glm::vec2> pts{{0.f, 0.f}};
    // 1.0471976 is pi/3, which puts six rim points 60 degrees apart at radius 10.
    for (int i = 0; i < 6; ++i)
        pts.emplace_back(std::cos(i * 1.0471976f) * 10.f, std::sin(i * 1.0471976f) * 10.f);
    std::vector<int32_t> idx;
    for (int i = 0; i < 6; ++i)
        idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % 6});
    QuadricSimplify::Simplifier s;
    ASSERT_TRUE(s.setMesh(pts, idx));
    // A target of 1 asks for every collapse the simplifier will allow.
    s.simplify(1, 7);
    EXPECT_LT(s.triangles.size(), 6u); // the rim did collapse
    const std::vector<glm::vec2> out = s.getPoints2D();
    ASSERT_FALSE(out.empty());
    EXPECT_NE(std::find(out.begin(), out.end(), glm::vec2(0.f, 0.f)), out.end());
}

TEST(QuadricSimplify, GridReducesWithoutTurningTrianglesOver)
{
    std::vector<glm::vec2> pts;
    std::vector<int32_t> idx;
    makeGrid(20, 20, pts, idx, 0.2f);
    QuadricSimplify::Simplifier s;
    ASSERT_TRUE(s.setMesh(pts, idx));
    // A 20x20 grid has 800 triangles.
    s.simplify(80, 7);
    const std::vector<int32_t> out = s.getIndices();
    const std::vector<glm::vec2> outPts = s.getPoints2D();
    // 800 triangles reach the target of 80; a collapse removes one or two, so
    // the count stops at most one below it
    EXPECT_LE(out.size() / 3, 80u);
    EXPECT_GE(out.size() / 3, 79u);
    for (size_t t = 0; t < out.size(); t += 3) {
        // Every index must name an existing output point before the points are read.
        ASSERT_LT(static_cast<size_t>(std::max({out[t], out[t + 1], out[t + 2]})), outPts.size());
        // A positive area means the triangle kept its counter-clockwise turn.
        EXPECT_GT(signedArea(outPts[out[t]], outPts[out[t + 1]], outPts[out[t + 2]]), 0.f) << "triangle " << t / 3;
    }
}

TEST(QuadricSimplify, TwoSimplifiersDoNotShareState)
{
    std::vector<glm::vec2> a, b;
    std::vector<int32_t> ia, ib;
    makeGrid(6, 6, a, ia);
    makeGrid(3, 2, b, ib);
    // ref gets the same mesh as sa, so any state shared with sb would make their results differ.
    QuadricSimplify::Simplifier sa, sb, ref;
    ASSERT_TRUE(sa.setMesh(a, ia));
    ASSERT_TRUE(sb.setMesh(b, ib));
    ASSERT_TRUE(ref.setMesh(a, ia));
    sb.refreshMesh(0);
    sa.simplify(20, 7);
    ref.simplify(20, 7);
    EXPECT_EQ(sa.getIndices(), ref.getIndices());
    // A 3x2 grid has 12 triangles, and refreshMesh(0) removes none of them.
    EXPECT_EQ(sb.triangles.size(), 12u);
}

TEST(QuadricSimplify, IndexNamingNoPointIsRefused)
{
    QuadricSimplify::Simplifier s;
    // Index 3 names no point when only three points exist.
    EXPECT_FALSE(s.setMesh({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 3}));
    EXPECT_TRUE(s.triangles.empty());
    EXPECT_TRUE(s.vertices.empty());
}

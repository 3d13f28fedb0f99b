/*
 * Tests the strip builders, which turn a polyline and per-point widths into interleaved side
 * A/side B vertex and UV arrays, along with polyline helpers, UV-warping functors, the shared
 * strip colour buffer and two fixed-function drawing aids checked by reading pixels back. Each
 * builder writes its vertex count through an out reference and returns a length. The builtStrip
 * holder pre-fills every output with sentinels, so a test can see which slots a builder wrote and
 * which it left alone. The buffers are sized to stripMaxVertices so the clamping test can write
 * right up to the limit.
 */
#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"

#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// UV rectangle shared by most cases; the straight-strip test reads 0.1 and 0.9 as the U of sides A
// and B and sees V run from 0.8 down to 0.2 along the strip.
const stripUVRect kUV{0.1f, 0.9f, 0.2f, 0.8f};
// Per-point widths: on a horizontal line side A lands 2 units above each point and side B 2 below.
const float kWidths2[3] = {2.f, 2.f, 2.f};

// The -999 fill marks slots no builder touched; count and length start at -1 so a test can tell
// whether the call set them. Positions hold three floats per vertex and UVs hold two.
struct builtStrip {
    std::vector<float> positions = std::vector<float>(stripMaxVertices * 3, -999.f);
    std::vector<float> uvs = std::vector<float>(stripMaxVertices * 2, -999.f);
    int count = -1;
    float length = -1.f;
};
} // namespace

TEST(stripGeometry, StraightPolylineGivesMirroredSidesAndDefaultUVs)
{
    const float xs[3] = {0.f, 10.f, 20.f};
    const float ys[3] = {0.f, 0.f, 0.f};
    builtStrip s;
    // With all three trailing flags off the returned length is 0 and V steps 0.8, 0.5, 0.2 across
    // the three points. The 0.5 argument shows up as the z of every vertex.
    s.length = buildStrip(xs, ys, 3, kWidths2, s.positions.data(), s.uvs.data(), 0.5f, kUV, s.count, false, false,
                          false);
    ASSERT_EQ(s.count, 6);
    EXPECT_FLOAT_EQ(s.length, 0.f);
    const float expectedV[3] = {0.8f, 0.5f, 0.2f};
    for (int i = 0; i < 3; ++i) {
        // Each point yields two three-float vertices, side A at [0..2] and side B at [3..5], so
        // point i starts at 6*i.
        const float* a = &s.positions[static_cast<size_t>(i) * 6];
        EXPECT_FLOAT_EQ(a[0], xs[i]);
        EXPECT_FLOAT_EQ(a[1], 2.f);
        EXPECT_FLOAT_EQ(a[2], 0.5f);
        EXPECT_FLOAT_EQ(a[3], xs[i]);
        EXPECT_FLOAT_EQ(a[4], -2.f);
        // UVs are four floats per point: side A's (u, v), then side B's.
        const float* uv = &s.uvs[static_cast<size_t>(i) * 4];
        EXPECT_FLOAT_EQ(uv[0], 0.1f);
        EXPECT_FLOAT_EQ(uv[2], 0.9f);
        EXPECT_FLOAT_EQ(uv[1], expectedV[i]);
        EXPECT_FLOAT_EQ(uv[3], expectedV[i]);
    }
    // nothing past the strip is written
    EXPECT_FLOAT_EQ(s.positions[18], -999.f);
}

TEST(stripGeometry, LengthParameterFollowsArcLength)
{
    const float xs[3] = {0.f, 1.f, 4.f};
    const float ys[3] = {0.f, 0.f, 0.f};
    builtStrip s;
    const stripUVRect unit{0.f, 1.f, 0.f, 1.f};
    // With the first two flags set the call returns the arc length 0→1→4, which is 4. The
    // parameter t at each point is the distance so far over that length: 0/4, 1/4 and 4/4.
    s.length = buildStrip(xs, ys, 3, kWidths2, s.positions.data(), s.uvs.data(), 0.f, unit, s.count, true, true,
                          false);
    EXPECT_FLOAT_EQ(s.length, 4.f);
    // horizontal UVs: u = end U + (start U - end U) t, so t = 1 - u
    const float expectedT[3] = {0.f, 0.25f, 1.f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(1.f - s.uvs[static_cast<size_t>(i) * 4], expectedT[i]);
        // In this mode V is constant across the strip: the unit rect's 0 on side A and 1 on side B
        // at every point.
        EXPECT_FLOAT_EQ(s.uvs[static_cast<size_t>(i) * 4 + 1], 0.f);
        EXPECT_FLOAT_EQ(s.uvs[static_cast<size_t>(i) * 4 + 3], 1.f);
    }
}

TEST(stripGeometry, BaselineStripDropsSideBToTheBaseline)
{
    const float xs[3] = {0.f, 5.f, 10.f};
    const float ys[3] = {0.f, 3.f, 0.f};
    builtStrip s;
    // The -100 argument is the baseline y that every side-B vertex drops to. With the last flag
    // set, even the slanted peak at (5,3) puts side A at (5,5), directly above the point.
    buildStripToBaseline(xs, ys, 3, kWidths2, s.positions.data(), s.uvs.data(), 0.f, -100.f, kUV, s.count, false,
                         false, true);
    ASSERT_EQ(s.count, 6);
    for (int i = 0; i < 3; ++i) {
        const float* a = &s.positions[static_cast<size_t>(i) * 6];
        // vertical: side A straight above the point
        EXPECT_FLOAT_EQ(a[0], xs[i]);
        EXPECT_FLOAT_EQ(a[1], ys[i] + 2.f);
        EXPECT_FLOAT_EQ(a[3], a[0]);
        EXPECT_FLOAT_EQ(a[4], -100.f);
    }
}

TEST(stripGeometry, CoincidentPointsGiveAZeroOffset)
{
    const float xs[3] = {3.f, 3.f, 3.f};
    const float ys[3] = {4.f, 4.f, 4.f};
    float outX[3];
    float outY[3];
    // Every segment has zero length, so there is no direction to offset along; the expected output
    // is each input point unchanged.
    offsetPolylineByWidths(xs, ys, outX, outY, 3, kWidths2, 1.f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(outX[i], 3.f);
        EXPECT_FLOAT_EQ(outY[i], 4.f);
    }
}

TEST(stripGeometry, TwoSidedAndConstantWidthStrips)
{
    const float xs[2] = {0.f, 10.f};
    const float ys[2] = {0.f, 0.f};
    const float widthsA[2] = {1.f, 1.f};
    const float widthsB[2] = {3.f, 3.f};
    builtStrip s;
    // Sides take separate widths, so positions[1] (first A.y) is 1 and positions[4] (first B.y) is
    // -3. In this signature the UV buffer comes after the rect.
    buildStripTwoSided(xs, ys, 2, widthsA, widthsB, s.positions.data(), 0.f, kUV, s.uvs.data(), s.count, false,
                       false);
    ASSERT_EQ(s.count, 4);
    EXPECT_FLOAT_EQ(s.positions[1], 1.f);
    EXPECT_FLOAT_EQ(s.positions[4], -3.f);

    // This variant writes 2D positions and takes the count last. With width 2.5 the second point's
    // A is (10, 2.5) at [4] and [5], and its B.y is at [7].
    buildStripConstWidth(xs, ys, 2, s.positions.data(), s.uvs.data(), 2.5f, kUV, false, false, s.count);
    ASSERT_EQ(s.count, 4);
    // 2D positions: A.x, A.y, B.x, B.y per point
    EXPECT_FLOAT_EQ(s.positions[4], 10.f);
    EXPECT_FLOAT_EQ(s.positions[5], 2.5f);
    EXPECT_FLOAT_EQ(s.positions[7], -2.5f);
}

TEST(stripGeometry, PointAndVertexLimitsAreKept)
{
    std::vector<float> xs(700);
    std::vector<float> ys(700, 0.f);
    std::vector<float> widths(700, 1.f);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<float>(i);
    builtStrip s;
    {
        vxtest::StdoutCapture out;
        // 700 points exceed the 600-point limit named in the warning; the strip is truncated, not
        // refused.
        buildStrip(xs.data(), ys.data(), 700, widths.data(), s.positions.data(), s.uvs.data(), 0.f, kUV, s.count,
                   false, false, false);
        EXPECT_TRUE(out.contains("buildStrip() - WARNING! A strip of 700 points is cut to 600."));
    }
    // 600 kept points times two sides gives 1200 vertices.
    EXPECT_EQ(s.count, 1200);
    // the last vertex written is point 599's side B
    EXPECT_FLOAT_EQ(s.positions[1199 * 3], 599.f);
    // Vertex 1200 keeps its sentinel, so nothing is written past the truncated strip.
    EXPECT_FLOAT_EQ(s.positions[1200 * 3], -999.f);

    // A single point forms no segment, so the count is 0.
    buildStrip(xs.data(), ys.data(), 1, widths.data(), s.positions.data(), s.uvs.data(), 0.f, kUV, s.count, false,
               false, false);
    EXPECT_EQ(s.count, 0);

    vxtest::StdoutCapture out;
    // The warning's 16005 equals stripMaxVertices + 5, so the limit here is 16000. The request is
    // clamped, and the last in-range RGBA slot still holds the requested 0.75.
    const float* colours = fillStripColours(stripMaxVertices + 5, 0.25f, 0.5f, 0.75f, 1.f);
    EXPECT_TRUE(out.contains("fillStripColours() - WARNING! 16005 colours asked"));
    EXPECT_FLOAT_EQ(colours[(stripMaxVertices - 1) * 4 + 2], 0.75f);
    // The returned pointer is the same buffer getStripColourBuffer exposes.
    EXPECT_EQ(colours, getStripColourBuffer());
}

TEST(stripGeometry, PolylineHelpers)
{
    const std::vector<glm::vec2> table = {{0.f, 0.f}, {10.f, 10.f}, {20.f, 0.f}};
    // The table rises to (10,10) and falls to (20,0): x 5 and x 15 both give 5, and x values
    // outside 0..20 take the end value 0.
    EXPECT_FLOAT_EQ(lookupPiecewiseLinear(table, 5.f), 5.f);
    EXPECT_FLOAT_EQ(lookupPiecewiseLinear(table, 15.f), 5.f);
    EXPECT_FLOAT_EQ(lookupPiecewiseLinear(table, -1.f), 0.f);
    EXPECT_FLOAT_EQ(lookupPiecewiseLinear(table, 21.f), 0.f);

    const float xs[3] = {0.f, 3.f, 3.f};
    const float ys[3] = {0.f, 4.f, 10.f};
    // Segment lengths are 5 for (0,0)→(3,4) and 6 for (3,4)→(3,10), giving 11. A single point
    // gives 0.
    EXPECT_FLOAT_EQ(polylineLength(xs, ys, 3), 11.f);
    EXPECT_FLOAT_EQ(polylineLength(xs, ys, 1), 0.f);
    float rx[3];
    float ry[3];
    const float w[3] = {1.f, 2.f, 3.f};
    raisePolylineByWidths(xs, ys, rx, ry, 3, w, 2.f);
    // The last point is raised by its width 3 times the factor 2: 10 + 6 = 16.
    EXPECT_FLOAT_EQ(ry[2], 16.f);
    // The output aliases the input rx, ry. Mirroring the raised 16 about the original 10 gives
    // 2*10 - 16 = 4.
    mirrorPolyline(rx, ry, xs, ys, rx, ry, 3);
    EXPECT_FLOAT_EQ(ry[2], 4.f);

    std::vector<glm::vec2> curve;
    resampleSpline(curve, {{0.f, 0.f}, {5.f, 10.f}, {10.f, 0.f}}, 5);
    ASSERT_EQ(curve.size(), 5u);
    EXPECT_EQ(curve.front(), glm::vec2(0.f, 0.f));
    EXPECT_EQ(curve.back(), glm::vec2(10.f, 0.f));
    // Five samples keep both end control points exactly; the middle sample reaches y 5.
    EXPECT_FLOAT_EQ(curve[2].y, 5.f);

    const std::vector<glm::vec2> jagged = jaggedPolyline({{0.f, 0.f}, {16.f, 0.f}, {32.f, 0.f}}, 3, 0, 0.5f);
    // 2^3 pieces per segment, shared points once
    ASSERT_EQ(jagged.size(), 17u);
    EXPECT_EQ(jagged.front(), glm::vec2(0.f, 0.f));
    EXPECT_EQ(jagged[8], glm::vec2(16.f, 0.f));
    EXPECT_EQ(jagged.back(), glm::vec2(32.f, 0.f));
    // Two segments of 16 split into 8 pieces each give 16 steps of exactly 2 in x, so on this
    // horizontal input any jag moves points only in y.
    for (size_t i = 1; i < jagged.size(); ++i)
        EXPECT_NEAR(jagged[i].x - jagged[i - 1].x, 2.f, 1e-4f);
}

TEST(stripGeometry, FunctorsMapGridPositions)
{
    setVertexStripFunctor centre(10.f, 4.f);
    // The expected (5,-2) is (10,0) shifted by half of the (10,4) size.
    EXPECT_EQ(centre(10.f, 0.f), glm::vec2(5.f, -2.f));

    setCircleWarpUVStripFunctor still(10.f, 10.f);
    still.strength = 3.f;
    // At the default time the result is grid divided by size, (2/10, 7/10), even with strength 3.
    const glm::vec2 p = still(2.f, 7.f);
    EXPECT_NEAR(p.x, 0.2f, 1e-6f);
    EXPECT_NEAR(p.y, 0.7f, 1e-6f);
    // on the circle of radius 0.5 the turn is 0 at any time
    still.time = 4.f;
    // (10,5) normalises to (1, 0.5), which lies 0.5 from the centre (0.5, 0.5).
    const glm::vec2 edge = still(10.f, 5.f);
    EXPECT_NEAR(edge.x, 1.f, 1e-6f);
    EXPECT_NEAR(edge.y, 0.5f, 1e-6f);

    setCircleWaveWarpUVStripFunctor flat(10.f, 10.f);
    flat.time = 3.f;
    // With default settings the output is the plain (3/10, 4/10) even at time 3.
    EXPECT_EQ(flat(3.f, 4.f), glm::vec2(0.3f, 0.4f));
    flat.amplitude = 0.1f;
    flat.speedFactor = 0.f;
    flat.phaseFactor = 0.f;
    // theta 0: (u, v + A)
    const glm::vec2 waved = flat(3.f, 4.f);
    EXPECT_NEAR(waved.x, 0.3f, 1e-6f);
    EXPECT_NEAR(waved.y, 0.5f, 1e-6f);

    setWaveUVStripFunctor wave(10.f, 10.f);
    wave.amplitude = glm::vec2(0.1f, 0.2f);
    wave.ownFactorU = 3.14159265f;
    const glm::vec2 w = wave(10.f, 5.f);
    // du = 0.5: sin(pi / 2) = 1; cos(0) = 1
    EXPECT_NEAR(w.x, 1.1f, 1e-6f);
    // (10,5) normalises to (1, 0.5); adding 0.1·1 and 0.2·1 gives (1.1, 0.7).
    EXPECT_NEAR(w.y, 0.7f, 1e-6f);
}

// Reuses the render manager fixture for its GL context, the gl pixel reader and the white texture.
class stripDrawTest : public rendertest::renderManagerTest {};

TEST_F(stripDrawTest, FixedFunctionAidsDrawInAFixedFunctionContext)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps 0..64 on both axes onto the viewport so the sample coordinates below are in the same
    // units as the geometry.
    glOrtho(0.0, 64.0, 0.0, 64.0, -1.0, 1.0);
    const float square[8] = {0.f, 0.f, 20.f, 0.f, 0.f, 20.f, 20.f, 20.f};
    // The 20x20 square drawn at offset (10,10) covers pixel (20,20) but not (5,5).
    drawColourStrip(4, square, glm::vec2(10.f, 10.f), 0.f, 1.f);
    // a card flipped by -180 shows upside down below its bottom edge
    drawFlipQuad(glm::vec2(48.f, 40.f), white.get(), false, 10.f, 10.f, 0.f, -180.f, 1.f);
    glFinish();
    EXPECT_EQ(rendertest::unpack(gl->readPixel(20, 20)).r, 255);
    EXPECT_EQ(rendertest::unpack(gl->readPixel(5, 5)).r, 0);
    EXPECT_EQ(rendertest::unpack(gl->readPixel(48, 30)).g, 255);
    EXPECT_EQ(rendertest::unpack(gl->readPixel(48, 40)).g, 0);
    // Restores an identity projection so later tests in the fixture do not inherit this ortho.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

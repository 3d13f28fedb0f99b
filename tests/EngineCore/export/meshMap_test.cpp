/*
 * The tests place each point of a destination mesh in a triangle of a source mesh given by
 * setSourceMesh. computeMapping records, for every point, a triangle index, three weights and an
 * outside flag. getMappedPoints, mapScalarValues and mapVec2Values carry positions or per-point
 * values through those weights. Points outside the source get extrapolated weights, and the scalar
 * mapping can fill outside points from their mesh neighbours over a number of passes.
 */
#include "EngineCore/export/meshMap.h"

#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

namespace {

// Two triangles sharing the diagonal (0,0)-(2,2) of a 2 x 2 square.
meshMap::mesh makeSquare()
{
    meshMap::mesh m;
    m.setPoints({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    // Triangle 0 is (0,0),(2,0),(2,2), below the diagonal. Triangle 1 is (0,0),(2,2),(0,2), above
    // it.
    m.setIndices({0, 1, 2, 0, 2, 3});
    return m;
}

} // namespace

TEST(meshMap, PointOnSharedEdgeTakesFirstTriangle)
{
    const meshMap::mesh src = makeSquare();
    meshMap::mesh dst;
    // (1,1) lies on the shared diagonal, so both triangles contain it and the first one found
    // wins. (1.5,0.5) lies below the diagonal and (0.5,1.5) above it.
    dst.setPoints({{1, 1}, {1.5f, 0.5f}, {0.5f, 1.5f}});
    dst.setSourceMesh(&src);
    ASSERT_TRUE(dst.computeMapping());
    const auto& m = dst.getMapping();
    EXPECT_EQ(m[0].triangle, 0);
    EXPECT_EQ(m[1].triangle, 0);
    EXPECT_EQ(m[2].triangle, 1);
    for (const auto& r : m)
        EXPECT_FALSE(r.outside);
    const std::vector<glm::vec2> mapped = dst.getMappedPoints();
    EXPECT_NEAR(mapped[1].x, 1.5f, 1e-5f);
    EXPECT_NEAR(mapped[1].y, 0.5f, 1e-5f);
}

TEST(meshMap, OutsidePointTakesNearestCircleWithNegativeWeight)
{
    const meshMap::mesh src = makeSquare();
    meshMap::mesh dst;
    dst.setPoints({{1.f, 3.f}});
    dst.setSourceMesh(&src);
    ASSERT_TRUE(dst.computeMapping());
    const auto& r = dst.getMapping()[0];
    EXPECT_TRUE(r.outside);
    EXPECT_EQ(r.triangle, 1); // centroid (0.67, 1.33) is nearer than (1.33, 0.67)
    // (1,3) is above triangle 1, so at least one of its weights must be negative.
    EXPECT_LT(std::min({r.weights[0], r.weights[1], r.weights[2]}), 0.f);
    // extrapolated weights still reproduce the point
    EXPECT_NEAR(dst.getMappedPoints()[0].y, 3.f, 1e-5f);
}

TEST(meshMap, IdenticalMeshCarriesValuesUnchanged)
{
    meshMap::mesh src;
    std::vector<glm::vec2> pts;
    std::vector<int32_t> idx;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pts.emplace_back(x * 1.5f, y * 0.75f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int a = y * 4 + x;
            // Each quad a, a+1, a+5, a+4 of the 4-wide lattice is split into two triangles. For a
            // = 0 these are (0,1,5) and (0,5,4).
            idx.insert(idx.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
        }
    src.setPoints(pts);
    src.setIndices(idx);
    // The destination is a copy of the source, so each of its points lies exactly on a source
    // vertex and must carry that vertex's value.
    meshMap::mesh dst = src;
    dst.setSourceMesh(&src);
    ASSERT_TRUE(dst.computeMapping());
    std::vector<float> values;
    std::vector<glm::vec2> vec2s;
    for (size_t i = 0; i < pts.size(); ++i) {
        values.push_back(float(i) * 0.5f - 3.f);
        vec2s.emplace_back(float(i), -float(i));
    }
    const std::vector<float> carried = dst.mapScalarValues(values, 2);
    const std::vector<glm::vec2> carried2 = dst.mapVec2Values(vec2s);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(carried[i], values[i], 1e-4f) << i;
        EXPECT_NEAR(carried2[i].x, vec2s[i].x, 1e-4f) << i;
        EXPECT_NEAR(carried2[i].y, vec2s[i].y, 1e-4f) << i;
    }
}

TEST(meshMap, OutsideScalarsSpreadOneRingPerPass)
{
    const meshMap::mesh src = makeSquare();
    // points 0-2 lie inside the source, point 3 far outside, joined to 1 and 2
    meshMap::mesh dst;
    dst.setPoints({{0.5f, 0.25f}, {1.5f, 0.5f}, {1.f, 1.5f}, {9.f, 9.f}});
    dst.setIndices({0, 1, 2, 1, 3, 2});
    dst.setSourceMesh(&src);
    ASSERT_TRUE(dst.computeMapping());
    ASSERT_TRUE(dst.getMapping()[3].outside);
    const std::vector<float> values{4.f, 4.f, 4.f, 4.f};
    // With 0 passes the outside point is not filled and reads 0.
    EXPECT_EQ(dst.mapScalarValues(values, 0)[3], 0.f);
    const std::vector<float> onePass = dst.mapScalarValues(values, 1);
    EXPECT_NEAR(onePass[3], 4.f, 1e-5f); // mean of points 1 and 2
    EXPECT_NEAR(onePass[0], 4.f, 1e-5f);
}

TEST(meshMap, SourceWithoutTrianglesIsRefused)
{
    meshMap::mesh src;
    src.setPoints({{0, 0}, {1, 0}});
    meshMap::mesh dst;
    dst.setPoints({{0.5f, 0.5f}});
    dst.setSourceMesh(&src);
    vxtest::StdoutCapture capture;
    EXPECT_FALSE(dst.computeMapping());
    EXPECT_NE(capture.text().find("no triangles"), std::string::npos);
    // A refused mapping leaves every point on triangle -1, and mapped values come back as zero.
    EXPECT_EQ(dst.getMapping()[0].triangle, -1);
    EXPECT_EQ(dst.mapVec2Values({{1, 1}, {2, 2}})[0], glm::vec2(0.f));
}

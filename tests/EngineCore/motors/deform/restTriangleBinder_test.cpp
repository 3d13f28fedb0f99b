#include "EngineCore/motors/deform/restTriangleBinder.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace latticetest;

TEST(restTriangleBinder, NearestCircleSearchPicksWhatAScanOfEveryTrianglePicks)
{
    // An uneven lattice, so circles differ in size and ties are rare but
    // present along the symmetric rows.
    lattice l(12, 9, glm::vec2(-4.f, 1.f), glm::vec2(0.75f, 1.3f));
    for (int i = 0; i < l.numPts(); ++i) {
        l.rest[3 * i] += 0.2f * std::sin(1.7f * i);
        l.rest[3 * i + 1] += 0.2f * std::cos(2.3f * i);
    }
    restTriangleBinder binder;
    binder.build(*l.region());
    const auto& circles = binder.getTriangleCircles();
    ASSERT_EQ(circles.size(), 11u * 8u * 2u);

    uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.f;
    };
    for (int k = 0; k < 2000; ++k) {
        // mostly around the region, some far away
        const float reach = k % 10 == 0 ? 400.f : 25.f;
        const glm::vec2 q(-4.f + (next() - 0.5f) * reach, 6.f + (next() - 0.5f) * reach);
        const restTriangleBinder::binding b = binder.bind(q);
        ASSERT_GE(b.triangle, 0);
        const auto& pts = binder.getTriangles()[b.triangle]->pts;
        if (pointInPolygon(q, pts))
            continue;
        int best = 0;
        for (size_t t = 1; t < circles.size(); ++t) {
            if (MeshCoords::circleDistance(q, circles[t]) < MeshCoords::circleDistance(q, circles[best]))
                best = static_cast<int>(t);
        }
        EXPECT_EQ(b.triangle, best) << q.x << ", " << q.y;
        // the weights reproduce the point, extrapolating outside the triangle
        const glm::vec2 back = b.w0 * pts[0] + b.w1 * pts[1] + b.w2 * pts[2];
        EXPECT_NEAR(back.x, q.x, 1e-3f * (1.f + std::fabs(q.x)));
        EXPECT_NEAR(back.y, q.y, 1e-3f * (1.f + std::fabs(q.y)));
    }
}

TEST(restTriangleBinder, TrianglesOutsideTheRegionOrWithoutAreaAreLeftOut)
{
    lattice l(3, 3);
    // a second region over the first row only: its triangles reach row 1
    meshRenderRegion row(l.indices.data(), l.rest.data(), l.uvs.data(), 0, 2, 0, 5);
    restTriangleBinder binder;
    binder.build(row);
    EXPECT_EQ(binder.getNumTriangles(), 0u);
    EXPECT_EQ(binder.bind(glm::vec2(0.5f, 0.f)).triangle, -1);

    // collapse point 4 onto point 0: the two triangles (0, 1, 4) and (0, 4, 3)
    // of the first cell lose their area
    l.rest[12] = 0.f;
    l.rest[13] = 0.f;
    binder.build(*l.region());
    EXPECT_EQ(binder.getNumTriangles(), 6u);
    const restTriangleBinder::binding b = binder.bind(glm::vec2(0.f));
    ASSERT_GE(b.triangle, 0);
    EXPECT_TRUE(std::isfinite(b.w0) && std::isfinite(b.w1) && std::isfinite(b.w2));
    EXPECT_EQ(binder.bind(glm::vec2(NAN, 0.f)).triangle, -1);
}

/*
 * Tests for meshObject and meshGroup: icosphere building, rotations in degrees, the chain of
 * matrices applied when transforming, buffer edits and group updates. Points are vec4 with w = 1.
 * The setters only store placements, and transformed points change only when updateTransform,
 * updateMeshTransform or a group update runs.
 */
#include "EngineCore/motors/deform/meshSceneGraph.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>

using meshSceneGraph::meshGroup;
using meshSceneGraph::meshObject;

namespace {

// Compares each component within a tolerance. A tolerance of 0 asks for exact equality.
void expectVec3(const glm::vec3& got, const glm::vec3& want, float tol = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

} // namespace

TEST(meshSceneGraph, IcosphereHasTheSubdividedCountsOnTheUnitSphere)
{
    const struct {
        int subdivisions;
        size_t points;
        int triangles;
    } cases[] = {{0, 12, 20}, {1, 42, 80}, {3, 642, 1280}, {5, 10242, 20480}};
    for (const auto& c : cases) {
        meshObject sphere;
        sphere.makeIcosphere(c.subdivisions);
        EXPECT_EQ(sphere.getPoints().size(), c.points) << c.subdivisions;
        EXPECT_EQ(sphere.getTransformedPoints().size(), c.points) << c.subdivisions;
        EXPECT_EQ(sphere.getTriangleCount(), c.triangles) << c.subdivisions;
        for (const glm::vec4& p : sphere.getPoints()) {
            ASSERT_NEAR(glm::length(glm::vec3(p)), 1.f, 1e-6f);
            ASSERT_EQ(p.w, 1.f);
        }
        // Every edge's midpoint is shared: no two points coincide.
        std::set<std::tuple<int, int, int>> seen;
        for (const glm::vec4& p : sphere.getPoints()) {
            // Rounding to a 1e-5 grid makes a duplicated midpoint collide in the set, so a set
            // size equal to the point count means no two points coincide.
            seen.emplace(int(std::lround(p.x * 1e5f)), int(std::lround(p.y * 1e5f)), int(std::lround(p.z * 1e5f)));
        }
        EXPECT_EQ(seen.size(), c.points) << c.subdivisions;
    }
}

TEST(meshSceneGraph, IcosphereRebuildReplacesTheGeometryAndKeepsOutwardWinding)
{
    meshObject sphere;
    sphere.makeIcosphere(3);
    // Rebuilding at 2 must discard the level-3 sphere, leaving 162 points and 320 triangles rather
    // than adding to them.
    sphere.makeIcosphere(2);
    ASSERT_EQ(sphere.getPoints().size(), 162u);
    ASSERT_EQ(sphere.getTriangleCount(), 320);
    sphere.updateTransform();
    for (int i = 0; i < sphere.getTriangleCount(); ++i) {
        const auto t = sphere.getTrianglePoints(i);
        // The normal comes from the cross product. A positive dot with the corner sum, which is
        // three times the centroid, means the face points away from the centre.
        const glm::vec3 normal = glm::cross(t[1] - t[0], t[2] - t[0]);
        ASSERT_GT(glm::dot(normal, t[0] + t[1] + t[2]), 0.f) << "triangle " << i;
    }
}

TEST(meshSceneGraph, IcosahedronStartsWithTheFixedPointsAndFaces)
{
    meshObject sphere;
    sphere.makeIcosphere(0);
    // Tolerance 0: the first icosahedron points must come out exactly.
    expectVec3(glm::vec3(sphere.getPoints()[0]), {-0.52573109f, 0.85065079f, 0.f}, 0.f);
    expectVec3(glm::vec3(sphere.getPoints()[11]), {-0.85065079f, 0.f, 0.52573109f}, 0.f);
    EXPECT_EQ(sphere.getTriangle(0), (std::array<int32_t, 3>{0, 11, 5}));
    EXPECT_EQ(sphere.getTriangle(19), (std::array<int32_t, 3>{9, 8, 1}));

    sphere.makeIcosphere(1);
    // The first face (0, 11, 5) splits into (0, m0_11, m5_0) first; the
    // first new point is the midpoint of 0 and 11.
    EXPECT_EQ(sphere.getTriangle(0), (std::array<int32_t, 3>{0, 12, 14}));
    expectVec3(glm::vec3(sphere.getPoints()[12]),
               glm::normalize(glm::vec3(sphere.getPoints()[0]) + glm::vec3(sphere.getPoints()[11])));
}

TEST(meshSceneGraph, RotationComposesYawPitchRollInDegrees)
{
    // Ry(90) Rx(90): x stays x under the pitch, then the yaw turns it to -z;
    // y goes to z under the pitch, then to x.
    const glm::mat4 r = meshObject::rotationMatrix({90.f, 90.f, 0.f});
    expectVec3(glm::vec3(r * glm::vec4(1, 0, 0, 1)), {0, 0, -1});
    expectVec3(glm::vec3(r * glm::vec4(0, 1, 0, 1)), {1, 0, 0});
    // Rx(90) Rz(90): the roll first takes x to y, the pitch then y to z.
    const glm::mat4 r2 = meshObject::rotationMatrix({90.f, 0.f, 90.f});
    expectVec3(glm::vec3(r2 * glm::vec4(1, 0, 0, 1)), {0, 0, 1});
}

TEST(meshSceneGraph, UpdateTransformAppliesBothPlacementsAndTheBaseMatrix)
{
    meshObject object;
    object.makeTriangle();
    object.setMeshTranslate({10.f, 20.f, 0.f});
    object.setMeshRotate({0.f, 0.f, 90.f});
    object.setMeshScale({2.f, 2.f, 2.f});
    object.setTranslate({1.f, 2.f, 3.f});
    object.setRotate({0.f, 0.f, 90.f});
    object.setScale({3.f, 1.f, 1.f});
    // The base matrix is applied first, before any placement.
    object.setBaseMatrix(glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, 1.f)));

    // The setters never move the points.
    EXPECT_EQ(object.getTransformedPoints()[1], glm::vec4(0, 0, 0, 1));

    object.updateTransform();
    // Point (5, 0, 0): base (5, 0, 1), mesh scale (10, 0, 2), mesh rotation
    // (0, 10, 2), scale (0, 10, 2), rotation (-10, 0, 2), translations.
    expectVec3(glm::vec3(object.getTransformedPoints()[1]), {1.f, 22.f, 5.f});
    // The mesh matrix alone: (5, 0, 0) scaled to (10, 0, 0), turned to (0, 10, 0), then moved by
    // (10, 20, 0).
    expectVec3(glm::vec3(object.getMeshMatrix() * glm::vec4(5, 0, 0, 1)), {10.f, 30.f, 0.f});

    // This overwrites the transformed points using only the mesh matrix, with no base matrix and
    // no outer placement.
    object.updateMeshTransform();
    expectVec3(glm::vec3(object.getTransformedPoints()[1]), {10.f, 30.f, 0.f});
    expectVec3(glm::vec3(object.getTransformedPoints()[0]), {10.f, 20.f, 0.f});
}

TEST(meshSceneGraph, ZeroMeshScaleCollapsesEveryPointOntoTheTranslations)
{
    meshObject sphere;
    sphere.makeIcosphere(1);
    // Zero mesh scale sends every point to the origin, and the rotations leave the origin where it
    // is. Only the two translations then remain: (4, 5, 6) + (1, 1, 1) = (5, 6, 7).
    sphere.setMeshScale(glm::vec3(0.f));
    sphere.setMeshTranslate({4.f, 5.f, 6.f});
    sphere.setTranslate({1.f, 1.f, 1.f});
    sphere.setRotate({30.f, 40.f, 50.f});
    sphere.updateTransform();
    for (const glm::vec4& p : sphere.getTransformedPoints()) {
        expectVec3(glm::vec3(p), {5.f, 6.f, 7.f});
    }
}

TEST(meshSceneGraph, GeometryEditsAndBuffers)
{
    meshObject object;
    EXPECT_EQ(object.addPoint(1, 2, 3), 0);
    EXPECT_EQ(object.addPoint(4, 5, 6), 1);
    EXPECT_EQ(object.getPoints()[1], glm::vec4(4, 5, 6, 1));
    // addPoint extends the transformed list with a zero point and leaves it untransformed.
    EXPECT_EQ(object.getTransformedPoints()[1], glm::vec4(0, 0, 0, 1));
    EXPECT_TRUE(object.getExtraPointData().empty());
    // The extra data stays empty until resizeBuffers sizes it to the point count, filled with
    // zeros.
    object.resizeBuffers();
    ASSERT_EQ(object.getExtraPointData().size(), 2u);
    EXPECT_EQ(object.getExtraPointData()[1], glm::vec2(0.f));

    // Six indices make two triangles, and the repeated indices are accepted.
    object.setIndices({0, 1, 1, 1, 0, 0});
    EXPECT_EQ(object.getTriangleCount(), 2);
    object.clearIndices();
    EXPECT_EQ(object.getTriangleCount(), 0);
    // clearIndices drops only the triangles and keeps the points.
    EXPECT_EQ(object.getPoints().size(), 2u);

    object.clearGeometry();
    EXPECT_TRUE(object.getPoints().empty());
    EXPECT_TRUE(object.getTransformedPoints().empty());
    EXPECT_TRUE(object.getExtraPointData().empty());

    object.setWarpScale({2.f, 3.f, 4.f});
    EXPECT_EQ(object.getWarpScale(), glm::vec3(2.f, 3.f, 4.f));
}

TEST(meshSceneGraph, GroupUpdatesItsObjectThenTheOthers)
{
    auto first = std::make_shared<meshObject>();
    auto second = std::make_shared<meshObject>();
    first->makeTriangle();
    second->makeTriangle();
    first->setTranslate({1.f, 0.f, 0.f});
    second->setTranslate({0.f, 2.f, 0.f});
    meshGroup group(first);
    group.addObject(second);
    group.updateTransforms();
    // makeTriangle's third point is (0, 5, 0), so the first object's translation (1, 0, 0) gives
    // (1, 5, 0).
    expectVec3(glm::vec3(first->getTransformedPoints()[2]), {1.f, 5.f, 0.f});
    expectVec3(glm::vec3(second->getTransformedPoints()[2]), {0.f, 7.f, 0.f});
}

/*
 * Tests RegionMeshBind, which binds each region point to a triangle of a mesh object and on update
 * moves the points with the object. Before choosing, each point's x and y are scaled about the
 * points' centroid by the global warp scale. The bind takes the first triangle of the allowed
 * winding whose 2D outline holds the point, else the nearest allowed triangle. referenceBindings
 * spells out that rule as a full scan the bind must equal, both serially and inside parallel
 * tasks. Other tests cover update: rigid motion without projection, warp scaling with projection,
 * and points left alone when nothing usable was bound.
 */
#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/motors/deform/RegionMeshWarp.h"
#include "tests/EngineCore/motors/deform/warpTestSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <limits>
#include <random>

using RegionMeshWarp::RegionMeshBind;
using meshSceneGraph::meshObject;
using warptest::regionFixture;

namespace {

// The binding rule written out as the plain scan over every triangle, the
// reference the bind must match exactly.
std::vector<RegionMeshBind::binding> referenceBindings(const meshObject& object, const std::vector<float>& points,
                                                       glm::vec2 globalScale, bool backProjection)
{
    // Points are packed as x, y, z triples, so n is a third of the floats; the centroid uses all
    // three coordinates, but only x and y are scaled.
    const size_t n = points.size() / 3;
    glm::vec3 centroid(0.f);
    for (size_t i = 0; i < n; ++i)
        centroid += glm::vec3(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    centroid /= float(n);
    std::vector<RegionMeshBind::binding> out;
    for (size_t i = 0; i < n; ++i) {
        // Each point moves toward or away from the centroid in x and y by globalScale, with z
        // kept; e.g. centroid (0, 0), point (200, 200) and scale 0.3 give (60, 60).
        const glm::vec3 q(centroid.x + (points[3 * i] - centroid.x) * globalScale.x,
                          centroid.y + (points[3 * i + 1] - centroid.y) * globalScale.y, points[3 * i + 2]);
        // If no triangle passes the winding filter, the default binding stays, which the tests
        // below expect to be triangle 0, not inside.
        RegionMeshBind::binding chosen;
        float best = std::numeric_limits<float>::max();
        for (int t = 0; t < object.getTriangleCount(); ++t) {
            const auto p = object.getTrianglePoints(t);
            // s is the 2D cross product of the edges p0p1 and p0p2 in this order; (0,0), (5,0),
            // (0,5) gives 5 × 5 - 0 × 0 = 25 > 0, the +z-facing case.
            const float s = (p[2].y - p[0].y) * (p[1].x - p[0].x) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            // Front keeps s <= 0 and back projection keeps s >= 0, so s = 0 passes either way;
            // written negated, an s of NaN fails both tests and is skipped.
            if (backProjection ? !(s >= 0.f) : !(s <= 0.f))
                continue;
            // The first triangle whose xy outline holds the point wins and ends the scan, even if
            // a later one would also hold it.
            if (MeshCoords::isPtInTriangle(glm::vec2(p[0]), glm::vec2(p[1]), glm::vec2(p[2]), glm::vec2(q))) {
                chosen = {t, true};
                break;
            }
            const float d = MeshCoords::ptTriangleDistance(q, p[0], p[1], p[2]);
            // The strict comparison keeps the earliest triangle on a tie; the distance is measured
            // in 3D from q, so z counts.
            if (best > d) {
                best = d;
                chosen.triangle = t;
            }
        }
        out.push_back(chosen);
    }
    return out;
}

// count points spread evenly over [-extent, extent] in x and y.
std::vector<glm::vec2> randomPoints(unsigned seed, int count, float extent)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coord(-extent, extent);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < count; ++i)
        pts.emplace_back(coord(random), coord(random));
    return pts;
}

RegionMeshBind makeBind(const regionFixture& region, meshObject& object, const std::vector<float>& points,
                        glm::vec2 globalScale, bool project, bool back)
{
    RegionMeshBind bind(region.get(), &object);
    // Every option is set before bind(), since the scale and winding options steer the choice it
    // makes.
    bind.setPoints(points.data());
    bind.setGlobalWarpScale(globalScale);
    bind.setProjectToSurface(project);
    bind.setBackProjection(back);
    bind.bind();
    return bind;
}

void expectSameBindings(const std::vector<RegionMeshBind::binding>& got,
                        const std::vector<RegionMeshBind::binding>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    int inside = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].triangle, want[i].triangle) << what << " point " << i;
        ASSERT_EQ(got[i].inside, want[i].inside) << what << " point " << i;
        inside += want[i].inside;
    }
    // both kinds of choice are exercised
    EXPECT_GT(inside, 0) << what;
    EXPECT_LT(size_t(inside), got.size()) << what;
}

// A lattice region over [lo, hi] and an icosphere of 3 subdivisions placed at
// its rest placement.
struct latticeScene {
    // Members are built in declaration order, so pts must stay before region and points, which the
    // initializer list makes from it.
    std::vector<glm::vec2> pts;
    regionFixture region;
    std::vector<float> points;
    meshObject sphere;

    latticeScene(glm::vec2 lo, glm::vec2 hi, int rows, int columns, float radius, glm::vec3 centre)
        : pts(warptest::lattice(lo, hi, rows, columns)), region(pts), points(warptest::flatPoints(pts))
    {
        warptest::placeSphere(sphere, 3, radius, centre);
    }
    RegionMeshBind bind(glm::vec2 globalScale, bool project)
    {
        return makeBind(region, sphere, points, globalScale, project, false);
    }
};

void expectPointsBack(const RegionMeshBind& bind, const std::vector<float>& points)
{
    // Three floats per region point, each compared within 1e-3.
    ASSERT_EQ(bind.getPoints().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(bind.getPoints()[i], points[i], 1e-3f) << i;
}

} // namespace

TEST(RegionMeshBind, ConstructionSizesThePointsToTheRegion)
{
    regionFixture region({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    meshObject object;
    RegionMeshBind bind(region.get(), &object);
    // Four region points give 12 zeroed floats; the defaults are projection on, back projection
    // off and a unit global scale.
    EXPECT_EQ(bind.getPoints(), std::vector<float>(12, 0.f));
    EXPECT_TRUE(bind.getProjectToSurface());
    EXPECT_FALSE(bind.getBackProjection());
    EXPECT_EQ(bind.getGlobalWarpScale(), glm::vec2(1.f));
    EXPECT_EQ(bind.getRegion(), region.get());
    EXPECT_TRUE(bind.getBindings().empty());

    // Nothing bound yet: update leaves the points.
    const std::vector<float> points = warptest::flatPoints({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    bind.setPoints(points.data());
    bind.update();
    EXPECT_EQ(bind.getPoints(), points);
}

TEST(RegionMeshBind, ChoosesExactlyAsTheFullScanDoes)
{
    // Points inside and outside the sphere's outline, on a turned sphere so
    // that the rim holds slivers of every slant.
    const std::vector<glm::vec2> pts = randomPoints(7, 600, 180.f);
    regionFixture region(pts);
    const std::vector<float> points = warptest::flatPoints(pts);

    meshObject sphere;
    sphere.makeIcosphere(3);
    // The sphere is scaled to radius 100, moved, and turned about all three axes.
    sphere.setMeshScale(glm::vec3(100.f));
    sphere.setMeshTranslate({10.f, -5.f, 0.f});
    sphere.setMeshRotate({20.f, 35.f, 10.f});
    sphere.updateTransform();

    const struct {
        glm::vec2 scale;
        bool back;
        const char* what;
    } cases[] = {
        {{1.f, 1.f}, false, "front"},
        {{1.f, 1.f}, true, "back projection"},
        {{0.6f, 0.8f}, false, "global warp scale"},
        {{1.5f, 1.5f}, true, "scaled out, back projection"},
    };
    // Each case is checked point by point against the reference for the same scale and winding.
    for (const auto& c : cases) {
        RegionMeshBind bind = makeBind(region, sphere, points, c.scale, true, c.back);
        expectSameBindings(bind.getBindings(), referenceBindings(sphere, points, c.scale, c.back), c.what);
    }

    // The warp motor's own sphere: 20480 triangles.
    meshObject fine;
    fine.makeIcosphere(5);
    fine.setMeshScale(glm::vec3(120.f));
    fine.setMeshRotate({-15.f, 60.f, 0.f});
    fine.updateTransform();
    // Only the first 150 points are used; the reference costs points times triangles, here 150 ×
    // 20480, about 3.1 million triangle tests.
    const std::vector<float> few(points.begin(), points.begin() + 3 * 150);
    regionFixture fewRegion(std::vector<glm::vec2>(pts.begin(), pts.begin() + 150));
    RegionMeshBind bind = makeBind(fewRegion, fine, few, {1.f, 1.f}, true, false);
    expectSameBindings(bind.getBindings(), referenceBindings(fine, few, {1.f, 1.f}, false), "fine sphere");
}

// Binds run as tasks (one per region of a step) must not share the kept
// triangle list: a thread waiting inside one bind's loop may pick up another
// bind. Every bind reached from a task gives what it gives alone.
TEST(RegionMeshBind, BindsReachedFromTasksMatchTheirSerialResults)
{
    const std::vector<glm::vec2> pts = randomPoints(11, 2000, 150.f);
    regionFixture region(pts);
    const std::vector<float> points = warptest::flatPoints(pts);

    // 24 binds over spheres of 2, 3 or 4 subdivisions (k % 3), each with its own size and turn, so
    // the triangle lists differ from bind to bind.
    constexpr int kBinds = 24;
    std::vector<meshObject> spheres(kBinds);
    std::vector<std::vector<RegionMeshBind::binding>> alone;
    for (int k = 0; k < kBinds; ++k) {
        spheres[k].makeIcosphere(2 + k % 3);
        spheres[k].setMeshScale(glm::vec3(60.f + 5.f * float(k)));
        spheres[k].setMeshRotate({7.f * float(k), 13.f * float(k), 0.f});
        spheres[k].updateTransform();
        // Results made one after another serve as the expected values.
        alone.push_back(makeBind(region, spheres[k], points, {1.f, 1.f}, true, false).getBindings());
    }
    for (int round = 0; round < 4; ++round) {
        std::vector<std::vector<RegionMeshBind::binding>> inTasks(kBinds);
        // A grain size of 1 lets each bind become a task of its own, and four rounds give the
        // scheduler more chances to interleave them.
        tbb::parallel_for(tbb::blocked_range<int>(0, kBinds, 1), [&](const tbb::blocked_range<int>& range) {
            for (int k = range.begin(); k != range.end(); ++k)
                inTasks[k] = makeBind(region, spheres[k], points, {1.f, 1.f}, true, false).getBindings();
        });
        for (int k = 0; k < kBinds; ++k) {
            ASSERT_EQ(inTasks[k].size(), alone[k].size()) << k;
            for (size_t i = 0; i < alone[k].size(); ++i) {
                ASSERT_EQ(inTasks[k][i].triangle, alone[k][i].triangle) << "bind " << k << " point " << i;
                ASSERT_EQ(inTasks[k][i].inside, alone[k][i].inside) << "bind " << k << " point " << i;
            }
        }
    }
}

TEST(RegionMeshBind, UnmovedObjectWithoutProjectionGivesThePointsBack)
{
    latticeScene scene({-150, -150}, {150, 150}, 9, 9, 100.f, {0.f, 0.f, 0.f});
    // No projection and no movement after the bind: update must give back the points it was bound
    // with.
    RegionMeshBind bind = scene.bind({1.f, 1.f}, false);
    bind.update();
    expectPointsBack(bind, scene.points);
}

TEST(RegionMeshBind, AttachedRegionMovesRigidlyAndIgnoresTheWarpScale)
{
    const glm::vec3 centre(20.f, 10.f, 0.f);
    latticeScene scene({-140, -120}, {160, 130}, 8, 8, 100.f, centre);
    const std::vector<glm::vec2>& pts = scene.pts;
    meshObject& sphere = scene.sphere;
    RegionMeshBind bind = scene.bind({1.f, 1.f}, false);
    sphere.setTranslate({7.f, -3.f, 0.f});
    sphere.setRotate({0.f, 0.f, 30.f});
    // The object's warp scale is set to 2, but without projection the expected points below use
    // only the turn and the move.
    sphere.setWarpScale({2.f, 2.f, 1.f});
    sphere.updateTransform();
    // The rest points are handed in again before update.
    bind.setPoints(scene.points.data());
    bind.update();

    const glm::mat4 turn = glm::rotate(glm::mat4(1.f), glm::radians(30.f), glm::vec3(0, 0, 1));
    for (size_t i = 0; i < pts.size(); ++i) {
        // Expected point: turn 30° about z around the sphere's centre, then add the translation; z
        // stays 1 because the turn is about z.
        const glm::vec3 want = glm::vec3(turn * glm::vec4(pts[i].x - centre.x, pts[i].y - centre.y, 1.f, 1.f)) +
                               centre + glm::vec3(7.f, -3.f, 0.f);
        EXPECT_NEAR(bind.getPoints()[3 * i], want.x, 2e-3f) << i;
        EXPECT_NEAR(bind.getPoints()[3 * i + 1], want.y, 2e-3f) << i;
        // The points carry z = 1, and the exact check shows that update keeps it.
        EXPECT_EQ(bind.getPoints()[3 * i + 2], 1.f);
    }
}

TEST(RegionMeshBind, ProjectionScalesByTheObjectWarpScaleAboutItsOrigin)
{
    // A flat triangle facing +z binds only with back projection (s > 0);
    // its plane is the xy plane, so snapping onto it leaves x and y.
    regionFixture region({{1, 1}, {2, 1}, {1, 2}});
    const std::vector<float> points = warptest::flatPoints({{1, 1}, {2, 1}, {1, 2}});
    meshObject triangle;
    triangle.makeTriangle();
    triangle.updateTransform();

    RegionMeshBind front = makeBind(region, triangle, points, {1.f, 1.f}, true, false);
    for (const auto& b : front.getBindings()) {
        EXPECT_EQ(b.triangle, 0);
        EXPECT_FALSE(b.inside);  // no triangle of that winding: triangle 0, not inside
    }

    // With back projection the +z triangle passes and holds all three points, which are its own
    // corners.
    RegionMeshBind bind = makeBind(region, triangle, points, {1.f, 1.f}, true, true);
    for (const auto& b : bind.getBindings())
        EXPECT_TRUE(b.inside);
    triangle.setMeshTranslate({1.f, 1.f, 0.f});
    triangle.setWarpScale({2.f, 3.f, 1.f});
    triangle.updateTransform();
    bind.setPoints(points.data());
    bind.update();
    // Moved by (1, 1), then scaled about the origin (1, 1).
    const float want[][2] = {{3, 4}, {5, 4}, {3, 7}};
    // E.g. (2, 1) moves to (3, 2), then 1 + (3 - 1) × 2 = 5 and 1 + (2 - 1) × 3 = 4 give (5, 4).
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(bind.getPoints()[3 * i], want[i][0], 1e-5f);
        EXPECT_NEAR(bind.getPoints()[3 * i + 1], want[i][1], 1e-5f);
    }
}

TEST(RegionMeshBind, WindingFilterTreatsZeroAsEitherSide)
{
    // Triangle 0 faces +z (s > 0), triangle 1 stands upright in the xz
    // plane (s = 0), triangle 2 faces -z (s < 0); all three are far apart.
    meshObject object;
    // The s values are 25 for triangle 0, 0 for triangle 1 (all its y are 0) and 0 × 0 - 5 × 5 =
    // -25 for triangle 2.
    object.addPoint(0, 0, 0), object.addPoint(5, 0, 0), object.addPoint(0, 5, 0);
    object.addPoint(100, 0, 0), object.addPoint(105, 0, 0), object.addPoint(100, 0, 5);
    object.addPoint(200, 0, 0), object.addPoint(200, 5, 0), object.addPoint(205, 0, 0);
    object.addTriangle(0, 1, 2);
    object.addTriangle(3, 4, 5);
    object.addTriangle(6, 7, 8);
    object.updateTransform();

    const struct {
        glm::vec2 point;
        bool back;
        int triangle;
        bool inside;
    } cases[] = {
        // on the upright triangle's edge-on outline: it has no 2D area, so
        // nothing holds the point, and that triangle is nearest
        {{101, 0}, false, 1, false},
        {{101, 0}, true, 1, false},
        {{101, 3}, false, 1, false},  // off it: nearest of the considered ones
        {{101, 3}, true, 1, false},
        {{1, 1}, false, 1, false},    // over the +z triangle, which is not considered
        {{1, 1}, true, 0, true},
        {{201, 1}, false, 2, true},
        {{201, 1}, true, 1, false},
    };
    // Each case binds one point in a one-point region; e.g. (201, 1) front passes triangle 1 first
    // (s = 0, no area), then triangle 2 holds it, while back projection filters triangle 2 out and
    // the nearer triangle 1 wins.
    for (const auto& c : cases) {
        regionFixture region({c.point});
        const std::vector<float> points = warptest::flatPoints({c.point});
        RegionMeshBind bind = makeBind(region, object, points, {1.f, 1.f}, true, c.back);
        ASSERT_EQ(bind.getBindings().size(), 1u);
        EXPECT_EQ(bind.getBindings()[0].triangle, c.triangle) << c.point.x << "," << c.point.y << " back " << c.back;
        EXPECT_EQ(bind.getBindings()[0].inside, c.inside) << c.point.x << "," << c.point.y << " back " << c.back;
    }
}

TEST(RegionMeshBind, GlobalWarpScaleChangesOnlyTheChoice)
{
    latticeScene scene({-200, -200}, {200, 200}, 7, 7, 100.f, {0.f, 0.f, 0.f});
    const std::vector<glm::vec2>& pts = scene.pts;
    RegionMeshBind plain = scene.bind({1.f, 1.f}, false);
    RegionMeshBind drawn = scene.bind({0.3f, 0.3f}, false);
    int changed = 0, insideBefore = 0, insideAfter = 0;
    // Counts the points that changed triangle and the inside points before and after pulling the
    // points toward the centroid.
    for (size_t i = 0; i < pts.size(); ++i) {
        changed += plain.getBindings()[i].triangle != drawn.getBindings()[i].triangle;
        insideBefore += plain.getBindings()[i].inside;
        insideAfter += drawn.getBindings()[i].inside;
    }
    EXPECT_GT(changed, 0);
    // Drawn towards the centroid, the corner points now fall inside the outline.
    EXPECT_GT(insideAfter, insideBefore);
    // With scale 0.3 the corner (200, 200) maps to (60, 60), about 85 from the centre and inside
    // the radius-100 outline, so all 49 lattice points end up inside.
    EXPECT_EQ(insideAfter, int(pts.size()));

    // The bound coordinates come from the unscaled points: unmoved, both
    // give the points back.
    drawn.update();
    expectPointsBack(drawn, scene.points);
}

TEST(RegionMeshBind, PointOutsideKeepsItsDistanceFromTheTurnedPlane)
{
    regionFixture region({{250, 0}});
    const std::vector<float> points = warptest::flatPoints({{250, 0}});
    meshObject sphere;
    warptest::placeSphere(sphere, 2, 100.f, {0.f, 0.f, 0.f});
    RegionMeshBind bind = makeBind(region, sphere, points, {1.f, 1.f}, true, false);
    // At 250 from the centre of a radius-100 sphere, the point lies outside the outline and binds
    // to the nearest triangle.
    ASSERT_FALSE(bind.getBindings()[0].inside);

    const auto before = sphere.getTrianglePoints(bind.getBindings()[0].triangle);
    const glm::vec3 p(250.f, 0.f, 1.f);
    float u0, v0, w0;
    glm::vec3 axis, normal, binormal;
    // The point's coordinates in the bound triangle's frame before the turn; |v0| above 50 shows
    // the point sits far from the triangle in that frame, so the result below depends on that
    // offset being carried through the turn.
    MeshCoords::projectToTriangleFrame(p, before[0], before[1], before[2], u0, v0, w0, axis, normal, binormal);

    sphere.setRotate({0.f, 0.f, 90.f});
    sphere.updateTransform();
    bind.setPoints(points.data());
    bind.update();
    // Turned a quarter about z: the point swings to (0, 250) with z kept.
    EXPECT_NEAR(bind.getPoints()[0], 0.f, 1e-2f);
    EXPECT_NEAR(bind.getPoints()[1], 250.f, 1e-2f);
    EXPECT_EQ(bind.getPoints()[2], 1.f);
    EXPECT_GT(std::abs(v0), 50.f);
}

TEST(RegionMeshBind, EmptyRegionOrObjectBindsNothingHarmful)
{
    meshObject empty;
    regionFixture region({{1, 1}, {2, 2}, {3, 1}});
    const std::vector<float> points = warptest::flatPoints({{1, 1}, {2, 2}, {3, 1}});
    // An object with no triangles still yields one binding per point, each with the default
    // triangle 0.
    RegionMeshBind bind = makeBind(region, empty, points, {1.f, 1.f}, true, false);
    ASSERT_EQ(bind.getBindings().size(), 3u);
    EXPECT_EQ(bind.getBindings()[0].triangle, 0);
    // update leaves the points unchanged when the bound triangle does not exist.
    bind.update();
    EXPECT_EQ(bind.getPoints(), points);

    // Geometry rebuilt after the bind: update leaves the points alone.
    meshObject sphere;
    warptest::placeSphere(sphere, 1, 10.f, {0.f, 0.f, 0.f});
    RegionMeshBind stale = makeBind(region, sphere, points, {1.f, 1.f}, true, false);
    // Rebuilding with 2 subdivisions after binding on 1 replaces the triangles the bindings refer
    // to.
    sphere.makeIcosphere(2);
    sphere.updateTransform();
    stale.update();
    EXPECT_EQ(stale.getPoints(), points);
}

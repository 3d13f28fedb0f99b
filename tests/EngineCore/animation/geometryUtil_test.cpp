/*
 * Tests the animation geometry helpers: 3x3 matrices held in nine-float arrays, 2D vector math on
 * glm::vec2, seeded random points, bounds and overlap checks, polygon and segment tests, the
 * convex hull, box sliding, two-bone IK and simPoint integration. Most checks are single worked
 * values. Trigonometric results use a 1e-6 tolerance, and exact equality is used where the float
 * arithmetic is exact. The random test relies on setRandomSeed making nextRandom repeat the same
 * sequence.
 */
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(geometryMat3, RotateTranslateScaleOrder)
{
    float m[9];
    setIdentityMat3(m);
    // A positive 90 degree rotation carries (1, 0) to (0, 1), which is counter-clockwise.
    rotateMat3Degrees(m, 90.f);
    glm::vec2 p = transformPointMat3({1.f, 0.f}, m);
    EXPECT_NEAR(p.x, 0.f, 1e-6);
    EXPECT_NEAR(p.y, 1.f, 1e-6);

    float before[9];
    copyMat3(before, m);
    rotateMat3Degrees(m, 0.f);
    EXPECT_EQ(std::memcmp(before, m, sizeof(m)), 0) << "a zero rotation leaves the matrix bit for bit";

    setIdentityMat3(m);
    scaleMat3(m, 2.f, 2.f);
    translateMat3(m, 1.f, 0.f);
    p = transformPointMat3({1.f, 0.f}, m);
    // (1, 0) is translated to (2, 0) and then scaled by 2 to (4, 0).
    EXPECT_FLOAT_EQ(p.x, 4.f) << "the later translation acts first";
    EXPECT_FLOAT_EQ(p.y, 0.f);

    float a[9], b[9], out[9];
    setIdentityMat3(a);
    translateMat3(a, 3.f, 4.f);
    setIdentityMat3(b);
    scaleMat3(b, 2.f, 3.f);
    // (1, 1) translated by (3, 4) is (4, 5), and scaled by (2, 3) is (8, 15), so the first
    // argument's transform acts on the point first.
    multiplyMat3(out, a, b);
    p = transformPointMat3({1.f, 1.f}, out);
    EXPECT_FLOAT_EQ(p.x, 8.f);
    EXPECT_FLOAT_EQ(p.y, 15.f);
}

TEST(geometryVectors, TableOfCases)
{
    const float pi = 3.14159265f;
    EXPECT_NEAR(angleToUnitVector(pi / 2).y, 1.f, 1e-6);
    EXPECT_NEAR(vectorAngle({0.f, -1.f}), -pi / 2, 1e-6);
    glm::vec2 r = rotateVec2({1.f, 0.f}, pi / 2);
    EXPECT_NEAR(r.x, 0.f, 1e-6);
    EXPECT_NEAR(r.y, 1.f, 1e-6);
    // Cos 0 and sin 1 make a quarter turn: (1, 2) becomes (-2, 1).
    glm::vec2 rc = rotateVec2ByCosSin({1.f, 2.f}, 0.f, 1.f);
    EXPECT_FLOAT_EQ(rc.x, -2.f);
    EXPECT_FLOAT_EQ(rc.y, 1.f);
    EXPECT_FLOAT_EQ(degreesToRadians(180.f), 180.f * 0.017453292f);
    EXPECT_FLOAT_EQ(radiansToDegrees(1.f), 57.29578f);
    EXPECT_EQ(perpendicularVec2({1.f, 2.f}), glm::vec2(-2.f, 1.f));
    EXPECT_EQ(flipVec2X({1.f, 2.f}), glm::vec2(-1.f, 2.f));
    EXPECT_FLOAT_EQ(crossVec2({1.f, 0.f}, {0.f, 1.f}), 1.f);
    EXPECT_FLOAT_EQ(dotVec2({1.f, 2.f}, {3.f, 4.f}), 11.f);
    // (3, 4) has length 5, so a limit of 10 leaves it unchanged, while a limit of 1 scales it to
    // (0.6, 0.8).
    EXPECT_EQ(clampVec2Length({3.f, 4.f}, 10.f), glm::vec2(3.f, 4.f));
    EXPECT_NEAR(clampVec2Length({3.f, 4.f}, 1.f).x, 0.6f, 1e-6);
    EXPECT_EQ(projectVec2({2.f, 3.f}, {5.f, 0.f}), glm::vec2(2.f, 0.f));
    // Projecting onto a zero vector gives zero instead of a division by zero.
    EXPECT_EQ(projectVec2({2.f, 3.f}, {0.f, 0.f}), glm::vec2(0.f, 0.f));
    // Projecting onto (0, 2) gives 3, the y component, so the axis length does not scale the
    // result.
    EXPECT_FLOAT_EQ(projectedLength({2.f, 3.f}, {0.f, 2.f}), 3.f);
    // With normalising on, a zero vector stays zero, and (0, 3) becomes (0, 2).
    EXPECT_EQ(scaleVec2Normalized({0.f, 0.f}, true, 2.f), glm::vec2(0.f));
    EXPECT_EQ(scaleVec2Normalized({0.f, 3.f}, true, 2.f), glm::vec2(0.f, 2.f));
    // The component along (0, 1) is kept and x is negated, so (1, 1) is mirrored across the line
    // through (0, 1), not across a normal.
    EXPECT_EQ(reflectVec2({1.f, 1.f}, {0.f, 1.f}), glm::vec2(-1.f, 1.f));
    EXPECT_FLOAT_EQ(lerpFloat(2.f, 4.f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(lerpFloatRef(2.f, 4.f, 0.25f), 2.5f);
    EXPECT_EQ(mixVec2({0.f, 0.f}, {4.f, 8.f}, 0.5f), glm::vec2(2.f, 4.f));
    // The first point is the frame origin: (1, 2) - (1, 1) = (0, 1), and turning that by -90
    // degrees gives (1, 0). fromLocalFrame reverses this and gets (1, 2) back.
    glm::vec2 local = toLocalFrame({1.f, 1.f}, {1.f, 2.f}, pi / 2);
    EXPECT_NEAR(local.x, 1.f, 1e-6);
    EXPECT_NEAR(local.y, 0.f, 1e-6);
    glm::vec2 back = fromLocalFrame(local, {1.f, 1.f}, pi / 2);
    EXPECT_NEAR(back.x, 1.f, 1e-6);
    EXPECT_NEAR(back.y, 2.f, 1e-6);
    glm::vec2 mid;
    float angle, len;
    // The segment from (0, 0) to (0, 2) has midpoint (0, 1), angle pi/2 and length 2, returned
    // through the reference arguments.
    segmentMidAngleLength({0.f, 0.f}, {0.f, 2.f}, mid, angle, len);
    EXPECT_EQ(mid, glm::vec2(0.f, 1.f));
    EXPECT_NEAR(angle, pi / 2, 1e-6);
    EXPECT_FLOAT_EQ(len, 2.f);
    // Angles wrap into [0, 360): -30 becomes 330 and 720 becomes 0.
    EXPECT_FLOAT_EQ(wrapAngleDegrees(-30.f), 330.f);
    EXPECT_FLOAT_EQ(wrapAngleDegrees(720.f), 0.f);
    EXPECT_EQ(clampInt(5, 7, 3), 7) << "the lower bound is tested first";
    EXPECT_FLOAT_EQ(clampFloat(-1.f, 0.f, 1.f), 0.f);
    EXPECT_EQ(clampVec2ToRect({-1.f, 5.f}, {0.f, 0.f}, {2.f, 2.f}), glm::vec2(0.f, 2.f));
    // The inverse square root is approximate: 1/sqrt(4) = 0.5 holds only to within 0.002.
    EXPECT_NEAR(fastInverseSqrt(4.f), 0.5f, 0.002f);
}

TEST(geometryRandom, DiskPointsStayInRadius)
{
    // Seeding makes the draws in this test repeat on every run.
    setRandomSeed(1000);
    for (int i = 0; i < 200; ++i) {
        glm::vec2 p = randomPointInDisk({1.f, 1.f}, 4, 2.f);
        // Every point must lie between 0.5 and 2 from the centre (1, 1), with a small float
        // tolerance.
        EXPECT_LE(vec2Length(p - glm::vec2(1.f, 1.f)), 2.f + 1e-5f);
        EXPECT_GE(vec2Length(p - glm::vec2(1.f, 1.f)), 0.5f - 1e-5f);
    }
    setRandomSeed(1000);
    rotateVec2RandomDegrees({1.f, 0.f}, 0, 90);
    EXPECT_EQ(nextRandom(), 8221) << "one draw per random rotation";
}

TEST(geometryBoxes, BoundsLengthsOverlaps)
{
    // An empty point list gives a zero box; a one-point polyline has length 0; 5 + 1 = 6 for the
    // two legs.
    auto empty = getPointsBounds({});
    EXPECT_EQ(empty.first, glm::vec2(0.f));
    EXPECT_EQ(empty.second, glm::vec2(0.f));
    EXPECT_EQ(polylineLength({{1.f, 1.f}}), 0.f);
    EXPECT_FLOAT_EQ(polylineLength({{0.f, 0.f}, {3.f, 4.f}, {3.f, 5.f}}), 6.f);
    // The average of no points divides by zero, which gives NaN.
    EXPECT_TRUE(std::isnan(averagePoint({}).x));
    EXPECT_EQ(averagePoint({{0.f, 0.f}, {2.f, 4.f}}), glm::vec2(1.f, 2.f));
    rectRecord rr = getPointsBoundsRect({{1.f, 5.f}, {-2.f, 3.f}});
    EXPECT_EQ(rr.minX, -2.f);
    EXPECT_EQ(rr.maxY, 5.f);

    // Centres 2 apart with radii summing to 2 touch, which counts as overlap; at 2.1 they do not
    // overlap.
    EXPECT_TRUE(circlesOverlap({0.f, 0.f}, 1.f, {2.f, 0.f}, 1.f)) << "touching counts";
    EXPECT_FALSE(circlesOverlap({0.f, 0.f}, 1.f, {2.1f, 0.f}, 1.f));
    EXPECT_TRUE(rectsOverlap({0.f, 0.f}, {1.f, 1.f}, {1.f, 1.f}, {2.f, 2.f})) << "touching edges count";
    EXPECT_FALSE(rectsOverlap({0.f, 0.f}, {1.f, 1.f}, {1.1f, 0.f}, {2.f, 1.f}));
    EXPECT_TRUE(rectInsideRect({1.f, 1.f}, {2.f, 2.f}, {0.f, 0.f}, {3.f, 3.f}));
    EXPECT_FALSE(rectInsideRect({0.f, 1.f}, {2.f, 2.f}, {0.f, 0.f}, {3.f, 3.f}));
    EXPECT_TRUE(rectsOverlapOrInside({1.f, 1.f}, {2.f, 2.f}, {0.f, 0.f}, {3.f, 3.f}));
    EXPECT_TRUE(pointInRect({1.f, 1.f}, {0.f, 0.f}, {1.f, 1.f}));
    // Width 2 and height 1 around the origin give half-extents of 1 and 0.5; (1, 0.5) lies on the
    // corner and counts, while x = 1.01 is outside.
    EXPECT_TRUE(pointInCenteredRect({1.f, 0.5f}, {0.f, 0.f}, 2.f, 1.f));
    EXPECT_FALSE(pointInCenteredRect({1.01f, 0.f}, {0.f, 0.f}, 2.f, 1.f));
    EXPECT_TRUE(circleTouchesGridCells(4, {0.f, 0.f}, 0.3f, {0.f, 0.f}, 4.f, 4.f)) << "nearest cell centre is 0.707 away, reach 0.8";
    EXPECT_FALSE(circleTouchesGridCells(4, {0.f, 0.f}, 0.1f, {0.f, 0.f}, 4.f, 4.f)) << "reach 0.6";
    EXPECT_FALSE(circleTouchesGridCells(4, {10.f, 10.f}, 1.f, {0.f, 0.f}, 4.f, 4.f));
}

TEST(geometryPolygons, PointAndSegmentTests)
{
    const std::vector<glm::vec2> tri = {{0.f, 0.f}, {2.f, 0.f}, {0.f, 2.f}};
    EXPECT_TRUE(pointInPolygon({2.f, 0.f}, tri)) << "a vertex is inside";
    EXPECT_TRUE(pointInPolygon({0.5f, 0.5f}, tri));
    EXPECT_FALSE(pointInPolygon({2.f, 2.f}, tri)) << "on the box edge but outside the triangle";
    EXPECT_FALSE(pointInPolygon({5.f, 5.f}, tri));
    // An empty polygon contains no point.
    EXPECT_FALSE(pointInPolygon({0.f, 0.f}, {}));

    const std::vector<glm::vec2> square = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
    EXPECT_TRUE(segmentIntersectsPolygon(square, {-1.f, 0.5f}, {2.f, 0.5f})) << "crosses with both ends outside";
    EXPECT_FALSE(segmentIntersectsPolygon(square, {-1.f, 2.f}, {2.f, 2.f}));
    // One end inside the square is enough for the segment to intersect it.
    EXPECT_TRUE(segmentIntersectsPolygon(square, {0.5f, 0.5f}, {5.f, 5.f}));
    // An empty polygon has nothing to clip against, so it reports false.
    EXPECT_FALSE(clipSegmentToPolygon({}, {0.f, 0.f}, {1.f, 1.f}));
    // Only the box of the points, (0, 0) to (1, 1), is tested: the line x = 0.5 crosses it and x =
    // 2 misses it.
    EXPECT_TRUE(segmentIntersectsPointsBounds({{0.f, 0.f}, {1.f, 1.f}}, {0.5f, -1.f}, {0.5f, 2.f}));
    EXPECT_FALSE(segmentIntersectsPointsBounds({{0.f, 0.f}, {1.f, 1.f}}, {2.f, -1.f}, {2.f, 2.f}));
}

TEST(geometryPolygons, ConvexHullOfSquareWithCentre)
{
    std::vector<glm::vec2> pts = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}, {0.5f, 0.5f}};
    auto hull = convexHull(pts);
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_EQ(hull[0], glm::vec2(0.f, 0.f)) << "starts at the lower-left, listed first of least x";
    EXPECT_EQ(hull[1], glm::vec2(1.f, 0.f)) << "counter-clockwise";
    EXPECT_EQ(hull[2], glm::vec2(1.f, 1.f));
    EXPECT_EQ(hull[3], glm::vec2(0.f, 1.f));
    // Collinear points on an edge are skipped.
    auto hull2 = convexHull({{0.f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {1.f, 1.f}});
    EXPECT_EQ(hull2.size(), 3u);
    // One point gives a one-point hull, and no points give an empty hull.
    EXPECT_EQ(convexHull({{3.f, 3.f}}).size(), 1u);
    EXPECT_TRUE(convexHull({}).empty());
}

TEST(geometrySlideBox, StopsWhenClearAndNeverLoops)
{
    std::vector<std::pair<glm::vec2, glm::vec2>> boxes = {{{0.f, 0.f}, {1.f, 1.f}}};
    // A start inside the box from (0, 0) to (1, 1) moves past the box's right edge but stops short
    // of x = 4.
    glm::vec2 s = slideBoxClear({0.f, 0.f}, {4.f, 1.f}, boxes, 8.f);
    EXPECT_GT(s.x, 1.f);
    EXPECT_LT(s.x, 4.f);
    glm::vec2 clear = slideBoxClear({2.f, 0.f}, {4.f, 1.f}, boxes, 8.f);
    // A start that is already clear comes back unchanged.
    EXPECT_EQ(clear, glm::vec2(2.f, 0.f));
    // Degenerate factors still end.
    slideBoxClear({0.f, 0.f}, {4.f, 1.f}, {{{-10.f, -10.f}, {10.f, 10.f}}}, 0.f);
    // A zero or NaN factor must not loop forever; the test only checks that these calls return.
    slideBoxClear({0.f, 0.f}, {4.f, 1.f}, {{{-10.f, -10.f}, {10.f, 10.f}}}, NAN);
}

TEST(solveTwoBoneIK, ReachAndOutOfReach)
{
    struct Case { glm::vec2 target; bool reach; float a1, a2; };
    // With two bones of length 1, the target at distance 2 is exactly in reach with the chain
    // straight. The target at distance 3 is out of reach: the call returns false but still sets
    // both angles to 0, pointing the straight chain at it.
    const Case cases[] = {{{2.f, 0.f}, true, 0.f, 0.f}, {{3.f, 0.f}, false, 0.f, 0.f}};
    for (const auto& c : cases) {
        float a1 = 9.f, a2 = 9.f;
        EXPECT_EQ(solveTwoBoneIK(a1, a2, true, c.target, 1.f, 1.f), c.reach);
        EXPECT_NEAR(a1, c.a1, 1e-3);
        EXPECT_NEAR(a2, c.a2, 1e-3);
    }
    // A reachable bent target: the end of the chain lands on it, bending either way.
    for (bool positive : {true, false}) {
        float a1, a2;
        ASSERT_TRUE(solveTwoBoneIK(a1, a2, positive, {1.f, 1.f}, 1.f, 1.f));
        // The tip is the sum of the two unit bone directions, and the second bone's absolute angle
        // is a1 + a2, so a2 is relative to the first bone.
        glm::vec2 tip = angleToUnitVector(a1) + angleToUnitVector(a1 + a2);
        EXPECT_NEAR(tip.x, 1.f, 1e-5);
        EXPECT_NEAR(tip.y, 1.f, 1e-5);
        // The bool picks the sign of the bend.
        EXPECT_EQ(a2 > 0.f, positive);
    }
    float a1, a2;
    // With a zero-length second bone, only a target at exactly distance 1 can be reached; 0.5
    // cannot.
    EXPECT_TRUE(solveTwoBoneIK(a1, a2, true, {1.f, 0.f}, 1.f, 0.f)) << "zero-length second bone on its reach";
    EXPECT_FALSE(solveTwoBoneIK(a1, a2, true, {0.5f, 0.f}, 1.f, 0.f));
}

TEST(simPoint, SpeedLimitAndIntegration)
{
    simPoint p;
    p.acceleration = {1e6f, 0.f};
    p.update(1.f);
    // An acceleration of 1e6 over a dt of 1 still gives a velocity of 10000, so the speed is
    // capped there, and the position moves by the capped velocity.
    EXPECT_NEAR(p.velocity.x, 10000.f, 1e-2);
    EXPECT_NEAR(p.position.x, 10000.f, 1e-2);
    simPoint q({1.f, 1.f});
    q.velocity = {2.f, 0.f};
    q.damping = 0.5f;
    q.update(0.5f);
    EXPECT_FLOAT_EQ(q.velocity.x, 1.f);
    // Velocity 2 damped by 0.5 becomes 1, and the position moves 1 * 0.5 from 1 to 1.5, so damping
    // is applied before the position step.
    EXPECT_FLOAT_EQ(q.position.x, 1.5f);
}

/*
 * Checks the curve fitting that turns sampled (frame, value) points into cubic Bezier keys. It
 * covers the full fitBezierKeysToSamples pipeline, the recursive fitter fitCubicRecursive, the
 * point simplifier simplifySamples and a few small helpers. Fitted results are flat point lists in
 * which each segment shares its end key with the next one, so a valid list holds 3k+1 points: a
 * key at every third index with two handles between keys. Local helpers evaluate those segments by
 * dense sampling to measure how far each sample lies from the fit. Several cases load the keys
 * into a bezierPathSplineInterpolator to check the result as it plays back.
 */
#include "EngineCore/animation/bezierCurveFit.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <random>

namespace {

// Evaluates one cubic segment from the four consecutive points p[0..3] in Bernstein form. For
// example, u = 0 gives p[0], u = 1 gives p[3], and u = 0.5 gives (p0 + 3p1 + 3p2 + p3) / 8.
glm::vec2 bezierAt(const glm::vec2* p, float u)
{
    const float s = 1.f - u;
    return p[0] * (s * s * s) + p[1] * (3.f * u * s * s) + p[2] * (3.f * u * u * s) + p[3] * (u * u * u);
}

// Closest distance from q to the fitted curve, by dense sampling.
float distanceToCurve(const std::vector<glm::vec2>& curve, const glm::vec2& q)
{
    // Starts far above any real distance so the first sample replaces it. A curve with fewer than
    // four points has no segment and returns this value unchanged.
    float best = 1e30f;
    // i steps by 3 because neighbouring segments share their end key, and i + 3 < size guarantees
    // that four points follow &curve[i]. With 401 samples per segment, the result is the true
    // distance only to within the sample spacing.
    for (size_t i = 0; i + 3 < curve.size(); i += 3) {
        for (int k = 0; k <= 400; ++k)
            best = std::min(best, glm::length(bezierAt(&curve[i], k / 400.f) - q));
    }
    return best;
}

} // namespace

TEST(bezierCurveFit, StraightLineGivesOneSegmentWithHandlesAtOneSixthOfTheChord)
{
    std::vector<glm::vec2> samples;
    for (int f = 0; f <= 30; ++f)
        samples.emplace_back(static_cast<float>(f), 2.f * f + 1.f);
    const std::vector<glm::vec2> keys = fitBezierKeysToSamples(samples, 0.01f, 0.2);
    ASSERT_EQ(keys.size(), 4u);
    const glm::vec2 a(0.f, 1.f), b(30.f, 61.f);
    EXPECT_EQ(keys[0], a);
    EXPECT_EQ(keys[3], b);
    // The chord is (30, 60), so a sixth of it is (5, 10): the handles are expected at (5, 11) and
    // (25, 51).
    const glm::vec2 sixth = (b - a) / 6.f;
    EXPECT_NEAR(keys[1].x, (a + sixth).x, 1e-4f);
    EXPECT_NEAR(keys[1].y, (a + sixth).y, 1e-4f);
    EXPECT_NEAR(keys[2].x, (b - sixth).x, 1e-4f);
    EXPECT_NEAR(keys[2].y, (b - sixth).y, 1e-4f);
}

TEST(bezierCurveFit, KeysMoveDownToWholeFramesAndStrayHandlesToTheMiddleFrame)
{
    {
        // The end key at frame 12.7 moves down to frame 12 and keeps its value 5, while the key at
        // frame 2 is already whole and stays.
        const std::vector<glm::vec2> keys = fitBezierKeysToSamples({{2.f, 0.f}, {12.7f, 5.f}}, 0.01f, 0.2);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[0].x, 2.f);
        EXPECT_EQ(keys[3].x, 12.f);
        EXPECT_EQ(keys[3].y, 5.f);
    }
    {
        // The second handle sits at 1.9 - 1.9 / 6 = 1.58, past the key that
        // moved to frame 1: it goes to frame 0.5 and keeps its value.
        const std::vector<glm::vec2> keys = fitBezierKeysToSamples({{0.f, 0.f}, {1.9f, 10.f}}, 0.01f, 0.2);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[3].x, 1.f);
        EXPECT_EQ(keys[2].x, 0.5f);
        EXPECT_NEAR(keys[2].y, 10.f - 10.f / 6.f, 1e-4f);
        // The first handle sits at 1.9 / 6 ≈ 0.317, still before the key that moved to frame 1, so
        // it keeps its place.
        EXPECT_NEAR(keys[1].x, 1.9f / 6.f, 1e-5f);
    }
}

TEST(bezierCurveFit, ErrorToleranceNotAboveZeroIsRefused)
{
    const std::vector<glm::vec2> samples{{0.f, 0.f}, {1.f, 3.f}, {2.f, 1.f}};
    // Zero, negative and NaN tolerances must each raise curveFitError with the same message. NaN
    // is included because it compares false with any bound.
    for (double tolerance : {0.0, -1.0, std::nan("")}) {
        try {
            fitBezierKeysToSamples(samples, 0.01f, tolerance);
            ADD_FAILURE() << "tolerance " << tolerance << " accepted";
        } catch (const curveFitError& e) {
            EXPECT_STREQ(e.what(), "error value must be greater than 0.0");
        }
    }
    // fitCubicRecursive refuses a zero tolerance in the same way when it is called directly.
    EXPECT_THROW(fitCubicRecursive(samples, 0.0), curveFitError);
}

TEST(bezierCurveFit, NoisySineFitsWithinTheErrorTolerance)
{
    // The fixed seed 7 makes the noise, and so the fit, identical on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<glm::vec2> samples;
    for (int f = 0; f < 300; ++f)
        samples.emplace_back(static_cast<float>(f), 20.f * std::sin(f * 0.05f) + noise(rng));

    for (double tolerance : {0.2, 2.0}) {
        // Errors are squared distances: every point lies within sqrt(tolerance).
        const std::vector<glm::vec2> curve = fitCubicRecursive(samples, tolerance);
        // 3k+1 points: after the first key, each segment adds two handles and an end key.
        ASSERT_EQ(curve.size() % 3, 1u);
        EXPECT_GT(curve.size(), 4u);
        // There are more points than one segment needs, but fewer than there are samples, so the
        // fit has compressed the data.
        EXPECT_LT(curve.size(), samples.size());
        EXPECT_EQ(curve.front(), samples.front());
        EXPECT_EQ(curve.back(), samples.back());
        // With a tolerance of 0.2 every sample must lie within about 0.447 of the curve, and with
        // 2.0 within about 1.414, plus 1e-3 of slack for the coarse sampling.
        for (const glm::vec2& s : samples)
            EXPECT_LT(distanceToCurve(curve, s), std::sqrt(tolerance) + 1e-3) << "sample " << s.x;
    }

    // The whole pipeline keeps whole-frame keys, ordered handles, and stays
    // within simplification plus fit tolerance of the samples.
    const std::vector<glm::vec2> keys = fitBezierKeysToSamples(samples, 0.1f, 0.2);
    // For each key at index i, this checks that the key is on a whole frame, that keys increase,
    // and that both handles lie strictly between the key before and this one.
    for (size_t i = 3; i < keys.size(); i += 3) {
        EXPECT_EQ(keys[i].x, std::floor(keys[i].x));
        EXPECT_LT(keys[i - 3].x, keys[i].x);
        EXPECT_GT(keys[i - 2].x, keys[i - 3].x);
        EXPECT_LT(keys[i - 1].x, keys[i].x);
    }
    // After the points are replaced, the frame table must be rebuilt. With dt = 1, the time passed
    // to getValueAt equals the frame number.
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.getPoints() = keys;
    track.rebuildFrameTable();
    track.dt = 1.f;
    for (const glm::vec2& s : samples)
        EXPECT_NEAR(track.getValueAt(s.x), s.y, 0.6f) << "frame " << s.x;
}

TEST(bezierCurveFit, HandlesNeverRunBackwardsInTime)
{
    // A hold of one frame, then a steady climb: simplified to three points,
    // the least-squares handles would cross each other while matching the
    // middle point exactly, and the track would sag far below the climb.
    std::vector<glm::vec2> samples{{0.f, 151.f}};
    // Frames 0 and 1 both hold 151, then the value climbs by one per frame up to 210 at frame 60.
    for (int f = 1; f <= 60; ++f)
        samples.emplace_back(static_cast<float>(f), 150.f + f);
    const std::vector<glm::vec2> keys = fitBezierKeysToSamples(samples, 0.01f, 0.2);
    // The checks use <= so a handle may sit on its key but may not pass it or cross the other
    // handle.
    for (size_t i = 3; i < keys.size(); i += 3) {
        EXPECT_LE(keys[i - 3].x, keys[i - 2].x);
        EXPECT_LE(keys[i - 2].x, keys[i - 1].x);
        EXPECT_LE(keys[i - 1].x, keys[i].x);
    }
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.getPoints() = keys;
    track.rebuildFrameTable();
    track.dt = 1.f;
    for (const glm::vec2& s : samples)
        EXPECT_NEAR(track.getValueAt(s.x), s.y, 0.5f) << "frame " << s.x;
}

TEST(bezierCurveFit, SimplificationKeepsOnlyPointsFartherThanTheTolerance)
{
    const std::vector<glm::vec2> zigzag{{0.f, 0.f}, {1.f, 0.52f}, {2.f, 1.f}, {3.f, 0.f}, {4.f, 0.f}};
    // (1, 0.52) lies 0.018 from the chord (0, 0)-(2, 1); (2, 1) lies 0.5 from (0, 0)-(4, 0).
    EXPECT_EQ(simplifySamples(zigzag, 0.1f), (std::vector<glm::vec2>{{0.f, 0.f}, {2.f, 1.f}, {3.f, 0.f}, {4.f, 0.f}}));
    EXPECT_EQ(simplifySamples(zigzag, 5.f), (std::vector<glm::vec2>{{0.f, 0.f}, {4.f, 0.f}}));
    // A tolerance of 0 keeps every point, even (1, 0.52), which lies only 0.018 off its chord.
    EXPECT_EQ(simplifySamples(zigzag, 0.f).size(), zigzag.size());
    // A single point comes back doubled, so the result still has a start and an end.
    EXPECT_EQ(simplifySamples({{3.f, 4.f}}, 0.1f), (std::vector<glm::vec2>{{3.f, 4.f}, {3.f, 4.f}}));
    EXPECT_TRUE(simplifySamples({}, 0.1f).empty());
}

TEST(bezierCurveFit, TenThousandSamplesFitWithoutDeepRecursion)
{
    // An exponential keeps splitting next to one end: a recursive fit would
    // go as deep as the list is long.
    std::vector<glm::vec2> samples;
    // exp(f * 0.001) * 3 grows from 3 to about 66,000 by frame 9999.
    for (int f = 0; f < 10000; ++f)
        samples.emplace_back(static_cast<float>(f), std::exp(f * 0.001f) * 3.f);
    const std::vector<glm::vec2> keys = fitBezierKeysToSamples(samples, 0.0f, 0.01);
    // Only the shape is checked: at least one segment, with end keys on the first and last frames.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys.front().x, 0.f);
    EXPECT_EQ(keys.back().x, 9999.f);
}

TEST(bezierCurveFit, SmoothHandlesFollowTheNeighbourSpan)
{
    // g = |(1,1) - (0,0)| = √2 and h = |(3,1) - (1,1)| = 2. Both handles run along next - prev =
    // (3, 1), scaled by 0.5. h1 sits g/(g+h) ≈ 0.414 of that behind the key, and h2 sits h/(g+h) ≈
    // 0.586 ahead of it.
    const auto [h1, h2] = computeSmoothHandles({0.f, 0.f}, {1.f, 1.f}, {3.f, 1.f}, 0.5f);
    const float g = std::sqrt(2.f), h = 2.f;
    EXPECT_NEAR(h1.x, 1.f - 3.f * 0.5f * g / (g + h), 1e-6f);
    EXPECT_NEAR(h1.y, 1.f - 1.f * 0.5f * g / (g + h), 1e-6f);
    EXPECT_NEAR(h2.x, 1.f + 3.f * 0.5f * h / (g + h), 1e-6f);
    EXPECT_NEAR(h2.y, 1.f + 1.f * 0.5f * h / (g + h), 1e-6f);

    // Three coincident points make g + h zero, yet both handles fall on the key instead of
    // becoming NaN.
    const auto [m1, m2] = computeSmoothHandles({2.f, 2.f}, {2.f, 2.f}, {2.f, 2.f}, 0.5f);
    EXPECT_EQ(m1, glm::vec2(2.f, 2.f));
    EXPECT_EQ(m2, glm::vec2(2.f, 2.f));

    // (1, 3) lies 3 from the line through (0,0) and (5,0).
    EXPECT_FLOAT_EQ(pointLineDistance({1.f, 3.f}, {0.f, 0.f}, {5.f, 0.f}), 3.f);
    // When both line points coincide, the result is the plain point distance: (3, 4) is 5 from the
    // origin.
    EXPECT_FLOAT_EQ(pointLineDistance({3.f, 4.f}, {0.f, 0.f}, {0.f, 0.f}), 5.f);
    glm::vec2 v(2.f, -4.f);
    // scaleHalf multiplies by half its factor here: (2, -4) scaled by 3/2 gives (3, -6).
    scaleHalf(v, 3.f);
    EXPECT_EQ(v, glm::vec2(3.f, -6.f));
}

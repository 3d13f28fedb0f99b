/*
 * Tests the strip-style effects: curves from control points, fading streak trails, lightning bolts
 * and wave fronts. Entities that need no pixels are built with a null program and texture and
 * driven through update and their arrays. Fixture tests add entities with add<T>, run frame(), and
 * read the red channel of the 64 × 64 framebuffer, drawn with a white texture. The checks after a
 * single frame() show one update already applied: streak alpha 0.8, wave time 1.
 */
#include "EngineCore/RenderEntities2ndGen/renderCurveEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderFadeStreakEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderLightningEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderWaveFrontEntity.h"

#include "EngineCore/animation/engineUtil.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

class stripEntityTest : public rendertest::renderManagerTest {
protected:
    template <class T, class... Args>
    T* add(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        // The manager takes ownership, and the cast recovers T from the pointer it returns.
        return static_cast<T*>(manager->addRenderEntity(std::move(entity)));
    }

    int redAt(int x, int y) const { return rendertest::unpack(gl->readPixel(x, y)).r; }

    int litPixels() const
    {
        int count = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                count += redAt(x, y) > 0 ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(stripEntityTest, CurveWithOnePointDrawsNothingAndTwoPointsDrawALine)
{
    renderCurveEntity* curve = add<renderCurveEntity>(program, white.get());
    curve->setControlPoints({{10.f, 32.f}}, 2.f);
    frame();
    // A single control point draws nothing.
    EXPECT_EQ(litPixels(), 0);

    curve->setControlPoints({{10.f, 32.f}, {50.f, 32.f}}, 2.f);
    frame();
    // Either row 31 or row 32 may carry the rasterised horizontal line.
    EXPECT_GT(redAt(30, 32) + redAt(30, 31), 0);
    EXPECT_EQ(redAt(30, 40), 0);
}

TEST(renderCurveEntity, ArraysAreReallocatedOnlyWhenTheCountChanges)
{
    renderCurveEntity curve(nullptr, nullptr);
    std::vector<glm::vec2> five(5, glm::vec2(1.f, 2.f));
    curve.setControlPoints(five, 3.f);
    const float* before = curve.xValues.get();
    five[4] = glm::vec2(9.f, 9.f);
    curve.setControlPoints(five, 3.f);
    // The same count reuses the arrays and only overwrites their values.
    EXPECT_EQ(curve.xValues.get(), before);
    EXPECT_FLOAT_EQ(curve.xValues[4], 9.f);
    // Passing its own controlPoints back with width 4 rewrites the widths.
    curve.setControlPoints(curve.controlPoints, 4.f);
    EXPECT_FLOAT_EQ(curve.widths[0], 4.f);

    // A change of count reallocates the arrays, here to six entries.
    curve.setControlPoints(std::vector<glm::vec2>(6, glm::vec2(0.f)), 3.f);
    EXPECT_EQ(curve.controlPoints.size(), 6u);
    EXPECT_FLOAT_EQ(curve.xValues[5], 0.f);
    EXPECT_EQ(curve.getLastPoint(), glm::vec2(0.f));
    // Index 6 is one past the end and throws.
    EXPECT_THROW(curve.getControlPoint(6), std::out_of_range);

    curve.clearControlPoints();
    // Clearing frees the arrays, leaving a null pointer.
    EXPECT_EQ(curve.xValues, nullptr);
    EXPECT_TRUE(curve.controlPoints.empty());
}

TEST_F(stripEntityTest, CurveStripBuffersDrawAndScrollWrapped)
{
    renderCurveEntity* curve = add<renderCurveEntity>(program, white.get());
    curve->setControlPoints({{10.f, 32.f}, {30.f, 32.f}, {50.f, 32.f}}, 6.f);
    curve->vShiftA = 0.5f;
    curve->setPointAlphas({1.f, 0.5f, 1.f});
    curve->buildStripBuffers();
    // Each control point gets two vertices, one per side: 3 × 2 = 6.
    ASSERT_EQ(curve->bufferVertexCount, 6);
    frame();
    // a strip of half-width 6, not a line, whose alpha dips to 0.5 at the middle point
    EXPECT_GT(redAt(10, 36), 240);
    EXPECT_GT(redAt(10, 28), 240);
    EXPECT_EQ(redAt(10, 40), 0);
    // The middle point's alpha of 0.5 gives about 128.
    EXPECT_NEAR(redAt(30, 36), 128, 4);

    curve->scrollStripUVs(49.8f);
    std::vector<float> uvs(12);
    curve->uvBuffer->bind();
    // The 12 floats read back are u, v pairs for the 6 vertices.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 12 * sizeof(float), uvs.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // side A of point 0: v 1 + 0.5 shift + 49.8 wraps to 1.3; side B: 1 + 49.8
    EXPECT_NEAR(uvs[1], 1.3f, 1e-4f);
    EXPECT_NEAR(uvs[3], 50.8f - 50.f, 1e-4f);
    // Point 2's side B starts at v 0, and 49.8 stays as it is. Only values above 50 drop by 50.
    EXPECT_NEAR(uvs[11], 0.f + 49.8f, 1e-4f);
}

TEST(renderFadeStreakEntity, PointsFadeByTheFactorAndTheTrailRemovesItself)
{
    renderFadeStreakEntity streak(nullptr, nullptr);
    streak.addPoint(0.f, 0.f, 1.f, 1.f);
    streak.addPoint(5.f, 0.f, 1.f, 1.f);
    streak.update(nullptr);
    // Each update multiplies a point's alpha by 0.8.
    EXPECT_FLOAT_EQ(streak.trailPoints[0].w, 0.8f);
    streak.update(nullptr);
    EXPECT_FLOAT_EQ(streak.trailPoints[0].w, 0.64f);
    for (int i = 2; i < 16; ++i)
        streak.update(nullptr);
    // 0.8^16 ≈ 0.028 does not count as faded, but 0.8^17 ≈ 0.0225 does.
    EXPECT_FALSE(streak.isFaded());
    streak.update(nullptr);
    EXPECT_TRUE(streak.isFaded());
    // only the owner's flag lets it go
    EXPECT_FALSE(streak.removeFlag);
    streak.removeWhenFaded = true;
    streak.update(nullptr);
    EXPECT_TRUE(streak.removeFlag);

    for (int i = 0; i < 400; ++i)
        streak.addPoint(0.f, 0.f, 1.f, 1.f);
    // The trail keeps at most 300 points.
    EXPECT_EQ(streak.trailPoints.size(), 300u);
}

TEST_F(stripEntityTest, FadeStreakDrawsItsTrailWithFadedColours)
{
    renderFadeStreakEntity* streak = add<renderFadeStreakEntity>(program, white.get());
    streak->colour = glm::vec3(1.f, 0.f, 0.f);
    streak->addPoint(10.f, 20.f, 4.f, 1.f);
    streak->addPoint(50.f, 20.f, 4.f, 1.f);
    frame();
    // updated once before the draw: alpha 0.8
    EXPECT_NEAR(redAt(30, 20), 204, 2);
    EXPECT_EQ(rendertest::unpack(gl->readPixel(30, 20)).g, 0);
    EXPECT_EQ(redAt(30, 30), 0);
}

TEST(lightningStreakRender, BoltOfDepthFiveHasThirtyThreePointsAndChanges)
{
    setRandomSeed(1000);
    lightningStreakRender bolt(5, 0.2f);
    bolt.generate(glm::vec2(0.f, 0.f), glm::vec2(100.f, 0.f));
    // Each depth level splits every segment, so depth 5 gives 2^5 + 1 = 33 points with both ends
    // fixed.
    ASSERT_EQ(bolt.points.size(), 33u);
    EXPECT_EQ(bolt.points.front(), glm::vec2(0.f, 0.f));
    EXPECT_EQ(bolt.points.back(), glm::vec2(100.f, 0.f));
    std::vector<float> xs(40);
    std::vector<float> ys(40);
    ASSERT_EQ(bolt.copyPoints(xs.data(), ys.data(), 40), 33);
    // copyPoints copies at most the given capacity and returns how many points it copied.
    EXPECT_EQ(bolt.copyPoints(xs.data(), ys.data(), 10), 10);
    // every split lies within 0.3 .. 0.7 of its segment, pushed sideways by at most 0.2 of it
    for (int i = 0; i < 33; ++i)
        EXPECT_LT(std::fabs(ys[static_cast<size_t>(i)]), 40.f) << i;

    const std::vector<glm::vec2> first(bolt.points.begin(), bolt.points.end());
    bolt.generate(glm::vec2(0.f, 0.f), glm::vec2(100.f, 0.f));
    // The splits are random, so a second generate gives a different bolt.
    EXPECT_NE(first, std::vector<glm::vec2>(bolt.points.begin(), bolt.points.end()));
}

TEST_F(stripEntityTest, LightningDrawsEachSegmentAndPulsesOncePerFrame)
{
    renderLightningEntity* lightning = add<renderLightningEntity>(program, white.get());
    frame();
    EXPECT_EQ(litPixels(), 0);
    // With no segments nothing draws and the pulse stays at 0.
    EXPECT_FLOAT_EQ(lightning->pulse->getValue(), 0.f);

    lightning->segments.push_back({glm::vec2(4.f, 32.f), glm::vec2(60.f, 32.f)});
    frame();
    EXPECT_GT(litPixels(), 100);
    // After a frame with one segment the pulse reads 0.2.
    EXPECT_FLOAT_EQ(lightning->pulse->getValue(), 0.2f);
}

TEST(renderWaveObject, HeightFallsOffAwayFromTheCentre)
{
    // sin(pi / 2) = 1 at x = 10 through the phase; k = 0 keeps it there
    const renderWaveObject wave(10.f, 0.f, 0.f, 1.5707964f, 10.f);
    struct Case {
        float x;
        float height;
    };
    for (const Case& c : {Case{10.f, 10.f}, Case{11.f, 10.f}, Case{9.f, 10.f}, Case{12.f, 8.f}, Case{15.f, 5.f},
                          Case{15.5f, 2.f}, Case{0.f, 2.f}})
        EXPECT_NEAR(wave.getHeight(c.x, 0.f, 20.f), c.height, 1e-4f) << c.x;
}

TEST_F(stripEntityTest, WaveFrontWithoutWavesDrawsAFlatBandToTheBaseline)
{
    renderWaveFrontEntity* front = add<renderWaveFrontEntity>(nullptr, program, white.get(), 5);
    front->frontWidth = 40.f;
    front->xOffset = 32.f;
    front->yOffset = 40.f;
    front->baselineOffset = -30.f;
    frame();
    // One frame runs one update, which moves time to 1.
    EXPECT_FLOAT_EQ(front->time, 1.f);
    // The five points spread across frontWidth 40, centred on xOffset 32: from 12 to 52 in steps
    // of 10, all at yOffset 40 while there are no waves.
    EXPECT_EQ(front->points[0], glm::vec2(12.f, 40.f));
    EXPECT_EQ(front->points[4], glm::vec2(52.f, 40.f));
    // from y offset + 2 down to y offset - 30
    EXPECT_EQ(redAt(32, 41), 255);
    EXPECT_EQ(redAt(32, 11), 255);
    EXPECT_EQ(redAt(32, 43), 0);
    EXPECT_EQ(redAt(32, 9), 0);
    // x 8 lies left of the first point at 12.
    EXPECT_EQ(redAt(8, 30), 0);

    front->addWave(renderWaveObject(3.f, 0.f, 0.f, 1.5707964f, 20.f));
    front->update(manager.get());
    // The middle point at x 32 rises by the wave's height of 3, to 43.
    EXPECT_NEAR(front->points[2].y, 43.f, 1e-4f);
}

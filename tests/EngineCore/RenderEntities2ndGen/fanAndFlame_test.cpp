/*
 * Tests the circle fan and the two flame entities. Some tests call their geometry helpers
 * directly, without GL, and others draw through EffectGLTest and sample pixels. The fan tests tie
 * fillFraction to the fan's vertex count and check its bounding box. The shader-flame tests trace
 * computeChain and segmentCorners through offset, turn, mirroring and target mode. The noise-flame
 * tests check one update step and a draw through its mask.
 */
#include "EngineCore/RenderEntities2ndGen/renderCircleFanEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderFlameEntities.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/baseBody.h"
#include "tests/EngineCore/RenderEntities2ndGen/effectTestSupport.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

using fxtest::EffectGLTest;

TEST(renderCircleFanEntity, FillFractionSetsTheFanVertexCount)
{
    renderCircleFanEntity fan(nullptr, nullptr, nullptr);
    const struct {
        float fill;
        int vertices;
    } cases[] = {{1.f, 31}, {0.5f, 16}, {0.05f, 0}, {0.f, 0}};
    for (const auto& c : cases) {
        fan.fillFraction = c.fill;
        EXPECT_EQ(fan.fanVertexCount(), c.vertices) << c.fill;
    }
    // The last rim point closes the circle on the first.
    EXPECT_NEAR(fan.vertices[30 * 3], fan.vertices[3], 1e-6f);
    EXPECT_NEAR(fan.vertices[30 * 3 + 1], fan.vertices[4], 1e-6f);
}

TEST(renderCircleFanEntity, WithoutBodyItIsTwentyWideAndPicksItsBoxInclusively)
{
    renderCircleFanEntity fan(nullptr, nullptr, nullptr);
    fan.position = glm::vec2(5.f, 5.f);
    EXPECT_EQ(fan.width, 20.f);
    EXPECT_EQ(fan.getBodyType(), 7);
    // Width 20 around (5, 5) makes the box span -5 to 15 on each axis; (15, -5) is a corner and
    // still counts, while x 15.1 falls outside.
    EXPECT_TRUE(fan.containsPoint(glm::vec2(15.f, -5.f)));
    EXPECT_FALSE(fan.containsPoint(glm::vec2(15.1f, 5.f)));
}

TEST_F(EffectGLTest, HalfFilledFanCoversTheUpperHalfDisc)
{
    renderCircleFanEntity fan(nullptr, plain, white.get());
    fan.position = glm::vec2(32.f, 32.f);
    fan.width = fan.height = 50.f;
    fan.fillFraction = 0.5f;
    drawEntity(fan);
    // (32, 50) and (45, 36) lie above the centre inside the disc; (32, 14) lies below the centre,
    // and (32, 60) lies above it but 28 units out, past the rim.
    EXPECT_EQ(at(32, 50).r, 255);
    EXPECT_EQ(at(45, 36).r, 255);
    EXPECT_TRUE(blank(32, 14));
    EXPECT_TRUE(blank(32, 60));

    // Clearing first means the second draw is judged on its own, at a point the half fan had
    // covered.
    clear();
    fan.fillFraction = 0.05f;
    drawEntity(fan);
    EXPECT_TRUE(blank(32, 50));
}

namespace {

// A body standing at the origin without rigid bodies.
std::unique_ptr<basicDynamicBody> bodyAtOrigin()
{
    return std::make_unique<basicDynamicBody>(0, false, glm::vec2(0.f), 0.f, 4.f, 4.f, 0.f, 0.f, 0.f, 0.f);
}

glm::vec2 cornerCentre(const float c[12])
{
    // Averages the four corners; each corner is an x, y, z triple starting at 0, 3, 6 and 9.
    return glm::vec2(c[0] + c[3] + c[6] + c[9], c[1] + c[4] + c[7] + c[10]) / 4.f;
}

float directionDegrees(const glm::vec2& v)
{
    // atan2 gives -180 to 180 degrees, so the expected directions below are compared directly.
    return radiansToDegrees(std::atan2(v.y, v.x));
}

} // namespace

TEST(renderShaderFlameEntity, SegmentsRunAlongTheTurnedOffsetOneUnitApart)
{
    auto body = bodyAtOrigin();
    renderShaderFlameEntity flame(body.get(), nullptr, nullptr, 2.f, 2.f);
    flame.offset = glm::vec2(10.f, 0.f);
    flame.angle = 30.f;
    glm::vec2 start, step;
    float a = 0.f;
    flame.computeChain(start, step, a);
    // An angle of 30 turns the offset (10, 0) to -30 degrees, so a positive angle turns clockwise;
    // the offset keeps its length of 10, and each step points the same way.
    EXPECT_NEAR(directionDegrees(start), -30.f, 1e-4f);
    EXPECT_NEAR(glm::length(start), 10.f, 1e-4f);
    EXPECT_NEAR(directionDegrees(step), -30.f, 1e-4f);
    float corners[12];
    glm::vec2 previous;
    for (int i = 0; i < flame.segmentCount; ++i) {
        flame.segmentCorners(i, start, step, a, corners);
        const glm::vec2 centre = cornerCentre(corners);
        if (i > 0) {
            EXPECT_NEAR(glm::length(centre - previous), 1.f, 1e-4f) << i;
        }
        previous = centre;
    }
    // Eight segments is what this constructor leaves by default.
    EXPECT_EQ(flame.segmentCount, 8);

    // A mirrored body reflects the chain to 180 - 30 = 150 degrees, and the returned angle becomes
    // 150 as well.
    body->mirrored = true;
    flame.computeChain(start, step, a);
    EXPECT_NEAR(directionDegrees(start), 150.f, 1e-4f);
    EXPECT_NEAR(directionDegrees(step), 150.f, 1e-4f);
    EXPECT_FLOAT_EQ(a, 150.f);

    flame.absoluteAngle = true;
    flame.computeChain(start, step, a);
    // With absoluteAngle set the start points at +30 degrees, although the body is still mirrored.
    EXPECT_NEAR(directionDegrees(start), 30.f, 1e-4f);
}

TEST(renderShaderFlameEntity, TargetModeStretchesOneQuadToTheTarget)
{
    auto body = bodyAtOrigin();
    renderShaderFlameEntity flame(body.get(), nullptr, nullptr, 2.f, 3.f);
    flame.targetMode = true;
    flame.targetPoint = glm::vec2(20.f, 0.f);
    glm::vec2 start, step;
    float a = 0.f;
    flame.computeChain(start, step, a);
    float first[12], last[12];
    flame.segmentCorners(0, start, step, a, first);
    // In target mode every segment index yields the same quad, so segment 0 and segment 7 are
    // compared float for float.
    flame.segmentCorners(7, start, step, a, last);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(first[k], last[k]);
    // 2 x height across, from the start to the target.
    EXPECT_NEAR(first[1] - first[7], 6.f, 1e-5f);
    // Corner 1's x, float 3, lands on the target's x of 20.
    EXPECT_NEAR(first[3], 20.f, 1e-5f);
}

TEST_F(EffectGLTest, ShaderFlameDrawsItsSegmentsAndNothingWithoutThem)
{
    shaderProgram* program = loadProgram("shader_flame_vshader", "shader_flame_fshader");
    auto body = bodyAtOrigin();
    renderShaderFlameEntity flame(body.get(), program, white.get(), 4.f, 4.f);
    flame.offset = glm::vec2(20.f, 32.f);
    flame.absoluteAngle = true;
    flame.alpha = 1.f;
    flame.waveMagnitude = glm::vec2(0.f);
    flame.segmentSpacing = 4.f;
    drawEntity(flame);
    // One draw advanced the flame's clock from 0 by 0.05.
    EXPECT_FLOAT_EQ(flame.time, 0.05f);
    glm::vec2 start, step;
    float a = 0.f;
    flame.computeChain(start, step, a);
    // With 8 segments, the last one is centred 7 steps past the start.
    const glm::vec2 last = start + 7.f * step;
    EXPECT_EQ(at(int(last.x), int(last.y)).r, 255);
    EXPECT_TRUE(blank(5, 5));

    clear();
    // With no segments nothing is drawn, not even at the start point.
    flame.segmentCount = 0;
    drawEntity(flame);
    EXPECT_TRUE(blank(int(start.x), int(start.y)));
}

TEST(renderNoiseFlameEntity, UpdateScrollsWrapsAndTurns)
{
    renderNoiseFlameEntity flame(nullptr, nullptr, nullptr, nullptr, nullptr, 8.f, 16.f);
    EXPECT_EQ(flame.width, 8.f);
    flame.angularSpeed = 0.1f;
    flame.scrollTimes[0] = 199.97f;
    flame.update(nullptr);
    EXPECT_FLOAT_EQ(flame.angle, 0.1f);
    // scrollTimes[0] starts at 199.97 and reads exactly 0 after one update, so the wrap resets it
    // to zero instead of keeping a remainder; scrollTimes[1] grows from 0 to 0.01.
    EXPECT_EQ(flame.scrollTimes[0], 0.f);
    EXPECT_FLOAT_EQ(flame.scrollTimes[1], 0.01f);
    EXPECT_EQ(flame.getBodyType(), 7);
}

TEST_F(EffectGLTest, NoiseFlameDrawsThroughItsMask)
{
    shaderProgram* program = loadProgram("noise_flame_vshader", "noise_flame_fshader");
    renderNoiseFlameEntity flame(nullptr, program, solid(255, 128, 0), solid(128, 128, 128), white.get(), 32.f,
                                 32.f);
    flame.position = glm::vec2(32.f, 32.f);
    drawEntity(flame);
    // The centre comes out full red, and a corner well outside the 32 x 32 quad stays empty.
    EXPECT_EQ(at(32, 32).r, 255);
    EXPECT_TRUE(blank(5, 5));
}

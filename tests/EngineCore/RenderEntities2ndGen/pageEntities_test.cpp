/*
 * Tests the hourglass and the flipping page. sandQuad() exposes computeSandQuad's corners, so the
 * tests can check positions and texture V against the sand level without GL. The GL tests draw
 * each entity through EffectGLTest and identify textures by pixel colour. The page tests check
 * that setFlip's 50-point profile stops changing near either end of the flip range. They also
 * check the mirrored profile and the area a flat page covers.
 */
#include "EngineCore/RenderEntities2ndGen/renderFlipPaper3D.h"
#include "EngineCore/RenderEntities2ndGen/renderHourglassEntity.h"
#include "tests/EngineCore/RenderEntities2ndGen/effectTestSupport.h"

#include <gtest/gtest.h>

using fxtest::EffectGLTest;

namespace {

struct quad {
    // Four corners as x, y, z triples; the tests read y of corners 0 and 2 at indices 1 and 7.
    float positions[12];
    // Four u, v pairs; V of corners 0 and 2 sits at indices 1 and 5.
    float uvs[8];
};

quad sandQuad(const renderHourglassEntity& e, bool upper)
{
    quad q;
    e.computeSandQuad(upper, q.positions, q.uvs);
    return q;
}

} // namespace

TEST(renderHourglassEntity, SandQuadsFollowTheLevel)
{
    renderHourglassEntity e(nullptr, nullptr, nullptr, nullptr, nullptr);
    e.width = 10.f;
    e.height = 40.f;
    // Full: the whole upper half (V 0 to 0.5), no lower pile.
    quad upper = sandQuad(e, true);
    EXPECT_FLOAT_EQ(upper.positions[1], 20.f);
    EXPECT_FLOAT_EQ(upper.positions[7], 0.f);
    EXPECT_FLOAT_EQ(upper.uvs[1], 0.f);
    EXPECT_FLOAT_EQ(upper.uvs[5], 0.5f);
    quad lower = sandQuad(e, false);
    // When full, the lower pile has zero height: its top and bottom coincide.
    EXPECT_FLOAT_EQ(lower.positions[1], lower.positions[7]);

    // Half full with height 40: the upper sand fills y 0 to 10 of the 0..20 half, V 0.25 to 0.5,
    // and the lower pile fills -20 to -10, V 0.75 to 1. Each quad samples only the texture rows
    // its own height covers.
    e.level = 0.5f;
    upper = sandQuad(e, true);
    EXPECT_FLOAT_EQ(upper.positions[1], 10.f);
    EXPECT_FLOAT_EQ(upper.uvs[1], 0.25f);
    EXPECT_FLOAT_EQ(upper.uvs[5], 0.5f);
    lower = sandQuad(e, false);
    EXPECT_FLOAT_EQ(lower.positions[1], -10.f);
    EXPECT_FLOAT_EQ(lower.positions[7], -20.f);
    EXPECT_FLOAT_EQ(lower.uvs[1], 0.75f);
    EXPECT_FLOAT_EQ(lower.uvs[5], 1.f);

    // When empty, the upper quad collapses and the lower pile reaches y 0, meeting V 0.5.
    e.level = 0.f;
    upper = sandQuad(e, true);
    EXPECT_FLOAT_EQ(upper.positions[1], upper.positions[7]);
    lower = sandQuad(e, false);
    EXPECT_FLOAT_EQ(lower.positions[1], 0.f);
    EXPECT_FLOAT_EQ(lower.uvs[1], 0.5f);
}

TEST(renderHourglassEntity, AlwaysDrawsInTheOverlayLayer)
{
    renderHourglassEntity e(nullptr, nullptr, nullptr, nullptr, nullptr);
    e.renderLayer = 1;
    // Setting renderLayer to 1 leaves the reported layer at 2.
    EXPECT_EQ(e.getRenderLayer(), 2);
    EXPECT_EQ(e.getBodyType(), 20);
}

TEST_F(EffectGLTest, HourglassDrawsSandOverTheFrame)
{
    // Blue, red and green solids show which texture drew each pixel: red for the upper sand, green
    // for the lower pile, blue for the frame.
    renderHourglassEntity e(plain, plain, solid(0, 0, 255), solid(255, 0, 0), solid(0, 255, 0));
    e.centre = glm::vec2(32.f, 32.f);
    e.width = 40.f;
    e.height = 60.f;
    e.level = 0.5f;
    drawEntity(e);
    // Upper sand from 32 to 47, lower pile from 2 to 17, frame elsewhere.
    EXPECT_EQ(at(32, 40).r, 255);
    EXPECT_EQ(at(32, 8).g, 255);
    EXPECT_EQ(at(32, 55).b, 255);
    EXPECT_EQ(at(32, 25).b, 255);
}

TEST_F(EffectGLTest, FlipProfileIsFlatPastEitherEnd)
{
    renderFlipPaper3D page(plain, white.get(), 20.f, 30.f);
    ASSERT_EQ(page.profile.size(), 50u);
    page.setFlip(1.f);
    const std::vector<glm::vec2> one = page.profile;
    // A flip of 0.7 already yields exactly the profile of 1, so the profile stops changing before
    // the end of the range.
    page.setFlip(0.7f);
    EXPECT_EQ(page.profile, one);
    // Flat along negative x; the control polygon is 2L/3 + 4L/9 + 6L/9 long.
    const float reach = 30.f * 16.f / 9.f;
    EXPECT_NEAR(one.back().x, -reach, 1e-3f);
    for (const glm::vec2& p : one)
        EXPECT_NEAR(p.y, 0.f, 1e-4f);

    page.setFlip(-1.f);
    const std::vector<glm::vec2> minusOne = page.profile;
    page.setFlip(-0.6f);
    // The same holds on the negative side: -0.6 already gives the profile of -1, which runs along
    // +x.
    EXPECT_EQ(page.profile, minusOne);
    EXPECT_NEAR(minusOne.back().x, reach, 1e-3f);

    // Mirrored, the flat profile starts at x 30, the page length, and runs toward +x, with x never
    // decreasing along it.
    page.mirror = true;
    page.setFlip(1.f);
    EXPECT_NEAR(page.profile.front().x, 30.f, 1e-4f);
    EXPECT_NEAR(page.profile.back().x, 30.f + reach, 1e-3f);
    for (size_t i = 1; i < page.profile.size(); ++i)
        EXPECT_GE(page.profile[i].x, page.profile[i - 1].x);
}

TEST_F(EffectGLTest, FlatPageCoversItsSweptProfile)
{
    renderFlipPaper3D page(plain, solid(255, 0, 0), 16.f, 40.f);
    page.position = glm::vec3(32.f, 10.f, 0.f);
    page.setFlip(-1.f);
    page.update(nullptr);
    drawEntity(page);
    // x from 16 to 48; y (the profile's x) from 10 to 50.
    EXPECT_EQ(at(32, 30).r, 255);
    EXPECT_EQ(at(20, 45).r, 255);
    // (32, 5) lies below the start at y 10, and (55, 30) lies right of x 48.
    EXPECT_TRUE(blank(32, 5));
    EXPECT_TRUE(blank(55, 30));
    // The page's draw must not leave depth testing switched on.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

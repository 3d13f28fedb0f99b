/*
 * Draws texture entities in the EffectGLTest context and checks the resulting pixels, or checks
 * their computed state directly. Portion entities draw one named atlas region per unit. The mask
 * entity maps its quad into a mask rectangle and hides what the mask leaves clear. The layers
 * entity shows only the layers in a visible state, and its pick box is widened by a margin. The
 * blend entity splits [0,1] into ranges between consecutive textures and mixes each pair by a
 * local factor. Entities hold raw texture, holder and unit pointers that the tests own; units are
 * stack objects that outlive each draw.
 */
#include "EngineCore/RenderEntities2ndGen/renderBlendTextureEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderLayersTextureEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderMaskTextureEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderTexturePortionEntity.h"
#include "tests/EngineCore/RenderEntities2ndGen/effectTestSupport.h"

#include <gtest/gtest.h>

using fxtest::EffectGLTest;

namespace {

// Texel values passed to row(); the tests read the first as full red and the second as full green.
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kGreen = 0x00ff00ff;

} // namespace

class portionEntityTest : public EffectGLTest {
protected:
    void SetUp() override
    {
        EffectGLTest::SetUp();
        // A two-texel atlas: the left portion covers u 0..0.5 and shows the red texel, the right
        // portion covers u 0.5..1 and shows green. Both span the full v range.
        atlas = row({kRed, kGreen});
        holder.addPortion(texturePortion("left", 0.f, 0.5f, 0.f, 1.f));
        holder.addPortion(texturePortion("right", 0.5f, 1.f, 0.f, 1.f));
    }
    textureObject* atlas = nullptr;
    texturePortionHolder holder;
};

TEST_F(portionEntityTest, UnitsShowTheirPortionAtTheirPlace)
{
    // The entity looks up each unit's portion by name in the holder at draw time.
    renderTexturePortionEntity entity(plain, atlas, &holder);
    renderTexturePortionUnit left(glm::vec2(16.f, 32.f), "left", 20.f, 20.f);
    renderTexturePortionUnit right(glm::vec2(48.f, 32.f), "right", 20.f, 20.f);
    entity.addUnit(&left);
    entity.addUnit(&right);
    drawEntity(entity);
    EXPECT_EQ(at(16, 32).r, 255);
    EXPECT_EQ(at(16, 32).g, 0);
    EXPECT_EQ(at(48, 32).g, 255);
    EXPECT_EQ(at(48, 32).r, 0);
    // The midpoint between the two units stays untouched.
    EXPECT_TRUE(blank(32, 32));
}

TEST_F(portionEntityTest, UnitAndEntityAlphaMultiply)
{
    renderTexturePortionEntity entity(plain, white.get(), &holder);
    renderTexturePortionUnit unit(glm::vec2(32.f, 32.f), "left", 20.f, 20.f);
    unit.alpha = 0.5f;
    entity.alpha = 0.5f;
    entity.addUnit(&unit);
    drawEntity(entity);
    // Alpha and red both read about 64, which is 0.25 of 255, so the unit's and the entity's 0.5
    // combine as a product.
    EXPECT_NEAR(at(32, 32).a, 64, 1);
    EXPECT_NEAR(at(32, 32).r, 64, 1);
}

TEST_F(portionEntityTest, MissingPortionIsReportedAndTheUnitIsNotDrawn)
{
    renderTexturePortionEntity entity(plain, atlas, &holder);
    renderTexturePortionUnit ghost(glm::vec2(16.f, 32.f), "nose", 20.f, 20.f);
    renderTexturePortionUnit right(glm::vec2(48.f, 32.f), "right", 20.f, 20.f);
    entity.addUnit(&ghost);
    entity.addUnit(&right);
    vxtest::StdoutCapture out;
    // Draws by hand with the fixture's world matrix so the capture sees the error printed during
    // the draw.
    entity.matrix = world;
    entity.draw();
    glFinish();
    EXPECT_TRUE(out.contains("Error! Texture portion with name:nose not found!"));
    EXPECT_TRUE(blank(16, 32));
    // The failed lookup skips only its own unit; the next unit still draws.
    EXPECT_EQ(at(48, 32).g, 255);
}

TEST_F(portionEntityTest, UnitListOperationsNeverDeleteUnits)
{
    renderTexturePortionEntity entity(plain, atlas, &holder);
    renderTexturePortionUnit a(glm::vec2(0.f), "left", 1.f, 1.f);
    renderTexturePortionUnit b(glm::vec2(0.f), "right", 1.f, 1.f);
    entity.addUnit(&a);
    entity.addUnit(&b);
    // After a is added twice, a single removeUnit(&a) leaves only b.
    entity.addUnit(&a);
    entity.removeUnit(&a);
    ASSERT_EQ(entity.getUnits().size(), 1u);
    EXPECT_EQ(entity.getUnit(0), &b);
    // Indices 5 and -1 are out of range and leave the list unchanged.
    entity.removeUnitAt(5);
    entity.removeUnitAt(-1);
    EXPECT_EQ(entity.getUnits().size(), 1u);
    entity.removeUnitAt(0);
    EXPECT_TRUE(entity.getUnits().empty());
}

TEST_F(EffectGLTest, MaskCoordinatesFollowTheMaskRectangle)
{
    shaderProgram* maskProgram = loadProgram("base_texture_mask_vshader", "base_texture_mask_fshader");
    renderMaskTextureEntity entity(nullptr, plain, white.get(), maskProgram, white.get());
    entity.position = glm::vec2(10.f, 10.f);
    entity.width = entity.height = 20.f;
    entity.setMaskBounds(glm::vec2(0.f), glm::vec2(40.f));
    float coords[8];
    // The quad centred at (10,10) with side 20 spans 0..20, half of the 0..40 mask rectangle, so
    // its corners map to 0 and 0.5. The pairs vary x first, then y.
    entity.computeMaskCoords(coords);
    const float expected[8] = {0.f, 0.f, 0.5f, 0.f, 0.f, 0.5f, 0.5f, 0.5f};
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(coords[k], expected[k]) << k;
}

TEST_F(EffectGLTest, MaskHidesThePictureWhereItIsClear)
{
    shaderProgram* maskProgram = loadProgram("base_texture_mask_vshader", "base_texture_mask_fshader");
    // Left half of the mask is clear, the right half opaque.
    textureObject* mask = row({0x00000000, 0xffffffff});
    renderMaskTextureEntity entity(nullptr, plain, white.get(), maskProgram, mask);
    entity.position = glm::vec2(32.f, 32.f);
    entity.width = entity.height = 64.f;
    // The mask rectangle matches the 64-wide quad, so the clear left texel governs pixel x 10 and
    // the opaque right texel governs x 54.
    entity.setMaskBounds(glm::vec2(0.f), glm::vec2(64.f));
    drawEntity(entity);
    EXPECT_TRUE(blank(10, 32));
    EXPECT_EQ(at(54, 32).r, 255);
}

TEST_F(EffectGLTest, LayersDrawTheirVisibleLayersAndNothingAtZeroAlpha)
{
    renderLayersTextureEntity entity(nullptr, plain);
    entity.position = glm::vec2(32.f, 32.f);
    for (int k = 0; k < 2; ++k) {
        auto* layer = new renderLayerObject();
        layer->texture = k == 0 ? solid(255, 0, 0) : solid(0, 255, 0);
        layer->state = 1;
        // Layer 0 (red) sits 16 left of the entity and layer 1 (green) 16 right, at x 16 and x 48.
        layer->offset = glm::vec2(k == 0 ? -16.f : 16.f, 0.f);
        layer->angleStep = 0.25f;
        entity.addLayer(layer);
    }
    // Moves layer 1 to state 0, which the drawing below shows as hidden.
    entity.setLayerState(1, 0);
    entity.update(nullptr);
    // A hidden layer is still updated.
    EXPECT_FLOAT_EQ(entity.layers[1]->angle, 0.25f);
    drawEntity(entity);
    EXPECT_EQ(at(16, 32).r, 255);
    EXPECT_TRUE(blank(48, 32));

    clear();
    // Entity alpha 0 suppresses every layer, including the visible one.
    entity.alpha = 0.f;
    drawEntity(entity);
    EXPECT_TRUE(blank(16, 32));
}

TEST_F(EffectGLTest, LayersPickBoxIncludesTheMarginEdge)
{
    renderLayersTextureEntity entity(nullptr, plain);
    entity.width = 100.f;
    entity.height = 50.f;
    entity.pickMargin = 0.2f;
    // The margin adds 0.2 of each side to the half-extent: 50 + 20 = 70 in x and 25 + 10 = 35 in
    // y. The edge itself counts as inside, so 70 passes and 71 fails.
    EXPECT_TRUE(entity.containsPoint(glm::vec2(70.f, 0.f)));
    EXPECT_FALSE(entity.containsPoint(glm::vec2(71.f, 0.f)));
    EXPECT_TRUE(entity.containsPoint(glm::vec2(0.f, 35.f)));
    EXPECT_EQ(entity.getBodyType(), 7);
    EXPECT_EQ(entity.typeName, "RenderLayers");
}

class blendEntityTest : public EffectGLTest {
protected:
    void SetUp() override
    {
        EffectGLTest::SetUp();
        blend = loadProgram("base_texture_colour_vary_vshader", "base_texture_blend_fshader");
        red = solid(255, 0, 0);
        green = solid(0, 255, 0);
        blue = solid(0, 0, 255);
    }
    std::unique_ptr<renderBlendTextureEntity> make(std::vector<textureObject*> textures)
    {
        auto entity = std::make_unique<renderBlendTextureEntity>(nullptr, blend);
        entity->position = glm::vec2(32.f, 32.f);
        entity->width = entity->height = 64.f;
        entity->textures = std::move(textures);
        // Ranges are derived from the texture list, so they must be recomputed after the list is
        // assigned; without this call blendRanges stays stale.
        entity->computeBlendRanges();
        return entity;
    }
    shaderProgram* blend = nullptr;
    textureObject* red = nullptr;
    textureObject* green = nullptr;
    textureObject* blue = nullptr;
};

TEST_F(blendEntityTest, ThreeTexturesGiveTwoRangesWithLocalFactors)
{
    auto entity = make({red, green, blue});
    ASSERT_EQ(entity->blendRanges.size(), 2u);
    EXPECT_FLOAT_EQ(entity->blendRanges[0].first, 0.f);
    // Three textures give two equal ranges, [0, 0.5] and [0.5, 1].
    EXPECT_FLOAT_EQ(entity->blendRanges[0].second, 0.5f);
    EXPECT_FLOAT_EQ(entity->blendRanges[1].first, 0.5f);
    EXPECT_EQ(entity->blendRanges[1].second, 1.f);
    // The shared boundary 0.5 belongs to the lower range, where it is that range's end, so the
    // local factor is 1.
    EXPECT_EQ(entity->findBlendPair(0.5f), std::make_pair(red, green));
    EXPECT_FLOAT_EQ(entity->localBlendFactor(0.5f), 1.f);
    EXPECT_EQ(entity->findBlendPair(0.75f), std::make_pair(green, blue));
    // Position 0.75 is halfway through the second range, so green and blue mix at 0.5.
    EXPECT_FLOAT_EQ(entity->localBlendFactor(0.75f), 0.5f);
    EXPECT_EQ(entity->findBlendPair(1.5f).first, nullptr);
    // Positions outside [0,1] find no pair, and the local factor clamps to 0.
    EXPECT_FLOAT_EQ(entity->localBlendFactor(-1.f), 0.f);

    entity->blendPosition = 0.75f;
    drawEntity(*entity);
    const fxtest::rgba8 c = at(32, 32);
    EXPECT_EQ(c.r, 0);
    EXPECT_NEAR(c.g, 128, 1);
    // The 0.5 mix of green and blue reads about 128 in both channels, with no red.
    EXPECT_NEAR(c.b, 128, 1);
}

TEST_F(blendEntityTest, LastRangeEndsAtExactlyOne)
{
    auto entity = make({red, green, blue, red, green, blue, red, green});
    ASSERT_EQ(entity->blendRanges.size(), 7u);
    // The last range's end is compared exactly, not within tolerance, so position 1 still finds
    // the final pair (textures 6 and 7).
    EXPECT_EQ(entity->blendRanges.back().second, 1.f);
    EXPECT_EQ(entity->findBlendPair(1.f).second, green);
}

TEST_F(blendEntityTest, FewerThanTwoTexturesDrawWithWhatExists)
{
    auto one = make({blue});
    // A single texture forms no pair, yet the draw still shows it; with no textures nothing is
    // drawn.
    EXPECT_TRUE(one->blendRanges.empty());
    one->blendPosition = 0.3f;
    drawEntity(*one);
    EXPECT_EQ(at(32, 32).b, 255);

    clear();
    auto none = make({});
    drawEntity(*none);
    EXPECT_TRUE(blank(32, 32));
}

TEST_F(blendEntityTest, PickBoxIsTheExactQuad)
{
    auto entity = make({red, green});
    EXPECT_TRUE(entity->containsPoint(glm::vec2(64.f, 0.f)));
    // The 64-wide quad centred at 32 spans 0..64 with no margin, so 64 is inside and 64.1 is not.
    EXPECT_FALSE(entity->containsPoint(glm::vec2(64.1f, 32.f)));
}

/*
 * Tests the text entity and its advanced variant against a small glyph table. The checks cover
 * glyph offsets, widths and heights, placeholder advances for codes the table lacks, alpha copied
 * from a driver value, real drawing through the render manager, and the layout and run search of
 * mixed-size glyph records. Table-only tests pass a null program and texture, so they need no GL.
 * The fixture tests load a real font texture, add entities with addText and render them with
 * frame(). setText resets the offsets to zeros, and computeOffsets or a draw fills them in.
 */
#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/renderTextEntity.h"

#include "EngineCore/animation/engineUtil.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A table where every code is a 10 x 10 box advancing 12, except the sample
// records of space, "!", "A", "?" and "g".
std::vector<bitmapGlyph> sampleGlyphs()
{
    // Default entries use the seventh field as the advance, 12. Entries with real glyph shapes
    // replace them below.
    std::vector<bitmapGlyph> table(bitmapFontGlyphCount, bitmapGlyph{0, 0, 0, -10, 10, 10, 12, 0});
    // The table begins at code 32, so a character's entry sits at its code minus 32.
    auto set = [&](char c, bitmapGlyph g) { table[static_cast<size_t>(c - 32)] = g; };
    set(' ', {5, 3, 0, 0, 0, 0, 10, 0});
    set('!', {60, 38, 0, -23, 6, 23, 13, 0});
    set('A', {105, 38, 0, -23, 21, 23, 22, 0});
    set('?', {200, 38, 0, -23, 14, 23, 17, 0});
    set('g', {424, 72, 2, -18, 16, 25, 20, 0});
    return table;
}

class textEntityTest : public rendertest::renderManagerTest {
protected:
    void SetUp() override
    {
        renderManagerTest::SetUp();
        // Captures stdout for the rest of SetUp so the loader's output stays out of the test log.
        vxtest::StdoutCapture quiet;
        font = loadTextureFromImageNamed("fontTexture.png", true, false);
    }
    void TearDown() override
    {
        // Releases the font before the base teardown runs, so the texture goes while the fixture's
        // state is still up.
        font.reset();
        renderManagerTest::TearDown();
    }

    renderTextEntity* addText(const std::string& text, const glm::vec2& at, float scale)
    {
        auto entity = std::make_unique<renderTextEntity>(program, font.get(), getDefaultFontGlyphs());
        entity->setText(text);
        entity->position = at;
        entity->scale = scale;
        // The manager takes ownership of the unique_ptr, and the cast recovers the concrete type
        // from the pointer it returns.
        return static_cast<renderTextEntity*>(manager->addRenderEntity(std::move(entity)));
    }

    // Pixels brighter than half grey, counted over the whole framebuffer.
    int litPixels() const
    {
        int count = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                count += rendertest::unpack(gl->readPixel(x, y)).r > 128 ? 1 : 0;
        return count;
    }

    std::unique_ptr<textureObject> font;
};

} // namespace

TEST(renderTextEntity, OffsetsAccumulateAdvancesTimesScale)
{
    const std::vector<bitmapGlyph> table = sampleGlyphs();
    renderTextEntity text(nullptr, nullptr, table.data());
    text.setText("A!");
    // Each character gets a zero offset until computeOffsets runs.
    EXPECT_EQ(text.pos_offset_array, (std::vector<int32_t>{0, 0}));
    // The default scale here is 5. "A" advances 22 × 5 = 110, and "!" adds 13 × 5 = 65, so the
    // text ends at 175. Each offset is a character's right edge, and the last one is the returned
    // width.
    EXPECT_FLOAT_EQ(text.computeOffsets(), 175.f);
    EXPECT_EQ(text.pos_offset_array, (std::vector<int32_t>{110, 175}));

    struct widthCase {
        int count;
        float width;
    };
    // A count of 0 gives 0, a negative count means the whole text, and a count past the end clamps
    // to the full 175.
    for (const widthCase& c : {widthCase{1, 110.f}, widthCase{2, 175.f}, widthCase{0, 0.f}, widthCase{-1, 175.f},
                               widthCase{9, 175.f}})
        EXPECT_FLOAT_EQ(text.getRenderWidth(c.count), c.width) << c.count;
    // The unscaled record height of the tallest glyph, 23, is not multiplied by the scale.
    EXPECT_FLOAT_EQ(text.getMaxGlyphHeight(), 23.f);
    // The space advances 10 × 5.
    EXPECT_FLOAT_EQ(text.getCharAdvance(' '), 50.f);

    text.setText("");
    EXPECT_FLOAT_EQ(text.getRenderWidth(1), 0.f);
    EXPECT_FLOAT_EQ(text.getMaxGlyphHeight(), 0.f);
}

TEST(renderTextEntity, CodesOutsideTheTableUseThePlaceholderGlyph)
{
    const std::vector<bitmapGlyph> table = sampleGlyphs();
    renderTextEntity text(nullptr, nullptr, table.data());
    text.scale = 1.f;
    // UTF-8 "é", a tab, DEL and a byte above 127: each advances as "?"
    text.setText("\xC3\xA9\t\x7F\xFF");
    // Each byte counts as one character, so the two-byte "é" yields two "?" advances. Five bytes ×
    // 17 = 85 at scale 1.
    EXPECT_FLOAT_EQ(text.computeOffsets(), 5 * 17.f);
    EXPECT_FLOAT_EQ(text.getMaxGlyphHeight(), 23.f);
    // Negative and too-large codes fall back to the "?" record as well.
    EXPECT_FLOAT_EQ(text.getCharAdvance(-3), 17.f);
    EXPECT_FLOAT_EQ(text.getCharAdvance(1000), 17.f);
}

TEST(renderTextEntity, AlphaFollowsTheDriverAfterEveryUpdate)
{
    const std::vector<bitmapGlyph> table = sampleGlyphs();
    renderTextEntity text(nullptr, nullptr, table.data());
    text.alphaDriver = std::make_unique<singleBounceValue>(0.f, 1.f, 0.25f);
    // update with a null manager copies the driver's current value into alpha.
    text.update(nullptr);
    EXPECT_FLOAT_EQ(text.alpha, text.alphaDriver->getValue());
    const float first = text.alpha;
    text.update(nullptr);
    EXPECT_FLOAT_EQ(text.alpha, text.alphaDriver->getValue());
    // The driver moves on at each update, so alpha changes between updates.
    EXPECT_NE(text.alpha, first);
}

TEST_F(textEntityTest, DrawFillsOffsetsAndShowsGlyphsButNothingAtAlphaZero)
{
    renderTextEntity* text = addText("Hi", glm::vec2(4.f, 30.f), 1.f);
    text->useCamera = true;
    frame();
    EXPECT_GT(litPixels(), 20);
    // Drawing ran computeOffsets, so the last offset holds the total width truncated to int32.
    EXPECT_EQ(text->pos_offset_array.back(), static_cast<int32_t>(text->computeOffsets()));

    clear();
    text->alpha = 0.f;
    text->setText("Hi");
    frame();
    EXPECT_EQ(litPixels(), 0);
    // At alpha 0 the draw leaves the zeroed offsets untouched.
    EXPECT_EQ(text->pos_offset_array, (std::vector<int32_t>{0, 0}));
}

TEST_F(textEntityTest, UserTextOutsideTheTableDrawsPlaceholders)
{
    // A UTF-8 text the font cannot show must not stop the view.
    addText("\xE2\x82\xAC\xC3\xA9", glm::vec2(2.f, 30.f), 1.f);
    frame();
    // The placeholders still draw, so some pixels light up.
    EXPECT_GT(litPixels(), 20);
}

TEST(renderAdvancedTextEntity, SmallGlyphsCentreOnTheRaisedLine)
{
    const std::vector<bitmapGlyph> table = sampleGlyphs();
    renderAdvancedTextEntity text(nullptr, nullptr, table.data());
    // The second value of each pair marks the "g" as small: the height check below shows it drawn
    // at scale 2, not 5.
    text.setGlyphs({{'A', 0}, {'g', 1}});
    text.draw();
    ASSERT_EQ(text.glyphRecords.size(), 2u);
    const textGlyphRecord& small = text.glyphRecords[1];
    // the top of the "A" at scale 5 is y = 115
    EXPECT_FLOAT_EQ((small.bottom + small.top) * 0.5f, 115.f);
    // The "g" record's height is 25 × 2.
    EXPECT_FLOAT_EQ(small.top - small.bottom, 25.f * 2.f);
    // The "g" starts where the "A" ends, at 110.
    EXPECT_FLOAT_EQ(text.glyphOffsets[1], 110.f);
    // The small "g" advances 20 × 2 = 40.
    EXPECT_FLOAT_EQ(text.getRenderWidth(), 110.f + 40.f);

    text.offset = glm::vec2(0.f, 7.f);
    text.setGlyphs({{'g', 1}, {'A', 0}});
    text.draw();
    // With the small glyph first and offset y at 7, its centre lands on 7, not on 7 + 115.
    EXPECT_FLOAT_EQ((text.glyphRecords[0].bottom + text.glyphRecords[0].top) * 0.5f, 7.f);
}

TEST(renderAdvancedTextEntity, GlyphRunsAreFoundLeftToRightWithoutOverlap)
{
    const std::vector<bitmapGlyph> table = sampleGlyphs();
    renderAdvancedTextEntity text(nullptr, nullptr, table.data());
    // Even at alpha 0, draw lays out the glyphRecords that findGlyphRuns searches.
    text.alpha = 0.f;
    text.setGlyphs(toGlyphCodes("aaa"));
    text.draw();
    // "aaa" holds "aa" at positions 0 and 1, but runs never overlap, so only the first is found.
    auto runs = text.findGlyphRuns("aa");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<textGlyphRecord*>{&text.glyphRecords[0], &text.glyphRecords[1]}));

    text.setGlyphs(toGlyphCodes("ab ab\xC3\xA9"));
    text.draw();
    runs = text.findGlyphRuns("ab");
    ASSERT_EQ(runs.size(), 2u);
    // The second run begins at record 3, after "ab ".
    EXPECT_EQ(runs[1].front(), &text.glyphRecords[3]);
    // Runs come left to right, and the space separates their boxes.
    EXPECT_LT(runs[0].back()->right, runs[1].front()->left);
    // An empty pattern and an absent one both give no runs.
    EXPECT_TRUE(text.findGlyphRuns("").empty());
    EXPECT_TRUE(text.findGlyphRuns("abc").empty());
}

/*
 * Draws text entities from a bitmap font as one textured quad per character, moving a pen position
 * t along the line by each glyph's scaled advance. renderTextEntity walks a byte string and
 * records where each character ends in pos_offset_array, which getRenderWidth reads back later.
 * renderAdvancedTextEntity walks styled items at two scales and records each glyph's start and
 * rectangle, which findGlyphRuns then searches. Both entities step an optional alpha driver before
 * the base update, and both draw through the begin, arrays, end sequence of colourVertexDraw.h.
 */
#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/renderTextEntity.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/render/textureObject.h"

#include <algorithm>
#include <cmath>

namespace {

// One glyph quad as a four-vertex strip: lower left, lower right, upper left,
// upper right. The texture rectangle reaches 15 % of the glyph size past its
// right and lower edge, truncated to whole pixels.
struct glyphQuad {
    // x, y, z for each of the four corners; z is always 0.
    float positions[12];
    // One (u, v) per corner, in the same corner order as positions.
    float texCoords[8];
};

// The quad is centred on (centreX, centreY) at the glyph size times s. Example: x 10 and width 8
// give rightU = trunc(10 + 8 + 1.2) / textureWidth = 19 / textureWidth, so the sampled rectangle
// is one pixel wider than the glyph box while the quad stays 8 * s wide. The lower corners take
// bottomV because table y counts down from the top row.
glyphQuad makeGlyphQuad(const bitmapGlyph& g, float centreX, float centreY, float s, float textureWidth,
                        float textureHeight)
{
    const float halfW = static_cast<float>(g.width) * s * 0.5f;
    const float halfH = static_cast<float>(g.height) * s * 0.5f;
    const float gx = static_cast<float>(g.x);
    const float gy = static_cast<float>(g.y);
    const float gw = static_cast<float>(g.width);
    const float gh = static_cast<float>(g.height);
    const float leftU = gx / textureWidth;
    const float rightU = std::trunc(gx + gw + 0.15f * gw) / textureWidth;
    const float topV = gy / textureHeight;
    const float bottomV = std::trunc(gy + gh + 0.15f * gh) / textureHeight;
    return glyphQuad{{centreX - halfW, centreY - halfH, 0.f, centreX + halfW, centreY - halfH, 0.f, centreX - halfW,
                      centreY + halfH, 0.f, centreX + halfW, centreY + halfH, 0.f},
                     {leftU, bottomV, rightU, bottomV, leftU, topV, rightU, topV}};
}

// attribs must come from a successful beginColourVertexDraw; the four vertices make the strip's
// two triangles.
void drawGlyphQuad(const colourVertexAttribs& attribs, const glyphQuad& quad, const float* colours)
{
    setColourVertexArrays(attribs, quad.positions, quad.texCoords, colours);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Without a driver, alpha keeps the value it already holds.
void stepAlphaDriver(singleBounceValue* driver, float& alpha)
{
    if (driver) {
        driver->step();
        alpha = driver->getValue();
    }
}

// Going through unsigned char turns bytes 128..255 into codes 128..255 rather than negative ones,
// and lookupGlyph then maps those codes to the placeholder.
int codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

} // namespace

// ---- renderTextEntity -------------------------------------------------------------

renderTextEntity::renderTextEntity(shaderProgram* programIn, textureObject* fontTextureIn,
                                   const bitmapGlyph* glyphTableIn)
    : renderBasicEntity(nullptr), program(programIn), fontTexture(fontTextureIn), glyphTable(glyphTableIn)
{
    typeName = "BasicText";
    renderLayer = 2;
}

renderTextEntity::~renderTextEntity() = default;

void renderTextEntity::update(renderManager* managerIn)
{
    stepAlphaDriver(alphaDriver.get(), alpha);
    renderBasicEntity::update(managerIn);
}

void renderTextEntity::setText(const std::string& textIn)
{
    text = textIn;
    // The zeros make getRenderWidth answer 0 for any count until the next draw or computeOffsets.
    pos_offset_array.assign(text.size(), 0);
}

float renderTextEntity::computeOffsets()
{
    // Same arithmetic as draw, without drawing. Example: advances 7 and 9 at scale 5 give t = 35,
    // then 80; the entries are 35 and 80, and the answer is 80.
    pos_offset_array.resize(text.size());
    float t = 0.f;
    for (size_t i = 0; i < text.size(); ++i) {
        t += static_cast<float>(lookupGlyph(glyphTable, codeOf(text[i])).advance) * scale;
        // Each entry is truncated, but t stays a float, so fractions still add up: scale 2.5 with
        // advances 3 and 3 gives 7.5 -> 7, then 15 -> 15.
        pos_offset_array[i] = static_cast<int32_t>(t);
    }
    return t;
}

void renderTextEntity::draw()
{
    // These early returns leave pos_offset_array as the last draw left it.
    if (alpha <= 0.f || !glyphTable || !fontTexture)
        return;
    colourVertexAttribs attribs;
    if (!beginColourVertexDraw(program, matrix, fontTexture, attribs))
        return;
    // Four vertices times four channels, every one set to alpha.
    float colours[16];
    std::fill(colours, colours + 16, alpha);
    const float textureWidth = static_cast<float>(fontTexture->width);
    const float textureHeight = static_cast<float>(fontTexture->height);
    const float s = scale;
    // text is a public field and may have been assigned without setText, so the array is sized to
    // it here.
    pos_offset_array.resize(text.size());
    float t = 0.f;
    for (size_t i = 0; i < text.size(); ++i) {
        const bitmapGlyph& g = lookupGlyph(glyphTable, codeOf(text[i]));
        // The glyph's left edge sits at the pen position; xOffset plays no part.
        const float centreX = position.x + t + static_cast<float>(g.width) * 0.5f * s + offset.x;
        // Example: yOffset -10, height 12, s 5 give centreY = position.y + 20, so the top edge
        // lies at position.y + 50 and the bottom at position.y - 10, two table pixels below the
        // baseline.
        const float centreY =
            position.y - (static_cast<float>(g.yOffset) + static_cast<float>(g.height) * 0.5f) * s + offset.y;
        drawGlyphQuad(attribs, makeGlyphQuad(g, centreX, centreY, s, textureWidth, textureHeight), colours);
        t += static_cast<float>(g.advance) * s;
        // Entry i is the pen position after character i, the width of characters 0..i.
        pos_offset_array[i] = static_cast<int32_t>(t);
    }
    endColourVertexDraw(attribs);
}

float renderTextEntity::getRenderWidth(int count) const
{
    // A count of 0, or text that was never measured, answers 0.
    if (text.empty() || count == 0 || pos_offset_array.empty())
        return 0.f;
    // The min covers text that changed since it was last measured. Example: with length 5, a count
    // of 7 or -1 reads entry 4.
    const int length = static_cast<int>(std::min(text.size(), pos_offset_array.size()));
    if (count < 0 || count > length)
        count = length;
    // Entry count - 1 holds where the count-th character ends.
    return static_cast<float>(pos_offset_array[static_cast<size_t>(count - 1)]);
}

float renderTextEntity::getMaxGlyphHeight() const
{
    int32_t tallest = 0;
    for (char c : text)
        tallest = std::max(tallest, lookupGlyph(glyphTable, codeOf(c)).height);
    return static_cast<float>(tallest);
}

float renderTextEntity::getCharAdvance(int code) const
{
    // Any int is accepted; codes outside the table answer the placeholder's advance times scale.
    return static_cast<float>(lookupGlyph(glyphTable, code).advance) * scale;
}

// ---- renderAdvancedTextEntity -----------------------------------------------------

std::vector<textGlyphItem> toGlyphCodes(const std::string& textIn)
{
    std::vector<textGlyphItem> items;
    items.reserve(textIn.size());
    // The cast to uint8_t keeps bytes 128..255 as they are, and lookupGlyph later draws them as
    // the placeholder.
    for (char c : textIn)
        items.push_back({static_cast<uint8_t>(c), 0});
    return items;
}

renderAdvancedTextEntity::renderAdvancedTextEntity(shaderProgram* programIn, textureObject* fontTextureIn,
                                                   const bitmapGlyph* glyphTableIn)
    : renderBasicEntity(nullptr), program(programIn), fontTexture(fontTextureIn), glyphTable(glyphTableIn)
{
    typeName = "Text";
    renderLayer = 2;
}

renderAdvancedTextEntity::~renderAdvancedTextEntity() = default;

void renderAdvancedTextEntity::update(renderManager* managerIn)
{
    stepAlphaDriver(alphaDriver.get(), alpha);
    renderBasicEntity::update(managerIn);
}

void renderAdvancedTextEntity::setGlyphs(const std::vector<textGlyphItem>& glyphsIn)
{
    glyphs = glyphsIn;
    // Offsets and records match the new glyph count but hold zeros until the next draw.
    glyphOffsets.assign(glyphs.size(), 0.f);
    glyphRecords.assign(glyphs.size(), textGlyphRecord{});
}

void renderAdvancedTextEntity::draw()
{
    // Without a table, the records are not refreshed either.
    if (!glyphTable)
        return;
    glyphOffsets.resize(glyphs.size());
    glyphRecords.resize(glyphs.size());
    // The records are refreshed even when nothing can be drawn, so look-ups
    // keep working without a program or texture.
    colourVertexAttribs attribs;
    // With drawing false, the loop still fills the records; without a texture,
    // beginColourVertexDraw is never called.
    const bool drawing = fontTexture && beginColourVertexDraw(program, matrix, fontTexture, attribs);
    float colours[16];
    std::fill(colours, colours + 16, alpha);
    // 1 keeps the texture-coordinate divisions finite when there is no texture, though no quads
    // are drawn then.
    const float textureWidth = fontTexture ? static_cast<float>(fontTexture->width) : 1.f;
    const float textureHeight = fontTexture ? static_cast<float>(fontTexture->height) : 1.f;
    float t = 0.f;
    // raisedLine stays 0 until the first style 0 glyph, so small glyphs before it centre at 0 +
    // offset.y.
    float raisedLine = 0.f;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const textGlyphItem& item = glyphs[i];
        const bitmapGlyph& g = lookupGlyph(glyphTable, item.code);
        // Every style other than 1 uses normalScale.
        const float s = item.style == 1 ? smallScale : normalScale;
        if (item.style == 0)
            raisedLine = position.y - static_cast<float>(g.yOffset) * s;
        const float centreX = position.x + t + static_cast<float>(g.width) * 0.5f * s + offset.x;
        // A normal glyph is centred halfway between the baseline and its top (position.y + 25 in
        // the same example). A small glyph centres on the top of the latest style 0 glyph.
        const float centreY =
            (item.style == 1 ? raisedLine : position.y - static_cast<float>(g.yOffset) * s * 0.5f) + offset.y;
        const float halfW = static_cast<float>(g.width) * s * 0.5f;
        const float halfH = static_cast<float>(g.height) * s * 0.5f;
        // The same rectangle as the quad, in world units with the offset included.
        glyphRecords[i] = {item.code, centreX - halfW, centreY - halfH, centreX + halfW, centreY + halfH};
        if (drawing)
            drawGlyphQuad(attribs, makeGlyphQuad(g, centreX, centreY, s, textureWidth, textureHeight), colours);
        // This records where the glyph starts, while pos_offset_array records where a character
        // ends.
        glyphOffsets[i] = t;
        t += static_cast<float>(g.advance) * s;
    }
    // The pen position after the last glyph, or 0 when there are no glyphs.
    renderedWidth = t;
    if (drawing)
        endColourVertexDraw(attribs);
}

std::vector<std::vector<textGlyphRecord*>> renderAdvancedTextEntity::findGlyphRuns(const std::string& pattern)
{
    std::vector<std::vector<textGlyphRecord*>> runs;
    if (pattern.empty())
        return runs;
    // One char per record, so std::string::find can search the codes.
    std::string codes;
    codes.reserve(glyphRecords.size());
    for (const textGlyphRecord& record : glyphRecords)
        codes.push_back(static_cast<char>(record.code));
    size_t start = 0;
    // The search resumes after each match, so runs never overlap: "aaa" with "aa" gives one run at
    // 0, and "abab" with "ab" gives runs at 0 and 2.
    for (size_t found = codes.find(pattern, start); found != std::string::npos; found = codes.find(pattern, start)) {
        std::vector<textGlyphRecord*> run;
        for (size_t i = found; i < found + pattern.size(); ++i)
            run.push_back(&glyphRecords[i]);
        runs.push_back(std::move(run));
        start = found + pattern.size();
    }
    return runs;
}

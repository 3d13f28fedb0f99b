#pragma once
// Lines of text drawn as textured quads, one per character, from a bitmap font
// (font texture plus glyph table, bitmapFont.h). Codes the table does not
// cover draw as the placeholder glyph.

#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/bitmapFont.h"
#include "EngineCore/render/renderBasicEntity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class shaderProgram;
class singleBounceValue;
class textureObject;

// Draws `text` along a baseline. Program, font texture and glyph table are not
// owned and must outlive the entity.
class renderTextEntity : public renderBasicEntity {
public:
    renderTextEntity(shaderProgram* programIn, textureObject* fontTextureIn, const bitmapGlyph* glyphTableIn);
    ~renderTextEntity() override;

    // Steps the alpha driver (when set) into alpha, then the base update.
    void update(renderManager* managerIn) override;
    // Nothing at alpha 0 or less.
    void draw() override;
    int getBodyType() override { return 19; }

    // Resets every entry of pos_offset_array to 0; it holds one per character.
    void setText(const std::string& textIn);
    // Fills pos_offset_array as a draw would and answers the whole width.
    float computeOffsets();
    // Width of the first count characters as the last draw or computeOffsets
    // left it; a count below 0 or past the text means all of it, 0 answers 0.
    float getRenderWidth(int count) const;
    // Largest glyph height of the text, table pixels (unscaled).
    float getMaxGlyphHeight() const;
    float getCharAdvance(int code) const;

    shaderProgram* program;
    textureObject* fontTexture;
    const bitmapGlyph* glyphTable;
    // left end of the baseline
    glm::vec2 position{0.f, 0.f};
    // added to every glyph
    glm::vec2 offset{0.f, 0.f};
    // world units per table pixel
    float scale = 5.f;
    std::string text;
    // entry i: width of the characters 0..i, truncated to an integer
    std::vector<int32_t> pos_offset_array;
    float alpha = 1.f;
    std::unique_ptr<singleBounceValue> alphaDriver;
};

// One glyph of an advanced text: style 1 is small, anything else normal;
// style 0 also sets the raised line that small glyphs centre on.
struct textGlyphItem {
    uint8_t code = 0;
    int32_t style = 0;
};

// A drawn glyph: its code and its rectangle in world units.
struct textGlyphRecord {
    uint8_t code = 0;
    float left = 0.f;
    float bottom = 0.f;
    float right = 0.f;
    float top = 0.f;
};

// One item per byte of the text, style 0.
std::vector<textGlyphItem> toGlyphCodes(const std::string& textIn);

// Draws a list of styled glyphs and remembers where each one went, so a caller
// can find the rectangles of a substring.
class renderAdvancedTextEntity : public renderBasicEntity {
public:
    renderAdvancedTextEntity(shaderProgram* programIn, textureObject* fontTextureIn, const bitmapGlyph* glyphTableIn);
    ~renderAdvancedTextEntity() override;

    void update(renderManager* managerIn) override;
    // Draws (invisibly at alpha 0) and refreshes the glyph records.
    void draw() override;
    int getBodyType() override { return 22; }

    void setGlyphs(const std::vector<textGlyphItem>& glyphsIn);
    float getRenderWidth() const { return renderedWidth; }
    // Each non-overlapping occurrence of the pattern, left to right, as the
    // records of its characters (those of the last draw). An empty pattern has
    // no occurrences.
    std::vector<std::vector<textGlyphRecord*>> findGlyphRuns(const std::string& pattern);

    shaderProgram* program;
    textureObject* fontTexture;
    const bitmapGlyph* glyphTable;
    glm::vec2 position{0.f, 0.f};
    glm::vec2 offset{0.f, 0.f};
    float normalScale = 5.f;
    float smallScale = 2.f;
    std::vector<textGlyphItem> glyphs;
    // the line position where each glyph starts
    std::vector<float> glyphOffsets;
    std::vector<textGlyphRecord> glyphRecords;
    float renderedWidth = 0.f;
    float alpha = 1.f;
    std::unique_ptr<singleBounceValue> alphaDriver;
};

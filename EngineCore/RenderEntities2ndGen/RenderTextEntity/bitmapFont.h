#pragma once
// Bitmap fonts: a texture holding the glyph images and a table that says where
// each glyph lies in it and how it sits on the line. The table covers the
// character codes 32 (space) to 126 ("~"), record code - 32.

#include <cstdint>

struct bitmapGlyph {
    // top left of the glyph's box in the texture, pixels, y counted down from the top row
    int32_t x;
    int32_t y;
    // not used by the text entities
    int32_t xOffset;
    // top of the box relative to the baseline, negative above it
    int32_t yOffset;
    int32_t width;
    int32_t height;
    // pixels to the next glyph's start
    int32_t advance;
    int32_t reserved;
};

constexpr int bitmapFontFirstCode = 32;
constexpr int bitmapFontLastCode = 126;
constexpr int bitmapFontGlyphCount = bitmapFontLastCode - bitmapFontFirstCode + 1;
// Drawn for codes the table does not cover (UTF-8 bytes, control characters).
constexpr int bitmapFontPlaceholderCode = '?';

// The record of a code; codes outside 32..126 answer the placeholder's record,
// so a text never reads outside the table.
inline const bitmapGlyph& lookupGlyph(const bitmapGlyph* table, int code)
{
    if (code < bitmapFontFirstCode || code > bitmapFontLastCode)
        code = bitmapFontPlaceholderCode;
    return table[code - bitmapFontFirstCode];
}

// The glyph table of the application's fonts "fontTexture.png" (white glyphs)
// and "fontTexture2.png" (black glyphs for shadows), which share one layout.
const bitmapGlyph* getDefaultFontGlyphs();

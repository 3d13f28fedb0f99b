/*
 * Checks the Wu colour quantiser on small RGBA images: the palette size, the colour of each entry,
 * the index a colour maps to, and the byte layout of the result. Helpers build pixel buffers by
 * repeating a colour list and read a palette entry into a triple prefilled with 7, so an unwritten
 * triple shows. Every test but the first reuses one static quantiser and runs buildPalette before
 * any lookup, so each test reads only its own palette.
 */
#include "EngineCore/export/ColorQuant.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using ColorQuant::WuColorQuant;

namespace {

// Returns RGBA bytes with the colour list repeated repeat times; 3 colours with repeat 50 give 600
// bytes.
std::vector<unsigned char> imageOf(const std::vector<std::array<unsigned char, 4>>& colours, int repeat)
{
    std::vector<unsigned char> pixels;
    for (int k = 0; k < repeat; ++k) {
        for (const auto& c : colours) {
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    return pixels;
}

std::array<unsigned char, 3> colourOf(const WuColorQuant& q, int index)
{
    // Prefilled so that a getPaletteColor call that writes nothing leaves 7, 7, 7.
    std::array<unsigned char, 3> c{7, 7, 7};
    q.getPaletteColor(index, c[0], c[1], c[2]);
    return c;
}

// One quantiser for the whole file: it holds 88 MB.
WuColorQuant& quantiser()
{
    static WuColorQuant q;
    return q;
}

} // namespace

TEST(WuColorQuant, LooksUpNothingBeforeTheFirstRun)
{
    // A separate default-built quantiser: with no palette built, lookup gives -1 and the triple is
    // left untouched.
    WuColorQuant fresh;
    EXPECT_EQ(fresh.getPaletteIndex(10, 20, 30), -1);
    std::array<unsigned char, 3> c{7, 7, 7};
    fresh.getPaletteColor(0, c[0], c[1], c[2]);
    EXPECT_EQ(c, (std::array<unsigned char, 3>{7, 7, 7}));
}

TEST(WuColorQuant, OneColourGivesOneEntryOfThatColour)
{
    WuColorQuant& q = quantiser();
    const auto pixels = imageOf({{{201, 37, 90, 255}}}, 100);
    // The size is in bytes, not pixels; the last argument caps the palette size, as
    // NeverMakesMoreColoursThanAsked checks.
    ColorQuant::QuantResult* result = q.buildPalette(pixels.data(), pixels.size(), 255);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getColorCount(), 1);
    EXPECT_EQ(colourOf(q, 0), (std::array<unsigned char, 3>{201, 37, 90}));
    EXPECT_EQ(q.getPaletteIndex(201, 37, 90), 0);
    EXPECT_EQ(q.getPaletteIndex(0, 255, 3), 0); // every colour maps to the only box
    EXPECT_EQ(colourOf(q, 5), colourOf(q, 0));  // past the result: colour of index 0
}

TEST(WuColorQuant, KeepsRedAndBlueOnTheirOwnAxes)
{
    WuColorQuant& q = quantiser();
    const auto pixels = imageOf({{{255, 0, 0, 255}}, {{0, 0, 255, 255}}, {{0, 255, 0, 255}}}, 50);
    ColorQuant::QuantResult* result = q.buildPalette(pixels.data(), pixels.size(), 255);
    ASSERT_EQ(result->getColorCount(), 3);
    EXPECT_EQ(colourOf(q, q.getPaletteIndex(255, 0, 0)), (std::array<unsigned char, 3>{255, 0, 0}));
    EXPECT_EQ(colourOf(q, q.getPaletteIndex(0, 0, 255)), (std::array<unsigned char, 3>{0, 0, 255}));
    EXPECT_EQ(colourOf(q, q.getPaletteIndex(0, 255, 0)), (std::array<unsigned char, 3>{0, 255, 0}));
    // The stored entry is blue, green, red, 255.
    const int red = q.getPaletteIndex(255, 0, 0);
    // Entries are four bytes each, so entry n starts at byte n * 4.
    const unsigned char* e = result->getData() + red * 4;
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[2], 255);
    EXPECT_EQ(e[3], 255);
}

TEST(WuColorQuant, StopsAtOneBoxPerOccupiedCellAndSharesCellsOfNeighbouringColours)
{
    WuColorQuant& q = quantiser();
    // 10 and 11 share the cell 6 on every axis; transparent pixels count too.
    const auto pixels = imageOf({{{10, 10, 10, 255}}, {{11, 11, 11, 0}}, {{200, 100, 50, 255}}, {{60, 220, 140, 9}}}, 25);
    ColorQuant::QuantResult* result = q.buildPalette(pixels.data(), pixels.size(), 255);
    // Four colours give three entries because 10 and 11 fall into one box; the transparent 11 and
    // the alpha-9 colour are still counted.
    ASSERT_EQ(result->getColorCount(), 3);
    EXPECT_EQ(q.getPaletteIndex(10, 10, 10), q.getPaletteIndex(11, 11, 11));
    EXPECT_EQ(colourOf(q, q.getPaletteIndex(10, 10, 10)), (std::array<unsigned char, 3>{10, 10, 10})); // mean 10.5 down
    EXPECT_EQ(colourOf(q, q.getPaletteIndex(60, 220, 140)), (std::array<unsigned char, 3>{60, 220, 140}));
    EXPECT_NE(q.getPaletteIndex(200, 100, 50), q.getPaletteIndex(60, 220, 140));
}

TEST(WuColorQuant, NeverMakesMoreColoursThanAsked)
{
    WuColorQuant& q = quantiser();
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 4096; ++i) {
        // The casts wrap i * 37 and i * 11 modulo 256, and i / 16 runs from 0 to 255, so the 4096
        // pixels spread over the colour cube.
        pixels.insert(pixels.end(), {static_cast<unsigned char>(i * 37), static_cast<unsigned char>(i * 11),
                                     static_cast<unsigned char>(i / 16), 255});
    }
    ColorQuant::QuantResult* result = q.buildPalette(pixels.data(), pixels.size(), 16);
    // Exactly 16 entries, and every pixel's lookup stays within 0 to 15.
    EXPECT_EQ(result->getColorCount(), 16);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const int index = q.getPaletteIndex(pixels[i], pixels[i + 1], pixels[i + 2]);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 16);
    }
}

/*
 * Exercises BinPacker::Pack and binPackRects. Both take a flat list of width/height pairs and a
 * square side, place every rectangle into as many squares as needed, and return one list per
 * square of (id, x, y, rotated) groups. The tests cover exact fits, overflow into new squares, the
 * free nodes a placement leaves, optional 90-degree rotation, pre-order output, empty and
 * malformed input, and a randomized overlap check. A final set of hashes pins the exact
 * placements.
 */
#include "EngineCore/Utilities/BinPacker.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using Packs = std::vector<std::vector<int32_t>>;

TEST(BinPacker, SquareFitsItsOwnSizeButNotOneLess)
{
    BinPacker packer;
    Packs packs;
    // A 64x64 rectangle fills a 64 square exactly at (0,0), unrotated.
    ASSERT_TRUE(packer.Pack({64, 64}, packs, 64, false));
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0], (std::vector<int32_t>{0, 0, 0, 0}));

    // A sentinel value, so the test can tell whether a failing call touched the output.
    Packs untouched{{7}};
    EXPECT_FALSE(packer.Pack({64, 64}, untouched, 63, false));
    EXPECT_FALSE(packer.Pack({64, 64}, untouched, 63, true)) << "turning does not help a square";
    EXPECT_EQ(untouched, (Packs{{7}})) << "a failed pack leaves the output as it was";
}

TEST(BinPacker, EachOverflowOpensAnotherSquare)
{
    BinPacker packer;
    Packs packs;
    ASSERT_TRUE(packer.Pack({64, 64, 64, 64}, packs, 64, false));
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0], (std::vector<int32_t>{0, 0, 0, 0}));
    // Two 64s cannot share a 64 square, so the second opens square 1; each list still starts with
    // its rectangle's id.
    EXPECT_EQ(packs[1], (std::vector<int32_t>{1, 0, 0, 0}));
}

TEST(BinPacker, LandscapeAndPortraitOfEqualAreaNeedTwoSquaresWithoutRotation)
{
    // After 50x30 lands the free nodes are 60x30 and 10x30; 30x50 fits neither.
    BinPacker packer;
    Packs packs;
    ASSERT_TRUE(packer.Pack({50, 30, 30, 50}, packs, 60, false));
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0], (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(packs[1], (std::vector<int32_t>{1, 0, 0, 0}));
    const auto& nodes = packer.getPacks();
    // After the placement, the root's two children are the 60x30 and 10x30 free nodes described
    // above, in that order.
    const auto& root = nodes[packer.getRoots()[0]];
    EXPECT_EQ(nodes[root.children[0]].w, 60);
    EXPECT_EQ(nodes[root.children[0]].h, 30);
    EXPECT_EQ(nodes[root.children[1]].w, 10);
    EXPECT_EQ(nodes[root.children[1]].h, 30);
}

TEST(BinPacker, RotationTurnsARectangleIntoATallFreeNode)
{
    // 40x60 leaves a 20x60 free node first; 60x20 only fits it turned.
    BinPacker packer;
    Packs packs;
    ASSERT_TRUE(packer.Pack({40, 60, 60, 20}, packs, 60, true));
    ASSERT_EQ(packs.size(), 1u);
    // Id 1 sits at x 40, beside the 40x60, with the rotated flag set.
    EXPECT_EQ(packs[0], (std::vector<int32_t>{0, 0, 0, 0, 1, 40, 0, 1}));
    for (const auto& r : packer.getRects()) {
        if (r.id == 1) {
            EXPECT_TRUE(r.rotated);
            EXPECT_EQ(r.w, 20);
            // Placed dimensions reported by getRects are already turned.
            EXPECT_EQ(r.h, 60);
        }
    }

    // The same packer is reused; the new result replaces packs rather than adding to it.
    ASSERT_TRUE(packer.Pack({40, 60, 60, 20}, packs, 60, false));
    EXPECT_EQ(packs.size(), 2u) << "without rotation the 60x20 needs its own square";
}

TEST(BinPacker, OutputListsTreePreOrderNotInputOrder)
{
    // Sorted by area: id 2 (40x40) first, then id 0 (20x20), then id 1 (10x10).
    BinPacker packer;
    Packs packs;
    ASSERT_TRUE(packer.Pack({20, 20, 10, 10, 40, 40}, packs, 64, false));
    ASSERT_EQ(packs.size(), 1u);
    ASSERT_EQ(packs[0].size(), 12u);
    EXPECT_EQ(packs[0][0], 2);
    // Only the first entry's id is fixed; the remaining order comes from the tree walk, so the
    // rest is compared as a set.
    std::set<int32_t> ids{packs[0][0], packs[0][4], packs[0][8]};
    EXPECT_EQ(ids, (std::set<int32_t>{0, 1, 2}));
}

TEST(BinPacker, EmptyRectanglesFitEverywhere)
{
    BinPacker packer;
    Packs packs;
    ASSERT_TRUE(packer.Pack({8, 8, 0, 0, 0, 0}, packs, 8, false));
    ASSERT_EQ(packs.size(), 1u) << "zero-sized rectangles land in zero-sized pieces";
    EXPECT_EQ(packs[0].size(), 12u);

    ASSERT_TRUE(packer.Pack({}, packs, 8, false));
    // An empty input succeeds and clears the previous result.
    EXPECT_TRUE(packs.empty());
}

TEST(BinPacker, MalformedInputIsRefused)
{
    BinPacker packer;
    Packs packs{{1}};
    vxtest::StdoutCapture out;
    EXPECT_FALSE(packer.Pack({8, 8, 4}, packs, 8, false)) << "odd count";
    // The refusal prints the failed size check.
    EXPECT_TRUE(out.contains("!(rects.size() % 2)"));
    EXPECT_FALSE(packer.Pack({-1, 4}, packs, 8, false)) << "negative side";
    // Neither refusal touches the existing output.
    EXPECT_EQ(packs, (Packs{{1}}));
}

TEST(BinPacker, RandomRectanglesNeverOverlapAndStayInsideTheirSquare)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> side(1, 90);
    for (bool rotate : {false, true}) {
        std::vector<int32_t> input;
        for (int i = 0; i < 2000; ++i) {
            input.push_back(side(rng));
            input.push_back(side(rng));
        }
        BinPacker packer;
        Packs packs;
        const int32_t size = 256;
        ASSERT_TRUE(packer.Pack(input, packs, size, rotate));

        std::vector<int> seen(2000, 0);
        for (const auto& square : packs) {
            ASSERT_EQ(square.size() % 4, 0u);
            // The coverage grid is rebuilt for each square, since squares are packed
            // independently.
            std::vector<uint8_t> cover(size * size, 0);
            for (size_t i = 0; i < square.size(); i += 4) {
                const int id = square[i], x = square[i + 1], y = square[i + 2];
                ASSERT_GE(id, 0);
                ASSERT_LT(id, 2000);
                ++seen[id];
                int w = input[2 * id], h = input[2 * id + 1];
                // A rotated placement occupies the input's height × width.
                if (square[i + 3]) {
                    std::swap(w, h);
                }
                ASSERT_GE(x, 0);
                ASSERT_GE(y, 0);
                ASSERT_LE(x + w, size);
                ASSERT_LE(y + h, size);
                for (int yy = y; yy < y + h; ++yy) {
                    for (int xx = x; xx < x + w; ++xx) {
                        ASSERT_EQ(cover[yy * size + xx], 0) << "rectangle " << id << " overlaps another";
                        cover[yy * size + xx] = 1;
                    }
                }
            }
        }
        for (int count : seen) {
            // Each id must appear exactly once across all squares.
            ASSERT_EQ(count, 1) << "every rectangle is placed exactly once";
        }
    }
}

namespace {

// Folds every pack's size and then its values, byte by byte from the low byte, into one 64-bit
// value. Mixing the size keeps, for example, [a][b] distinct from [a, b].
uint64_t fnv1a(const std::vector<std::vector<int32_t>>& packs)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int b = 0; b < 4; ++b)
            h = (h ^ ((v >> (8 * b)) & 255)) * 1099511628211ull;
    };
    for (const auto& pack : packs) {
        mix(static_cast<uint32_t>(pack.size()));
        for (int32_t v : pack)
            mix(static_cast<uint32_t>(v));
    }
    return h;
}

} // namespace

// The placements of the first-fit scan, pinned by the number of squares and
// a hash of every (id, x, y, rotated): atlases packed before and after a
// change to the search lay their images out alike.
TEST(BinPacker, PlacementsStayExactlyAsTheFirstFitScanMadeThem)
{
    // One case per row: rectangle count, side range, square size, rotation flag, expected square
    // count and placement hash.
    struct packCase {
        int count, minSide, maxSide, square;
        bool rotate;
        size_t squares;
        uint64_t hash;
    };
    const packCase cases[] = {
        {0, 1, 1, 64, false, 0, 0x14650fb0739d0383ull},
        {40, 0, 30, 64, false, 4, 0x1e0dbcc7a92516abull},
        {40, 0, 30, 64, true, 3, 0x4af0983cd7e67c0dull},
        {2000, 4, 64, 1024, false, 3, 0x41fadb76ecb4a8d5ull},
        {2000, 4, 64, 1024, true, 3, 0x5fcec2c0308e2796ull},
        {3000, 1, 200, 512, true, 129, 0x3b0a1b8383f35749ull},
        {3000, 1, 8, 64, false, 16, 0x7b2b2ee70d7fd545ull},
        {8000, 2, 40, 2048, true, 1, 0xc2c235365d255e4dull},
    };
    // The seed advances per case, so each case draws its own sequence; reordering or inserting
    // cases changes the inputs of the cases after them.
    unsigned seed = 100;
    for (const packCase& c : cases) {
        std::mt19937 rng(seed++);
        std::uniform_int_distribution<int> side(c.minSide, c.maxSide);
        std::vector<int32_t> rects;
        for (int i = 0; i < c.count; ++i) {
            // Thin strips and repeated sizes beside the random ones.
            const int w = i % 11 == 0 ? c.maxSide : side(rng);
            rects.push_back(w);
            // Every 13th height is the minimum side raised to at least 1, and every 7th is the
            // width again. Widths can still be 0 when minSide is 0.
            rects.push_back(i % 13 == 0 ? std::max(1, c.minSide) : i % 7 == 0 ? w : side(rng));
        }
        std::vector<std::vector<int32_t>> packs;
        ASSERT_TRUE(binPackRects(rects, packs, c.square, c.rotate));
        EXPECT_EQ(packs.size(), c.squares) << c.count << " rectangles into " << c.square;
        EXPECT_EQ(fnv1a(packs), c.hash) << c.count << " rectangles into " << c.square << (c.rotate ? ", rotating" : "");
    }
}

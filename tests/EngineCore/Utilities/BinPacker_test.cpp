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
    ASSERT_TRUE(packer.Pack({64, 64}, packs, 64, false));
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0], (std::vector<int32_t>{0, 0, 0, 0}));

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
    EXPECT_EQ(packs[0], (std::vector<int32_t>{0, 0, 0, 0, 1, 40, 0, 1}));
    for (const auto& r : packer.getRects()) {
        if (r.id == 1) {
            EXPECT_TRUE(r.rotated);
            EXPECT_EQ(r.w, 20);
            EXPECT_EQ(r.h, 60);
        }
    }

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
    EXPECT_TRUE(packs.empty());
}

TEST(BinPacker, MalformedInputIsRefused)
{
    BinPacker packer;
    Packs packs{{1}};
    vxtest::StdoutCapture out;
    EXPECT_FALSE(packer.Pack({8, 8, 4}, packs, 8, false)) << "odd count";
    EXPECT_TRUE(out.contains("!(rects.size() % 2)"));
    EXPECT_FALSE(packer.Pack({-1, 4}, packs, 8, false)) << "negative side";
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
            std::vector<uint8_t> cover(size * size, 0);
            for (size_t i = 0; i < square.size(); i += 4) {
                const int id = square[i], x = square[i + 1], y = square[i + 2];
                ASSERT_GE(id, 0);
                ASSERT_LT(id, 2000);
                ++seen[id];
                int w = input[2 * id], h = input[2 * id + 1];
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
            ASSERT_EQ(count, 1) << "every rectangle is placed exactly once";
        }
    }
}

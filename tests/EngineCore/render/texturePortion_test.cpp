/*
 * Tests texturePortionHolder's store of portions keyed by name. Names come back sorted by byte
 * value, adding under an existing name replaces that portion's edges, and a missing name prints
 * the held names and returns null. It also checks that a portion's sub-texture reuses the atlas's
 * GL id without owning it, and that createEmptyFile truncates an existing file or reports failure.
 */
#include "EngineCore/render/texturePortion.h"

#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

TEST(texturePortionHolder, NamesListInByteOrder)
{
    texturePortionHolder holder;
    holder.addPortion(texturePortion("b", 0.f, 1.f, 0.f, 1.f));
    holder.addPortion(texturePortion("a", 0.f, 1.f, 0.f, 1.f));
    holder.addPortion(texturePortion("B", 0.f, 1.f, 0.f, 1.f));
    // Byte order puts upper case first: 'B' (0x42) sorts before both 'a' and 'b'.
    EXPECT_EQ(holder.getPortionNames(), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_TRUE(holder.hasPortion("a"));
    holder.removePortion("a");
    // Removing an absent name leaves the other portions untouched.
    holder.removePortion("missing");
    EXPECT_EQ(holder.getPortionNames(), (std::vector<std::string>{"B", "b"}));
}

TEST(texturePortionHolder, MissingNamePrintsTheNamesHeldAndAnswersNull)
{
    texturePortionHolder empty;
    {
        vxtest::StdoutCapture out;
        EXPECT_EQ(empty.getPortion("a"), nullptr);
        // With nothing held, the header line still prints, followed by an empty list.
        EXPECT_EQ(out.text(), "Error! Texture portion with name:a not found!\nNames are:\n");
    }
    texturePortionHolder holder;
    holder.addPortion(texturePortion("z", 0.f, 1.f, 0.f, 1.f));
    holder.addPortion(texturePortion("m", 0.f, 1.f, 0.f, 1.f));
    vxtest::StdoutCapture out;
    EXPECT_EQ(holder.getPortion("q"), nullptr);
    // Names print sorted, one per line, whatever order they were added in.
    EXPECT_EQ(out.text(), "Error! Texture portion with name:q not found!\nNames are:\nm\nz\n");
}

TEST(texturePortionHolder, AddingUnderPresentNameReplacesTheEdges)
{
    texturePortionHolder holder;
    holder.addPortion(texturePortion("a", 0.f, 0.5f, 0.f, 0.25f));
    holder.addPortion(texturePortion("a", 0.5f, 1.f, 0.25f, 0.75f));
    vxtest::StdoutCapture out;
    holder.printPortions();
    EXPECT_EQ(out.text(), "Portion name: a\nStart U: 0.5 End U: 1\nStart V: 0.25 End V: 0.75\n");
    ASSERT_NE(holder.getPortion("a"), nullptr);
    EXPECT_FLOAT_EQ(holder.getPortion("a")->endU, 1.f);
}

TEST(texturePortion, SubTextureSharesTheGLTextureWithThePortionRectangle)
{
    textureObject atlas;
    // No GL texture is created; 42 is only an id to compare, since the sub-texture copies it.
    atlas.textureId = 42;
    atlas.width = 128;
    atlas.height = 64;
    const texturePortion portion("eye", 0.25f, 0.5f, 0.1f, 0.3f);
    auto sub = portion.createSubTexture(atlas);
    EXPECT_EQ(sub->textureId, 42u);
    EXPECT_FALSE(sub->ownsTexture);
    EXPECT_EQ(sub->width, 128);
    EXPECT_FLOAT_EQ(sub->uMin, 0.25f);
    EXPECT_FLOAT_EQ(sub->uMax, 0.5f);
    EXPECT_FLOAT_EQ(sub->vMin, 0.1f);
    EXPECT_FLOAT_EQ(sub->vMax, 0.3f);
}

TEST(texturePortionFiles, EmptyFileIsCreatedOrTruncatedAndFailureIsReported)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("portions.txt");
    EXPECT_FALSE(fileCanBeRead(path));
    ASSERT_TRUE(vxtest::writeFile(path, "old contents"));
    EXPECT_TRUE(createEmptyFile(path));
    EXPECT_TRUE(fileCanBeRead(path));
    EXPECT_EQ(vxtest::readFile(path), "");
    // Creating a file inside a folder that does not exist fails rather than creating the folder.
    EXPECT_FALSE(createEmptyFile(dir.file("no-such-folder/portions.txt")));
}

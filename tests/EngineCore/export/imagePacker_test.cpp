/*
 * Tests the packing of image files into an atlas PNG with a compact JSON layout, and the readers
 * for that layout. Source images are plasma patterns made with ImageMagick's convert, so most
 * tests skip when it is absent. Placement is verified by cropping the atlas and counting differing
 * pixels against each source. The cases cover padding, refusal without leaving output when images
 * do not fit, largest-first ordering with bare file names, unreadable input, malformed layouts,
 * and adding to an existing atlas folder.
 */
#include "EngineCore/export/imagePacker.h"

#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using vxtest::runQuietly;
bool haveImageMagick() { return vxtest::haveTool("convert"); }

std::string capture(const std::string& cmd) { return vxtest::runTool(cmd); }

// Returns the written path, or an empty string when convert fails. The seed varies the pattern so
// that images can be told apart when compared.
std::string makeImage(const vxtest::TempDir& dir, const std::string& name, int w, int h, int seed)
{
    const std::string path = dir.file(name);
    return runQuietly("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " plasma:fractal -seed " +
               std::to_string(seed) + " -depth 8 " + path)
               ? path
               : std::string();
}

} // namespace

TEST(imagePacker, TwoImagesWithPaddingFitAndMatchTheirSources)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::vector<std::string> images{makeImage(dir, "a.png", 100, 100, 1), makeImage(dir, "b.png", 100, 100, 2)};
    const std::string atlas = dir.file("atlas.png"), layout = dir.file("atlas.json");
    // Padding 2 in an atlas of 256: the atlas must come out 256 by 256.
    ASSERT_TRUE(packImagesToAtlas(images, atlas, layout, 2, 256));
    EXPECT_EQ(capture("identify -format '%w %h' " + atlas), "256 256");
    const std::vector<imagePackPlacement> frames = readAtlasLayoutFrames(layout);
    ASSERT_EQ(frames.size(), 2u);
    // The first image sits at (2,2), offset from the corner by the padding.
    EXPECT_EQ(frames[0].x, 2);
    EXPECT_EQ(frames[0].y, 2);
    for (const imagePackPlacement& f : frames) {
        EXPECT_EQ(f.w, 100);
        EXPECT_EQ(f.h, 100);
        const std::string crop = dir.file("crop_" + f.fileName);
        ASSERT_TRUE(runQuietly("convert " + atlas + " -crop 100x100+" + std::to_string(f.x) + "+" + std::to_string(f.y) +
                        " +repage " + crop));
        // compare prints the count of differing pixels, and "0" means the crop equals its source
        // exactly.
        EXPECT_EQ(capture("compare -metric AE " + crop + " " + dir.file(f.fileName) + " null:"), "0") << f.fileName;
    }
    // the margin between the images stays transparent
    EXPECT_EQ(capture("convert " + atlas + " -format '%[fx:p{1,1}.a]' info:"), "0");
    // The layout must record the atlas size and the padding it was packed with.
    int32_t w = 0, h = 0, padding = 0;
    ASSERT_TRUE(readAtlasLayoutSize(layout, w, h, padding));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(padding, 2);
}

TEST(imagePacker, PaddedImageLargerThanTheAtlasFailsWritingNothing)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::vector<std::string> one{makeImage(dir, "big.png", 254, 254, 3)};
    vxtest::StdoutCapture out;
    // 254 + 2 × 1 = 256 fits the atlas exactly, while padding 2 gives 258 and must fail without
    // creating either file.
    EXPECT_TRUE(packImagesToAtlas(one, dir.file("p1.png"), dir.file("p1.json"), 1, 256));
    EXPECT_FALSE(packImagesToAtlas(one, dir.file("p2.png"), dir.file("p2.json"), 2, 256));
    EXPECT_FALSE(std::filesystem::exists(dir.file("p2.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("p2.json")));

    std::vector<std::string> many;
    for (int i = 0; i < 10; ++i)
        many.push_back(makeImage(dir, "m" + std::to_string(i) + ".png", 100, 100, 10 + i));
    // With no padding, at most two 100-pixel images fit across 256 and two down, so four at most,
    // and ten must fail.
    EXPECT_FALSE(packImagesToAtlas(many, dir.file("m.png"), dir.file("m.json"), 0, 256));
    EXPECT_FALSE(std::filesystem::exists(dir.file("m.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("m.json")));
}

TEST(imagePacker, LargestImageComesFirstAndNamesKeepExtensions)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    std::filesystem::create_directory(dir.file("parts"));
    // arm (60 by 40) is larger than small (20 by 20), so it comes first although it is listed
    // second. Both names lose the parts/ directory but keep .png.
    const std::vector<std::string> images{makeImage(dir, "parts/small.png", 20, 20, 4),
                                          makeImage(dir, "parts/arm.png", 60, 40, 5)};
    ASSERT_TRUE(packImagesToAtlas(images, dir.file("a.png"), dir.file("a.json"), 0, 128));
    const std::vector<imagePackPlacement> frames = readAtlasLayoutFrames(dir.file("a.json"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].fileName, "arm.png");
    EXPECT_EQ(frames[1].fileName, "small.png");
    // A compact layout contains no space characters at all.
    EXPECT_EQ(vxtest::readFile(dir.file("a.json")).find(' '), std::string::npos);
}

TEST(imagePacker, UnreadableImageIsReported)
{
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("broken.png"), "not a png");
    vxtest::StdoutCapture out;
    EXPECT_FALSE(packImagesToAtlas({dir.file("broken.png")}, dir.file("a.png"), dir.file("a.json"), 1, 64));
    EXPECT_TRUE(out.contains("Cannot read image"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.json")));
    // getImageFileSizes reports (0, 0) for a file it cannot read.
    EXPECT_EQ(getImageFileSizes({dir.file("broken.png")})[0], std::make_pair(0, 0));
}

TEST(imagePacker, LayoutReadersRefuseDamagedLayouts)
{
    vxtest::TempDir dir;
    // Each layout text is paired with the frame count expected from it. Only the first, with
    // integer frame fields, yields a frame. A string or fractional coordinate, an object for
    // frames, or a top-level array all yield none.
    const std::pair<const char*, size_t> table[] = {
        {R"({"frames":[{"filename":"a.png","frame":{"x":1,"y":2,"w":3,"h":4}}],"meta":{"size":{"w":8,"h":8,"padding":0}}})", 1},
        {R"({"frames":[]})", 0},
        {R"({"frames":[{"filename":"a.png","frame":{"x":"1","y":2,"w":3,"h":4}}],"meta":{}})", 0},
        {R"({"frames":{},"meta":{}})", 0},
        {R"([1,2,3])", 0},
        {R"({"frames":[{"filename":"a.png","frame":{"x":1.5,"y":2,"w":3,"h":4}}],"meta":{}})", 0},
    };
    vxtest::StdoutCapture out;
    for (const auto& [text, count] : table) {
        vxtest::writeFile(dir.file("l.json"), text);
        EXPECT_EQ(readAtlasLayoutFrames(dir.file("l.json")).size(), count) << text;
    }
    // A missing file reads as an empty frame list rather than failing.
    EXPECT_TRUE(readAtlasLayoutFrames(dir.file("none.json")).empty());
    int32_t w, h, p;
    // A size block without padding makes readAtlasLayoutSize return false.
    vxtest::writeFile(dir.file("l.json"), R"({"frames":[],"meta":{"size":{"w":8,"h":8}}})");
    EXPECT_FALSE(readAtlasLayoutSize(dir.file("l.json"), w, h, p));
}

TEST(imagePacker, AtlasFolderKeepsEarlierImages)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    std::filesystem::create_directory(dir.file("proj"));
    std::filesystem::create_directory(dir.file("proj/img"));
    const std::string folder = dir.file("proj") + "/";
    ASSERT_TRUE(addImagesToAtlasFolder({makeImage(dir, "one.png", 30, 30, 6)}, folder, "img/", "atlas.png",
                                       "atlas.json", 1, 128));
    // The second call adds to the atlas written by the first, so both images must be listed
    // afterwards.
    ASSERT_TRUE(addImagesToAtlasFolder({makeImage(dir, "two.png", 40, 20, 7)}, folder, "img/", "atlas.png",
                                       "atlas.json", 1, 128));
    const std::vector<imagePackPlacement> frames = readAtlasLayoutFrames(folder + "atlas.json");
    ASSERT_EQ(frames.size(), 2u);
    std::vector<std::string> names{frames[0].fileName, frames[1].fileName};
    // The order of the two frames is not asserted, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.png", "two.png"}));
    // The source image is placed under the given image prefix inside the folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "img/one.png"));
}

#include "EngineCore/export/layeredImageImport.h"

#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using vxtest::runQuietly;
bool haveImageMagick() { return vxtest::haveTool("convert"); }

// Number of differing pixels between two images, as ImageMagick counts them.
// Number of differing pixels between two images, as ImageMagick counts them.
long differingPixels(const std::string& a, const std::string& b)
{
    const std::string out = vxtest::runTool("compare -metric AE " + a + " " + b + " null:");
    return out.empty() ? -1 : std::atol(out.c_str());
}

std::string makePSD(const vxtest::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& layers)
{
    std::string cmd = "convert -size 64x48 xc:'rgb(10,200,30)'";
    int i = 0;
    for (const auto& [label, page] : layers) {
        const std::string src = dir.file("src" + std::to_string(i++) + ".png");
        if (!runQuietly("convert -size 16x12 plasma:fractal -seed " + std::to_string(i) + " -depth 8 " + src))
            return {};
        cmd += " \\( " + src + " -set label '" + label + "' -set page " + page + " \\)";
    }
    const std::string psd = dir.file("in.psd");
    cmd += " -define colorspace:auto-grayscale=false -type TrueColorAlpha -depth 8 -compress RLE " + psd;
    return runQuietly(cmd) ? psd : std::string();
}

} // namespace

TEST(layeredImageImport, SplitWritesEachLayerInReverseOrderWithOffsets)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::string psd = makePSD(dir, {{"head", "+5+7"}, {"body", "-3+2"}, {"arm", "+30-4"}});
    ASSERT_FALSE(psd.empty());
    const std::string out = dir.path() + "/";
    const psdSplitResult split = splitPSDLayersToPNG(psd, out);
    EXPECT_EQ(split.canvasWidth, 64);
    EXPECT_EQ(split.canvasHeight, 48);
    ASSERT_EQ(split.layers.size(), 3u);
    EXPECT_EQ(split.layers[0].name, "arm");
    EXPECT_EQ(split.layers[1].name, "body");
    EXPECT_EQ(split.layers[2].name, "head");
    EXPECT_EQ(split.layers[0].path, out + "arm.png");
    EXPECT_EQ(split.layers[0].top, -4.f);
    EXPECT_EQ(split.layers[1].left, -3.f);
    EXPECT_EQ(split.layers[2].right, 21.f);
    // src0 is head, src1 body, src2 arm
    EXPECT_EQ(differingPixels(split.layers[2].path, dir.file("src0.png")), 0);
    EXPECT_EQ(differingPixels(split.layers[1].path, dir.file("src1.png")), 0);
    EXPECT_EQ(differingPixels(split.layers[0].path, dir.file("src2.png")), 0);
}

TEST(layeredImageImport, LayerNamesStayInsideTheFolderAndRepeatsGetSuffixes)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::string psd = makePSD(dir, {{"../../evil", "+0+0"}, {"arm", "+1+1"}, {"arm", "+2+2"}, {".hidden", "+3+3"}});
    ASSERT_FALSE(psd.empty());
    std::filesystem::create_directory(dir.file("out"));
    const std::string out = dir.file("out") + "/";
    const psdSplitResult split = splitPSDLayersToPNG(psd, out);
    ASSERT_EQ(split.layers.size(), 4u);
    EXPECT_EQ(split.layers[0].name, ".hidden");
    EXPECT_EQ(split.layers[1].name, "arm");
    EXPECT_EQ(split.layers[2].name, "arm_1");
    EXPECT_EQ(split.layers[3].name, "../../evil");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("out"))) {
        ++files;
        EXPECT_NE(entry.path().filename().string()[0], '.');
    }
    EXPECT_EQ(files, 4u);
    for (const psdLayerRegion& r : split.layers)
        EXPECT_EQ(std::filesystem::path(r.path).parent_path(), std::filesystem::path(dir.file("out")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/../evil.png"));
}

TEST(layeredImageImport, LayoutJsonListsRegionsCompactly)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::string psd = makePSD(dir, {{"head", "+10+20"}, {"tail", "-2-3"}});
    ASSERT_FALSE(psd.empty());
    const std::string layout = dir.file("layout.json");
    ASSERT_TRUE(writePSDRigLayoutJSON(psd, layout));
    EXPECT_EQ(vxtest::readFile(layout),
              "{\"header\":{\"canvasWidth\":64,\"canvasHeight\":48},\"regions\":["
              "{\"width\":16,\"height\":12,\"x\":-2,\"y\":-3,\"name\":\"tail\"},"
              "{\"width\":16,\"height\":12,\"x\":10,\"y\":20,\"name\":\"head\"}]}");
    // no layer files are written for the layout
    EXPECT_FALSE(std::filesystem::exists("head.png"));
}

TEST(layeredImageImport, UnreadableFilesFailAndWriteNothing)
{
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("bad.psd"), "8BPS\x00\x01 not really");
    vxtest::StdoutCapture capture;
    EXPECT_TRUE(splitPSDLayersToPNG(dir.file("bad.psd"), dir.path() + "/").layers.empty());
    EXPECT_TRUE(splitPSDLayersToPNG(dir.file("missing.psd"), dir.path() + "/").layers.empty());
    EXPECT_FALSE(writePSDRigLayoutJSON(dir.file("bad.psd"), dir.file("l.json")));
    EXPECT_FALSE(flattenPSDToPNG(dir.file("bad.psd"), dir.file("flat.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("l.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("flat.png")));
    EXPECT_TRUE(capture.contains("Could not read PSD file"));
}

TEST(layeredImageImport, FlattenAndBlankImages)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(writeBlankPNG(dir.file("blank.png"), 100, 100));
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    EXPECT_EQ(vxtest::runTool("identify -format '%w %h %[opaque]' " + dir.file("blank.png")), "100 100 false");
    const std::string psd = makePSD(dir, {{"a", "+1+1"}});
    ASSERT_TRUE(flattenPSDToPNG(psd, dir.file("flat.png")));
    EXPECT_EQ(differingPixels(dir.file("flat.png"), psd + "[0]"), 0);
}

TEST(layeredImageImport, SafeFileNames)
{
    const std::pair<const char*, const char*> table[] = {{"arm", "arm"},          {"../../x", "____x"},
                                                         {"a/b\\c", "a_b_c"},     {".hidden", "_hidden"},
                                                         {"", "layer"},           {"v1..2", "v1_2"},
                                                         {"t\x01" "ab", "t_ab"}};
    for (const auto& [in, out] : table)
        EXPECT_EQ(safeLayerFileName(in), out) << in;
}

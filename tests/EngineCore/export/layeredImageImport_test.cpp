/*
 * Tests splitting layered PSD files into per-layer PNGs, writing a JSON rig layout, flattening to
 * one PNG, writing blank PNGs, and turning layer names into file names. Fixtures come from
 * ImageMagick through makePSD, with those tests skipped when it is absent, or from the byte-level
 * builder and crafted files in the PSD test support. Splitting and flattening of large or crafted
 * files are run under a measurement that reports completion and peak memory. Results are checked
 * through layer order, offsets, placement inside the output folder and pixel comparison.
 */
#include "EngineCore/export/layeredImageImport.h"

#include "platform/image/appleImage.h"
#include "tests/support/externalTools.h"
#include "tests/support/peakMemory.h"
#include "tests/support/psdTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using vxtest::runQuietly;
bool haveImageMagick() { return vxtest::haveTool("convert"); }

// Number of differing pixels between two images, as ImageMagick counts them.
long differingPixels(const std::string& a, const std::string& b)
{
    const std::string out = vxtest::runTool("compare -metric AE " + a + " " + b + " null:");
    // Returns -1 when compare prints nothing, so a failed comparison never reads as 0 differing
    // pixels.
    return out.empty() ? -1 : std::atol(out.c_str());
}

std::string makePSD(const vxtest::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& layers)
{
    // Builds a solid 64 by 48 canvas, then adds one 16 by 12 plasma layer per pair with the given
    // label and page offset. Layer k's source is srcK.png, seeded with k + 1.
    std::string cmd = "convert -size 64x48 xc:'rgb(10,200,30)'";
    int i = 0;
    for (const auto& [label, page] : layers) {
        const std::string src = dir.file("src" + std::to_string(i++) + ".png");
        if (!runQuietly("convert -size 16x12 plasma:fractal -seed " + std::to_string(i) + " -depth 8 " + src))
            return {};
        cmd += " \\( " + src + " -set label '" + label + "' -set page " + page + " \\)";
    }
    const std::string psd = dir.file("in.psd");
    // Colour type and depth are forced so that the file keeps RGB with alpha at 8 bits, compressed
    // with RLE.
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
    // Layers come back top-most first, the reverse of the order given to makePSD.
    const psdSplitResult split = splitPSDLayersToPNG(psd, out);
    EXPECT_EQ(split.canvasWidth, 64);
    EXPECT_EQ(split.canvasHeight, 48);
    ASSERT_EQ(split.layers.size(), 3u);
    EXPECT_EQ(split.layers[0].name, "arm");
    EXPECT_EQ(split.layers[1].name, "body");
    EXPECT_EQ(split.layers[2].name, "head");
    EXPECT_EQ(split.layers[0].path, out + "arm.png");
    // arm was placed at +30-4, so its top is -4. body at -3 gives left -3, and head at +5 with
    // width 16 gives right 21.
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
    // The names include path separators, a leading dot and a repeat, and must all give files
    // directly inside out.
    const std::string psd = makePSD(dir, {{"../../evil", "+0+0"}, {"arm", "+1+1"}, {"arm", "+2+2"}, {".hidden", "+3+3"}});
    ASSERT_FALSE(psd.empty());
    std::filesystem::create_directory(dir.file("out"));
    const std::string out = dir.file("out") + "/";
    const psdSplitResult split = splitPSDLayersToPNG(psd, out);
    ASSERT_EQ(split.layers.size(), 4u);
    EXPECT_EQ(split.layers[0].name, ".hidden");
    EXPECT_EQ(split.layers[1].name, "arm");
    // The second arm gets the suffix _1, while the first keeps its name.
    EXPECT_EQ(split.layers[2].name, "arm_1");
    // The name field keeps the layer's label unchanged; only the file name is sanitised.
    EXPECT_EQ(split.layers[3].name, "../../evil");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("out"))) {
        ++files;
        // A leading dot is replaced, so no written file is hidden.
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
    // Regions are listed top-most first, with x and y taken from the page offsets and the size of
    // each layer, with no spaces.
    EXPECT_EQ(vxtest::readFile(layout),
              "{\"header\":{\"canvasWidth\":64,\"canvasHeight\":48},\"regions\":["
              "{\"width\":16,\"height\":12,\"x\":-2,\"y\":-3,\"name\":\"tail\"},"
              "{\"width\":16,\"height\":12,\"x\":10,\"y\":20,\"name\":\"head\"}]}");
    // no layer files are written for the layout
    EXPECT_FALSE(std::filesystem::exists("head.png"));
}

TEST(layeredImageImport, UnreadableFilesFailAndWriteNothing)
{
    // This test needs no ImageMagick, because both bad inputs are written or left absent directly.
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
    // The blank PNG is written before the ImageMagick check, so that part runs even when the test
    // is later skipped.
    ASSERT_TRUE(writeBlankPNG(dir.file("blank.png"), 100, 100));
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    EXPECT_EQ(vxtest::runTool("identify -format '%w %h %[opaque]' " + dir.file("blank.png")), "100 100 false");
    const std::string psd = makePSD(dir, {{"a", "+1+1"}});
    ASSERT_TRUE(flattenPSDToPNG(psd, dir.file("flat.png")));
    // The flattened PNG must equal the first image that ImageMagick reads from the PSD.
    EXPECT_EQ(differingPixels(dir.file("flat.png"), psd + "[0]"), 0);
}

TEST(layeredImageImport, SafeFileNames)
{
    // Each unsafe piece becomes one underscore: ".." and "/" in "../../x" give four underscores, a
    // leading dot gives "_", a control byte gives "_", and an empty name gives "layer".
    const std::pair<const char*, const char*> table[] = {{"arm", "arm"},          {"../../x", "____x"},
                                                         {"a/b\\c", "a_b_c"},     {".hidden", "_hidden"},
                                                         {"", "layer"},           {"v1..2", "v1_2"},
                                                         {"t\x01" "ab", "t_ab"}};
    for (const auto& [in, out] : table)
        EXPECT_EQ(safeLayerFileName(in), out) << in;
}

namespace {

// A layer of raw 8-bit planes, every pixel of the colour (r, g, b).
vxtest::psdfile::layer solidLayer(const std::string& name, int32_t left, int32_t w, int32_t h, uint8_t r, uint8_t g,
                                  uint8_t b)
{
    // The bounds are top 0, left, bottom h and right left + w. Each of channels 0, 1 and 2 holds w
    // × h copies of its colour byte.
    const size_t n = size_t(w) * size_t(h);
    return {0, left, h, left + w, name, {{0, 0, std::string(n, char(r))}, {1, 0, std::string(n, char(g))},
                                         {2, 0, std::string(n, char(b))}}};
}

} // namespace

TEST(layeredImageImport, NamesThatMakeTheSameFileNameGetFilesOfTheirOwn)
{
    vxtest::TempDir dir;
    const std::string psd = dir.file("names.psd");
    // A 12 by 4 canvas with three 4-pixel-wide layers side by side; the composite is 12 × 4 × 3 =
    // 144 zero bytes.
    ASSERT_TRUE(vxtest::writeFile(
        psd, vxtest::psdfile::build(12, 4,
                                    {solidLayer("a/b", 0, 4, 4, 200, 0, 0), solidLayer("a_b", 4, 4, 4, 0, 200, 0),
                                     solidLayer("a..b", 8, 4, 4, 0, 0, 200)},
                                    0, std::string(12 * 4 * 3, '\0'))));
    std::filesystem::create_directory(dir.file("out"));
    // "a/b" and "a..b" both sanitise to "a_b", clashing with the literal "a_b", yet each layer
    // must get a file of its own.
    const psdSplitResult split = splitPSDLayersToPNG(psd, dir.file("out") + "/");
    ASSERT_EQ(split.layers.size(), 3u);
    // top-most first: "a..b" (blue), "a_b" (green), "a/b" (red)
    const char* names[] = {"a..b", "a_b", "a/b"};
    // Packed pixels with alpha 0xFF in the top byte; 0xC8 is the 200 used for each layer's single
    // channel.
    const uint32_t colours[] = {0xFFC80000u, 0xFF00C800u, 0xFF0000C8u};
    std::set<std::string> paths;
    for (size_t i = 0; i < 3; ++i) {
        const psdLayerRegion& r = split.layers[i];
        EXPECT_EQ(r.name, names[i]);
        EXPECT_EQ(std::filesystem::path(r.path).parent_path(), std::filesystem::path(dir.file("out")));
        paths.insert(r.path);
        int w = 0, h = 0;
        unsigned char* pixels = loadAppleImage(r.path, w, h);
        ASSERT_NE(pixels, nullptr) << r.path;
        EXPECT_EQ(w, 4);
        EXPECT_EQ(getPixelRGBA(pixels, 3, 3, 4, 4), colours[i]) << r.path;
        std::free(pixels);
    }
    EXPECT_EQ(paths.size(), 3u);
    // The top-most layer, "a..b", is handled first and takes the plain a_b.png.
    EXPECT_EQ(split.layers[0].path, dir.file("out") + "/a_b.png");
    // Exactly three files means no layer overwrote another's file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out")), {}), 3);
}

TEST(layeredImageImport, CraftedFilesAreRefusedWithinAFixedBudget)
{
    vxtest::TempDir dir;
    int n = 0;
    for (const vxtest::psdfile::crafted& file : vxtest::psdfile::craftedFiles()) {
        SCOPED_TRACE(file.what);
        const std::string psd = dir.file("crafted" + std::to_string(n++) + ".psd");
        ASSERT_TRUE(vxtest::writeFile(psd, file.bytes));
        const std::string out = dir.file("out" + std::to_string(n));
        std::filesystem::create_directory(out);
        const vxtest::measuredRun run = vxtest::runMeasured([&] {
            vxtest::StdoutCapture quiet;
            // Split must always yield no layers, while flatten must succeed exactly when the
            // crafted file marks its composite as readable.
            return splitPSDLayersToPNG(psd, out + "/").layers.empty() &&
                   flattenPSDToPNG(psd, out + "/flat.png") == file.compositeReads;
        });
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(run.value);
        // no layer file is left behind; the flattened one only when it reads
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), file.compositeReads ? 1 : 0);
        std::cout << file.what << ": split and flatten peak " << run.peakKB / 1024 << " MB" << std::endl;
        // The memory bound is asserted only where the measured figures are trustworthy; elsewhere
        // the peak is just printed.
        if (vxtest::kMemoryFiguresHold) {
            EXPECT_GE(run.peakKB, 0);
            EXPECT_LT(run.peakKB, 100 * 1024);
        }
    }
}

TEST(layeredImageImport, SplitThreadsShareOneMemoryBudget)
{
    // six 4096 x 4096 layers of 64 MB each: all at once would hold 384 MB
    vxtest::TempDir dir;
    // 4096 × 4096 zero bytes per channel, compressed, so the file stays small while each decoded
    // layer is large.
    const std::string zeros = vxtest::psdfile::zlibZeros(uint64_t(4096) * 4096);
    std::vector<vxtest::psdfile::layer> layers;
    for (int i = 0; i < 6; ++i)
        layers.push_back({0, 0, 4096, 4096, "L" + std::to_string(i), {{0, 2, zeros}, {1, 2, zeros}, {2, 2, zeros}}});
    const std::string psd = dir.file("big.psd");
    ASSERT_TRUE(vxtest::writeFile(psd, vxtest::psdfile::build(4096, 4096, layers, 2, vxtest::psdfile::zlibZeros(uint64_t(4096) * 4096 * 3))));
    const vxtest::measuredRun run = vxtest::runMeasured([&] {
        const psdSplitResult split = splitPSDLayersToPNG(psd, dir.path() + "/");
        return split.layers.size() == 6;
    });
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.value);
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(dir.file("L5.png"), w, h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 4096);
    // The zero planes decode to opaque black, 0xFF000000, even at the far corner.
    EXPECT_EQ(getPixelRGBA(pixels, 4095, 4095, 4096, 4096), 0xFF000000u);
    std::free(pixels);
    std::cout << "six 64 MB layers: split peak " << run.peakKB / 1024 << " MB" << std::endl;
    if (vxtest::kMemoryFiguresHold) {
        EXPECT_GE(run.peakKB, 0);
        // The peak must stay under 300 MB, below the 384 MB that six layers held at once would
        // need.
        EXPECT_LT(run.peakKB, 300 * 1024);
    }
}

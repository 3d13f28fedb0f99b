/*
 * Tests psd::document against files built by ImageMagick's convert command. It checks layer names,
 * offsets, sizes and pixels, the flattened composite, and the rounding of 16-bit samples. It also
 * checks that every truncation is refused and that header fields are validated. Crafted files that
 * claim more data than they hold must be refused within a memory budget. readWholeFile is called
 * first, then parse, and only after a successful parse decodeLayer and decodeComposite. The
 * ImageMagick tests skip when convert is absent.
 */
#include "platform/psd/psdReader.h"

#include "tests/support/externalTools.h"
#include "tests/support/peakMemory.h"
#include "tests/support/psdTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// convert is ImageMagick's command-line tool.
bool haveImageMagick() { return vxtest::haveTool("convert"); }

using vxtest::runQuietly;

// Straight RGBA bytes of an image as ImageMagick decodes it.
std::vector<unsigned char> rgbaOf(const vxtest::TempDir& dir, const std::string& image)
{
    const std::string raw = dir.file("decoded.rgba");
    // Returns an empty vector if convert fails, so the comparison fails rather than the test
    // crashing.
    if (!runQuietly("convert " + image + " -depth 8 rgba:" + raw))
        return {};
    return vxtest::readBytes(raw);
}

// A three-layer RGB file: a gradient "head" at (5, 7), a half-transparent
// "body" partly left of the canvas at (-3, 2), and a red "arm" at (30, 20).
std::string makeLayeredFile(const vxtest::TempDir& dir, const std::string& compression, int depth = 8)
{
    // The name carries the compression and depth so calls with different arguments do not
    // overwrite each other.
    const std::string psd = dir.file("layers_" + compression + std::to_string(depth) + ".psd");
    if (!runQuietly("convert -size 40x30 gradient:yellow-blue " + dir.file("head.png")) ||
        !runQuietly("convert -size 20x10 xc:'rgba(0,0,255,0.5)' " + dir.file("body.png")) ||
        !runQuietly("convert -size 12x9 xc:red " + dir.file("arm.png")))
        return {};
    // A 60 x 50 background plus three labelled layers placed by page offsets; the body's -3 puts
    // part of it left of the canvas. Auto-grayscale is turned off so the file stays RGB.
    const std::string cmd = "convert -size 60x50 xc:'rgb(10,200,30)' \\( " + dir.file("head.png") +
                            " -set label head -set page +5+7 \\) \\( " + dir.file("body.png") +
                            " -set label body -set page -3+2 \\) \\( " + dir.file("arm.png") +
                            " -set label arm -set page +30+20 \\) -define colorspace:auto-grayscale=false"
                            " -type TrueColorAlpha -depth " +
                            std::to_string(depth) + " -compress " + compression + " " + psd;
    // Returns an empty path on any convert failure, which the callers assert against.
    return runQuietly(cmd) ? psd : std::string();
}

} // namespace

TEST(psdReader, ReadsLayersAndPixelsOfImageMagickFiles)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    for (const std::string compression : {"RLE", "None"}) {
        SCOPED_TRACE(compression);
        const std::string path = makeLayeredFile(dir, compression);
        ASSERT_FALSE(path.empty());
        std::vector<uint8_t> bytes;
        std::string error;
        // The whole file is read into memory; parse works on the byte buffer alone.
        ASSERT_TRUE(psd::readWholeFile(path, bytes, error)) << error;
        psd::document doc;
        ASSERT_TRUE(doc.parse(bytes.data(), bytes.size(), error)) << error;
        EXPECT_EQ(doc.width(), 60);
        EXPECT_EQ(doc.height(), 50);
        ASSERT_EQ(doc.layers().size(), 3u);

        struct expected {
            const char* name;
            int left, top, w, h;
        };
        const expected layers[] = {{"head", 5, 7, 40, 30}, {"body", -3, 2, 20, 10}, {"arm", 30, 20, 12, 9}};
        for (size_t i = 0; i < 3; ++i) {
            // Layers are expected in the order they were given to convert, and left may be
            // negative.
            const psd::layerRecord& L = doc.layers()[i];
            EXPECT_EQ(L.name, layers[i].name);
            EXPECT_EQ(L.left, layers[i].left);
            EXPECT_EQ(L.top, layers[i].top);
            EXPECT_EQ(L.width(), layers[i].w);
            EXPECT_EQ(L.height(), layers[i].h);
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(doc.decodeLayer(i, rgba, error)) << error;
            // Each decoded layer must match ImageMagick's own decode of the PNG it came from, byte
            // for byte.
            EXPECT_EQ(rgba, rgbaOf(dir, dir.file(std::string(layers[i].name) + ".png"))) << layers[i].name;
        }
        std::vector<uint8_t> flat;
        ASSERT_TRUE(doc.decodeComposite(flat, error)) << error;
        // Frame [0] of the PSD is compared as the flattened image.
        EXPECT_EQ(flat, rgbaOf(dir, path + "[0]"));
    }
}

namespace {

// The 16-bit samples of an image as ImageMagick decodes it, each rounded to
// the nearest 8-bit level (v / 257).
std::vector<unsigned char> roundedRgbaOf(const vxtest::TempDir& dir, const std::string& image)
{
    const std::string raw = dir.file("decoded16.rgba");
    // LSB order puts the low byte of each 16-bit sample first.
    if (!runQuietly("convert " + image + " -depth 16 -endian LSB rgba:" + raw))
        return {};
    const std::vector<unsigned char> wide = vxtest::readBytes(raw);
    std::vector<unsigned char> out(wide.size() / 2);
    // Half as many bytes as were read, one per sample, e.g. 32767 / 257 = 127.498 rounds to 127.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(std::lround((wide[2 * i] | wide[2 * i + 1] << 8) / 257.0));
    return out;
}

} // namespace

// The composite and the single layer must both match the source image narrowed with rounding, not
// by keeping the high byte, under every compression.
TEST(psdReader, SixteenBitSamplesRoundToTheNearestLevel)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    // 16-bit gradients pass through levels that lie between two 8-bit ones,
    // where keeping the high byte is often one level off
    const std::string source = dir.file("wide.png");
    ASSERT_TRUE(runQuietly("convert -size 64x40 gradient:'rgb(0,255,60)'-'rgb(255,3,200)' -depth 16 " + source));
    for (const std::string compression : {"RLE", "Zip", "None"}) {
        SCOPED_TRACE(compression);
        const std::string path = dir.file("wide_" + compression + ".psd");
        // The source serves as the flattened image and also as one layer labelled "wide".
        ASSERT_TRUE(runQuietly("convert " + source + " \\( " + source + " -set label wide \\)"
                               " -define colorspace:auto-grayscale=false -depth 16 -compress " +
                               compression + " " + path));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(psd::readWholeFile(path, bytes, error));
        psd::document doc;
        ASSERT_TRUE(doc.parse(bytes.data(), bytes.size(), error)) << error;
        EXPECT_EQ(doc.depth(), 16);
        const std::vector<unsigned char> expected = roundedRgbaOf(dir, source);
        ASSERT_EQ(expected.size(), 64u * 40u * 4u);
        std::vector<uint8_t> flat;
        ASSERT_TRUE(doc.decodeComposite(flat, error)) << error;
        EXPECT_EQ(flat, expected);
        ASSERT_EQ(doc.layers().size(), 1u);
        std::vector<uint8_t> layer;
        ASSERT_TRUE(doc.decodeLayer(0, layer, error)) << error;
        EXPECT_EQ(layer, expected);
    }
}

// Cuts every seventh length of a valid RLE file and feeds each prefix through parse and decode.
TEST(psdReader, DamagedFilesAreRefusedWithoutReadingPastTheBuffer)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::string path = makeLayeredFile(dir, "RLE");
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(psd::readWholeFile(path, bytes, error));
    size_t refused = 0, cuts = 0;
    // Every truncation: parse or decode refuses, or what it gives is whole;
    // the flattened image ends the file, so no cut leaves it whole.
    for (size_t cut = 0; cut < bytes.size(); cut += 7, ++cuts) {
        // cut 0 gives an empty buffer, which parse must refuse too.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        psd::document doc;
        std::string why;
        if (!doc.parse(part.data(), part.size(), why)) {
            EXPECT_FALSE(why.empty());
            ++refused;
            continue;
        }
        std::vector<uint8_t> rgba;
        for (size_t i = 0; i < doc.layers().size(); ++i) {
            // A layer decoded from a cut file must still have its full size; only the composite
            // has to fail.
            if (doc.decodeLayer(i, rgba, why)) {
                EXPECT_EQ(rgba.size(), size_t(doc.layers()[i].width()) * doc.layers()[i].height() * 4);
            }
        }
        if (doc.decodeComposite(rgba, why)) {
            EXPECT_EQ(rgba.size(), 60u * 50u * 4u);
        } else {
            ++refused;
        }
    }
    // Every cut must be refused at parse or composite, since the composite ends the file.
    EXPECT_EQ(refused, cuts);
    psd::document whole;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(whole.parse(bytes.data(), bytes.size(), error)) << error;
    EXPECT_TRUE(whole.decodeComposite(rgba, error)) << error;
}

// Height and width are at offsets 14 and 18, each 0x7531 = 30001; depth is at 22 and mode at 24.
TEST(psdReader, HeaderChecks)
{
    // 8BPS, version, 6 reserved, channels 3, height, width, depth 8, mode 3
    std::vector<uint8_t> header = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3,
                                   0,   0,   0x75, 0x31, 0, 0, 0x75, 0x31, 0, 8, 0, 3};
    struct cases {
        size_t at;
        uint8_t value;
        const char* fragment;
    };
    // Each row damages one byte: the signature, version 2, mode 1 instead of RGB, depth 32, and
    // height 0x807531.
    const cases table[] = {
        {0, 'X', "not a Photoshop"}, {5, 2, "version"}, {25, 1, "RGB"}, {23, 32, "bits"}, {16, 0x80, "limit"}};
    for (const cases& c : table) {
        std::vector<uint8_t> bad = header;
        bad[c.at] = c.value;
        psd::document doc;
        std::string error;
        EXPECT_FALSE(doc.parse(bad.data(), bad.size(), error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
    // 30001 x 30001 is beyond the format's limit; 30000 passes the header but
    // the file then ends before its sections
    psd::document doc;
    std::string error;
    // Unchanged, the header is still refused because 30001 is beyond the limit.
    EXPECT_FALSE(doc.parse(header.data(), header.size(), error));
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
}

// Each crafted file must parse, refuse every layer with a non-empty reason, and read its composite
// only when compositeReads says so, all within a 100 MB peak.
TEST(psdReader, FilesClaimingMoreThanTheyHoldAreRefusedWithinAFixedBudget)
{
    for (const vxtest::psdfile::crafted& file : vxtest::psdfile::craftedFiles()) {
        SCOPED_TRACE(file.what);
        const vxtest::measuredRun run = vxtest::runMeasured([&] {
            psd::document doc;
            std::string error;
            const auto* data = reinterpret_cast<const uint8_t*>(file.bytes.data());
            if (!doc.parse(data, file.bytes.size(), error))
                return false;
            std::vector<uint8_t> rgba;
            // A layer decode that succeeds, or fails without a reason, makes the run fail.
            for (size_t i = 0; i < doc.layers().size(); ++i)
                if (doc.decodeLayer(i, rgba, error) || error.empty())
                    return false;
            const bool flat = doc.decodeComposite(rgba, error);
            // A composite that reads must hold width * height * 4 bytes; one that does not must
            // leave rgba empty.
            return flat == file.compositeReads &&
                   rgba.size() == (flat ? size_t(doc.width()) * size_t(doc.height()) * 4 : 0);
        });
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(run.value);
        // The peak is printed in MB for the record.
        std::cout << file.what << " (" << file.bytes.size() << " bytes): peak " << run.peakKB / 1024 << " MB"
                  << std::endl;
        if (vxtest::kMemoryFiguresHold) {
            EXPECT_GE(run.peakKB, 0);
            // Checked only when vxtest::kMemoryFiguresHold is set.
            EXPECT_LT(run.peakKB, 100 * 1024);
        }
    }
}

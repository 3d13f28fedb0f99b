#include "platform/psd/psdReader.h"

#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool haveImageMagick() { return vxtest::haveTool("convert"); }

using vxtest::runQuietly;

// Straight RGBA bytes of an image as ImageMagick decodes it.
std::vector<unsigned char> rgbaOf(const vxtest::TempDir& dir, const std::string& image)
{
    const std::string raw = dir.file("decoded.rgba");
    if (!runQuietly("convert " + image + " -depth 8 rgba:" + raw))
        return {};
    return vxtest::readBytes(raw);
}

// A three-layer RGB file: a gradient "head" at (5, 7), a half-transparent
// "body" partly left of the canvas at (-3, 2), and a red "arm" at (30, 20).
std::string makeLayeredFile(const vxtest::TempDir& dir, const std::string& compression, int depth = 8)
{
    const std::string psd = dir.file("layers_" + compression + std::to_string(depth) + ".psd");
    if (!runQuietly("convert -size 40x30 gradient:yellow-blue " + dir.file("head.png")) ||
        !runQuietly("convert -size 20x10 xc:'rgba(0,0,255,0.5)' " + dir.file("body.png")) ||
        !runQuietly("convert -size 12x9 xc:red " + dir.file("arm.png")))
        return {};
    const std::string cmd = "convert -size 60x50 xc:'rgb(10,200,30)' \\( " + dir.file("head.png") +
                            " -set label head -set page +5+7 \\) \\( " + dir.file("body.png") +
                            " -set label body -set page -3+2 \\) \\( " + dir.file("arm.png") +
                            " -set label arm -set page +30+20 \\) -define colorspace:auto-grayscale=false"
                            " -type TrueColorAlpha -depth " +
                            std::to_string(depth) + " -compress " + compression + " " + psd;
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
            const psd::layerRecord& L = doc.layers()[i];
            EXPECT_EQ(L.name, layers[i].name);
            EXPECT_EQ(L.left, layers[i].left);
            EXPECT_EQ(L.top, layers[i].top);
            EXPECT_EQ(L.width(), layers[i].w);
            EXPECT_EQ(L.height(), layers[i].h);
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(doc.decodeLayer(i, rgba, error)) << error;
            EXPECT_EQ(rgba, rgbaOf(dir, dir.file(std::string(layers[i].name) + ".png"))) << layers[i].name;
        }
        std::vector<uint8_t> flat;
        ASSERT_TRUE(doc.decodeComposite(flat, error)) << error;
        EXPECT_EQ(flat, rgbaOf(dir, path + "[0]"));
    }
}

TEST(psdReader, SixteenBitFlattenedImageKeepsHighBytes)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::string path = makeLayeredFile(dir, "RLE", 16);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(psd::readWholeFile(path, bytes, error));
    psd::document doc;
    ASSERT_TRUE(doc.parse(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(doc.depth(), 16);
    std::vector<uint8_t> flat;
    ASSERT_TRUE(doc.decodeComposite(flat, error)) << error;
    ASSERT_EQ(flat.size(), 60u * 50u * 4u);
    EXPECT_EQ(flat[0], 10);
    EXPECT_EQ(flat[1], 200);
    EXPECT_EQ(flat[2], 30);
}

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
    size_t refused = 0;
    // Every truncation: parse or decode refuses, or what it gives is whole.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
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
    EXPECT_GT(refused, 0u);
}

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
    EXPECT_FALSE(doc.parse(header.data(), header.size(), error));
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
}

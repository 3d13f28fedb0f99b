/*
 * Tests the platform image layer. loadAppleImage must decode PNG and JPEG by content into
 * malloc'd, premultiplied RGBA buffers, top row first, and refuse other, damaged or oversized
 * files with a printed message and a zero size. writeApplePNG writes straight alpha back. The file
 * also covers the bounds of getPixelRGBA and setPixelRGBA, nearest-cell sampling in
 * resampleFloatGrid, resource lookup through VX_RESOURCE_DIR, and createDirector. Inputs are built
 * with libpng, libjpeg-turbo and zlib, and stdout is captured to check each message.
 */
#include "platform/image/appleImage.h"
#include "platform/image/platformFiles.h"
#include "tests/support/peakMemory.h"
#include "tests/support/pngTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

using rgba = vxtest::straightPixel;
using vxtest::libpngReadRGBA;
using vxtest::libpngWriteRGBA;

// The loader's buffers are released with std::free, so pixelBuffer's unique_ptr calls free rather
// than delete.
struct freeBuffer {
    void operator()(unsigned char* p) const { std::free(p); }
};
using pixelBuffer = std::unique_ptr<unsigned char, freeBuffer>;

// Four bytes per pixel, row-major: for w = 3, pixel (1, 1) starts at (1 * 3 + 1) * 4 = 16.
rgba pixelAt(const unsigned char* buf, int w, int x, int y)
{
    const unsigned char* p = buf + (y * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A PNG of 16-bit samples (big-endian byte pairs, as the rows hold them).
bool write16BitPng(const std::string& path, int w, int h, int colourType, int interlace,
                   std::vector<std::vector<unsigned char>>& rows)
{
    // Each row must hold w times the colour type's channel count times 2 bytes.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 16, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // png_write_image makes the Adam7 passes itself when interlace is set, so the rows are always
    // given whole.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // A failing fclose counts as a failed write, since buffered bytes may not have reached the
    // file.
    return std::fclose(f) == 0;
}

} // namespace

// Checks that rows come out top first and that colour is multiplied by alpha: the orange pixel
// gives 200 * 128 / 255 = 100.4 -> 100, 100 -> 50 and 50 -> 25. The clear pixel's red drops to 0.
TEST(loadAppleImage, DecodesTopRowFirstWithPremultipliedAlpha)
{
    vxtest::TempDir dir;
    // 3 x 2: top row red, half-transparent orange, colour on a clear pixel;
    // bottom row green, blue, white.
    std::vector<rgba> straight = {{255, 0, 0, 255},   {200, 100, 50, 128}, {255, 0, 0, 0},
                                  {0, 255, 0, 255},   {0, 0, 255, 255},    {255, 255, 255, 255}};
    ASSERT_TRUE(libpngWriteRGBA(dir.file("a.png"), 3, 2, straight));

    // Starts at -1 so the test can see that both sizes were written.
    int w = -1, h = -1;
    pixelBuffer buf(loadAppleImage(dir.file("a.png"), w, h));
    ASSERT_TRUE(buf);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    struct expected {
        int x, y;
        rgba c;
    };
    const expected cases[] = {{0, 0, {255, 0, 0, 255}}, {1, 0, {100, 50, 25, 128}}, {2, 0, {0, 0, 0, 0}},
                              {0, 1, {0, 255, 0, 255}}, {1, 1, {0, 0, 255, 255}},   {2, 1, {255, 255, 255, 255}}};
    for (const auto& c : cases) {
        rgba got = pixelAt(buf.get(), w, c.x, c.y);
        EXPECT_EQ(got.r, c.c.r) << c.x << "," << c.y;
        EXPECT_EQ(got.g, c.c.g) << c.x << "," << c.y;
        EXPECT_EQ(got.b, c.c.b) << c.x << "," << c.y;
        EXPECT_EQ(got.a, c.c.a) << c.x << "," << c.y;
    }
    // red is the lowest byte of the pixel word
    EXPECT_EQ(getPixelRGBA(buf.get(), 0, 0, 3, 2), 0xFF0000FFu);
}

TEST(loadAppleImage, DecodesJpegAsOpaquePixels)
{
    vxtest::TempDir dir;
    // 8 x 8 of one flat colour survives JPEG coding within a step or two
    std::vector<unsigned char> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 50;
    }
    std::string bytes;
    // baseline and progressive (whose scans are all kept before the first row)
    for (const int flags : {TJFLAG_PROGRESSIVE, 0}) {
        SCOPED_TRACE(flags);
        tjhandle t = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // Pitch 0 means tightly packed rows; 4:4:4 keeps full chroma and quality 95 keeps the flat
        // colour within the tolerance checked below.
        ASSERT_EQ(tjCompress2(t, rgb.data(), 8, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, flags), 0);
        // bytes keeps the last encoding made, the baseline one (flags 0), which the cut-off checks
        // after the loop reuse.
        bytes.assign(reinterpret_cast<const char*>(jpeg), size);
        tjFree(jpeg);
        tjDestroy(t);
        // named .png on purpose: the content decides the decoder
        ASSERT_TRUE(vxtest::writeFile(dir.file("photo.png"), bytes));

        int w = 0, h = 0;
        pixelBuffer buf(loadAppleImage(dir.file("photo.png"), w, h));
        ASSERT_TRUE(buf);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 8);
        // Checks the last pixel, (7, 7), so the whole buffer was filled.
        const rgba p = pixelAt(buf.get(), w, 7, 7);
        EXPECT_NEAR(p.r, 200, 2);
        EXPECT_NEAR(p.g, 100, 2);
        EXPECT_NEAR(p.b, 50, 2);
        EXPECT_EQ(p.a, 255);
    }

    // a cut-off scan is refused (the decoder would fill the rest with grey),
    // as is a cut-off header
    int w = 0, h = 0;
    // Dropping the last 40 bytes removes the end of the scan and the end marker; the 30-byte head
    // stops before any scan.
    ASSERT_TRUE(vxtest::writeFile(dir.file("cut.jpg"), bytes.substr(0, bytes.size() - 40)));
    ASSERT_TRUE(vxtest::writeFile(dir.file("head.jpg"), bytes.substr(0, 30)));
    // Both loads print their refusal while this capture is alive.
    vxtest::StdoutCapture out;
    pixelBuffer cut(loadAppleImage(dir.file("cut.jpg"), w, h));
    pixelBuffer head(loadAppleImage(dir.file("head.jpg"), w, h));
    EXPECT_FALSE(cut);
    EXPECT_FALSE(head);
    EXPECT_TRUE(out.contains("ERROR! loadAppleImage- Cannot load image: " + dir.file("cut.jpg")));
    EXPECT_TRUE(out.contains("ERROR! loadAppleImage- Cannot load image: " + dir.file("head.jpg")));
}

namespace {

// A 16 x 16 JPEG whose frame header is then made to claim 16384 x 16384:
// its scan runs out within the first row of blocks.
std::string jpegClaimingHugeSize(bool progressive)
{
    std::vector<unsigned char> rgb(16 * 16 * 3);
    // Varied bytes (i * 37, wrapped to 8 bits) give the scan real data rather than one flat
    // colour.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 37);
    tjhandle t = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    const bool made = tjCompress2(t, rgb.data(), 16, 0, 16, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, flags) == 0;
    std::string bytes = made ? std::string(reinterpret_cast<const char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    tjDestroy(t);
    // Finds the SOF2 (progressive) or SOF0 (baseline) frame marker; an empty string is returned if
    // encoding failed or the marker is absent.
    const size_t frame = bytes.find(progressive ? "\xff\xc2" : "\xff\xc0");
    if (frame == std::string::npos)
        return {};
    // marker, length (2), precision (1), then height and width
    bytes[frame + 5] = bytes[frame + 7] = char(0x40);
    bytes[frame + 6] = bytes[frame + 8] = 0;
    return bytes;
}

} // namespace

// A fully decoded 16384 x 16384 RGBA image would need 16384 * 16384 * 4 bytes = 1 GiB, so the
// peak-memory bound shows that the loader refuses before allocating for the claimed size.
TEST(loadAppleImage, JpegClaimingMoreRowsThanItHoldsIsRefusedInLittleMemory)
{
    vxtest::TempDir dir;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        // the reason: the scan ends, or (all scans kept at once) the work is
        // more than the file can fill
        const std::string reason =
            progressive ? "needs more working memory than the file can fill" : "premature end of data segment";
        const std::string bytes = jpegClaimingHugeSize(progressive);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(vxtest::writeFile(dir.file("huge.jpg"), bytes));
        // runMeasured runs the lambda and reports whether it finished, its result, and its peak
        // memory in kB.
        const vxtest::measuredRun run = vxtest::runMeasured([&] {
            vxtest::StdoutCapture out;
            int w = 7, h = 7;
            unsigned char* pixels = loadAppleImage(dir.file("huge.jpg"), w, h);
            std::free(pixels);
            const std::string printed = out.text();
            // Success needs no buffer, both sizes reset from 7 to 0, and both the specific reason
            // and the general refusal printed.
            return !pixels && w == 0 && h == 0 &&
                   printed.find(reason + ": " + dir.file("huge.jpg")) != std::string::npos &&
                   printed.find("ERROR! loadAppleImage- Cannot load image: " + dir.file("huge.jpg")) != std::string::npos;
        });
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(run.value);
        std::cout << bytes.size() << "-byte JPEG claiming 16384 x 16384: peak " << run.peakKB << " kB" << std::endl;
        if (vxtest::kMemoryFiguresHold) {
            EXPECT_GE(run.peakKB, 0);
            // Checked only when vxtest::kMemoryFiguresHold is set; 50 MB is far below the 1 GiB a
            // full decode would take.
            EXPECT_LT(run.peakKB, 50 * 1024);
        }
    }
}

TEST(loadAppleImage, SixteenBitPngSamplesRoundToTheNearestLevel)
{
    vxtest::TempDir dir;
    // 16-bit samples and their nearest 8-bit levels (v / 257 rounded); for the
    // first two the high byte is one level lower
    const uint16_t wide[] = {1680, 16343, 32767, 65407, 0, 65535};
    // Worked values: 1680 / 257 = 6.54 rounds to 7 but its high byte is 6; 16343 / 257 = 63.6
    // rounds to 64 against a high byte of 63; 65407 / 257 = 254.5 rounds to 255.
    const unsigned char narrow[] = {7, 64, 127, 255, 0, 255};
    // 9 x 9 so that every interlace pass has pixels; sample (x, y, c) is
    // wide[(x + 2y + c) % 6]
    const int side = 9;
    std::vector<std::vector<unsigned char>> rows(side, std::vector<unsigned char>(side * 3 * 2));
    for (int y = 0; y < side; ++y) {
        for (int i = 0; i < side * 3; ++i) {
            // i / 3 is the pixel x and i % 3 its channel: for y = 1 and i = 4, x = 1 and c = 1, so
            // the sample is wide[(1 + 2 + 1) % 6] = wide[4] = 0.
            const uint16_t v = wide[(i / 3 + 2 * y + i % 3) % 6];
            // PNG stores 16-bit samples high byte first.
            rows[y][2 * i] = static_cast<unsigned char>(v >> 8);
            rows[y][2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
        }
    }
    for (const int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
        SCOPED_TRACE(interlace);
        ASSERT_TRUE(write16BitPng(dir.file("wide.png"), side, side, PNG_COLOR_TYPE_RGB, interlace, rows));
        int w = 0, h = 0;
        pixelBuffer buf(loadAppleImage(dir.file("wide.png"), w, h));
        ASSERT_TRUE(buf);
        ASSERT_EQ(w, side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const rgba p = pixelAt(buf.get(), w, x, y);
                // The expected channel uses the same index formula as the writer, with narrow in
                // place of wide.
                EXPECT_EQ(p.r, narrow[(x + 2 * y) % 6]) << x << "," << y;
                EXPECT_EQ(p.g, narrow[(x + 2 * y + 1) % 6]) << x << "," << y;
                EXPECT_EQ(p.b, narrow[(x + 2 * y + 2) % 6]) << x << "," << y;
                EXPECT_EQ(p.a, 255);
            }
        }
    }
}

// Only PNG and JPEG content is accepted; a PPM and a BMP, each with a valid-looking header, must
// both be refused with a zero width.
TEST(loadAppleImage, OtherFormatsAreRefused)
{
    vxtest::TempDir dir;
    // binary PPM, 2 x 2; and a BMP header declaring 16 x 9,568,272 pixels
    std::string ppm = "P6\n2 2\n255\n" + std::string(12, '\x40');
    std::string bmp = "BM" + std::string(400, '\0');
    // File size 402, pixel data offset 54, info header size 40, width 16, height 9568272; copied
    // as host-order words, which BMP expects little-endian.
    const uint32_t bmpFields[] = {402, 0, 54, 40, 16, 9568272};
    // Offsets 6 to 9 are the reserved bytes and stay zero.
    std::memcpy(&bmp[2], &bmpFields[0], 4);
    std::memcpy(&bmp[10], &bmpFields[2], 16);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"a.ppm", ppm}, {"a.bmp", bmp}}) {
        ASSERT_TRUE(vxtest::writeFile(dir.file(name), bytes));
        vxtest::StdoutCapture out;
        int w = 7, h = 7;
        unsigned char* buf = loadAppleImage(dir.file(name), w, h);
        const std::string printed = out.text();
        EXPECT_EQ(buf, nullptr) << name;
        std::free(buf);
        EXPECT_EQ(w, 0) << name;
        EXPECT_NE(printed.find("ERROR! loadAppleImage- Cannot load image: " + dir.file(name)), std::string::npos);
    }
}

namespace {

// A PNG signature and IHDR chunk (CRC included) claiming w x h, then one
// empty IDAT and IEND: the header alone is valid.
std::string pngHeaderOnly(uint32_t w, uint32_t h)
{
    // PNG stores lengths, sizes and CRCs big-endian.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        // A PNG chunk CRC covers the type and data but not the length.
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
        return be32(uint32_t(data.size())) + body + be32(crc);
    };
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace 0.
    const std::string ihdr = be32(w) + be32(h) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") + chunk("IEND", "");
}

} // namespace

TEST(loadAppleImage, ImagesBeyondTheSideLimitAreRefusedFromTheHeader)
{
    vxtest::TempDir dir;
    // 16385 exceeds the limit by one on each side in turn; 200000 x 200000 is 4 x 10^10 pixels,
    // beyond any 32-bit integer. The empty IDAT means the refusal must come from the header alone.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{16385, 2}, {2, 16385}, {200000, 200000}}) {
        ASSERT_TRUE(vxtest::writeFile(dir.file("big.png"), pngHeaderOnly(w, h)));
        vxtest::StdoutCapture out;
        int rw = 7, rh = 7;
        unsigned char* buf = loadAppleImage(dir.file("big.png"), rw, rh);
        const std::string printed = out.text();
        EXPECT_EQ(buf, nullptr);
        std::free(buf);
        EXPECT_EQ(rw, 0);
        EXPECT_NE(printed.find("ERROR! loadAppleImage- Image of " + std::to_string(w) + " x " + std::to_string(h) +
                               " pixels is larger than 16384 x 16384: "),
                  std::string::npos)
            << printed;
    }
}

// Writing the same byte twice makes each 16-bit sample v * 257, which narrows exactly to v, so
// only premultiplication changes the values.
TEST(loadAppleImage, InterlacedAnd16BitPngsDecodePremultiplied)
{
    vxtest::TempDir dir;
    // 3 x 3, 16 bits a channel, Adam7: every pixel (x, y) = (x * 100, y * 100, 0) at alpha 128
    std::vector<std::vector<unsigned char>> rows(3, std::vector<unsigned char>(3 * 8));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            unsigned char* p = rows[y].data() + x * 8;
            p[0] = p[1] = static_cast<unsigned char>(x * 100);
            p[2] = p[3] = static_cast<unsigned char>(y * 100);
            p[4] = p[5] = 0;
            p[6] = p[7] = 128;
        }
    }
    ASSERT_TRUE(write16BitPng(dir.file("i.png"), 3, 3, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, rows));

    int w = 0, h = 0;
    pixelBuffer buf(loadAppleImage(dir.file("i.png"), w, h));
    ASSERT_TRUE(buf);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const rgba p = pixelAt(buf.get(), w, x, y);
            EXPECT_EQ(p.a, 128);
            // For x = 2: 200 * 128 / 255 = 100.4, so 100 within one level.
            EXPECT_NEAR(p.r, x * 100 * 128 / 255, 1) << x << "," << y;
            EXPECT_NEAR(p.g, y * 100 * 128 / 255, 1) << x << "," << y;
        }
    }
}

TEST(loadAppleImage, UndecodableFilesGiveNoPixelsAndZeroSize)
{
    vxtest::TempDir dir;
    // The signature followed by 10 bytes of text, with the length given explicitly.
    ASSERT_TRUE(vxtest::writeFile(dir.file("garbage.png"), std::string("\x89PNG\r\n\x1a\nnot really", 18)));
    std::vector<rgba> px(16, {1, 2, 3, 255});
    ASSERT_TRUE(libpngWriteRGBA(dir.file("whole.png"), 4, 4, px));
    std::string whole = vxtest::readFile(dir.file("whole.png"));
    // Half of a valid PNG: the header is intact but the image data is cut off.
    ASSERT_TRUE(vxtest::writeFile(dir.file("truncated.png"), whole.substr(0, whole.size() / 2)));
    ASSERT_TRUE(vxtest::writeFile(dir.file("empty.png"), ""));

    for (const char* name : {"missing.png", "garbage.png", "truncated.png", "empty.png"}) {
        vxtest::StdoutCapture out;
        // Starts at 77 so the reset to 0 is visible; missing.png is never created.
        int w = 77, h = 77;
        unsigned char* buf = loadAppleImage(dir.file(name), w, h);
        EXPECT_EQ(buf, nullptr) << name;
        std::free(buf);
        EXPECT_EQ(w, 0) << name;
        EXPECT_EQ(h, 0) << name;
        EXPECT_TRUE(out.contains("ERROR! loadAppleImage- Cannot load image: " + dir.file(name) + "\n")) << name;
    }
}

// A 1 x 10 image decodes far enough to report its size, but the bitmap step refuses anything under
// two pixels on either side.
TEST(loadAppleImage, ImageNarrowerThanTwoPixelsReportsItsSizeButGivesNoPixels)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(libpngWriteRGBA(dir.file("thin.png"), 1, 10, std::vector<rgba>(10, {9, 9, 9, 255})));
    vxtest::StdoutCapture out;
    int w = 0, h = 0;
    unsigned char* buf = loadAppleImage(dir.file("thin.png"), w, h);
    EXPECT_EQ(buf, nullptr);
    std::free(buf);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 10);
    EXPECT_TRUE(out.contains("ERROR! getRawBitmapData() could not load image! (width < 2) || (height < 2)!\n"));
}

TEST(writeApplePNG, WritesStraightAlphaTopRowFirstAndRoundTrips)
{
    vxtest::TempDir dir;
    // premultiplied input: opaque red, half-alpha grey (64 of 128), clear, opaque blue
    const unsigned char premul[] = {255, 0, 0, 255, 64, 64, 64, 128, 0, 0, 0, 0, 0, 0, 255, 255};
    // writeApplePNG divides the colour by alpha: 64 * 255 / 128 = 127.5 becomes 128 in the file.
    ASSERT_TRUE(writeApplePNG(dir.file("out.png"), premul, 2, 2));

    int w = 0, h = 0;
    std::vector<rgba> straight = libpngReadRGBA(dir.file("out.png"), w, h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(straight[0].r, 255);
    EXPECT_EQ(straight[1].r, 128); // 64 * 255 / 128 rounded
    EXPECT_EQ(straight[1].a, 128);
    EXPECT_EQ(straight[2].a, 0);
    EXPECT_EQ(straight[3].b, 255);

    pixelBuffer back(loadAppleImage(dir.file("out.png"), w, h));
    ASSERT_TRUE(back);
    // Loading back multiplies again, so each byte may drift by one level from rounding in both
    // directions.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(back.get()[i], premul[i], 1) << "byte " << i;
    }
}

TEST(writeApplePNG, FailuresReturnFalseWithAMessageAndLeaveTheTargetAlone)
{
    vxtest::TempDir dir;
    const unsigned char px[16] = {};
    ASSERT_TRUE(vxtest::writeFile(dir.file("keep.png"), "old"));
    {
        vxtest::StdoutCapture out;
        // A null buffer or zero width is refused before the existing file is touched, so keep.png
        // still reads "old".
        EXPECT_FALSE(writeApplePNG(dir.file("keep.png"), nullptr, 2, 2));
        EXPECT_FALSE(writeApplePNG(dir.file("keep.png"), px, 0, 2));
        EXPECT_TRUE(out.contains("ERROR! writeApplePNG() - "));
    }
    EXPECT_EQ(vxtest::readFile(dir.file("keep.png")), "old");
    {
        vxtest::StdoutCapture out;
        // A missing parent folder is refused with the full path in the message.
        EXPECT_FALSE(writeApplePNG(dir.file("no/such/folder/a.png"), px, 2, 2));
        EXPECT_TRUE(out.contains("ERROR! writeApplePNG() - Cannot write file: " + dir.file("no/such/folder/a.png")));
    }
}

TEST(pixelRGBA, ReadsAndWritesLittleEndianWordsInsideTheBufferOnly)
{
    std::vector<unsigned char> buf(2 * 3 * 4, 0);
    // Pixel (1, 2) of a 2 x 3 buffer starts at (2 * 2 + 1) * 4 = 20; the word is stored low byte
    // first.
    setPixelRGBA(buf.data(), 1, 2, 2, 3, 0x44332211u);
    EXPECT_EQ(buf[(2 * 2 + 1) * 4 + 0], 0x11);
    EXPECT_EQ(buf[(2 * 2 + 1) * 4 + 3], 0x44);
    EXPECT_EQ(getPixelRGBA(buf.data(), 1, 2, 2, 3), 0x44332211u);

    std::vector<unsigned char> before = buf;
    // x = 2 equals the width and y = 3 the height, so both are outside: no byte changes and reads
    // give 0.
    setPixelRGBA(buf.data(), 2, 0, 2, 3, 0xFFFFFFFFu);
    setPixelRGBA(buf.data(), 0, 3, 2, 3, 0xFFFFFFFFu);
    EXPECT_EQ(buf, before);
    EXPECT_EQ(getPixelRGBA(buf.data(), 2, 0, 2, 3), 0u);
    EXPECT_EQ(getPixelRGBA(buf.data(), 0, 3, 2, 3), 0u);
}

namespace {
std::vector<float> grid4x4()
{
    std::vector<float> g(16);
    for (int i = 0; i < 16; ++i) {
        // cell (x, y) holds y * 4 + x, so every value names its own position.
        g[i] = static_cast<float>(i); // cell (x, y) holds y * 4 + x
    }
    return g;
}
} // namespace

TEST(resampleFloatGrid, ScaleOneCopiesAndHalfPicksTheOuterCells)
{
    std::vector<float> g = grid4x4();
    int W = 0, H = 0;
    float* same = resampleFloatGrid(g.data(), 4, 4, W, H, 1.f);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(W, 4);
    EXPECT_EQ(H, 4);
    EXPECT_EQ(std::vector<float>(same, same + 16), g);
    std::free(same);

    float* half = resampleFloatGrid(g.data(), 4, 4, W, H, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(W, 2);
    EXPECT_EQ(H, 2);
    // Half of 4 is 2, and the corners 0, 3, 12 and 15 are picked, so the first and last output
    // cells land on the first and last input cells.
    EXPECT_EQ(std::vector<float>(half, half + 4), (std::vector<float>{0.f, 3.f, 12.f, 15.f}));
    std::free(half);
}

TEST(resampleFloatGrid, SizesOneAndZeroAreHandled)
{
    std::vector<float> g = grid4x4();
    int W = -1, H = -1;
    // 0.25 of 4 cells is exactly 1, and the single cell is taken from (0, 0).
    float* one = resampleFloatGrid(g.data(), 4, 4, W, H, 0.25f);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(W, 1);
    EXPECT_EQ(H, 1);
    EXPECT_EQ(one[0], 0.f);
    std::free(one);

    // one row of 8: only the height shrinks to 1
    std::vector<float> row = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17};
    float* flat = resampleFloatGrid(row.data(), 8, 2, W, H, 0.5f);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(W, 4);
    EXPECT_EQ(H, 1);
    // The picked columns match i * 7 / 3 rounded: 0, 2.33, 4.67 and 7 give 0, 2, 5 and 7, all from
    // row 0.
    EXPECT_EQ(std::vector<float>(flat, flat + 4), (std::vector<float>{0.f, 2.f, 5.f, 7.f}));
    std::free(flat);

    // 0.2 of 4 cells is under one, so it is refused like 0 and negative scales, with both sizes
    // set to 0.
    for (float s : {0.f, 0.2f, -1.f}) {
        EXPECT_EQ(resampleFloatGrid(g.data(), 4, 4, W, H, s), nullptr) << s;
        EXPECT_EQ(W, 0);
        EXPECT_EQ(H, 0);
    }
    EXPECT_EQ(resampleFloatGrid(nullptr, 4, 4, W, H, 1.f), nullptr);
}

TEST(resampleFloatGrid, KeepsRGBAPixelWordsBitForBit)
{
    // pixel words that are NaN patterns as floats must survive the copy
    std::vector<uint32_t> px = {0xFFFF00FFu, 0x7FC00001u, 0x00000000u, 0xFF800001u};
    int W = 0, H = 0;
    // Scale 2 turns the 2 x 2 words into 4 x 4; the floats are only read as bits.
    float* big = resampleFloatGrid(reinterpret_cast<const float*>(px.data()), 2, 2, W, H, 2.f);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(W, 4);
    const auto* words = reinterpret_cast<const unsigned char*>(big);
    // (3, 0) of the result comes from source (1, 0), word px[1]; (3, 3) comes from px[3].
    EXPECT_EQ(getPixelRGBA(words, 3, 0, 4, 4), 0x7FC00001u);
    EXPECT_EQ(getPixelRGBA(words, 3, 3, 4, 4), 0xFF800001u);
    std::free(big);
}

TEST(getResourcePathString, FindsFilesInTheResourceFolderAndWarnsOtherwise)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.file("shader.vsh"), "x"));
    ASSERT_TRUE(vxtest::writeFile(dir.file("README"), "x"));
    // The final 1 lets setenv overwrite an existing value; the variable is removed at the end so
    // other tests do not see it.
    setenv("VX_RESOURCE_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(getResourcePathString("shader", "vsh"), dir.file("shader.vsh"));
    // An empty extension gives the bare name, with no trailing dot.
    EXPECT_EQ(getResourcePathString("README", ""), dir.file("README"));
    {
        vxtest::StdoutCapture out;
        EXPECT_EQ(getResourcePathString("absent", "png"), "");
        EXPECT_TRUE(out.contains("getResourcePathString() - WARNING! No file found in resource! File is: absent\n"));
    }
    unsetenv("VX_RESOURCE_DIR");
}

TEST(createDirector, CreatesNestedFoldersAndReportsFailure)
{
    vxtest::TempDir dir;
    {
        vxtest::StdoutCapture out;
        EXPECT_TRUE(createDirector(dir.file("a/b/c")));
        EXPECT_TRUE(out.contains("createDirector() - Created: " + dir.file("a/b/c") + "\n"));
    }
    // A folder that already exists counts as success.
    EXPECT_TRUE(createDirector(dir.file("a/b/c"))); // already there
    ASSERT_TRUE(vxtest::writeFile(dir.file("file"), "x"));
    vxtest::StdoutCapture out;
    EXPECT_FALSE(createDirector(dir.file("file")));
    // A path under a regular file fails too; neither failure prints "Created".
    EXPECT_FALSE(createDirector(dir.file("file/sub")));
    std::string text = out.text();
    EXPECT_NE(text.find("Error: Create folder failed " + dir.file("file")), std::string::npos);
    EXPECT_EQ(text.find("Created"), std::string::npos);
}

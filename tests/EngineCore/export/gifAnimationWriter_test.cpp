/*
 * Exercises the GIF animation writer through its open, add-frame and close functions, and checks
 * each result by decoding the written file with giflib and the shared export test helpers.
 * writeGif wraps the required call order: open with the first frame's size, or 8 by 8 when there
 * are no frames, then add each frame, then close; it returns false at the first step that fails.
 * The tests cover frame delay, disposal, transparency and the looping block, refusal by a writer
 * that is not open or gets a frame of another size, exact colour round trips, and a batch path
 * whose output must match frames added one at a time byte for byte.
 */
#include "EngineCore/export/gifAnimationWriter.h"

#include "tests/EngineCore/export/exportTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace exporttest;

namespace {

// openDelay defaults to 2, which the first test reads back as every frame's delay; passing 0 gives
// a file without a looping block.
bool writeGif(const std::string& path, const std::vector<std::shared_ptr<bitmap_image>>& frames, bool dither,
              uint32_t openDelay = 2)
{
    gifAnimationWriter writer;
    const int w = frames.empty() ? 8 : frames[0]->getWidth();
    const int h = frames.empty() ? 8 : frames[0]->getHeight();
    if (!openGifAnimation(&writer, path, w, h, openDelay)) {
        return false;
    }
    for (const auto& f : frames) {
        // Each frame is passed with the first frame's width and height, so a wrongly sized bitmap
        // is not caught by this helper.
        if (!addGifAnimationFrame(&writer, f->getData(), w, h, 2, 8, dither)) {
            return false;
        }
    }
    return closeGifAnimation(&writer);
}

// Scans the first image's extension blocks for an 11-byte application block with the expected
// identifier, followed by a 3-byte sub-block whose first byte is 1. The loop stops one block short
// of the end because a match also reads the block after it.
bool hasLoopBlock(const GifFileType* gif, int* loopCount)
{
    if (gif->ImageCount == 0) {
        return false;
    }
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& b = first.ExtensionBlocks[i];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0") {
            const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
            if (data.ByteCount == 3 && data.Bytes[0] == 1) {
                *loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
                return true;
            }
        }
    }
    return false;
}

// The bool parameter is the dither flag handed to writeGif, so each test body runs once for each
// colour path.
class gifWriterTest : public ::testing::TestWithParam<bool> {
protected:
    vxtest::TempDir dir;
};

} // namespace

TEST(gifAnimationWriter, FramesCarryDelayTwoDisposePreviousTransparentZeroAndLoopForever)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("anim.gif");
    ASSERT_TRUE(writeGif(path, {solidFrame(16, 12, {255, 0, 0, 255}), solidFrame(16, 12, {0, 0, 255, 255})}, false));

    // Frames are two solid 16 by 12 colours without dithering, so every per-frame property below
    // must be identical for both.
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 16);
    EXPECT_EQ(gif->SHeight, 12);
    ASSERT_EQ(gif->ImageCount, 2);
    int loops = -1;
    ASSERT_TRUE(hasLoopBlock(gif.get(), &loops));
    EXPECT_EQ(loops, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, 2);
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_PREVIOUS);
        EXPECT_EQ(gcb.TransparentColor, 0);
        const ColorMapObject* map = gif->SavedImages[i].ImageDesc.ColorMap;
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->ColorCount, 256);
        // Entry 0 is the transparent slot, and its red, green and blue must all be 0 for the sum
        // to be 0.
        EXPECT_EQ(map->Colors[0].Red + map->Colors[0].Green + map->Colors[0].Blue, 0);
    }

    // The giflib checks above always run; only the external identify cross-check is skipped.
    if (!haveTool("identify")) {
        GTEST_SKIP() << "ImageMagick identify not installed";
    }
    // The format prints delay and disposal once per frame, so two frames give two identical lines.
    EXPECT_EQ(runTool("identify -format '%T %D\\n' " + quoted(path)), "2 Previous\n2 Previous\n");
}

TEST(gifAnimationWriter, OpeningWithDelayZeroWritesNoLoopBlock)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("once.gif");
    ASSERT_TRUE(writeGif(path, {solidFrame(4, 4, {9, 9, 9, 255})}, false, 0));
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    int loops = -1;
    // The frame content does not matter here; only the opening delay of 0 decides that the block
    // is left out.
    EXPECT_FALSE(hasLoopBlock(gif.get(), &loops));
}

TEST(gifAnimationWriter, ClosedWriterRefusesFramesAndClose)
{
    // A default-constructed writer has never been opened, so both add and close must fail.
    gifAnimationWriter writer;
    const unsigned char pixel[4] = {1, 2, 3, 255};
    EXPECT_FALSE(addGifAnimationFrame(&writer, pixel, 1, 1, 2, 8, false));
    EXPECT_FALSE(closeGifAnimation(&writer));

    vxtest::TempDir dir;
    const std::string path = dir.file("missing/anim.gif");
    vxtest::StdoutCapture out;
    // The parent directory does not exist, so opening fails, prints the error, and leaves the
    // writer as unusable as before.
    EXPECT_FALSE(openGifAnimation(&writer, path, 4, 4, 2));
    EXPECT_TRUE(out.contains("ERROR! openGifAnimation() - Cannot open file"));
    EXPECT_FALSE(addGifAnimationFrame(&writer, pixel, 1, 1, 2, 8, false));
    EXPECT_FALSE(closeGifAnimation(&writer));
}

TEST(gifAnimationWriter, FrameOfAnotherSizeIsRefused)
{
    vxtest::TempDir dir;
    gifAnimationWriter writer;
    ASSERT_TRUE(openGifAnimation(&writer, dir.file("a.gif"), 8, 8, 2));
    auto small = solidFrame(4, 4, {1, 2, 3, 255});
    vxtest::StdoutCapture out;
    // The writer was opened for 8 by 8, but the frame is described as 4 by 4, so the add is
    // refused.
    EXPECT_FALSE(addGifAnimationFrame(&writer, small->getData(), 4, 4, 2, 8, false));
    EXPECT_TRUE(out.contains("does not fit"));
}

// 255 distinct colours, one per 7-bit cell, scattered at random over a frame
// big enough that the LZW table fills and restarts several times.
TEST(gifAnimationWriter, FrameOfAtMost255ColoursDecodesExactly)
{
    // Entry i gets red (i%16)*16+6, green (i/16)*16 and blue (i*7%32)*8. For example, i=17 gives
    // (22, 16, 184). Red and green alone already tell all 255 entries apart.
    std::vector<rgba> palette;
    for (int i = 0; i < 255; ++i) {
        palette.push_back({static_cast<unsigned char>((i % 16) * 16 + 6), static_cast<unsigned char>((i / 16) * 16),
                           static_cast<unsigned char>((i * 7 % 32) * 8), 255});
    }
    // The fixed seed gives the same scatter on every run, so a failing coordinate can be
    // reproduced.
    std::mt19937 rng(5);
    std::vector<int> pick(300 * 200);
    for (auto& p : pick) {
        p = static_cast<int>(rng() % 255);
    }
    auto frame = makeFrame(300, 200, [&](int x, int y) { return palette[static_cast<size_t>(pick[y * 300 + x])]; });

    vxtest::TempDir dir;
    const std::string path = dir.file("exact.gif");
    ASSERT_TRUE(writeGif(path, {frame}, false));
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 1);
    std::set<int> entries;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            int entry = -1;
            // Passing the entry pointer also returns the colour-table index that the pixel decoded
            // from.
            const GifColorType c = gifColour(gif.get(), 0, x, y, &entry);
            const rgba& want = palette[static_cast<size_t>(pick[y * 300 + x])];
            ASSERT_EQ(c.Red, want[0]) << x << "," << y;
            ASSERT_EQ(c.Green, want[1]) << x << "," << y;
            ASSERT_EQ(c.Blue, want[2]) << x << "," << y;
            entries.insert(entry);
        }
    }
    // 255 distinct indices with none of them 0 means the colours occupy entries 1 to 255 of the
    // 256.
    EXPECT_EQ(entries.size(), 255u);
    EXPECT_EQ(entries.count(0), 0u); // opaque pixels never use the transparent entry
}

TEST_P(gifWriterTest, PureRedAndPureBlueFramesKeepTheirColours)
{
    const std::string path = dir.file("rb.gif");
    ASSERT_TRUE(writeGif(path, {solidFrame(10, 10, {255, 0, 0, 255}), solidFrame(10, 10, {0, 0, 255, 255})},
                         GetParam()));
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 2);
    // One sample per frame is enough because each frame is a single colour; the primaries must
    // survive even on the dithered path.
    const GifColorType red = gifColour(gif.get(), 0, 3, 4);
    const GifColorType blue = gifColour(gif.get(), 1, 3, 4);
    EXPECT_EQ((std::array<int, 3>{red.Red, red.Green, red.Blue}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{blue.Red, blue.Green, blue.Blue}), (std::array<int, 3>{0, 0, 255}));
}

TEST_P(gifWriterTest, AlphaZeroDecodesTransparentAndAnyOtherAlphaOpaque)
{
    // Left half transparent whatever its colour, right half alpha 1 and 255.
    auto frame = makeFrame(20, 6, [](int x, int y) -> rgba {
        if (x < 10) {
            return {200, 150, 100, 0};
        }
        // Odd rows use alpha 1, to show that only alpha 0 maps to the transparent entry.
        return {0, 200, 0, static_cast<unsigned char>(y % 2 ? 1 : 255)};
    });
    const std::string path = dir.file("alpha.gif");
    ASSERT_TRUE(writeGif(path, {frame, solidFrame(20, 6, {0, 0, 0, 0})}, GetParam()));
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 2);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 20; ++x) {
            int entry = -1;
            const GifColorType c = gifColour(gif.get(), 0, x, y, &entry);
            if (x < 10) {
                EXPECT_EQ(entry, 0) << x << "," << y;
            } else {
                EXPECT_NE(entry, 0) << x << "," << y;
                EXPECT_EQ((std::array<int, 3>{c.Red, c.Green, c.Blue}), (std::array<int, 3>{0, 200, 0}));
            }
            int clear = -1;
            // The second frame is fully alpha 0, so every pixel must decode to entry 0.
            gifColour(gif.get(), 1, x, y, &clear);
            EXPECT_EQ(clear, 0);
        }
    }
}

// Names the two instances Quantised for false and Dithered for true.
INSTANTIATE_TEST_SUITE_P(BothColourPaths, gifWriterTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Dithered" : "Quantised";
                         });

TEST(gifAnimationWriter, DitheredTableHoldsTheDarkestAndLightestColoursAtEntries1And255)
{
    // Red runs from 20 to 209, green from 30 to 156 and blue from 40 to 166. The darkest pixel is
    // at (0,0) and the lightest at (63,63).
    auto frame = makeFrame(64, 64, [](int x, int y) -> rgba {
        return {static_cast<unsigned char>(20 + x * 3), static_cast<unsigned char>(30 + y * 2),
                static_cast<unsigned char>(40 + (x + y)), 255};
    });
    vxtest::TempDir dir;
    const std::string path = dir.file("dither.gif");
    ASSERT_TRUE(writeGif(path, {frame}, true));
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    const ColorMapObject* map = gif->SavedImages[0].ImageDesc.ColorMap;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ((std::array<int, 3>{map->Colors[1].Red, map->Colors[1].Green, map->Colors[1].Blue}),
              (std::array<int, 3>{20, 30, 40}));
    // The expected values are (209, 156, 166), the pixel at x = y = 63.
    EXPECT_EQ((std::array<int, 3>{map->Colors[255].Red, map->Colors[255].Green, map->Colors[255].Blue}),
              (std::array<int, 3>{20 + 63 * 3, 30 + 63 * 2, 40 + 126}));
}

TEST(gifAnimationWriter, FramesEncodedOnWorkerThreadsMatchFramesAddedOneByOne)
{
    std::vector<std::shared_ptr<bitmap_image>> frames;
    std::vector<const uint8_t*> pixels;
    for (int i = 0; i < 7; ++i) {
        // Seven 48 by 40 frames, each with alpha 0 down column x == i, so every frame differs and
        // carries some transparency.
        frames.push_back(makeFrame(48, 40, [i](int x, int y) -> rgba {
            return {static_cast<unsigned char>(x * 5 + i * 20), static_cast<unsigned char>(y * 6),
                    static_cast<unsigned char>((x * y + i) % 256), static_cast<unsigned char>(x == i ? 0 : 255)};
        }));
        pixels.push_back(frames.back()->getData());
    }
    vxtest::TempDir dir;
    for (bool dither : {false, true}) {
        // single.gif is rewritten on each pass and is the reference for that pass's dither
        // setting.
        ASSERT_TRUE(writeGif(dir.file("single.gif"), frames, dither));
        gifAnimationWriter writer;
        ASSERT_TRUE(openGifAnimation(&writer, dir.file("batch.gif"), 48, 40, 2));
        std::vector<size_t> written;
        // The callback receives each frame index as it is written; returning true continues with
        // the next frame.
        ASSERT_TRUE(addGifAnimationFrames(&writer, pixels, 48, 40, 2, 8, dither, [&](size_t i) {
            written.push_back(i);
            return true;
        }));
        ASSERT_TRUE(closeGifAnimation(&writer));
        // Indices must arrive in order, 0 through 6, even though encoding runs on worker threads.
        EXPECT_EQ(written, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(vxtest::readBytes(dir.file("batch.gif")), vxtest::readBytes(dir.file("single.gif")))
            << (dither ? "dithered" : "quantised");

        // A stop after the third frame leaves exactly three.
        ASSERT_TRUE(openGifAnimation(&writer, dir.file("stopped.gif"), 48, 40, 2));
        // The callback returns false for index 2; that frame is still written, so three frames
        // remain.
        ASSERT_TRUE(addGifAnimationFrames(&writer, pixels, 48, 40, 2, 8, dither, [](size_t i) { return i < 2; }));
        ASSERT_TRUE(closeGifAnimation(&writer));
        gifFile gif = slurpGif(dir.file("stopped.gif"));
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->ImageCount, 3);
    }
}

/*
 * Tests movieReader on movies generated from filter-graph descriptions by the test support code.
 * The suite builds one lossless grey-ramp movie in which each frame's grey level encodes its frame
 * number, so a decoded pixel shows which frame a seek landed on. The tests cover size and timing,
 * BGRA pixels in padded rows, exact seeking in both directions, sequential decoding without extra
 * seeks, and refusal of files that are not movies. The seek and decode counters expose the
 * reader's internal work to the tests.
 */
#include "platform/video/movieReader.h"

#include "tests/support/movieTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The frame number a grey-ramp pixel (level 2 N) stands for.
int frameNumberOf(const movieFrame& frame, int x, int y)
{
    // Pixels are 4 bytes each, with rows rowBytes apart. Only the green byte is read: level 76
    // rounds to frame 38. With 100 frames, every level 2N stays below 256.
    const uint8_t* p = frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.rowBytes) + x * 4;
    return static_cast<int>(std::lround(p[1] / 2.0));
}

class movieReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder and the ramp movie are created once per suite and shared by its tests.
        // TearDownTestSuite deletes the folder.
        dir = new vxtest::TempDir();
        // 4 s at 25 fps, a key frame every 25 frames, lossless luma.
        rampPath = dir->file("ramp.mov");
        // Lossless encoding keeps each grey level exact, so halving and rounding always lands on
        // the right frame.
        ASSERT_TRUE(vxtest::makeTestMovie(rampPath, vxtest::greyRampGraph(100, 60, 25, 4.0), 25, "-qp 0"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static vxtest::TempDir* dir;
    static std::string rampPath;
};

vxtest::TempDir* movieReaderTest::dir = nullptr;
std::string movieReaderTest::rampPath;

TEST_F(movieReaderTest, OpensATestPatternMovieWithItsSizeAndTiming)
{
    const std::string path = dir->file("testsrc.mp4");
    ASSERT_TRUE(vxtest::makeTestMovie(path, "testsrc=size=320x240:rate=25:duration=2"));
    movieReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    EXPECT_EQ(reader.getWidth(), 320);
    EXPECT_EQ(reader.getHeight(), 240);
    EXPECT_NEAR(reader.getStartTime(), 0.0, 1e-6);
    EXPECT_NEAR(reader.getDuration(), 2.0, 0.05);

    movieFrame frame;
    ASSERT_TRUE(reader.readFrameAt(1.0, frame));
    EXPECT_EQ(frame.width, 320);
    EXPECT_GE(frame.rowBytes, 320 * 4);
    // At 25 fps frame 25 starts at exactly 1.0 s, so the reported time matches within 1e-6.
    EXPECT_NEAR(frame.time, 1.0, 1e-6);
    // testsrc is opaque and mostly bright colour bars.
    uint64_t sum = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.pixels + static_cast<size_t>(y) * frame.rowBytes + x * 4;
            ASSERT_EQ(p[3], 255);
            sum += p[0] + p[1] + p[2];
        }
    // The average of the three colour bytes summed per pixel must exceed 150.
    EXPECT_GT(sum / (320u * 240u), 150u);
}

TEST_F(movieReaderTest, RowsArePaddedAndPixelsAreBlueGreenRedAlpha)
{
    const std::string path = dir->file("orange.mov");
    ASSERT_TRUE(vxtest::makeTestMovie(path, "color=c=0xFF8000:s=100x20:r=10:d=1"));
    movieReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    movieFrame frame;
    ASSERT_TRUE(reader.readFrameAt(0.0, frame));
    // 400 bytes of picture in rows of 448: callers must use rowBytes.
    EXPECT_EQ(frame.rowBytes, 448);
    const uint8_t* p = frame.pixels + static_cast<size_t>(10) * frame.rowBytes + 50 * 4;
    EXPECT_LT(p[0], 30);              // blue
    EXPECT_NEAR(p[1], 128, 12);       // green
    EXPECT_GT(p[2], 230);             // red
    EXPECT_EQ(p[3], 255);
}

TEST_F(movieReaderTest, SeeksExactlyToTheFrameShowingAtATimeInEitherDirection)
{
    movieReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(rampPath, error)) << error;
    struct seekCase {
        double time;
        int frame;
    };
    // Frames start every 0.04 s; a time between two shows the earlier one.
    const seekCase cases[] = {{1.52, 38}, {0.4, 10}, {3.0, 75}, {0.0, 0}, {1.539, 38}, {2.999, 74}, {-1.0, 0},
                              {100.0, 99}};
    for (const seekCase& c : cases) {
        movieFrame frame;
        ASSERT_TRUE(reader.readFrameAt(c.time, frame)) << c.time;
        EXPECT_EQ(frameNumberOf(frame, 50, 30), c.frame) << c.time;
        // The frame time is checked only for in-range times, because a clamped request cannot
        // report its own time.
        if (c.time >= 0.0 && c.time < 4.0) {
            EXPECT_NEAR(frame.time, c.frame * 0.04, 1e-6) << c.time;
        }
    }
}

TEST_F(movieReaderTest, PlaybackStepsDecodeOnWithoutSeeking)
{
    movieReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(rampPath, error)) << error;
    movieFrame frame;
    ASSERT_TRUE(reader.readFrameAt(0.5, frame));
    // The seek count is taken after the first read, so only the 20 steps that follow are measured.
    // Those steps advance from 0.5 to 1.3 s, one frame each.
    const int64_t seeks = reader.getSeekCount();
    for (int i = 1; i <= 20; ++i) {
        const double t = 0.5 + i * 0.04;
        ASSERT_TRUE(reader.readFrameAt(t, frame));
        // The small epsilon keeps floor from dropping a frame when t/0.04 lands just below a whole
        // number in floating point.
        EXPECT_EQ(frameNumberOf(frame, 10, 10), static_cast<int>(std::floor(t / 0.04 + 1e-9))) << t;
    }
    EXPECT_EQ(reader.getSeekCount(), seeks);
    // The same time again decodes nothing.
    const int64_t decoded = reader.getDecodedFrameCount();
    // 1.3 s is the time of the last step, so its frame is already decoded.
    ASSERT_TRUE(reader.readFrameAt(1.3, frame));
    EXPECT_EQ(reader.getDecodedFrameCount(), decoded);
}

TEST_F(movieReaderTest, RefusesFilesThatAreNotMovies)
{
    const std::string text = dir->file("notes.mov");
    ASSERT_TRUE(vxtest::writeFile(text, "this is not a movie"));
    // A missing path and a text file must both fail with an error message, leave the reader
    // closed, and make reads fail.
    for (const std::string& path : {dir->file("missing.mov"), text}) {
        movieReader reader;
        std::string error;
        EXPECT_FALSE(reader.open(path, error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(reader.isOpen());
        movieFrame frame;
        EXPECT_FALSE(reader.readFrameAt(0.0, frame));
    }
}

} // namespace

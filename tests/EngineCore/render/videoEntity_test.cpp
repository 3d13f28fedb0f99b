// The movie entity over movies made by ffmpeg, and the BMP writer.
#include "EngineCore/render/renderVideoEntity.h"
#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/movieTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rendertest;

namespace {

// Fixture sharing two movies across the suite: SetUpTestSuite makes them once in one temporary
// folder, and each test adds its own entity drawn with the swizzle program that SetUp builds.
class videoEntityTest : public renderManagerTest {
protected:
    static void SetUpTestSuite()
    {
        // The folder is a raw pointer held in a static so that it outlives each test; it is freed
        // only in TearDownTestSuite, and both movie paths point inside it.
        dir = new vxtest::TempDir();
        // 10 s; and a picture of four quadrants (red, blue above green, red),
        // 100 pixels wide so that the reader's rows carry padding: rows read
        // at the wrong stride shear the quadrants into each other.
        tenSeconds = dir->file("ten.mov");
        // Ten seconds at 10 frames a second gives the movie range of 0 to 10 s that the range test
        // reads back.
        ASSERT_TRUE(vxtest::makeTestMovie(tenSeconds, "testsrc=size=32x24:rate=10:duration=10"));
        quadrants = dir->file("quadrants.mov");
        // Red base, a blue box over the top-right quarter and a lime box over the bottom-left
        // quarter, in picture rows counted from the top: red top-left, blue top-right, green
        // bottom-left, red bottom-right.
        ASSERT_TRUE(vxtest::makeTestMovie(quadrants, "color=c=red:s=100x60:r=10:d=1,"
                                                     "drawbox=x=50:y=0:w=50:h=30:color=blue:t=fill,"
                                                     "drawbox=x=0:y=30:w=50:h=30:color=lime:t=fill"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        renderManagerTest::SetUp();
        // Swallows whatever the shader loading prints; the capture ends when SetUp returns.
        vxtest::StdoutCapture quiet;
        swizzle = manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                      "base_texture_colour_vary_ambient_swizzled_fshader");
        swizzle->tagName = "Swizzle Texture Program";
        // Built here so that the swizzle program is compiled before any test draws with it.
        manager->shaders->buildAllIfNeeded();
    }
    // Adds the entity and draws until its movie is open and its range known.
    renderVideoEntity* addLoaded(const std::string& path)
    {
        // One frame is drawn before waitForLoad and one after it, so a draw happens after the load
        // has finished; the failure test repeats the same order by hand.
        auto* video = static_cast<renderVideoEntity*>(
            manager->addRenderEntity(std::make_unique<renderVideoEntity>(swizzle, path)));
        frame();
        video->waitForLoad();
        frame();
        return video;
    }

    static vxtest::TempDir* dir;
    static std::string tenSeconds;
    static std::string quadrants;
    shaderProgram* swizzle = nullptr;
};

// Null until SetUpTestSuite runs; the two path strings stay empty until then.
vxtest::TempDir* videoEntityTest::dir = nullptr;
std::string videoEntityTest::tenSeconds;
std::string videoEntityTest::quadrants;

TEST_F(videoEntityTest, RangeMapsOntoTheMovieWrappingAfterAndMirroringBefore)
{
    renderVideoEntity* video = addLoaded(tenSeconds);
    ASSERT_TRUE(video->isRangeKnown());
    EXPECT_NEAR(video->getRangeStart(), 0.0, 1e-6);
    ASSERT_NEAR(video->getRangeDuration(), 10.0, 0.01);
    struct timeCase {
        float t, seconds;
    };
    // Each case maps t over the range 0 to 100 onto the 10 s movie: 25 gives 2.5 s; 150 wraps past
    // 100 to 50, giving 5 s; -25 mirrors to 25, giving 2.5 s; 100 reaches the end at 10 s instead
    // of wrapping to 0; 0 gives 0.
    const timeCase cases[] = {{25.f, 2.5f}, {150.f, 5.f}, {-25.f, 2.5f}, {100.f, 10.f}, {0.f, 0.f}};
    for (const timeCase& c : cases) {
        video->setVideoTime(c.t, 0.f, 100.f);
        EXPECT_NEAR(video->getVideoTime(), c.seconds, 0.01f) << c.t;
    }
    // An empty range shows its start instead of dividing by zero.
    video->setVideoTime(5.f, 3.f, 3.f);
    EXPECT_FLOAT_EQ(video->getVideoTime(), 0.f);
}

TEST_F(videoEntityTest, FrameIsDrawnUprightInItsOwnColoursWithoutRowPadding)
{
    renderVideoEntity* video = addLoaded(quadrants);
    // Centred at (32, 32) with 64 on each side, so the quad spans 0 to 64 on both axes.
    video->position = glm::vec2(32.f, 32.f);
    video->width = 64.f;
    video->height = 64.f;
    clear();
    frame();
    // The frame size is the movie's own 100 x 60, not the quad's size.
    EXPECT_EQ(video->getFrameWidth(), 100);
    EXPECT_EQ(video->getFrameHeight(), 60);
    // the quad covers the window: each quadrant of the picture is one of the
    // window's, the top of the picture at the top
    enum { red, green, blue };
    // Window pixels are read with y upward: xs 4 to 26 lie in the left half and 38 to 60 in the
    // right; ys 38 to 60 lie in the upper half and 4 to 26 in the lower. Every sample stays clear
    // of the seam at 32.
    const struct {
        int xs[3], ys[3], colour;
    } quarters[] = {
        {{4, 16, 26}, {38, 48, 60}, red},  {{38, 48, 60}, {38, 48, 60}, blue},
        {{4, 16, 26}, {4, 14, 26}, green}, {{38, 48, 60}, {4, 14, 26}, red},
    };
    for (const auto& q : quarters) {
        for (int x : q.xs) {
            for (int y : q.ys) {
                const rgba8 p = unpack(gl->readPixel(x, y));
                const int channels[3] = {p.r, p.g, p.b};
                for (int c = 0; c < 3; ++c) {
                    if (c == q.colour) {
                        // The 200 and 60 bounds leave room for filtering and colour conversion,
                        // while a sheared row would put another quadrant's colour under some
                        // sample.
                        EXPECT_GT(channels[c], 200) << x << "," << y << " channel " << c;
                    } else {
                        EXPECT_LT(channels[c], 60) << x << "," << y << " channel " << c;
                    }
                }
            }
        }
    }
}

TEST_F(videoEntityTest, MissingNamelessOrUnreadableMoviesDrawNothing)
{
    // A file whose contents are plain text, to go with the empty path in the loop.
    const std::string text = dir->file("text.mov");
    ASSERT_TRUE(vxtest::writeFile(text, "not a movie"));
    // The empty path ends neither loaded nor failed; the text file ends not loaded and failed. In
    // both cases the centre pixel stays unlit.
    for (const std::string& path : {std::string(), text}) {
        auto* video = static_cast<renderVideoEntity*>(
            manager->addRenderEntity(std::make_unique<renderVideoEntity>(swizzle, path)));
        video->position = glm::vec2(32.f, 32.f);
        clear();
        frame();
        video->waitForLoad();
        frame();
        EXPECT_FALSE(video->isLoaded()) << path;
        EXPECT_EQ(video->hasLoadFailed(), !path.empty()) << path;
        EXPECT_EQ(unpack(gl->readPixel(32, 32)).r, 0) << path;
        // Flagged and then removed, so the next pass starts with no entity left from this one.
        video->removeFlag = true;
        manager->removeDeadEntities();
    }
}

// The movie is a pipe whose writer opens only after a pause, so the loader
// is stuck opening it when the entity goes: removing the entity must wait
// until the writer has let the loader go.
TEST_F(videoEntityTest, EntityGoingWhileItsMovieLoadsWaitsForTheLoader)
{
    const std::string pipe = dir->file("slow.mov");
    // A named pipe: opening it for reading blocks until some writer opens it, which holds the
    // loader inside its open.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto* video = static_cast<renderVideoEntity*>(
        manager->addRenderEntity(std::make_unique<renderVideoEntity>(swizzle, pipe)));
    frame();
    // Set before the writer opens the pipe, so reading true after removeRenderEntity shows that
    // the removal waited at least until the writer began to let the loader go.
    std::atomic<bool> released{false};
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        // This open unblocks the loader's open, and the text then makes the load fail.
        const int fd = open(pipe.c_str(), O_WRONLY);
        if (fd >= 0) {
            const char text[] = "not a movie";
            EXPECT_EQ(write(fd, text, sizeof text), static_cast<ssize_t>(sizeof text));
            close(fd);
        }
    });
    {
        vxtest::StdoutCapture quiet;
        // Hides what the failed load prints while the removal waits.
        manager->removeRenderEntity(video);
    }
    EXPECT_TRUE(released.load());
    writer.join();
}

// With no movie, the pick area reaches 14 from the centre on each axis: 13.9 is in, 14.1 is out,
// and the corner (-14, 14) is in.
TEST(renderVideoEntity, PickAreaIsTheQuadEnlargedByTheMargin)
{
    renderVideoEntity video(nullptr, "");
    EXPECT_TRUE(video.containsPoint({13.9f, 0.f}));
    EXPECT_FALSE(video.containsPoint({14.1f, 0.f}));
    EXPECT_TRUE(video.containsPoint({-14.f, 14.f}));
}

// 14 bytes of file header plus 40 of info header put the pixels at offset 54. One 3-byte row is
// padded to 4, so the total is 58. Offset 2 holds the file size, 10 the pixel offset, 14 the info
// header size, 28 the bits per pixel, 34 the image size, and 38 the horizontal resolution in
// pixels per metre. The pixel is stored in BGR order followed by one pad byte. A zero width gives
// 0 and leaves the buffer empty.
TEST(writeBMPToMemory, OnePixelImageIsFiftyEightBytes)
{
    const uint8_t rgb[3] = {1, 2, 3};
    std::vector<uint8_t> bmp;
    ASSERT_EQ(writeBMPToMemory(rgb, 1, 1, bmp), 58u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp[2], 58);
    EXPECT_EQ(bmp[10], 54);
    EXPECT_EQ(bmp[14], 40);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp[34], 4);
    EXPECT_EQ(bmp[38] | bmp[39] << 8, 2835);
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()), (std::vector<uint8_t>{3, 2, 1, 0}));
    EXPECT_EQ(writeBMPToMemory(rgb, 0, 1, bmp), 0u);
    EXPECT_TRUE(bmp.empty());
}

TEST(writeBMPToMemory, RowsGoBottomFirstWithPaddingAndARealReaderOpensIt)
{
    // Top row red, white; bottom row green, blue.
    const uint8_t rgb[12] = {255, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0, 255};
    std::vector<uint8_t> bmp;
    // Each 2-pixel row is 6 bytes padded to 8, so 54 + 16 = 70.
    ASSERT_EQ(writeBMPToMemory(rgb, 2, 2, bmp), 70u);
    // Bottom row first in BGR order: green, blue and two pad bytes; then the top row: red, white
    // and two pad bytes.
    const std::vector<uint8_t> rows = {0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()), rows);

    vxtest::TempDir dir;
    const std::string path = dir.file("two.bmp");
    ASSERT_TRUE(vxtest::writeFile(path, std::string(bmp.begin(), bmp.end())));
    // ImageMagick's identify prints the format, the width, the height and the top-left pixel; 2>&1
    // brings any error text into the failure message.
    FILE* pipe = popen(("identify -format '%m %w %h %[pixel:p{0,0}]' '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[256] = {};
    // Reads at most 255 bytes, and the answer is built from the count actually read.
    const size_t n = fread(text, 1, sizeof(text) - 1, pipe);
    pclose(pipe);
    const std::string answer(text, n);
    // "BMP3 2 2 srgb(255,0,0)": the top-left pixel is red.
    EXPECT_EQ(answer.rfind("BMP", 0), 0u) << answer;
    EXPECT_NE(answer.find(" 2 2 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("255,0,0"), std::string::npos) << answer;
}

} // namespace

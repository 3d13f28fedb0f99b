// The movie entity over movies made by ffmpeg, and the BMP writer.
#include "EngineCore/render/renderVideoEntity.h"
#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/movieTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace rendertest;

namespace {

class videoEntityTest : public renderManagerTest {
protected:
    static void SetUpTestSuite()
    {
        dir = new vxtest::TempDir();
        // 10 s; and a picture red above blue, 100 pixels wide so that the
        // reader's rows carry padding.
        tenSeconds = dir->file("ten.mov");
        ASSERT_TRUE(vxtest::makeTestMovie(tenSeconds, "testsrc=size=32x24:rate=10:duration=10"));
        redOverBlue = dir->file("redblue.mov");
        ASSERT_TRUE(vxtest::makeTestMovie(
            redOverBlue, "color=c=red:s=100x60:r=10:d=1,drawbox=x=0:y=30:w=100:h=30:color=blue:t=fill"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        renderManagerTest::SetUp();
        vxtest::StdoutCapture quiet;
        swizzle = manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                      "base_texture_colour_vary_ambient_swizzled_fshader");
        swizzle->tagName = "Swizzle Texture Program";
        manager->shaders->buildAllIfNeeded();
    }
    // Adds the entity and draws until its movie is open and its range known.
    renderVideoEntity* addLoaded(const std::string& path)
    {
        auto* video = static_cast<renderVideoEntity*>(
            manager->addRenderEntity(std::make_unique<renderVideoEntity>(swizzle, path)));
        frame();
        video->waitForLoad();
        frame();
        return video;
    }

    static vxtest::TempDir* dir;
    static std::string tenSeconds;
    static std::string redOverBlue;
    shaderProgram* swizzle = nullptr;
};

vxtest::TempDir* videoEntityTest::dir = nullptr;
std::string videoEntityTest::tenSeconds;
std::string videoEntityTest::redOverBlue;

TEST_F(videoEntityTest, RangeMapsOntoTheMovieWrappingAfterAndMirroringBefore)
{
    renderVideoEntity* video = addLoaded(tenSeconds);
    ASSERT_TRUE(video->isRangeKnown());
    EXPECT_NEAR(video->getRangeStart(), 0.0, 1e-6);
    ASSERT_NEAR(video->getRangeDuration(), 10.0, 0.01);
    struct timeCase {
        float t, seconds;
    };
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
    renderVideoEntity* video = addLoaded(redOverBlue);
    video->position = glm::vec2(32.f, 32.f);
    video->width = 64.f;
    video->height = 64.f;
    clear();
    frame();
    EXPECT_EQ(video->getFrameWidth(), 100);
    EXPECT_EQ(video->getFrameHeight(), 60);
    for (int x : {2, 32, 63}) {
        const rgba8 top = unpack(gl->readPixel(x, 56));
        EXPECT_GT(top.r, 200) << x;
        EXPECT_LT(top.b, 60) << x;
        const rgba8 bottom = unpack(gl->readPixel(x, 8));
        EXPECT_GT(bottom.b, 200) << x;
        EXPECT_LT(bottom.r, 60) << x;
    }
}

TEST_F(videoEntityTest, MissingNamelessOrUnreadableMoviesDrawNothing)
{
    const std::string text = dir->file("text.mov");
    ASSERT_TRUE(vxtest::writeFile(text, "not a movie"));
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
        video->removeFlag = true;
        manager->removeDeadEntities();
    }
}

TEST_F(videoEntityTest, EntityGoingWhileItsMovieLoadsWaitsForTheLoader)
{
    for (int i = 0; i < 3; ++i) {
        auto* video = static_cast<renderVideoEntity*>(
            manager->addRenderEntity(std::make_unique<renderVideoEntity>(swizzle, tenSeconds)));
        frame();
        manager->removeRenderEntity(video);
    }
    SUCCEED();
}

TEST(renderVideoEntity, PickAreaIsTheQuadEnlargedByTheMargin)
{
    renderVideoEntity video(nullptr, "");
    EXPECT_TRUE(video.containsPoint({13.9f, 0.f}));
    EXPECT_FALSE(video.containsPoint({14.1f, 0.f}));
    EXPECT_TRUE(video.containsPoint({-14.f, 14.f}));
}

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
    ASSERT_EQ(writeBMPToMemory(rgb, 2, 2, bmp), 70u);
    const std::vector<uint8_t> rows = {0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()), rows);

    vxtest::TempDir dir;
    const std::string path = dir.file("two.bmp");
    ASSERT_TRUE(vxtest::writeFile(path, std::string(bmp.begin(), bmp.end())));
    FILE* pipe = popen(("identify -format '%m %w %h %[pixel:p{0,0}]' '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[256] = {};
    const size_t n = fread(text, 1, sizeof(text) - 1, pipe);
    pclose(pipe);
    const std::string answer(text, n);
    // "BMP3 2 2 srgb(255,0,0)": the top-left pixel is red.
    EXPECT_EQ(answer.rfind("BMP", 0), 0u) << answer;
    EXPECT_NE(answer.find(" 2 2 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("255,0,0"), std::string::npos) << answer;
}

} // namespace

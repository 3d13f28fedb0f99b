// Frame recording of the animate view for rendered output: the sizes and
// times of a recording, upright images, and the view recording its character
// off screen frame by frame into a sink.
#include <epoxy/gl.h>

#include "EngineCore/mesh/bitmap_image.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "app/glviews/RigRenderView_record.h"
#include "tests/app/glviews/glViewFixture.h"

#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QImage>

#include <vector>

namespace {

TEST(RigRecord, LongerSideTakesTheResolution) {
    struct sizeCase {
        int resolution;
        float w, h;
        int expectW, expectH;
    };
    for (const sizeCase& c : {sizeCase{128, 40.f, 100.f, 52, 128}, sizeCase{128, 100.f, 40.f, 128, 52},
                              sizeCase{128, 50.f, 50.f, 128, 128}, sizeCase{10, 1000.f, 1.f, 10, 1}}) {
        int w = 0;
        int h = 0;
        ASSERT_TRUE(RigRecord::imageSize(c.resolution, c.w, c.h, w, h));
        EXPECT_EQ(w, c.expectW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << " x " << c.h;
    }
    // fixed box: the 40 x 100 box made square gives 128 x 128
    const glm::vec4 square = RigRecord::squareBox(glm::vec4(0.f, 0.f, 40.f, 100.f));
    EXPECT_FLOAT_EQ(square.z - square.x, 100.f);
    EXPECT_FLOAT_EQ((square.x + square.z) / 2.f, 20.f);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(RigRecord::imageSize(128, square.z - square.x, square.w - square.y, w, h));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    // a box of no area (a character that never leaves a point) used to divide by zero
    for (const glm::vec2& box : {glm::vec2(0.f, 0.f), glm::vec2(0.f, 10.f), glm::vec2(10.f, 0.f),
                                 glm::vec2(NAN, 10.f)}) {
        EXPECT_FALSE(RigRecord::imageSize(128, box.x, box.y, w, h)) << box.x << " x " << box.y;
    }
    EXPECT_FALSE(RigRecord::imageSize(0, 40.f, 100.f, w, h));
}

TEST(RigRecord, TimesRunFromStartByTheStepWhileAtMostTheEnd) {
    EXPECT_EQ(RigRecord::frameTimes(0, 10, 2.5f), (std::vector<float>{0.f, 2.5f, 5.f, 7.5f, 10.f}));
    EXPECT_EQ(RigRecord::frameTimes(10, 12, 0.5f), (std::vector<float>{10.f, 10.5f, 11.f, 11.5f, 12.f}));
    EXPECT_EQ(RigRecord::frameTimes(0, 4, 1.f).size(), 5u);
    // a start past the end still records its first image
    EXPECT_EQ(RigRecord::frameTimes(5, 2, 1.f), (std::vector<float>{5.f}));
    EXPECT_TRUE(RigRecord::frameTimes(0, 10, 0.f).empty());
    EXPECT_TRUE(RigRecord::frameTimes(0, 10, NAN).empty());
}

TEST(RigRecord, ImagesAreUprightAndMirroredOnRequest) {
    // 3 x 2, rows bottom first as GL reads them back: bottom row 1, 2, 3; top row 4, 5, 6.
    const std::vector<uint8_t> readBack = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255,
                                           4, 0, 0, 255, 5, 0, 0, 255, 6, 0, 0, 255};
    const auto reds = [](const bitmap_image& image, int row) {
        std::vector<int> out;
        for (int x = 0; x < image.getWidth(); ++x) {
            out.push_back(image.getRow(row)[x * 4]);
        }
        return out;
    };
    const auto upright = RigRecord::uprightImage(readBack.data(), 3, 2, false);
    EXPECT_EQ(reds(*upright, 0), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(reds(*upright, 1), (std::vector<int>{1, 2, 3}));
    const auto mirrored = RigRecord::uprightImage(readBack.data(), 3, 2, true);
    EXPECT_EQ(reds(*mirrored, 0), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(reds(*mirrored, 1), (std::vector<int>{3, 2, 1}));
}

// Share of sample points whose background/character class differs between the
// view's own picture and a recorded image (scaled to the same place).
double classMismatch(const QImage& view, const bitmap_image& image, bool flipRows) {
    int differ = 0;
    int total = 0;
    for (int gy = 1; gy < 30; ++gy) {
        for (int gx = 1; gx < 30; ++gx) {
            const int vx = gx * view.width() / 30;
            const int vy = gy * view.height() / 30;
            const int ix = gx * image.getWidth() / 30;
            int iy = gy * image.getHeight() / 30;
            if (flipRows) {
                iy = image.getHeight() - 1 - iy;
            }
            const uint8_t* p = image.getRow(iy) + ix * 4;
            const bool viewBackground = isBackground(view.pixelColor(vx, vy));
            const bool imageBackground = isBackground(QColor(p[0], p[1], p[2]));
            differ += viewBackground != imageBackground;
            ++total;
        }
    }
    return static_cast<double>(differ) / total;
}

} // namespace

TEST_F(GLViewTest, RecordingStreamsUprightImagesOfTheViewToTheSink) {
    ASSERT_NE(showPosedCharacter(480, 360), nullptr);
    const QImage onScreen = view->grabFramebuffer();

    std::vector<std::unique_ptr<bitmap_image>> frames;
    int rendered = 0;
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED,
                                    [&rendered](const NotificationCenter::Notification&) { ++rendered; });
    std::string error;
    // The whole view (no focus) at the current frame, three times by a step of 0.5.
    ASSERT_TRUE(view->startRecord(240, 0, 1, 0.5f, false, false, false,
                                  [&frames](std::unique_ptr<bitmap_image> frame) {
                                      frames.push_back(std::move(frame));
                                      return true;
                                  },
                                  &error))
        << error;
    EXPECT_EQ(view->getRecordWidth(), 240);
    EXPECT_EQ(view->getRecordHeight(), 180);
    for (int i = 0; i < 20 && view->isRecording(); ++i) {
        drawFrames(1);
    }
    drawFrames(1);
    QCoreApplication::processEvents();
    NotificationCenter::removeObservers(this);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(view->getRecordedFrameCount(), 3);
    ASSERT_EQ(frames[0]->getWidth(), 240);
    ASSERT_EQ(frames[0]->getHeight(), 180);
    // Row 0 is the top of the picture: the recording matches the view the right
    // way up (bones and texts aside) and not upside down.
    const double upright = classMismatch(onScreen, *frames[0], false);
    const double flipped = classMismatch(onScreen, *frames[0], true);
    EXPECT_LT(upright, 0.05);
    EXPECT_GT(flipped, upright + 0.05);
    QImage(frames[0]->getData(), 240, 180, QImage::Format_RGBA8888)
        .save(QString::fromStdString(std::string(VX_TEST_ARTIFACT_DIR) + "/animate-view-recorded.png"));

    // A sink that refuses stops the recording at once, without the rendered notice.
    int calls = 0;
    ASSERT_TRUE(view->startRecord(64, 0, 50, 1.f, true, false, false,
                                  [&calls](std::unique_ptr<bitmap_image>) { return ++calls < 2; }, &error));
    for (int i = 0; i < 10 && view->isRecording(); ++i) {
        drawFrames(1);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(view->isRecording());
}

TEST_F(GLViewTest, ARecordingWhoseTargetCannotBeMadeFails) {
    ASSERT_NE(showPosedCharacter(480, 360), nullptr);
    std::string error;
    int calls = 0;
    const auto sink = [&calls](std::unique_ptr<bitmap_image>) { return ++calls > 0; };
    // Larger than any GL texture: refused before anything is allocated.
    EXPECT_FALSE(view->startRecord(1 << 20, 0, 2, 1.f, false, false, false, sink, &error));
    EXPECT_NE(error.find("largest image"), std::string::npos) << error;
    // A target whose framebuffer is incomplete: no recording (it used to read
    // back whatever the missing target held and call that a success).
    view->setRecordTargetFactory([](int, int) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        return std::make_unique<renderOffScreenObject>(largest + 1, 1, false, 1);
    });
    EXPECT_FALSE(view->startRecord(64, 0, 2, 1.f, false, false, false, sink, &error));
    EXPECT_NE(error.find("could not be made"), std::string::npos) << error;
    EXPECT_FALSE(view->isRecording());
    drawFrames(2);
    EXPECT_EQ(calls, 0);
    view->setRecordTargetFactory(nullptr);
    // and the view records again afterwards
    EXPECT_TRUE(view->startRecord(32, 0, 0, 1.f, true, false, false, sink, &error)) << error;
    for (int i = 0; i < 10 && view->isRecording(); ++i) {
        drawFrames(1);
    }
    EXPECT_EQ(calls, 1);
}

// The video post-processing road end to end, without a window: a movie the
// test makes is shown in the module's scene, recorded through a crop and a
// filter by the window's recorder, and the movie written is read back by
// ffprobe and our reader. Also the view's wheel zoom rule.
#include "app/dialogs/AppleVideoRecordHelper.h"
#include "app/dialogs/VideoPostProcessRenderView.h"
#include "app/modules/VXVideoProcessModule.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "EngineCore/render/renderVideoEntity.h"
#include "platform/video/movieReader.h"
#include "tests/support/externalTools.h"
#include "tests/support/glTestContext.h"
#include "tests/support/movieTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// A 200 x 200 offscreen GL context, the size each render call below draws at.
class VideoPostProcessRoad : public vxtest::GLTest {
protected:
    int contextWidth() const override { return 200; }
    int contextHeight() const override { return 200; }
};

TEST_F(VideoPostProcessRoad, MovieGoesThroughACropAndAFilterIntoAnH264Movie) {
    if (!vxtest::haveTool("ffmpeg") || !vxtest::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }
    vxtest::TempDir dir;
    const std::string source = dir.file("source.mov");
    // The source is a one-second 64 x 48 grey movie at 24 frames a second, made with ffmpeg.
    ASSERT_TRUE(vxtest::makeTestMovie(source, "color=c=0x404040:s=64x48:r=24:d=1"));

    // The recorder is declared outside the module's scope, so its write result can still be read
    // after the module is destroyed.
    AppleVideoRecordHelper recorder(nullptr, nullptr);
    {
        VXVideoProcessModule module;
        module.setDefaultFramebuffer(gl->getFramebuffer());
        {
            vxtest::StdoutCapture quiet;
            module.initGL(160, 120, false);
        }
        module.setOutputHelper(&recorder);
        auto video = std::make_unique<renderVideoEntity>(module.getProgram(VXBaseProcessModule::kSwizzleTexture),
                                                         source);
        video->width = 200.f; // well past the camera's extent: the movie fills the picture
        video->height = 200.f;
        video->initVideo();
        video->waitForLoad();
        ASSERT_TRUE(video->isLoaded());
        // The render manager takes ownership of the entity. shown keeps a raw pointer, used only
        // while the module lives.
        auto* shown = static_cast<renderVideoEntity*>(module.getRenderManager()->addRenderEntity(std::move(video)));

        module.addBrightnessContrastFilter();
        module.getOffScreenTarget()->getFilter(0)->setParameterValue("Brightness", 150);
        module.render(200, 200, 0.f); // places the 160 x 120 picture at (0, 25, 200, 150)
        // The crop is taken in the 200 x 200 view; the probe below expects 80 x 60 frames in the
        // written movie.
        module.cropRect = {50, 50, 101, 75};
        recorder.outputPath = dir.file("out.mov");
        ASSERT_TRUE(module.startRecording(0.f, 9.f, 2, 1.f));
        // At most 40 renders, so a recording that never ends fails the test instead of hanging it.
        // The loop sleeps only while the writer is busy, to give its thread time.
        for (int i = 0; i < 40 && (module.recording || module.writing); ++i) {
            shown->setVideoTime(module.recordTime, 0.f, 9.f);
            module.render(200, 200, 0.f);
            if (module.writing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        EXPECT_FALSE(module.writing);
    }
    EXPECT_EQ(recorder.getWriteResult(), VXVideoOutputHelper::WriteResult::kDone);
    const std::string out = dir.file("out.mov");
    EXPECT_EQ(vxtest::runTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 \"" +
                              out + "\""),
              "codec_name=h264\nwidth=80\nheight=60\nnb_read_frames=10\n");

    // Grey 64 made 0.5 brighter by the filter.
    movieReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(out, error)) << error;
    movieFrame frame;
    ASSERT_TRUE(reader.readFrameAt(0.0, frame));
    // Frames are 4 bytes a pixel, so this points at row 30, column 40, the middle of an 80 x 60
    // frame. Byte 1 is green, and the tolerance of 6 allows for encoding loss.
    const uint8_t* centre = frame.pixels + 30 * frame.rowBytes + 40 * 4;
    EXPECT_NEAR(centre[1], 64 + 128, 6);
}

// Deltas above zero zoom in and negative ones zoom out. 3 gives 1.003 and -3.7 gives 0.997, while
// a half-unit delta leaves the zoom unchanged.
TEST(VideoPostProcessRenderView, WheelDeltasBecomeZoomFactors) {
    EXPECT_FLOAT_EQ(VideoPostProcessRenderView::wheelZoomFactor(3.0), 1.003f);
    EXPECT_FLOAT_EQ(VideoPostProcessRenderView::wheelZoomFactor(12.0), 1.12f);
    EXPECT_FLOAT_EQ(VideoPostProcessRenderView::wheelZoomFactor(0.5), 1.0f);
    EXPECT_FLOAT_EQ(VideoPostProcessRenderView::wheelZoomFactor(-3.7), 0.997f);
}

} // namespace

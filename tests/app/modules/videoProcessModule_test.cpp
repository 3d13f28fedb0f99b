// The video post-processing module: crop editing and output sizes, the crop
// of a read-back frame, the record pass as a recorder sees it, a filter's
// effect on the recorded pixels, and the dialogs that configure filters and
// start an export.
#include "app/modules/ListBox.h"
#include "app/modules/VXVideoProcessModule.h"
#include "app/modules/VideoModuleDialogs.h"
#include "app/modules/WarningDialog.h"
#include "EngineCore/render/renderOffScreenFilter.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "platform/image/appleImage.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <nanogui/slider.h>
#include <nanogui/textbox.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using cropArea = VXVideoProcessModule::cropArea;
using fittedArea = VXVideoProcessModule::fittedArea;

// Keeps every frame it is handed (upright copies are the real recorder's
// business: these stay as given, rows bottom first).
class FakeRecorder : public VXVideoOutputHelper {
public:
    // One recorded frame: its size and a copy of its RGBA bytes, rows bottom first.
    struct frame {
        int width;
        int height;
        std::vector<uint8_t> pixels;
    };
    void beginFrames(float, float) override {
        ++begins;
        // Clearing here keeps the frames of each record pass apart, so a loop of several passes
        // counts each pass's frames alone.
        frames.clear();
    }
    void startWriting(float endTime) override {
        ++writes;
        lastEndTime = endTime;
    }
    void freeFrames() override { ++frees; }
    void addFrame(int width, int height, const uint8_t* pixels) override {
        // Copies width x height x 4 bytes, so the caller's buffer must hold at least that many.
        frames.push_back({width, height, std::vector<uint8_t>(pixels, pixels + width * height * 4)});
    }
    void showOutputFileDialog(const std::string&, int mode) override { askedModes.push_back(mode); }
    void showReferenceFileDialog() override {}
    // Sets the inherited write result and the done flag, which the module reads on its next frame
    // to end the write.
    void cancelWriting() override {
        ++cancels;
        writeResult = WriteResult::kCancelled;
        writeDone = true;
    }

    std::vector<frame> frames;
    std::vector<int> askedModes;
    int begins = 0;
    int writes = 0;
    int frees = 0;
    int cancels = 0;
    float lastEndTime = 0.f;
};

// ---- Crop editing (no GL needed) --------------------------------------------------------

struct dragCase {
    const char* name;
    glm::ivec2 down;
    glm::ivec2 up;
    bool square;
    // The rectangle expected after the press, the drag and the release.
    cropArea expected;
};

TEST(VXVideoProcessModuleCrop, DraggedRectanglesAreNormalisedOrVanish) {
    // Sizes are the distance between the press and the release: 211 - 10 = 201 and 170 - 20 = 150.
    // Dragged up and left, the corner is stored from the release point. With Shift, the height
    // takes the width. A side of 100 px, or the 50 px of the last case, leaves a zero-size
    // rectangle at the press point.
    const dragCase cases[] = {
        {"right-down", {10, 20}, {211, 170}, false, {10, 20, 201, 150}},
        {"up-left is stored from the release point", {300, 250}, {100, 50}, false, {100, 50, 200, 200}},
        {"Shift makes it square", {10, 20}, {211, 400}, true, {10, 20, 201, 201}},
        {"100 px wide vanishes", {10, 20}, {110, 300}, false, {10, 20, 0, 0}},
        {"100 px tall vanishes", {10, 20}, {300, 120}, false, {10, 20, 0, 0}},
        {"small up-left vanishes", {300, 300}, {250, 100}, false, {300, 300, 0, 0}},
    };
    for (const dragCase& c : cases) {
        SCOPED_TRACE(c.name);
        VXVideoProcessModule module;
        module.cropMouseDown(c.down.x, c.down.y);
        EXPECT_TRUE(module.drawingCrop);
        // A drag still in progress, then the release (false) at the final point.
        module.cropMouseDragged((c.down.x + c.up.x) / 2, (c.down.y + c.up.y) / 2, true, c.square);
        module.cropMouseDragged(c.up.x, c.up.y, false, c.square);
        EXPECT_EQ(module.cropRect.x, c.expected.x);
        EXPECT_EQ(module.cropRect.y, c.expected.y);
        EXPECT_EQ(module.cropRect.width, c.expected.width);
        EXPECT_EQ(module.cropRect.height, c.expected.height);
        // hasCrop follows the stored width.
        EXPECT_EQ(module.hasCrop(), c.expected.width > 0);
    }
}

TEST(VXVideoProcessModuleCrop, PressInsideMovesTheRectangle) {
    VXVideoProcessModule module;
    module.cropRect = {100, 100, 200, 150};
    // (150, 120) lies inside the rectangle (100 to 300, 100 to 250), so the press starts a move,
    // not a new rectangle.
    module.cropMouseDown(150, 120);
    EXPECT_TRUE(module.movingCrop);
    module.cropMouseDragged(170, 150, true, false);
    module.cropMouseDragged(180, 160, false, false);
    // The offset is taken from the press point to the release, (30, 40), and not added up over the
    // drags: 100 + 30 and 100 + 40.
    EXPECT_EQ(module.cropRect.x, 130);
    EXPECT_EQ(module.cropRect.y, 140);
    EXPECT_EQ(module.cropRect.width, 200);
    EXPECT_EQ(module.cropRect.height, 150);
    EXPECT_FALSE(module.movingCrop);
}

TEST(VXVideoProcessModuleCrop, ReleaseOfADragThatBeganOnAWidgetKeepsTheRectangle) {
    VXVideoProcessModule module;
    module.cropRect = {100, 100, 200, 150};
    // No cropMouseDown: the widget screen took the press.
    module.cropMouseDragged(400, 400, false, false);
    EXPECT_EQ(module.cropRect.width, 200);
    EXPECT_EQ(module.cropRect.height, 150);
}

TEST(VXVideoProcessModuleCrop, OutputSizesAreRaisedToEven) {
    const fittedArea fitted{0.f, 0.f, 1000.f, 500.f};
    // 301 of 1000 view pixels over a 1000-pixel target is 301: shown as 302.
    EXPECT_EQ(VXVideoProcessModule::computeOutputSize({0, 0, 301, 151}, fitted, 1000, 500), glm::ivec2(302, 152));
    // At twice the target scale, 300 and 150 become 600 and 300, which are already even.
    EXPECT_EQ(VXVideoProcessModule::computeOutputSize({0, 0, 300, 150}, fitted, 2000, 1000), glm::ivec2(600, 300));
    // No crop: the target's own size.
    EXPECT_EQ(VXVideoProcessModule::computeOutputSize({0, 0, -1, -1}, fitted, 999, 501), glm::ivec2(999, 501));
}

// A 4 x 4 frame, rows bottom first, whose red byte is 10 x column + row
// counted from the top of the picture, seen in a view where it fills 4 x 4.
std::vector<uint8_t> patternFrame() {
    // Every byte starts at 255, and only the red byte of each pixel is overwritten.
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    for (int bufferRow = 0; bufferRow < 4; ++bufferRow) {
        const int topRow = 3 - bufferRow;
        for (int column = 0; column < 4; ++column) {
            // For example, column 2 of picture row 1 gets 21.
            pixels[(bufferRow * 4 + column) * 4] = static_cast<uint8_t>(10 * column + topRow);
        }
    }
    return pixels;
}

TEST(VXVideoProcessModuleCrop, CropKeepsTheBottomFirstRowOrder) {
    const std::vector<uint8_t> pixels = patternFrame();
    const fittedArea fitted{0.f, 0.f, 4.f, 4.f};
    // A crop from (1, 1) of 2 x 2 covers picture rows 1 and 2, columns 1 and 2.
    const auto out = VXVideoProcessModule::cropFramePixels(pixels.data(), 4, 4, {1, 1, 2, 2}, fitted);
    ASSERT_TRUE(out.valid());
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    // Buffer row 0 is the bottom of the crop: picture row 2, columns 1 and 2.
    EXPECT_EQ(out.pixels[0], 12);
    // The next pixel starts 4 bytes on, and the second row starts at byte 8, since the output is 2
    // pixels wide.
    EXPECT_EQ(out.pixels[4], 22);
    // Buffer row 1 is its top: picture row 1.
    EXPECT_EQ(out.pixels[8], 11);
    EXPECT_EQ(out.pixels[12], 21);
}

TEST(VXVideoProcessModuleCrop, CropsPastAnyEdgeAreRefused) {
    const std::vector<uint8_t> pixels = patternFrame();
    const fittedArea fitted{0.f, 0.f, 4.f, 4.f};
    // The cases include widths and heights of 3, which are raised to 4. From (1, 0) that reaches
    // column 5 of a 4-pixel frame, so the crop is refused.
    const struct {
        const char* name;
        cropArea crop;
        bool made;
    } cases[] = {
        {"whole frame", {0, 0, 4, 4}, true},
        {"left of the picture", {-1, 0, 2, 2}, false},
        {"above the picture", {0, -1, 2, 2}, false},
        {"past the right edge", {3, 0, 2, 2}, false},
        {"past the bottom edge", {0, 3, 2, 2}, false},
        {"past the right edge once raised to even", {1, 0, 3, 2}, false},
        {"past the bottom edge once raised to even", {0, 1, 2, 3}, false},
        {"wider than the frame", {0, 0, 5, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VXVideoProcessModule::cropFramePixels(pixels.data(), 4, 4, c.crop, fitted).valid(), c.made);
    }
}

// ---- With a GL context -----------------------------------------------------------------

class VideoModuleTest : public vxtest::GLTest {
protected:
    // Matches the 200 x 200 view that frame() renders.
    int contextWidth() const override { return 200; }
    int contextHeight() const override { return 200; }
    void SetUp() override {
        GLTest::SetUp();
        module = std::make_unique<VXVideoProcessModule>();
        // The default framebuffer is set before initGL, so the module draws into the test context.
        module->setDefaultFramebuffer(gl->getFramebuffer());
        // Keeps the module's console output out of the test log for the rest of SetUp.
        vxtest::StdoutCapture quiet;
        // The picture is 160 x 120; the recorded frames use this size when nothing is cropped.
        module->initGL(160, 120, false);
        module->setOutputHelper(&recorder);
    }
    void TearDown() override {
        // The module is released first, while the GL context its init used still exists.
        module.reset();
        GLTest::TearDown();
    }
    void frame() { module->render(200, 200, 0.f); }
    // The warning the module opened, once its ten frames have passed.
    std::string warningText() {
        // Twelve frames, two more than the ten the warning needs.
        for (int i = 0; i < 12; ++i) {
            frame();
        }
        for (nanogui::Widget* child : module->getScreen()->children()) {
            // Returns the first warning dialog found, as its title and text joined by ": ".
            if (auto* warning = dynamic_cast<nanogui::WarningDialog*>(child)) {
                return warning->title() + ": " + warning->text();
            }
        }
        return {};
    }

    FakeRecorder recorder;
    std::unique_ptr<VXVideoProcessModule> module;
};

TEST_F(VideoModuleTest, RecordPassHandsOverOneFramePerStep) {
    const struct {
        float delta;
        size_t frames;
    } cases[] = {{1.f, 11}, {2.f, 6}, {-2.f, 6}, {0.5f, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        ASSERT_TRUE(module->startRecording(0.f, 10.f, 2, c.delta));
        EXPECT_EQ(recorder.exportMode, 2);
        int drawn = 0;
        // The 100-draw cap ends the loop even if recording never stops.
        while (module->recording && drawn < 100) {
            frame();
            ++drawn;
        }
        EXPECT_EQ(recorder.frames.size(), c.frames);
        EXPECT_EQ(recorder.frames.front().width, 160);
        EXPECT_EQ(recorder.frames.front().height, 120);
        EXPECT_TRUE(module->writing);
        // The write ends: the progress dialog closes and the frames are released.
        recorder.writeResult = VXVideoOutputHelper::WriteResult::kDone;
        recorder.writeDone = true;
        // frees adds up across the cases, so it is compared with its count before this frame.
        const int frees = recorder.frees;
        frame();
        EXPECT_FALSE(module->writing);
        EXPECT_EQ(recorder.frees, frees + 1);
    }
}

TEST_F(VideoModuleTest, ZeroTimeDeltaAndRunningExportsAreRefused) {
    // A zero step is refused before anything is recorded.
    EXPECT_FALSE(module->startRecording(0.f, 10.f, 2, 0.f));
    EXPECT_FALSE(module->recording);
    EXPECT_EQ(warningText(), "Cannot Export: Invalid Time Delta");

    ASSERT_TRUE(module->startRecording(0.f, 10.f, 2, 1.f));
    // A second start while recording is refused, so only one pass began.
    EXPECT_FALSE(module->startRecording(0.f, 10.f, 2, 1.f));
    EXPECT_EQ(recorder.begins, 1);
}

TEST_F(VideoModuleTest, CancelStopsThePassAndTheWriterAndReportsIt) {
    ASSERT_TRUE(module->startRecording(0.f, 100.f, 2, 1.f));
    // Two frames are enough for the progress dialog to exist.
    frame();
    frame();
    ASSERT_NE(module->progressDialog.get(), nullptr);
    module->progressDialog->cancel();
    EXPECT_EQ(recorder.cancels, 1);
    // Cancelling stops recording at once; the write is only seen as ended at the next frame.
    EXPECT_FALSE(module->recording);
    frame();
    EXPECT_FALSE(module->writing);
    EXPECT_EQ(module->progressDialog.get(), nullptr);
    // The pass covers 0 to 100, so cancelling after two frames leaves only a few of its 101
    // frames.
    EXPECT_LT(recorder.frames.size(), 5u);
    EXPECT_EQ(warningText(), "Export Cancelled: The partly written output was removed.");
}

TEST_F(VideoModuleTest, BrightnessRaisesTheRecordedPixel) {
    // Straight grey 64 through Brightness 150 (+0.5) and Contrast 100 (x 1).
    module->setBackgroundColour(64.f / 255.f, 64.f / 255.f, 64.f / 255.f, 1.f);
    module->addBrightnessContrastFilter();
    ASSERT_EQ(module->getOffScreenTarget()->getFilters().size(), 1u);
    // Only Brightness is set, on the single filter in the chain.
    module->getOffScreenTarget()->getFilter(0)->setParameterValue("Brightness", 150);
    ASSERT_TRUE(module->startRecording(0.f, 1.f, 2, 1.f));
    frame();
    ASSERT_FALSE(recorder.frames.empty());
    const auto& pixels = recorder.frames.front().pixels;
    // The middle pixel of the 160 x 120 frame, at row 60 and column 80, 4 bytes per pixel.
    const size_t centre = (60 * 160 + 80) * 4;
    // 150 on the filter scale is read here as +0.5, about 128 on the byte scale, so 64 becomes
    // about 192.
    EXPECT_NEAR(pixels[centre], 64 + 128, 2);
    EXPECT_NEAR(pixels[centre + 1], 64 + 128, 2);
    EXPECT_EQ(pixels[centre + 3], 255);
}

TEST_F(VideoModuleTest, RecordedFramesAreCroppedToEvenSizes) {
    frame(); // places the 160 x 120 picture in the view: (0, 25, 200, 150)
    // With the picture shown at 200 x 150, one view pixel is 0.8 picture pixel. So 101 gives 80.8,
    // kept as 80, and 75 gives 60.
    module->cropRect = {50, 50, 101, 75};
    ASSERT_TRUE(module->startRecording(0.f, 1.f, 2, 1.f));
    frame();
    ASSERT_FALSE(recorder.frames.empty());
    EXPECT_EQ(recorder.frames.front().width, 80);
    EXPECT_EQ(recorder.frames.front().height, 60);
    EXPECT_EQ(module->outputSize, glm::ivec2(80, 60));
}

TEST_F(VideoModuleTest, FiltersAreListedInChainOrderAndRemovedBySelection) {
    module->addPixelArtFilter();
    module->addOutlineFilter();
    module->addPixelArtFilter();
    nanogui::ListBox* list = module->getFilterList();
    ASSERT_EQ(list->itemCount(), 3u);
    // With nothing selected, the call leaves the chain unchanged.
    module->removeSelectedFilter(); // nothing selected
    EXPECT_EQ(module->getOffScreenTarget()->getFilters().size(), 3u);
    list->setSelected(1);
    // Removes the second filter added. The two Pixel Art filters remain, in their order.
    module->removeSelectedFilter();
    const auto& filters = module->getOffScreenTarget()->getFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0]->name, "Pixel Art");
    EXPECT_EQ(filters[1]->name, "Pixel Art");
}

TEST_F(VideoModuleTest, ConfigureStoresSliderAndTextValuesOnClose) {
    module->addBrightnessContrastFilter();
    module->addPixelArtFilter();
    module->getFilterList()->setSelected(0);
    // The dialog is built for the filter selected in the list, here the first.
    auto* config = new nanogui::VideoFilterConfig(module->getScreen(), module.get());
    // One row per parameter: the brightness-contrast filter has two.
    ASSERT_EQ(config->parameterRows.size(), 2u);
    const struct {
        float slider;
        int stored;
    } cases[] = {{0.f, 0}, {1.f, 200}, {0.333f, 66}};
    auto filter = module->getOffScreenTarget()->getFilter(0);
    for (const auto& c : cases) {
        const int before = filter->getParameterValue("Brightness");
        config->parameterRows[0].second->setValue(c.slider);
        // Moving the slider has no effect on the filter until applyValues runs.
        EXPECT_EQ(filter->getParameterValue("Brightness"), before); // no live effect
        config->applyValues();
        EXPECT_EQ(filter->getParameterValue("Brightness"), c.stored);
    }

    module->getFilterList()->clearSelection();
    // The selection is cleared first, so the new dialog is built for the second filter.
    module->getFilterList()->setSelected(1);
    auto* pixelConfig = new nanogui::VideoFilterConfig(module->getScreen(), module.get());
    ASSERT_EQ(pixelConfig->parameterRows.size(), 1u);
    nanogui::TextBox* box = pixelConfig->parameterRows[0].first;
    ASSERT_NE(box, nullptr);
    // The text box shows the filter's current value.
    EXPECT_EQ(box->value(), "128");
    box->setValue("64");
    pixelConfig->applyValues();
    EXPECT_EQ(module->getOffScreenTarget()->getFilter(1)->getParameterValue("Block Resolution"), 64);
}

TEST_F(VideoModuleTest, ExportChecksThePathFirstThenTheRange) {
    // The path is checked before the range: an empty path gives the path warning even with a valid
    // range. Equal start and end, or text that is not a number, give the range warning.
    const struct {
        const char* path;
        const char* start;
        const char* end;
        const char* warning;
    } cases[] = {
        {"", "0", "10", "Cannot Export: Invalid Path Specified"},
        {"", "10", "10", "Cannot Export: Invalid Path Specified"},
        {"/tmp/out.mov", "10", "10", "Cannot Export: Invalid Frame Range"},
        {"/tmp/out.mov", "twelve", "0", "Cannot Export: Invalid Frame Range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // A fresh module for each case, so no warning from an earlier case is still on its screen.
        module = std::make_unique<VXVideoProcessModule>();
        module->setDefaultFramebuffer(gl->getFramebuffer());
        {
            vxtest::StdoutCapture quiet;
            module->initGL(160, 120, false);
        }
        module->setOutputHelper(&recorder);
        auto* save = new nanogui::VideoSaveDialog(module->getScreen(), module.get());
        save->pathBox->setValue(c.path);
        save->startBox->setValue(c.start);
        save->endBox->setValue(c.end);
        save->startExport();
        // A refused export never starts recording.
        EXPECT_FALSE(module->recording);
        EXPECT_EQ(warningText(), c.warning);
    }
}

TEST_F(VideoModuleTest, OutputPathReachesTheSaveDialogAndTheRecorder) {
    auto* save = new nanogui::VideoSaveDialog(module->getScreen(), module.get());
    module->saveDialog = save;
    module->exportMode = 1;
    // The "..." button asks the host for a GIF path.
    save->pathBox->setValue("");
    // Stands in for the "..." button by calling the helper directly with the module's export mode.
    module->getOutputHelper()->showOutputFileDialog("", module->exportMode);
    EXPECT_EQ(recorder.askedModes, std::vector<int>{1});
    // One call updates both the dialog's text box and the recorder's path.
    module->setOutputPath("/tmp/clip.gif");
    EXPECT_EQ(save->pathBox->value(), "/tmp/clip.gif");
    EXPECT_EQ(recorder.outputPath, "/tmp/clip.gif");
}

TEST_F(VideoModuleTest, ResolutionDialogShowsTheScaleAndStoresTheTypedPercent) {
    auto* dialog = new nanogui::VideoResSet(module->getScreen(), module.get(), 0.5f);
    EXPECT_FLOAT_EQ(dialog->slider->value(), 0.5f);
    // A scale of 0.5 is shown as 0.5 on the slider and as "50" in the box.
    EXPECT_EQ(dialog->valueBox->value(), "50");
    dialog->valueBox->setValue("5");
    dialog->applyPercent();
    // The typed "5" is stored as a scale of 0.05.
    EXPECT_FLOAT_EQ(module->resolutionScale, 0.05f);
    frame();
    // Rendered at the base's lowest share, 10 % of 160 x 120.
    EXPECT_EQ(module->getOffScreenTarget()->getOutputWidth(), 16);
}

TEST_F(VideoModuleTest, SetCropWithTheShownSizeKeepsItAndReferenceCloseTakesTheBox) {
    frame();
    module->cropRect = {50, 50, 101, 75};
    frame();
    const glm::ivec2 shown = module->outputSize;
    // With the picture shown at 200 x 150, 101 x 75 view pixels make 80 x 60.
    ASSERT_EQ(shown, glm::ivec2(80, 60));
    auto* crop = new nanogui::VideoSetCropDialog(module->getScreen(), module.get());
    EXPECT_EQ(crop->widthBox->value(), "80");
    // Applying the shown width unchanged keeps the output size.
    crop->applySize();
    EXPECT_EQ(module->outputSize, shown);
    crop->widthBox->setValue("100");
    // A new width changes only the width, and 100 stays as typed.
    crop->applySize();
    EXPECT_EQ(module->outputSize, glm::ivec2(100, 60));

    module->setReferenceImage("/tmp/reference.png");
    auto* reference = new nanogui::VideoRefImageDialog(module->getScreen(), module.get());
    // Closing with an empty path box clears the stored path and marks the reference for reloading.
    reference->applyPath(); // Close with nothing chosen
    EXPECT_EQ(module->refImagePath, "");
    EXPECT_TRUE(module->refImageDirty);
}

TEST_F(VideoModuleTest, ZoomFollowsTheZoomSpeed) {
    frame();
    const glm::vec2 before = module->getCameraSize();
    module->zoom(1.01f); // default speed 0.5: 1 / (0.01 x 6 + 1)
    // 0.01 x 6 + 1 = 1.06, so the camera height is divided by 1.06.
    EXPECT_NEAR(module->getCameraSize().y, before.y / 1.06f, 1e-3f);
}

} // namespace

TEST_F(VideoModuleTest, AReferencePictureIsDecodedBySizeCheckedReaderAndADamagedOneIsRefused) {
    vxtest::TempDir dir;
    std::vector<unsigned char> pixels(40 * 20 * 4, 200);
    // A 40 x 20 picture in which every byte is 200.
    ASSERT_TRUE(writeApplePNG(dir.file("ref.png"), pixels.data(), 40, 20));
    module->setReferenceImage(dir.file("ref.png"));
    // The reference is read at the next frame, so the check comes after it.
    frame();
    EXPECT_TRUE(module->hasReferenceImage());

    // A PNG cut short after its header: refused, nothing drawn, no crash.
    const std::string whole = vxtest::readFile(dir.file("ref.png"));
    // Keeps only the first 40 bytes of the valid file.
    std::ofstream(dir.file("cut.png"), std::ios::binary) << whole.substr(0, 40);
    module->setReferenceImage(dir.file("cut.png"));
    frame();
    EXPECT_FALSE(module->hasReferenceImage());
}

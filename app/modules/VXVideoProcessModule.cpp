/*
 * Edits and records video post-processing: a widget window manages the off-screen target's filter
 * chain, the export kind, a reference image, a crop rectangle and the output resolution. Each
 * render call applies a pending resolution change, then either draws the scene through the
 * target's filters or, during a record pass, draws one frame at recordTime and hands its pixels
 * (cropped when a crop is set) to the output helper. Once recordTime passes endFrame the helper is
 * told to write, and later frames poll its writeDone flag and report the result. The crop
 * rectangle is kept in view pixels and mapped to output pixels through the fitted area in
 * last_fitted. Filters, resolutionScale and resolutionDirty are changed under module_mutex.
 */
#include "app/modules/VXVideoProcessModule.h"

#include "app/modules/ListBox.h"
#include "app/modules/VideoModuleDialogs.h"
#include "app/modules/WindowX.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/render/renderOffScreenFilter.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "platform/image/appleImage.h"

#include <nanogui/button.h>
#include <nanogui/combobox.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/popup.h>
#include <nanogui/slider.h>
#include <nanogui/textbox.h>
#include <nanovg.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A rectangle needs more than this many pixels each way to survive its release.
constexpr int kMinimumDragSize = 100;
// Sides of at least this many pixels make a crop present.
constexpr int kPresentCropSize = 11;
// Caps fitCropToOutputSize's loop, so a requested size that whole view pixels cannot reach stops
// after 100 one-pixel steps.
constexpr int kMaxFitSteps = 100;

// Odd values go up by one and even values stay: 301 gives 302, 300 stays 300.
int raiseToEven(int value) {
    return (value % 2 != 0) ? value + 1 : value;
}

} // namespace

// The pulse is stepped once per overlay frame while a crop is present, and its value shades the
// crop outline.
VXVideoProcessModule::VXVideoProcessModule() : cropPulse(std::make_shared<singleBounceValue>(0.f, 1.f, 0.01f)) {}

// The recorder copies every frame it is handed and joins its own writer, so
// nothing of the module's is read after it goes.
VXVideoProcessModule::~VXVideoProcessModule() {
    // A handle above 0 means a NanoVG image exists, and deleting it needs the context it was made
    // in.
    if (refImageHandle > 0 && nvg_context) {
        nvgDeleteImage(nvg_context, refImageHandle);
    }
}

// The screen must draw with the module's own NanoVG context; the window is built before the layout
// pass that places it.
void VXVideoProcessModule::initScreen() {
    screen = new nanogui::ScreenX();
    screen->initializeContext(nvg_context);
    createFilterWindow();
    screen->performLayout();
}

// Builds the single editor window; dialogs get this module and the screen, and Configure and Crop
// open nothing without a selected filter or a present crop.
void VXVideoProcessModule::createFilterWindow() {
    using namespace nanogui;
    auto* window = new vx::modules::WindowX(screen.get(), "Video Process");
    window->setPosition(Vector2i(0, 0));
    window->setLayout(new GroupLayout(15, 6, 14, 20));

    new Label(window, "Filter List", "sans-bold");
    filterList = new ListBox(window, "Filter List", "sans");
    filterList->setFixedSize(Vector2i(160, 125));
    filterList->setFontSize(20);

    new Label(window, "Actions:", "sans");
    auto* add = new Button(window, "Add");
    add->setCallback([this] { new VideoFilterPicker(screen.get(), this); });
    auto* remove = new Button(window, "Remove");
    remove->setCallback([this] { removeSelectedFilter(); });
    auto* configure = new Button(window, "Configure");
    configure->setCallback([this] {
        if (filterList->firstSelected() >= 0) {
            new VideoFilterConfig(screen.get(), this);
        }
    });

    new Label(window, "Export:", "sans");
    auto* kinds = new ComboBox(window, {"Images", "Gif", "Movie"});
    kinds->setFontSize(25);
    // The list starts at the module's exportMode; startRecording later overwrites exportMode with
    // the mode it is given.
    kinds->setSelectedIndex(exportMode);
    kinds->setCallback([this](int index) { exportMode = index; });

    auto* reference = new Button(window, "Reference Image");
    // The dialog pointer is kept so setReferenceImagePath can fill in its path box.
    reference->setCallback([this] { refImageDialog = new VideoRefImageDialog(screen.get(), this); });
    cropButton = new Button(window, "Crop Image");
    cropButton->setEnabled(false);
    cropButton->setCallback([this] {
        if (hasCrop()) {
            new VideoSetCropDialog(screen.get(), this);
        }
    });
    auto* resolution = new Button(window, "Resolution");
    resolution->setCallback([this] { new VideoResSet(screen.get(), this, resolutionScale); });
    auto* save = new Button(window, "Save");
    // Kept so setOutputPath can fill in the save dialog's path box.
    save->setCallback([this] { saveDialog = new VideoSaveDialog(screen.get(), this); });

    auto* row = new Widget(window);
    row->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 10, 15));
    new Label(row, "Zoom Speed:", "sans");
    zoomSpeedSlider = new Slider(row);
    // Same default as the fallback zoom uses when there is no slider.
    zoomSpeedSlider->setValue(0.5f);

    // Positions are only known after layout, and the side test below reads one.
    screen->performLayout();
    // A list opening past the screen's right edge would be cut off.
    if (screen->width() > 0 && kinds->absolutePosition().x() > screen->width() / 2) {
        kinds->setSide(Popup::Side::Left);
        // Moves the popup's anchor left by 70% of the list's width, keeping its vertical anchor.
        kinds->popup()->setAnchorPos(
            Vector2i(static_cast<int>(-0.7f * static_cast<float>(kinds->width())), kinds->popup()->anchorPos().y()));
    }
}

// ---- Filters ---------------------------------------------------------------------------

void VXVideoProcessModule::addFilter(const std::shared_ptr<renderOffScreenFilter::baseFilter>& filter) {
    // The lock covers both the change and the list rebuild, so the list always shows the target's
    // filters in their order; without a target the filter is dropped.
    std::lock_guard<std::mutex> held(module_mutex);
    if (!offscreen_target) {
        return;
    }
    offscreen_target->addFilter(filter);
    refreshFilterList();
}

void VXVideoProcessModule::addPixelArtFilter() {
    // Each filter is built over the program in its matching slot.
    addFilter(std::make_shared<renderOffScreenFilter::pixelArtFilter>(programs[kPixelArtTexture], "Pixel Art"));
}

void VXVideoProcessModule::addBrightnessContrastFilter() {
    addFilter(std::make_shared<renderOffScreenFilter::brightnessContrastFilter>(programs[kBrightnessTexture],
                                                                               "Brightness/Contrast"));
}

void VXVideoProcessModule::addShimmerFilter() {
    addFilter(std::make_shared<renderOffScreenFilter::heathazeFilter>(programs[kHeathazeTexture], "Shimmer",
                                                                     heatMapTexture));
}

void VXVideoProcessModule::addOutlineFilter() {
    // The outline filter takes the target's current size, 0 x 0 without a target, in which case
    // addFilter drops it anyway.
    const float w = offscreen_target ? static_cast<float>(offscreen_target->getWidth()) : 0.f;
    const float h = offscreen_target ? static_cast<float>(offscreen_target->getHeight()) : 0.f;
    addFilter(std::make_shared<renderOffScreenFilter::outlineFilter>(programs[kOutlineTexture], "Outline", w, h));
}

void VXVideoProcessModule::removeSelectedFilter() {
    if (!filterList) {
        return;
    }
    // The list's index is used as the filter index, which holds because refreshFilterList adds one
    // item per filter in the target's order.
    const int index = filterList->firstSelected();
    if (index < 0) {
        return;
    }
    std::lock_guard<std::mutex> held(module_mutex);
    if (offscreen_target) {
        offscreen_target->removeFilter(index);
    }
    refreshFilterList();
}

// Rebuilds the list from nothing; without a target it stays empty.
void VXVideoProcessModule::refreshFilterList() {
    if (!filterList) {
        return;
    }
    filterList->clearItems();
    if (!offscreen_target) {
        return;
    }
    for (const auto& filter : offscreen_target->getFilters()) {
        filterList->addItem(filter->name);
    }
}

// A percent of 50 stores 0.5; the next render applies it through setResolutionScale, which keeps
// it within 0.1 .. 1.
void VXVideoProcessModule::setResolutionPercent(float percent) {
    std::lock_guard<std::mutex> held(module_mutex);
    resolutionScale = percent / 100.f;
    resolutionDirty = true;
}

void VXVideoProcessModule::requestResolutionRefresh() {
    std::lock_guard<std::mutex> held(module_mutex);
    resolutionDirty = true;
}

// Taken up by drawReferenceImage during the next overlay, which reloads the image.
void VXVideoProcessModule::setReferenceImage(const std::string& path) {
    refImagePath = path;
    refImageDirty = true;
}

// ---- Host callbacks --------------------------------------------------------------------

void VXVideoProcessModule::setOutputPath(const std::string& path) {
    // The path is kept only while the save dialog and the helper both exist; otherwise it is
    // dropped.
    std::lock_guard<std::mutex> held(module_mutex);
    if (saveDialog && outputHelper) {
        saveDialog->pathBox->setValue(path);
        outputHelper->outputPath = path;
    }
}

void VXVideoProcessModule::setReferenceImagePath(const std::string& path) {
    std::lock_guard<std::mutex> held(module_mutex);
    // Only fills in the dialog's box, and only when the dialog and a helper exist.
    if (refImageDialog && outputHelper) {
        refImageDialog->pathBox->setValue(path);
    }
}

// ---- Camera and crop -------------------------------------------------------------------

void VXVideoProcessModule::zoom(float factor) {
    // Scale is 1 / ((factor - 1) x (10 x speed + 1) + 1): factor 1.1 at speed 0.5 gives 1 / 1.6 =
    // 0.625, shrinking the camera (zooming in); factor 1 leaves it unchanged.
    const float speed = zoomSpeedSlider ? zoomSpeedSlider->value() : 0.5f;
    const float scale = 1.f / ((factor - 1.f) * (10.f * speed + 1.f) + 1.f);
    camera_size *= scale;
    applyCamera();
}

// A press inside the rectangle, edges included, starts a move from the press point; any other
// press starts a new empty rectangle there.
void VXVideoProcessModule::cropMouseDown(int x, int y) {
    const bool inside = x >= cropRect.x && x <= cropRect.x + cropRect.width && y >= cropRect.y &&
                        y <= cropRect.y + cropRect.height;
    if (inside) {
        moveAnchor = glm::ivec2(x, y);
        movingCrop = true;
        return;
    }
    cropRect = cropArea{x, y, 0, 0};
    drawingCrop = true;
}

void VXVideoProcessModule::cropMouseDragged(int x, int y, bool dragging, bool square) {
    // A drag that began on a widget (and was let go over the picture) is not
    // the crop's: it must not change or drop the rectangle.
    if (!drawingCrop && !movingCrop) {
        return;
    }
    // Offsets are from the rectangle's origin; a square drag uses the horizontal offset for both
    // sides.
    const int dx = x - cropRect.x;
    const int dy = square ? dx : y - cropRect.y;
    // On release of a new rectangle, one not more than 100 pixels either way is thrown away:
    // releasing 80 pixels wide clears it.
    if (!dragging && !movingCrop && (std::abs(dx) <= kMinimumDragSize || std::abs(dy) <= kMinimumDragSize)) {
        cropRect.width = 0;
        cropRect.height = 0;
        drawingCrop = false;
        return;
    }
    // A move shifts the rectangle by the pointer's travel since the last event, then re-anchors;
    // release ends the move.
    if (movingCrop) {
        cropRect.x += x - moveAnchor.x;
        cropRect.y += y - moveAnchor.y;
        moveAnchor = glm::ivec2(x, y);
        if (!dragging) {
            movingCrop = false;
            drawingCrop = false;
        }
        return;
    }
    cropRect.width = dx;
    cropRect.height = dy;
    // On release the sides are made positive: origin (300, 200) released at (150, 80) gives x 150,
    // width 150, y 80, height 120.
    if (!dragging) {
        drawingCrop = false;
        if (cropRect.width < 0) {
            cropRect.x = x;
            cropRect.width = -dx;
        }
        if (cropRect.height < 0) {
            cropRect.y += dy;
            cropRect.height = -dy;
        }
    }
}

// Absolute sides, so a rectangle still being dragged backwards counts; each side must be at least
// 11 pixels.
bool VXVideoProcessModule::hasCrop() const {
    return std::abs(cropRect.width) >= kPresentCropSize && std::abs(cropRect.height) >= kPresentCropSize;
}

// The fitted area is in the same view pixels as the crop rectangle, since crop positions are
// measured from its origin.
VXVideoProcessModule::fittedArea VXVideoProcessModule::getFitted() const {
    return fittedArea{last_fitted[0], last_fitted[1], last_fitted[2], last_fitted[3]};
}

// Scales the crop by output size over fitted size: w 1920, fitted width 960, crop width 301 gives
// 602; without a positive crop and fitted area the full w x h is returned.
glm::ivec2 VXVideoProcessModule::computeOutputSize(const cropArea& crop, const fittedArea& fitted, int w, int h) {
    if (crop.width > 0 && crop.height > 0 && fitted.width > 0.f && fitted.height > 0.f) {
        const int width = static_cast<int>(static_cast<float>(w) * static_cast<float>(crop.width) / fitted.width);
        const int height =
            static_cast<int>(static_cast<float>(h) * static_cast<float>(crop.height) / fitted.height);
        return glm::ivec2(raiseToEven(width), raiseToEven(height));
    }
    return glm::ivec2(w, h);
}

glm::ivec2 VXVideoProcessModule::computeOutputSize(int w, int h) const {
    return computeOutputSize(cropRect, getFitted(), w, h);
}

VXVideoProcessModule::croppedFrame VXVideoProcessModule::cropFramePixels(const uint8_t* pixels, int w, int h,
                                                                         const cropArea& crop,
                                                                         const fittedArea& fitted) {
    // Any empty or non-positive input gives a default frame, which recordFrame checks with valid()
    // before use.
    if (!pixels || w <= 0 || h <= 0 || crop.width <= 0 || crop.height <= 0 || fitted.width <= 0.f ||
        fitted.height <= 0.f) {
        return {};
    }
    // Maps the crop into frame pixels: crop.x 300, fitted.x 100, fitted width 800, w 1600 gives x0
    // 400.
    const int x0 = static_cast<int>((static_cast<float>(crop.x) - fitted.x) / fitted.width * static_cast<float>(w));
    const int y0 =
        static_cast<int>((static_cast<float>(crop.y) - fitted.y) / fitted.height * static_cast<float>(h));
    const int cw = static_cast<int>(static_cast<float>(crop.width) / fitted.width * static_cast<float>(w));
    const int ch = static_cast<int>(static_cast<float>(crop.height) / fitted.height * static_cast<float>(h));
    const int outW = raiseToEven(cw);
    const int outH = raiseToEven(ch);
    // Every edge, the far ones after the rounding to even included: a crop
    // reaching past the frame would read outside it.
    if (x0 < 0 || y0 < 0 || cw <= 0 || ch <= 0 || x0 + outW > w || y0 + outH > h) {
        return {};
    }
    croppedFrame out;
    out.width = outW;
    out.height = outH;
    out.pixels.resize(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
    const size_t rowBytes = static_cast<size_t>(outW) * 4;
    // Source rows run bottom first; the crop's top row is source row h - 1 - y0.
    const int topRow = h - 1 - y0;
    for (int r = 0; r < outH; ++r) {
        // Row r comes from source row topRow - r and lands at output row outH - 1 - r, so the
        // output stays bottom first.
        const uint8_t* from = pixels + (static_cast<size_t>(topRow - r) * static_cast<size_t>(w) + x0) * 4;
        uint8_t* to = out.pixels.data() + static_cast<size_t>(outH - 1 - r) * rowBytes;
        std::memcpy(to, from, rowBytes);
    }
    return out;
}

VXVideoProcessModule::croppedFrame VXVideoProcessModule::cropFramePixels(const uint8_t* pixels, int w,
                                                                         int h) const {
    return cropFramePixels(pixels, w, h, cropRect, getFitted());
}

// Nudges the crop one view pixel per axis per step until computeOutputSize matches
// requestedOutputSize; one view pixel moves the output by output width over fitted width, so an
// exact match may not exist and the loop then stops at the cap with outputSize at its last value.
void VXVideoProcessModule::fitCropToOutputSize() {
    if (!offscreen_target) {
        return;
    }
    const int w = offscreen_target->getOutputWidth();
    const int h = offscreen_target->getOutputHeight();
    outputSize = computeOutputSize(w, h);
    for (int step = 0; outputSize != requestedOutputSize && step < kMaxFitSteps; ++step) {
        if (outputSize.x < requestedOutputSize.x) {
            ++cropRect.width;
        } else if (outputSize.x > requestedOutputSize.x) {
            --cropRect.width;
        }
        if (outputSize.y < requestedOutputSize.y) {
            ++cropRect.height;
        } else if (outputSize.y > requestedOutputSize.y) {
            --cropRect.height;
        }
        outputSize = computeOutputSize(w, h);
    }
}

// ---- Record pass -----------------------------------------------------------------------

bool VXVideoProcessModule::startRecording(float start, float end, int mode, float delta) {
    // Refuses a second pass while one records or writes, showing why.
    if (recording || writing) {
        showMessage("Cannot Export", "An export is still running");
        return false;
    }
    // Written as a negated test so a NaN bound is refused too.
    if (!(start < end)) {
        showMessage("Cannot Export", "Invalid Frame Range");
        return false;
    }
    // A delta of 0 would never pass the end frame.
    delta = std::fabs(delta);
    // A negative delta runs forwards; NaN fails the comparison and infinity fails isfinite.
    if (!(delta > 0.f) || !std::isfinite(delta)) {
        showMessage("Cannot Export", "Invalid Time Delta");
        return false;
    }
    {
        std::lock_guard<std::mutex> held(module_mutex);
        // Makes the next render rebuild the target before the first recorded frame is drawn, since
        // render applies the change before recordFrame.
        resolutionDirty = true;
    }
    timeDelta = delta;
    startFrame = start;
    recordTime = start;
    endFrame = end;
    recording = true;
    exportMode = mode;
    writing = false;
    // The helper's flags are reset before its new pass begins; a countdown of 1 opens the progress
    // dialog on the next updateProgress. Without a helper the pass still draws each frame, keeping
    // none.
    if (outputHelper) {
        outputHelper->stopRequested = false;
        outputHelper->writeDone = false;
        outputHelper->writeProgress = 0;
        outputHelper->exportMode = mode;
        outputHelper->beginFrames(start, end);
        progressCountdown = 1;
    }
    return true;
}

// Clearing the countdown keeps a progress dialog from opening if it has not yet.
void VXVideoProcessModule::cancelRecording() {
    recording = false;
    progressCountdown = 0;
    if (!outputHelper) {
        writing = false;
        return;
    }
    // Joins the writer: after this no thread reads a frame we hand over or free.
    outputHelper->cancelWriting();
    // Leaves writing set so updateProgress keeps polling writeDone and, once it is set, frees the
    // frames and reports the result.
    writing = true;
}

// Logs only when a project folder is set and it has a logger.
void VXVideoProcessModule::log(const std::string& line) const {
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    if (folder.empty()) {
        return;
    }
    if (auto logger = EngineAppUtilities::getProjectLogger(folder)) {
        logger->info(line);
    }
}

// One recorded frame per render; time advances even when the target was not ready. Start 0, end 1,
// delta 0.25 records 0, 0.25, 0.5, 0.75 and 1, then 1.25 passes the end.
void VXVideoProcessModule::recordFrame() {
    const std::string viewport =
        "ViewPort Width: " + intToString(viewWidth) + " and ViewPort Height: " + intToString(viewHeight);
    log("Video Post Process Record: Starting update with " + viewport);
    log("Video Post Process Record: Time is: " + floatToString(recordTime));
    draw(viewWidth, viewHeight, true, recordTime);
    if (outputHelper && offscreen_target && offscreen_target->isReady()) {
        log("Video Post Process Record: Starting to Read Input Sample...");
        const uint8_t* pixels = offscreen_target->readPixels();
        log("Video Post Process Record: Done Reading Input Sample.");
        const int w = offscreen_target->getOutputWidth();
        const int h = offscreen_target->getOutputHeight();
        bool handedOver = false;
        // Cropping is tried with a width of at least 11 and a height of at least 1; a crop that
        // cannot be cut from the frame falls back to the full frame.
        if (std::abs(cropRect.width) >= kPresentCropSize && std::abs(cropRect.height) >= 1) {
            log("Video Post Process Record: Starting to crop: Width: " + intToString(w) +
                " Height: " + intToString(h));
            const croppedFrame cropped = cropFramePixels(pixels, w, h);
            log("Video Post Process Record: Finished to crop: Width: " + intToString(cropped.width) +
                " Height: " + intToString(cropped.height));
            if (cropped.valid()) {
                log("Video Post Process Record: Now Creating New Output Sample");
                // The cropped buffer lives until this returns, and addFrame copies it.
                outputHelper->addFrame(cropped.width, cropped.height, cropped.pixels.data());
                log("Video Post Process Record: Done Creating New Output Sample");
                handedOver = true;
            }
        }
        if (!handedOver) {
            log("Video Post Process Record: Now Creating New Output Sample");
            outputHelper->addFrame(w, h, pixels);
            log("Video Post Process Record: Done Creating New Output Sample");
        }
    }
    recordTime += timeDelta;
    if (recordTime > endFrame) {
        recording = false;
        if (outputHelper) {
            // Passes the first time past the end, not endFrame itself.
            outputHelper->startWriting(recordTime);
            writing = true;
        }
    }
    log("Video Post Process Record: Done update with " + viewport);
}

void VXVideoProcessModule::updateProgress() {
    // The countdown drops once per frame and opens the dialog when it reaches 0, provided a screen
    // exists.
    if (progressCountdown > 0 && --progressCountdown == 0 && screen) {
        progressDialog = new nanogui::VideoEncodeProgress(screen.get(), this);
        lastProgress = 0;
    }
    if (!writing || !outputHelper) {
        return;
    }
    lastProgress = outputHelper->writeProgress.load();
    if (progressDialog && !progressDialog->isDisposeRequested()) {
        // Progress is divided by 100: a writeProgress of 40 shows as 0.4.
        progressDialog->setProgress(static_cast<float>(lastProgress) / 100.f);
    }
    if (!outputHelper->writeDone.load()) {
        return;
    }
    // Closes the dialog unless it is already being disposed; the pointer is dropped either way.
    if (progressDialog && !progressDialog->isDisposeRequested()) {
        progressDialog->confirm();
    }
    progressDialog = nullptr;
    writing = false;
    // writeDone means the writer has ended, so its frames can be released.
    outputHelper->freeFrames();
    reportWriteEnd();
}

void VXVideoProcessModule::reportWriteEnd() {
    // A finished write, and one with no result, only log the output path.
    switch (outputHelper->getWriteResult()) {
    case VXVideoOutputHelper::WriteResult::kFailed:
        showMessage("Export Failed", outputHelper->getWriteFailure());
        break;
    case VXVideoOutputHelper::WriteResult::kCancelled:
        showMessage("Export Cancelled", "The partly written output was removed.");
        break;
    default:
        log("Video Post Process Record: Output written to " + outputHelper->outputPath);
        break;
    }
}

// ---- Frame -----------------------------------------------------------------------------

void VXVideoProcessModule::render(int width, int height, float time) {
    // The whole frame runs under renderMutex; a pending resolution change is applied under
    // module_mutex before the scene, so the pass draws at the new target size. Widgets come last,
    // over the overlay.
    std::lock_guard<std::mutex> held(renderMutex);
    viewWidth = width;
    viewHeight = height;
    if (resolutionDirty) {
        std::lock_guard<std::mutex> module(module_mutex);
        setResolutionScale(resolutionScale);
        resolutionDirty = false;
    }
    if (recording) {
        recordFrame();
    } else {
        draw(width, height, true, time);
    }
    drawOverlay();
    updateProgress();
    drawGui(width, height);
}

void VXVideoProcessModule::drawOverlay() {
    if (!nvg_context || viewWidth <= 0 || viewHeight <= 0) {
        return;
    }
    // The overlay draws on the host's framebuffer at view size, whatever the scene pass left
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
    glViewport(0, 0, viewWidth, viewHeight);
    const float w = static_cast<float>(viewWidth);
    const float h = static_cast<float>(viewHeight);
    nvgBeginFrame(nvg_context, w, h, w / h);
    nvgSave(nvg_context);
    const bool present = hasCrop();
    // The crop button's state follows hasCrop every frame.
    if (cropButton) {
        cropButton->setEnabled(present);
    }
    if (present) {
        cropPulse->step();
        // Red and green run 0 .. 255 and blue 0 .. 155 with the pulse: a value of 0.5 gives (127,
        // 127, 77).
        const int v = static_cast<int>(cropPulse->getValue() * 255.f);
        const int blue = static_cast<int>(cropPulse->getValue() * 155.f);
        // The top-left corner is taken from the signed sides, so a rectangle dragged backwards
        // draws in place.
        const float x = static_cast<float>(cropRect.width < 0 ? cropRect.x + cropRect.width : cropRect.x);
        const float y = static_cast<float>(cropRect.height < 0 ? cropRect.y + cropRect.height : cropRect.y);
        nvgBeginPath(nvg_context);
        nvgRect(nvg_context, x, y, static_cast<float>(std::abs(cropRect.width)),
                static_cast<float>(std::abs(cropRect.height)));
        nvgStrokeColor(nvg_context, nvgRGBA(static_cast<unsigned char>(v), static_cast<unsigned char>(v),
                                            static_cast<unsigned char>(blue), 255));
        nvgStrokeWidth(nvg_context, 3.f);
        nvgStroke(nvg_context);
    }
    const int targetW = offscreen_target ? offscreen_target->getOutputWidth() : viewWidth;
    const int targetH = offscreen_target ? offscreen_target->getOutputHeight() : viewHeight;
    // The caption shows the size computeOutputSize gives for the current crop and target.
    outputSize = computeOutputSize(targetW, targetH);
    nvgFontFace(nvg_context, "sans-bold");
    nvgFontSize(nvg_context, 25.f);
    nvgTextAlign(nvg_context, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    nvgFillColor(nvg_context, nvgRGBA(255, 255, 255, 255));
    const std::string caption =
        "Resolution: " + intToString(outputSize.x) + " X " + intToString(outputSize.y);
    // Centred horizontally, 40 pixels above the view's bottom edge.
    nvgText(nvg_context, w * 0.5f, h - 40.f, caption.c_str(), nullptr);
    drawReferenceImage();
    nvgRestore(nvg_context);
    nvgEndFrame(nvg_context);
}

void VXVideoProcessModule::drawReferenceImage() {
    // The image is reloaded once per change; the old one is deleted first, and a failed load
    // leaves the handle 0 so nothing is drawn.
    if (refImageDirty) {
        if (refImageHandle > 0) {
            nvgDeleteImage(nvg_context, refImageHandle);
            refImageHandle = 0;
        }
        if (!refImagePath.empty()) {
            // Our own size-checked decoder, not NanoVG's: a damaged or huge
            // picture is refused before anything large is allocated.
            int imageW = 0;
            int imageH = 0;
            if (unsigned char* pixels = loadAppleImage(refImagePath, imageW, imageH)) {
                refImageHandle =
                    std::max(0, nvgCreateImageRGBA(nvg_context, imageW, imageH, NVG_IMAGE_PREMULTIPLIED, pixels));
                std::free(pixels);
            }
        }
        refImageDirty = false;
    }
    if (refImageHandle <= 0 || !offscreen_target) {
        return;
    }
    // The image is scaled by fitted size over target size, matching the scene's scale: 1920 wide
    // over a 1920 target in a 960-wide fitted area draws 960 wide, centred in the view.
    int imageW = 0;
    int imageH = 0;
    nvgImageSize(nvg_context, refImageHandle, &imageW, &imageH);
    const fittedArea fitted = getFitted();
    const float targetW = static_cast<float>(std::max(1, offscreen_target->getOutputWidth()));
    const float targetH = static_cast<float>(std::max(1, offscreen_target->getOutputHeight()));
    const float w = std::trunc(static_cast<float>(imageW) / targetW * fitted.width);
    const float h = std::trunc(static_cast<float>(imageH) / targetH * fitted.height);
    const float x = static_cast<float>(viewWidth) * 0.5f - w * 0.5f;
    const float y = static_cast<float>(viewHeight) * 0.5f - h * 0.5f;
    // The alpha swings between 0.3 and 0.5 as frame_counter grows.
    const float alpha = std::fabs(std::sin(frame_counter * 0.025f)) * 0.2f + 0.3f;
    nvgBeginPath(nvg_context);
    nvgRect(nvg_context, x, y, w, h);
    nvgFillPaint(nvg_context, nvgImagePattern(nvg_context, x, y, w, h, 0.f, refImageHandle, alpha));
    nvgFill(nvg_context);
}

#pragma once
// The video post-processing module: the posed character drawn at the current
// frame through a chain of post filters, a crop rectangle edited with the
// mouse, an optional reference image, and a record pass that steps the
// animation from a start to an end frame, reads each processed frame back,
// crops it and hands it to the host's recorder (VXVideoOutputHelper).
#include "app/modules/VXBaseProcessModule.h"
#include "app/modules/VXVideoOutputHelper.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class singleBounceValue;
class textureObject;

namespace renderOffScreenFilter {
class baseFilter;
}

namespace nanogui {
class Button;
class ListBox;
class Slider;
class VideoEncodeProgress;
class VideoRefImageDialog;
class VideoSaveDialog;
} // namespace nanogui

class VXVideoProcessModule : public VXBaseProcessModule {
public:
    // x, y, width, height in view pixels, y from the top of the view; width
    // and height are negative while a rectangle is dragged up or left.
    struct cropArea {
        int x = 0;
        int y = 0;
        int width = -1;
        int height = -1;
    };
    // Where the last draw placed the processed picture in the view.
    struct fittedArea {
        float x = 0.f;
        float y = 0.f;
        float width = 0.f;
        float height = 0.f;
    };
    // A cropped frame: RGBA, rows bottom first; empty when none was made.
    struct croppedFrame {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
        bool valid() const { return !pixels.empty(); }
    };

    VXVideoProcessModule();
    ~VXVideoProcessModule() override;

    void zoom(float factor) override;
    void render(int width, int height, float time) override;

    // From the host, only for events the widget screen did not take; view
    // pixels with y from the top.
    void cropMouseDown(int x, int y);
    void cropMouseDragged(int x, int y, bool dragging, bool square);

    // The host's answers to the file requests.
    void setOutputPath(const std::string& path);
    void setReferenceImagePath(const std::string& path);
    void setHeatMapTexture(textureObject* texture) { heatMapTexture = texture; }
    void setOutputHelper(VXVideoOutputHelper* helper) { outputHelper = helper; }
    VXVideoOutputHelper* getOutputHelper() const { return outputHelper; }

    // Filters, appended to the chain under the module mutex.
    void addPixelArtFilter();
    void addBrightnessContrastFilter();
    void addShimmerFilter();
    void addOutlineFilter();
    // Removes the filter selected in the list; nothing without a selection.
    void removeSelectedFilter();
    void refreshFilterList();
    nanogui::ListBox* getFilterList() const { return filterList; }

    void setResolutionPercent(float percent);
    void requestResolutionRefresh();
    void setReferenceImage(const std::string& path);

    // A record pass from start to end in the export mode. False, with the
    // warning posted, when the range is empty, the time delta 0 or a pass or
    // write still runs.
    bool startRecording(float start, float end, int mode, float delta);
    // The progress dialog's Cancel: stops the pass and the writer, which
    // removes what it had written; the writing state ends on the next frame.
    void cancelRecording();

    // The output size for a w x h target: the crop's share of the fitted
    // picture, each side raised to even; the target size without a crop.
    static glm::ivec2 computeOutputSize(const cropArea& crop, const fittedArea& fitted, int w, int h);
    glm::ivec2 computeOutputSize(int w, int h) const;
    // The crop's part of a w x h frame (RGBA, rows bottom first). None when
    // the crop, with its sides raised to even, does not lie inside the frame.
    static croppedFrame cropFramePixels(const uint8_t* pixels, int w, int h, const cropArea& crop,
                                        const fittedArea& fitted);
    croppedFrame cropFramePixels(const uint8_t* pixels, int w, int h) const;
    // Changes the crop size a pixel at a time until the output has the
    // requested size (at most 100 steps).
    void fitCropToOutputSize();
    // A crop rectangle at least 11 pixels each way.
    bool hasCrop() const;
    fittedArea getFitted() const;

    // State the dialogs and the host read and set (the module's thread).
    cropArea cropRect;
    glm::ivec2 requestedOutputSize{0, 0};
    glm::ivec2 outputSize{0, 0};
    glm::ivec2 moveAnchor{0, 0};
    bool drawingCrop = false;
    bool movingCrop = false;
    float startFrame = 0.f;
    float endFrame = 0.f;
    float recordTime = 0.f;
    float timeDelta = 1.f;
    bool recording = false;
    bool writing = false;
    float resolutionScale = 1.f;
    bool resolutionDirty = false;
    int exportMode = 0;
    std::string refImagePath;
    bool refImageDirty = false;
    int progressCountdown = 0;
    int lastProgress = 0;
    // Held by reference: a dialog closed by its own button stays valid for a
    // late answer from the host's file chooser.
    nanogui::ref<nanogui::VideoSaveDialog> saveDialog;
    nanogui::ref<nanogui::VideoRefImageDialog> refImageDialog;
    nanogui::ref<nanogui::VideoEncodeProgress> progressDialog;
    nanogui::Button* cropButton = nullptr;
    nanogui::Slider* zoomSpeedSlider = nullptr;
    int viewWidth = 0;
    int viewHeight = 0;
    // Held for a whole render and by the Export action, before the module mutex.
    std::mutex renderMutex;

    // Whether the reference picture decoded and is drawn over the frame.
    bool hasReferenceImage() const { return refImageHandle > 0; }

protected:
    void initScreen() override;

private:
    void createFilterWindow();
    void addFilter(const std::shared_ptr<renderOffScreenFilter::baseFilter>& filter);
    void recordFrame();
    void drawOverlay();
    void drawReferenceImage();
    void updateProgress();
    void reportWriteEnd();
    void log(const std::string& line) const;

    nanogui::ListBox* filterList = nullptr;
    textureObject* heatMapTexture = nullptr;
    VXVideoOutputHelper* outputHelper = nullptr;
    std::shared_ptr<singleBounceValue> cropPulse;
    int refImageHandle = 0;
};

#pragma once
// The dialogs of the video post-processing module: picking and configuring
// post filters, the reference image, the crop output size, the resolution,
// starting an export and following its progress. Each is modal, belongs to
// the module's widget screen and acts on the module that opened it.
#include "app/modules/GeneralDialog.h"

#include <utility>
#include <vector>

class VXVideoProcessModule;

namespace nanogui {

class Button;
class ProgressBar;
class Slider;
class TextBox;

class VideoFilterPicker : public GeneralDialog {
public:
    VideoFilterPicker(Widget* parent, VXVideoProcessModule* module);

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

class VideoFilterConfig : public GeneralDialog {
public:
    VideoFilterConfig(Widget* parent, VXVideoProcessModule* module);

    // Writes the rows into the selected filter's parameters (the Close button).
    void applyValues();
    // One row per parameter: a text box for a parameter without a range, a
    // slider (0 .. 1 over the range) for one with.
    std::vector<std::pair<TextBox*, Slider*>> parameterRows;

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

class VideoSaveDialog : public GeneralDialog {
public:
    VideoSaveDialog(Widget* parent, VXVideoProcessModule* module);

    // The Export button.
    void startExport();

    TextBox* startBox = nullptr;
    TextBox* endBox = nullptr;
    TextBox* pathBox = nullptr;
    TextBox* deltaBox = nullptr;

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

class VideoRefImageDialog : public GeneralDialog {
public:
    VideoRefImageDialog(Widget* parent, VXVideoProcessModule* module);

    // The Close button: the box's path becomes the reference image (none when empty).
    void applyPath();

    TextBox* pathBox = nullptr;

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

class VideoSetCropDialog : public GeneralDialog {
public:
    VideoSetCropDialog(Widget* parent, VXVideoProcessModule* module);

    // The Set button.
    void applySize();

    TextBox* widthBox = nullptr;
    TextBox* heightBox = nullptr;
    float widthRatio = 1.f;
    float heightRatio = 1.f;

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

class VideoEncodeProgress : public GeneralDialog {
public:
    VideoEncodeProgress(Widget* parent, VXVideoProcessModule* module);

    void setProgress(float value);
    // The Cancel button.
    void cancel();

    ProgressBar* progressBar = nullptr;
    Button* cancelButton = nullptr;

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

class VideoResSet : public GeneralDialog {
public:
    VideoResSet(Widget* parent, VXVideoProcessModule* module, float scale);

    // The Close button.
    void applyPercent();

    TextBox* valueBox = nullptr;
    Slider* slider = nullptr;
    float percent;

protected:
    void createCustomGui() override;

private:
    VXVideoProcessModule* module;
};

} // namespace nanogui

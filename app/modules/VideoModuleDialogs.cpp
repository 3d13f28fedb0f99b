/*
 * Builds the module's modal dialogs and turns their buttons into calls on the module that opened
 * them. Each createCustomGui lays its widgets out with the column and row helpers below. Each
 * button callback writes the entered values into the module's public state or calls a module
 * method, and then closes the dialog with confirm(). File choices are not answered here: the "..."
 * buttons ask the module's output helper, and the chosen path comes back later through the module.
 * Filter parameters are written under the module mutex, and an export is started under
 * renderMutex, so neither changes while a render is running.
 */
#include "app/modules/VideoModuleDialogs.h"

#include "app/modules/ListBox.h"
#include "app/modules/VXVideoProcessModule.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/render/renderOffScreenObject.h"

#include <nanogui/button.h>
#include <nanogui/checkbox.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/progressbar.h>
#include <nanogui/slider.h>
#include <nanogui/textbox.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace nanogui {

namespace {

// The container every dialog puts its widgets in, and its rows.
Widget* column(Widget* parent, Alignment alignment = Alignment::Middle) {
    // A vertical box layout with a margin of 10 and a spacing of 15; row uses the same values
    // horizontally.
    auto* widget = new Widget(parent);
    widget->setLayout(new BoxLayout(Orientation::Vertical, alignment, 10, 15));
    return widget;
}

Widget* row(Widget* parent) {
    auto* widget = new Widget(parent);
    widget->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 10, 15));
    return widget;
}

// A box made with editable false shows a value that the user can change only through another
// control, such as a file chooser.
TextBox* textBox(Widget* parent, const std::string& value, bool editable) {
    auto* box = new TextBox(parent, value);
    box->setEditable(editable);
    return box;
}

} // namespace

// ---- VideoFilterPicker -----------------------------------------------------------------

VideoFilterPicker::VideoFilterPicker(Widget* parent, VXVideoProcessModule* moduleIn)
    : GeneralDialog(parent, "Pick Video Filter"), module(moduleIn) {
    setup();
}

void VideoFilterPicker::createCustomGui() {
    Widget* box = column(this);
    // A table of names and member-function pointers, so that each button calls its own add method
    // on the module.
    const std::pair<const char*, void (VXVideoProcessModule::*)()> choices[] = {
        {"Pixel Art", &VXVideoProcessModule::addPixelArtFilter},
        {"Brightness & Contrast", &VXVideoProcessModule::addBrightnessContrastFilter},
        {"Shimmer", &VXVideoProcessModule::addShimmerFilter},
        {"Outline", &VXVideoProcessModule::addOutlineFilter},
    };
    for (const auto& choice : choices) {
        auto* button = new Button(box, choice.first);
        button->setFixedWidth(250);
        // The pointer is captured by value because the local choices array no longer exists when
        // the button is pressed.
        button->setCallback([this, add = choice.second] {
            (module->*add)();
            confirm();
        });
    }
    Widget* closeBox = column(this, Alignment::Maximum);
    auto* close = new Button(closeBox, "Close");
    close->setCallback([this] { confirm(); });
}

// ---- VideoFilterConfig -----------------------------------------------------------------

VideoFilterConfig::VideoFilterConfig(Widget* parent, VXVideoProcessModule* moduleIn)
    : GeneralDialog(parent, "Configure Video Filter"), module(moduleIn) {
    setup();
}

void VideoFilterConfig::createCustomGui() {
    // Without a list, without a selection (firstSelected below 0) or without an off-screen target,
    // no widgets are built.
    ListBox* list = module->getFilterList();
    const int index = list ? list->firstSelected() : -1;
    renderOffScreenObject* target = module->getOffScreenTarget();
    if (index < 0 || !target) {
        return;
    }
    const std::shared_ptr<renderOffScreenFilter::baseFilter> filter = target->getFilter(index);
    if (!filter) {
        return;
    }
    // Rows are appended in parameter order, so parameterRows[i] matches parameters[i]; applyValues
    // relies on that order.
    for (const dataExchangeField& field : filter->parameters) {
        Widget* line = row(this);
        new Label(line, field.name, "sans");
        if (field.hasBounds) {
            auto* slider = new Slider(line);
            slider->setFixedWidth(100);
            // The slider position is the value's share of the range. For example, min 0, max 10
            // and intValue 4 give 0.4. A range of zero or less puts the slider at 0.
            const float range = static_cast<float>(field.maxValue - field.minValue);
            slider->setValue(range > 0.f ? static_cast<float>(field.intValue - field.minValue) / range : 0.f);
            parameterRows.emplace_back(nullptr, slider);
        } else {
            // An unbounded integer parameter is shown as an integer; every other unbounded
            // parameter is shown as a float.
            const std::string text = field.kind == dataExchangeField::kInteger ? intToString(field.intValue)
                                                                               : floatToString(field.numberValue);
            auto* box = textBox(line, text, true);
            box->setFixedWidth(90);
            parameterRows.emplace_back(box, nullptr);
        }
    }
    Widget* closeBox = column(this, Alignment::Maximum);
    auto* close = new Button(closeBox, "Close");
    // Close always writes the rows back before closing, so values cannot be discarded.
    close->setCallback([this] {
        applyValues();
        confirm();
    });
}

void VideoFilterConfig::applyValues() {
    // Takes the same module mutex that the filter-chain changes use, so the chain cannot change
    // while its parameters are being written.
    std::lock_guard<std::mutex> held(module->moduleMutex());
    ListBox* list = module->getFilterList();
    renderOffScreenObject* target = module->getOffScreenTarget();
    // The selection is read again at apply time, because it may differ from the one the rows were
    // built for.
    const int index = list ? list->firstSelected() : -1;
    if (index < 0 || !target) {
        return;
    }
    const std::shared_ptr<renderOffScreenFilter::baseFilter> filter = target->getFilter(index);
    if (!filter) {
        return;
    }
    // The selection may have moved to a filter with other parameters.
    const size_t count = std::min(filter->parameters.size(), parameterRows.size());
    for (size_t i = 0; i < count; ++i) {
        dataExchangeField& field = filter->parameters[i];
        const auto& [box, slider] = parameterRows[i];
        const bool integer = field.kind == dataExchangeField::kInteger;
        if (field.hasBounds && slider) {
            const float t = slider->value();
            // Linear interpolation from min to max. With min 0, max 10 and t 0.4 the value is 4.0.
            // The integer cast truncates toward zero, so 3.99 becomes 3.
            const float value =
                static_cast<float>(field.minValue) * (1.f - t) + static_cast<float>(field.maxValue) * t;
            if (integer) {
                field.intValue = static_cast<int>(value);
            } else {
                field.numberValue = value;
            }
        } else if (box) {
            if (integer) {
                // Text that does not parse gives 0 from strtod, and the field is set to that 0.
                field.intValue = stringToInt(box->value());
            } else {
                field.numberValue = static_cast<float>(std::strtod(box->value().c_str(), nullptr));
            }
        }
    }
}

// ---- VideoSaveDialog -------------------------------------------------------------------

VideoSaveDialog::VideoSaveDialog(Widget* parent, VXVideoProcessModule* moduleIn)
    : GeneralDialog(parent, "Save Output"), module(moduleIn) {
    setup();
}

void VideoSaveDialog::createCustomGui() {
    Widget* box = column(this);
    // The start and end boxes start out with the application's playback range.
    const std::pair<int, int> range = EngineAppUtilities::getPlaybackRange();
    Widget* frames = row(box);
    new Label(frames, "Start:", "sans");
    startBox = textBox(frames, intToString(range.first), true);
    new Label(frames, "End:", "sans");
    endBox = textBox(frames, intToString(range.second), true);

    Widget* output = row(box);
    new Label(output, "Output Path:", "sans");
    pathBox = textBox(output, "", false);
    pathBox->setFixedWidth(500);
    auto* choose = new Button(output, "...");
    choose->setCallback([this] {
        // Without an output helper the button does nothing. With one, the chosen path reaches the
        // module later rather than being returned from this call.
        if (VXVideoOutputHelper* helper = module->getOutputHelper()) {
            helper->showOutputFileDialog("", module->exportMode);
        }
    });

    auto* superSample = new CheckBox(box, "SuperSample");
    superSample->setChecked(EngineAppUtilities::getVideoSuperSample());
    // The super-sample choice is stored application-wide as soon as it is toggled, not when Export
    // is pressed.
    superSample->setCallback([](bool on) { EngineAppUtilities::setVideoSuperSample(on); });

    Widget* deltaRow = row(box);
    new Label(deltaRow, "Time Delta:", "sans");
    deltaBox = textBox(deltaRow, floatToString(module->timeDelta), true);

    Widget* buttons = row(box);
    auto* exportButton = new Button(buttons, "Export");
    exportButton->setFixedWidth(120);
    exportButton->setCallback([this] { startExport(); });
    auto* close = new Button(buttons, "Close");
    close->setFixedWidth(120);
    close->setCallback([this] { confirm(); });
}

void VideoSaveDialog::startExport() {
    {
        // Holds renderMutex so that the recording state cannot change in the middle of a render.
        // The inner scope releases the lock before confirm() closes the dialog.
        std::lock_guard<std::mutex> held(module->renderMutex);
        if (pathBox->value().empty()) {
            // With an empty path the message is shown and nothing starts, but the dialog still
            // closes below.
            module->showMessage("Cannot Export", "Invalid Path Specified");
        } else {
            const int start = stringToInt(startBox->value());
            const int end = stringToInt(endBox->value());
            // Text that is not a number gives a delta of 0, which startRecording refuses with its
            // own warning.
            const float delta = static_cast<float>(std::strtod(deltaBox->value().c_str(), nullptr));
            // The false return for an empty range, a zero delta or a pass still running is not
            // checked here; startRecording posts the warning itself.
            module->startRecording(static_cast<float>(start), static_cast<float>(end), module->exportMode, delta);
        }
    }
    confirm();
}

// ---- VideoRefImageDialog ---------------------------------------------------------------

VideoRefImageDialog::VideoRefImageDialog(Widget* parent, VXVideoProcessModule* moduleIn)
    : GeneralDialog(parent, "Reference Image"), module(moduleIn) {
    setup();
}

void VideoRefImageDialog::createCustomGui() {
    Widget* box = column(this);
    Widget* line = row(box);
    new Label(line, "Reference Image: ", "sans");
    pathBox = textBox(line, "", false);
    pathBox->setFixedWidth(500);
    auto* choose = new Button(line, "...");
    choose->setCallback([this] {
        if (VXVideoOutputHelper* helper = module->getOutputHelper()) {
            helper->showReferenceFileDialog();
        }
    });
    auto* clear = new Button(line, "Clear");
    // Clear only empties the box; the module's reference image changes only when Close calls
    // applyPath.
    clear->setCallback([this] { pathBox->setValue(""); });
    auto* close = new Button(box, "Close");
    close->setCallback([this] {
        applyPath();
        confirm();
    });
}

void VideoRefImageDialog::applyPath() {
    module->setReferenceImage(pathBox->value());
}

// ---- VideoSetCropDialog ----------------------------------------------------------------

VideoSetCropDialog::VideoSetCropDialog(Widget* parent, VXVideoProcessModule* moduleIn)
    : GeneralDialog(parent, "Set Cropping Area"), module(moduleIn) {
    setup();
}

void VideoSetCropDialog::createCustomGui() {
    Widget* box = column(this);
    Widget* sizes = row(box);
    const glm::ivec2 output = module->outputSize;
    const VXVideoProcessModule::cropArea& crop = module->cropRect;
    // Per axis, the ratio of output pixels to crop pixels. For example, an output width of 640
    // from a crop width of 320 gives 2.0. A negative crop side, such as the default -1, gives a
    // negative ratio, which applySize then skips.
    widthRatio = crop.width != 0 ? static_cast<float>(output.x) / static_cast<float>(crop.width) : 1.f;
    heightRatio = crop.height != 0 ? static_cast<float>(output.y) / static_cast<float>(crop.height) : 1.f;
    new Label(sizes, "Width:", "sans");
    widthBox = textBox(sizes, intToString(output.x), true);
    new Label(sizes, "Height:", "sans");
    heightBox = textBox(sizes, intToString(output.y), true);
    Widget* buttons = row(box);
    auto* set = new Button(buttons, "Set");
    set->setCallback([this] {
        applySize();
        confirm();
    });
    auto* cancel = new Button(buttons, "Cancel");
    cancel->setCallback([this] { confirm(); });
}

void VideoSetCropDialog::applySize() {
    const int w = stringToInt(widthBox->value());
    const int h = stringToInt(heightBox->value());
    // A ratio of 0 (an empty picture) would divide by zero: the crop stays.
    if (widthRatio > 0.f && heightRatio > 0.f) {
        // The new crop side is the requested size divided by the ratio. With a ratio of 2.0, a
        // requested width of 800 gives a crop width of 400. The cast truncates the result.
        module->cropRect.width = static_cast<int>(static_cast<float>(w) / widthRatio);
        module->cropRect.height = static_cast<int>(static_cast<float>(h) / heightRatio);
    }
    // The requested size is stored even when the ratios left the crop unchanged.
    // fitCropToOutputSize then moves the crop a pixel at a time toward that size.
    module->requestedOutputSize = glm::ivec2(w, h);
    module->fitCropToOutputSize();
}

// ---- VideoEncodeProgress ---------------------------------------------------------------

VideoEncodeProgress::VideoEncodeProgress(Widget* parent, VXVideoProcessModule* moduleIn)
    : GeneralDialog(parent, "Processing for Recording Operations"), module(moduleIn) {
    setup();
}

void VideoEncodeProgress::createCustomGui() {
    Widget* box = column(this);
    new Label(box, "Please Wait...", "sans");
    progressBar = new ProgressBar(box);
    progressBar->setFixedWidth(300);
    cancelButton = new Button(box, "Cancel");
    cancelButton->setCallback([this] { cancel(); });
}

void VideoEncodeProgress::setProgress(float value) {
    // The value goes straight to the progress bar, which nanogui draws over the range 0 to 1.
    progressBar->setValue(value);
}

void VideoEncodeProgress::cancel() {
    // The module stops the pass and the writer before the dialog closes itself.
    module->cancelRecording();
    confirm();
}

// ---- VideoResSet -----------------------------------------------------------------------

VideoResSet::VideoResSet(Widget* parent, VXVideoProcessModule* moduleIn, float scale)
    : GeneralDialog(parent, "Set Video Resolution"), percent(scale * 100.f), module(moduleIn) {
    setup();
}

void VideoResSet::createCustomGui() {
    Widget* box = column(this);
    Widget* line = row(box);
    new Label(line, "Resolution ( 10 - 100):", "sans-bold");
    slider = new Slider(line);
    slider->setValue(percent / 100.f);
    valueBox = textBox(line, intToString(static_cast<int>(percent)), false);
    // The slider runs from 0 to 1, and the box shows that value as a whole percent. For example,
    // 0.537 is shown as 53.
    slider->setCallback([this](float value) { valueBox->setValue(intToString(static_cast<int>(value * 100.f))); });
    auto* close = new Button(box, "Close");
    close->setCallback([this] {
        applyPercent();
        confirm();
    });
}

void VideoResSet::applyPercent() {
    // Applies the text in the box rather than the slider value, so the module receives the
    // truncated whole percent.
    module->setResolutionPercent(static_cast<float>(std::strtod(valueBox->value().c_str(), nullptr)));
}

} // namespace nanogui

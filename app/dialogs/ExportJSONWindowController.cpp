/*
 * Runs the runtime export dialog: it validates the typed scale and pack settings, asks for an
 * output folder and a texture resolution, then bakes and writes every export file on an ExportJob
 * worker. All settings, including the clamped frame ranges, are read on the GUI thread and copied
 * into the work closure, so the worker never touches a widget. Progress is mapped into a 0–1000
 * bar, and Cancel Export sets the job's cancel flag, which stops the work at the next progress
 * check. exportEnded restores the controls, closes the document job and shows an alert only for a
 * failure that was not cancelled.
 */
#include "app/dialogs/ExportJSONWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/meshAnimClip.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/export/flatBinaryExport.h"
#include "EngineCore/export/regionOrderMetaExport.h"
#include "EngineCore/export/textureAtlasExport.h"
#include "EngineCore/export/vellixPackExport.h"
#include "EngineCore/mesh/meshGrid.h"
#include "app/dialogs/ExportJob.h"
#include "app/dialogs/ExportWindowSupport.h"
#include "app/shell/DialogInterfaces.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "platform/ui/alertService.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Title of every alert shown by showError.
constexpr const char* kExportError = "Error in Export";
// Sizes searched for the smallest texture that still holds every picture.
constexpr int kTextureResSteps = 45;
// Lower bound of the size handed to the texture search; a larger mesh-grid image raises it.
constexpr int kMinTextureSearch = 1600;

} // namespace

ExportJSONWindowController::ExportJSONWindowController() : WindowController("ExportJSONWindowController") {}

ExportJSONWindowController::~ExportJSONWindowController() = default;

QWidget* ExportJSONWindowController::loadWindow() {
    auto* dialog = new QDialog;
    dialog->setWindowTitle("Game Engine Export");
    // The export changes the document's clips: nothing else may edit it meanwhile.
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    scaleText = new QLineEdit("1.0");
    scaleText->setObjectName("scaleText");
    form->addRow("Scale:", scaleText);
    fullPrecisionBtn = new QCheckBox("Full precision numbers");
    fullPrecisionBtn->setObjectName("fullPrecisionBtn");
    form->addRow(fullPrecisionBtn);
    counterClockwiseBtn = new QCheckBox("Counter-clockwise triangles");
    counterClockwiseBtn->setObjectName("counterClockwiseBtn");
    form->addRow(counterClockwiseBtn);
    // The field starts from the stored pack frame step, which updateVellixPackSettings writes
    // back.
    packGapText = new QLineEdit(QString::number(EngineAppUtilities::getPackExportFrameStep()));
    packGapText->setObjectName("packGapText");
    form->addRow("Pack frame step:", packGapText);
    packUVCheck = new QCheckBox("Pack per-frame UVs");
    packUVCheck->setObjectName("packUVCheck");
    packColorCheck = new QCheckBox("Pack per-frame colours");
    packColorCheck->setObjectName("packColorCheck");
    form->addRow(packUVCheck);
    form->addRow(packColorCheck);
    layout->addLayout(form);

    progressBar = new QProgressBar;
    progressBar->setObjectName("progressBar");
    // The range 0..1000 matches the progress callback, which multiplies the job's fraction by
    // 1000.
    progressBar->setRange(0, 1000);
    progressBar->setTextVisible(false);
    // The progress widgets stay hidden until exportToJson shows them, and exportEnded hides them
    // again.
    progressBar->hide();
    statusLabel = new QLabel;
    statusLabel->setObjectName("statusLabel");
    statusLabel->hide();
    stopBtn = new QPushButton("Cancel Export");
    stopBtn->setObjectName("stopBtn");
    stopBtn->hide();
    QObject::connect(stopBtn, &QPushButton::clicked, this, [this] { cancelExport(); });
    layout->addWidget(statusLabel);
    layout->addWidget(progressBar);
    layout->addWidget(stopBtn);

    auto* buttons = new QHBoxLayout;
    frameRangesBtn = new QPushButton("Frame Ranges...");
    frameRangesBtn->setObjectName("frameRangesBtn");
    cancelBtn = new QPushButton("Cancel");
    cancelBtn->setObjectName("cancelBtn");
    exportBtn = new QPushButton("Export");
    exportBtn->setObjectName("exportBtn");
    buttons->addWidget(frameRangesBtn);
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(exportBtn);
    layout->addLayout(buttons);
    QObject::connect(frameRangesBtn, &QPushButton::clicked, this, [this] { frameRangesClick(); });
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    QObject::connect(exportBtn, &QPushButton::clicked, this, [this] { exportClick(); });
    return dialog;
}

void ExportJSONWindowController::windowDidLoad() {
    // Applies a flag that setJsonExportEnable stored before the window existed.
    exportBtn->setEnabled(json_export_enabled);
}

void ExportJSONWindowController::setJsonExportEnable(bool flag) {
    json_export_enabled = flag;
    // Before the window is loaded only the flag is stored, and windowDidLoad applies it later.
    if (isWindowLoaded()) {
        exportBtn->setEnabled(flag);
    }
}

void ExportJSONWindowController::enableUI(bool flag) {
    // Builds the widgets if needed. Export stays disabled while json_export_enabled is false, even
    // when flag is true.
    window();
    exportBtn->setEnabled(flag && json_export_enabled);
    cancelBtn->setEnabled(flag);
}

void ExportJSONWindowController::cancelClick() {
    // While an export runs, the dialog cannot be closed with Cancel; only exportEnded re-enables
    // the controls.
    if (isExporting()) {
        return;
    }
    orderOut();
}

void ExportJSONWindowController::frameRangesClick() {
    // Nothing happens when no frame-range window is available.
    if (WindowController* ranges = utilityWindowOf("getAnimFrameRangeWindowController")) {
        ranges->showWindow();
    }
}

std::optional<int> ExportJSONWindowController::parseFrameStep(const std::string& text) {
    bool ok = false;
    // toInt rejects "2.5", "abc" and empty text, and "0" or "-3" fail the lower bound. " 4 " gives
    // 4 because the text is trimmed.
    const int step = QString::fromStdString(text).trimmed().toInt(&ok);
    if (!ok || step < 1) {
        return std::nullopt;
    }
    return step;
}

std::optional<float> ExportJSONWindowController::parseScale(const std::string& text) {
    bool ok = false;
    // isfinite rejects the infinities and NaN that toFloat can return, and zero or negative scales
    // fail the last test.
    const float scale = QString::fromStdString(text).trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(scale) || scale <= 0.f) {
        return std::nullopt;
    }
    return scale;
}

bool ExportJSONWindowController::updateVellixPackSettings() {
    window();
    // Both fields are checked before anything is stored, so a bad scale also leaves the pack
    // settings unchanged. The scale itself is not stored: normalExport reads it again from the
    // field.
    const std::optional<int> step = parseFrameStep(packGapText->text().toStdString());
    if (!step) {
        showError("The pack frame step must be a whole number of at least 1.");
        return false;
    }
    if (!parseScale(scaleText->text().toStdString())) {
        showError("The scale must be a number above 0.");
        return false;
    }
    EngineAppUtilities::setPackExportFrameStep(*step);
    EngineAppUtilities::setPackExportUVFlag(packUVCheck->isChecked());
    EngineAppUtilities::setPackExportColorFlag(packColorCheck->isChecked());
    return true;
}

void ExportJSONWindowController::exportClick() {
    if (!updateVellixPackSettings()) {
        return;
    }
    // exec blocks until an item is chosen or the menu is dismissed, and dismissing it exports
    // nothing. Only Regular Export has an action attached.
    QMenu menu;
    menu.setTitle("Export Method");
    menu.addAction("Regular Export", [this] { exportNormalClick(); });
    // The resampling window that finishes an advanced export is not part of this program yet.
    menu.addAction("Advanced Export (Resolution Remeshing)")->setEnabled(false);
    // Pops up just below the Export button's bottom-left corner.
    menu.exec(exportBtn->mapToGlobal(QPoint(0, exportBtn->height())));
}

std::string ExportJSONWindowController::exportBaseName(const std::string& folder) {
    std::string last = folder;
    // Trailing slashes are dropped first so that the last component is not empty, e.g.
    // "/out/hero.VlxExport/" gives "hero.VlxExport".
    while (!last.empty() && last.back() == '/') {
        last.pop_back();
    }
    const size_t slash = last.find_last_of('/');
    if (slash != std::string::npos) {
        last = last.substr(slash + 1);
    }
    size_t start = 0;
    // Leading dots are kept but skipped when looking for the cut, e.g. ".hidden.v1" gives
    // ".hidden". A name made only of dots, such as "...", is returned whole.
    while (start < last.size() && last[start] == '.') {
        ++start;
    }
    const size_t dot = last.find('.', start);
    return dot == std::string::npos ? last : last.substr(0, dot);
}

int ExportJSONWindowController::computeTextureExportRes() const {
    int size = kMinTextureSearch;
    if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
        // E.g. a 2048×1024 mesh-grid image raises the size from 1600 to 2048.
        size = std::max({size, static_cast<int>(grid->getImageWidth()), static_cast<int>(grid->getImageHeight())});
    }
    const auto atlas = MainWindowController::getCharacterSpriteAtlasFilePath(EngineAppUtilities::getProjectFolder());
    return findMinTextureExportRes(atlas.first, atlas.second, EngineAppUtilities::getCharacterImagePath().first, size,
                                   kTextureResSteps);
}

int ExportJSONWindowController::getTextureExportRes() {
    ValuePromptRequest request;
    request.messageText = "Enter Export Texture Resolution (Images might be cut off if too small. This value is only "
                          "used if you are using Sprite Swapping):";
    request.buttons = {"OK", "Cancel"};
    request.proposedValue = QString::number(computeTextureExportRes());
    request.sheetParent = window();
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Button 0 is "OK", the first entry in buttons; Cancel or any other ending returns -1.
    if (result.button != 0) {
        return -1;
    }
    bool ok = false;
    const int value = result.value.trimmed().toInt(&ok);
    if (!ok) {
        showError("The texture resolution must be a whole number.");
        return -1;
    }
    // Any whole number below the minimum, negatives included, becomes kMinTextureRes, e.g. "100"
    // gives 256.
    return std::max(value, kMinTextureRes);
}

void ExportJSONWindowController::normalExport() {
    FilePanelRequest panel;
    panel.title = "Export";
    panel.allowedTypes = {"VlxExport"};
    panel.canChooseDirectories = true;
    panel.proposedName = "defaultOutput.VlxExport";
    panel.sheetParent = window();
    QString folder = alertService().runSavePanel(panel);
    // An empty result means the save panel was cancelled.
    if (folder.isEmpty()) {
        return;
    }
    if (!pathHasAllowedType(folder, panel.allowedTypes)) {
        // E.g. a chosen "hero" becomes "hero.VlxExport", so the folder always carries the export
        // type.
        folder += ".VlxExport";
    }
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // exporting again into the same folder works.
    if (!QDir().mkpath(folder)) {
        std::cout << "Failed to create directory \"" << folder.toStdString() << "\". Error: could not create it"
                  << std::endl;
        showError("Data export failed. Could not create export folder");
        return;
    }
    const int resolution = getTextureExportRes();
    // getTextureExportRes returns -1 for a cancel or a bad value, and it has already shown any
    // alert.
    if (resolution <= 0) {
        return;
    }
    const std::string dir = folder.toStdString();
    // E.g. folder "/out/hero.VlxExport" gives base "/out/hero.VlxExport/hero", so the JSON file is
    // "/out/hero.VlxExport/hero_character_data.json".
    const std::string base = dir + "/" + exportBaseName(dir);
    // The scale was already validated in exportClick; 1 is only a fallback.
    const float scale = parseScale(scaleText->text().toStdString()).value_or(1.f);
    exportToJson(base + "_character_data.json", base + "_character_img.png", resolution, scale,
                 base + "_character_data.bytes", base + "_character_data.vellix_pack",
                 base + "_character_data_meta.mdata");
}

exportFrameRangeMap ExportJSONWindowController::frameRanges() const {
    if (frameRanges_) {
        // A provider set with setFrameRangeProvider replaces the window as the source.
        return frameRanges_();
    }
    // The per-clip ranges the user set in the frame-range window.
    ShellAppDelegate* delegate = shellAppDelegate();
    FrameRangeWindowInterface* window = delegate != nullptr ? delegate->getFrameRangeWindow() : nullptr;
    if (window == nullptr) {
        // Without a delegate or a frame-range window the map is empty.
        return {};
    }
    // Reloaded so the map reflects the current clips before it is copied.
    window->reloadData();
    exportFrameRangeMap ranges;
    for (const auto& [clip, range] : window->getFrameRangeMap()) {
        ranges[clip] = {range.first, range.second};
    }
    return ranges;
}

exportFrameRangeMap ExportJSONWindowController::clampFrameRanges(const exportFrameRangeMap& ranges,
                                                                 const std::vector<meshAnimClip>& clips) {
    exportFrameRangeMap clamped;
    for (const auto& [name, range] : ranges) {
        // A range for a clip name that does not exist is skipped; when names repeat, the first
        // matching clip is used.
        const auto clip = std::find_if(clips.begin(), clips.end(), [&](const meshAnimClip& c) { return c.name == name; });
        if (clip == clips.end()) {
            continue;
        }
        // The ends are ordered first, then cut to the clip. E.g. clip 0..30 with range (40,10)
        // gives first max(10,0)=10 and last min(40,30)=30, so {10,30}; a range (50,60) gives 50 >
        // 30 and is dropped.
        const int32_t first = std::max(std::min(range.first, range.second), clip->start_time);
        const int32_t last = std::min(std::max(range.first, range.second), clip->end_time);
        if (first <= last) {
            clamped[name] = {first, last};
        }
    }
    return clamped;
}

void ExportJSONWindowController::exportToJson(const std::string& jsonFilename, const std::string& imgFilename,
                                              int imgSize, float scale, const std::string& flatFilename,
                                              const std::string& packFilename,
                                              const std::string& regionOrderFilename) {
    window();
    runtimeExportSettings settings;
    settings.scale = scale;
    settings.fullPrecision = fullPrecisionBtn->isChecked();
    settings.counterClockwise = counterClockwiseBtn->isChecked();
    // Clamped here, on the GUI thread, because the result is copied into the worker's closure with
    // the other settings.
    settings.frameRanges = clampFrameRanges(frameRanges(), EngineAppUtilities::getAnimClips());
    settings.outputImagePath = imgFilename;
    settings.characterImagePath = EngineAppUtilities::getCharacterImagePath().first;
    const auto atlas = MainWindowController::getCharacterSpriteAtlasFilePath(EngineAppUtilities::getProjectFolder());
    settings.atlasJsonPath = atlas.first;
    settings.atlasImagePath = atlas.second;
    settings.textureResolution = imgSize;
    // The pack settings come from the stored values that updateVellixPackSettings wrote, not from
    // the checkboxes.
    const bool packUVs = EngineAppUtilities::getPackExportUVFlag();
    const bool packColours = EngineAppUtilities::getPackExportColorFlag();
    const int packStep = EngineAppUtilities::getPackExportFrameStep();

    // The lock returned here is held by the worker for the whole export and is released by
    // endDocumentJob(this) in exportEnded.
    std::timed_mutex* drawLock = beginDocumentJob();
    enableUI(false);
    // Cleared at the start so that a later success or cancel leaves lastFailure empty.
    lastFailure_.clear();
    progressBar->setValue(0);
    progressBar->show();
    statusLabel->setText("Exporting...");
    statusLabel->show();
    stopBtn->show();
    // One job is reused for every export; start first waits for any earlier run to end.
    if (!job_) {
        job_ = std::make_unique<ExportJob>();
    }
    job_->start(
        drawLock,
        [=](const ExportJob::Progress& progress, std::string& why) {
            // The bake and the JSON take most of the time.
            const auto part = [&progress](float from, float span) {
                // Maps a sub-step's 0..1 onto [from, from+span]. E.g. the JSON writer reporting
                // 0.5 gives 0 + 0.85 × 0.5 = 0.425. The reference to progress is valid because the
                // lambdas are used only during this work call.
                return [&progress, from, span](float f) { return progress(from + span * f); };
            };
            // The JSON is written first because the flat, pack and region-order writers all read
            // the JSON file it produces. On failure the writer supplies why.
            if (!writeDocumentRuntimeJSON(jsonFilename, settings, nullptr, part(0.f, 0.85f), &why)) {
                return false;
            }
            // The flat and packed binaries are written only when both paths are given; if either
            // path is empty, both are skipped.
            if (!flatFilename.empty() && !packFilename.empty()) {
                // progress returns false once Cancel was pressed, so each check stops the work
                // between writers.
                if (!progress(0.85f)) {
                    return false;
                }
                if (!exportFlatBinary(jsonFilename, flatFilename)) {
                    why = "Could not write the flat binary file " + flatFilename + ".";
                    return false;
                }
                if (!progress(0.9f)) {
                    return false;
                }
                if (!exportVellixPack(jsonFilename, packFilename, packUVs, packColours, packStep)) {
                    why = "Could not write the packed binary file " + packFilename + ".";
                    return false;
                }
            }
            if (!regionOrderFilename.empty()) {
                if (!progress(0.97f)) {
                    return false;
                }
                if (!exportRegionOrderMeta(jsonFilename, regionOrderFilename)) {
                    why = "Could not write the region-order file " + regionOrderFilename + ".";
                    return false;
                }
            }
            // Its result is ignored, because ExportJob reports a cancel that arrives now as
            // cancelled anyway.
            progress(1.f);
            return true;
        },
        [this](float fraction) { progressBar->setValue(static_cast<int>(fraction * 1000.f)); },
        [this](bool ok, bool cancelled, const std::string& why) { exportEnded(ok, cancelled, why); });
}

void ExportJSONWindowController::exportEnded(bool ok, bool cancelled, const std::string& why) {
    // The controls are restored before any alert, so the dialog is usable again once the alert is
    // dismissed.
    progressBar->hide();
    statusLabel->hide();
    stopBtn->hide();
    enableUI(true);
    endDocumentJob(this);
    if (ok) {
        return;
    }
    // A cancel is logged only: no alert, and lastFailure stays empty.
    if (cancelled) {
        std::cout << "ExportJSONWindowController::exportToJson() - export cancelled" << std::endl;
        return;
    }
    // A failure without a reason still gets a message.
    lastFailure_ = why.empty() ? "The export failed." : why;
    std::cout << "WinAnimEngineExportDialog::exportToJson() - FAILED to export!" << std::endl;
    showError("Data export failed. " + lastFailure_);
}

void ExportJSONWindowController::cancelExport() {
    if (job_) {
        // Only sets the job's cancel flag; the run ends at the next progress check and still
        // reaches exportEnded.
        job_->cancel();
    }
}

bool ExportJSONWindowController::isExporting() const {
    return job_ && job_->isRunning();
}

void ExportJSONWindowController::waitForExport() {
    if (job_) {
        job_->waitForEnd();
    }
}

void ExportJSONWindowController::showError(const std::string& informative) {
    AlertRequest alert;
    alert.messageText = kExportError;
    alert.informativeText = QString::fromStdString(informative);
    // The sheet parent is used only when the window is already loaded, so an error raised before
    // loading does not build the window just for the alert.
    alert.sheetParent = isWindowLoaded() ? window() : nullptr;
    alertService().runAlert(alert);
}

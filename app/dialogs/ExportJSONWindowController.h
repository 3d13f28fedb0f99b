#pragma once
// The runtime export dialog: writes the open document as runtime character
// data for game engines into a folder the user names ("hero.VlxExport"): the
// runtime JSON, the character image (or the sprite-swap atlas), the flat
// binary, the packed binary and the region-order file, all named after the
// folder ("hero_character_data.json", ...).
//
// The export bakes every clip and writes the files on a worker that holds the
// animate view's draw lock (ExportJob), with progress and Cancel; a writer's
// failure is shown with its reason.

#include "EngineCore/export/runtimeExport.h"
#include "platform/ui/windowController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExportJob;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct meshAnimClip;

class ExportJSONWindowController : public WindowController {
public:
    // The smallest texture an export writes; a smaller typed value is raised to it.
    static constexpr int kMinTextureRes = 256;

    ExportJSONWindowController();
    ~ExportJSONWindowController() override;

    void setParentWindow(QWidget* parent) { parent_window = parent; }
    void setJsonExportEnable(bool flag);
    void enableUI(bool flag);
    void cancelClick();
    void frameRangesClick();
    // Stores the pack settings; false (with an alert) when the frame step or
    // the scale is not acceptable.
    bool updateVellixPackSettings();
    // The Export button: the settings, then the export-method menu.
    void exportClick();
    void exportNormalClick() { normalExport(); }
    // The save panel, the folder, the resolution prompt, then the export.
    void normalExport();
    int computeTextureExportRes() const;
    // The chosen resolution (at least kMinTextureRes), or -1 when cancelled.
    int getTextureExportRes();
    // Starts the export; an empty path leaves that file out.
    void exportToJson(const std::string& jsonFilename, const std::string& imgFilename, int imgSize, float scale,
                      const std::string& flatFilename, const std::string& packFilename,
                      const std::string& regionOrderFilename);
    // Stops a running export at the writers' next progress report.
    void cancelExport();
    bool isExporting() const;
    // Waits for a running export and delivers its end (tests).
    void waitForExport();
    // The reason the last export failed; empty after a success or a cancel.
    const std::string& lastFailure() const { return lastFailure_; }

    // Where the clip frame ranges come from (the frame-range window); none: every clip's own range.
    // Where the per-clip export ranges come from; by default the
    // application's frame-range window.
    void setFrameRangeProvider(std::function<exportFrameRangeMap()> provider) { frameRanges_ = std::move(provider); }
    exportFrameRangeMap frameRanges() const;

    // ---- Rules the dialog applies, kept testable ----
    // The base name of the export folder: the last component up to its first
    // "." after any leading dots.
    static std::string exportBaseName(const std::string& folder);
    // A frame step typed as text: a whole number of at least 1; nothing otherwise.
    static std::optional<int> parseFrameStep(const std::string& text);
    // The export scale: a finite number above 0; nothing otherwise.
    static std::optional<float> parseScale(const std::string& text);
    // Each listed range inside the clip's own range (what the bake computes);
    // entries for clips that do not exist, or that share no frame with the
    // clip, are dropped.
    static exportFrameRangeMap clampFrameRanges(const exportFrameRangeMap& ranges,
                                                const std::vector<meshAnimClip>& clips);

    QPushButton* exportBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* frameRangesBtn = nullptr;
    QCheckBox* fullPrecisionBtn = nullptr;
    QCheckBox* counterClockwiseBtn = nullptr;
    QLineEdit* scaleText = nullptr;
    QLineEdit* packGapText = nullptr;
    QCheckBox* packUVCheck = nullptr;
    QCheckBox* packColorCheck = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* stopBtn = nullptr;

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;

private:
    void showError(const std::string& informative);
    void exportEnded(bool ok, bool cancelled, const std::string& why);

    bool json_export_enabled = true;
    QWidget* parent_window = nullptr;
    std::function<exportFrameRangeMap()> frameRanges_;
    std::unique_ptr<ExportJob> job_;
    std::string lastFailure_;
};

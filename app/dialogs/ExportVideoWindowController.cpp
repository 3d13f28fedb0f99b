/*
 * Drives the Export window. It reads the frame range and the shown tab's panel, then produces the
 * output in one of three ways. Images, Movie and Gif frames flow from the animate view through a
 * sink into an AppleVideoRecordHelper writer. Sheet frames are gathered in memory and, once the
 * view posts its rendered notification, composed into one file on a thread of its own. FBX runs as
 * an ExportJob that bakes the document. `mode` goes 0 (idle), 1 (rendering or FBX job), 2
 * (writing); a poll timer updates the wait panel and ends frame exports through finish and
 * exitRecord, which go back to mode 0 and hide the window.
 */
#include "app/dialogs/ExportVideoWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/export/fbxSceneExport.h"
#include "EngineCore/export/runtimeExport.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "app/dialogs/AppleVideoRecordHelper.h"
#include "app/dialogs/ExportJob.h"
#include "app/dialogs/ExportOptionPanels.h"
#include "app/dialogs/ExportWindowSupport.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/image/platformFiles.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

// Interval of the poll timer that refreshes the wait panel and detects the end of frame exports.
constexpr int kWindowPollMs = 50;

// value is overwritten even when parsing fails (Qt gives 0 for "abc"), so callers must check the
// result before trusting it.
bool readIntField(const QLineEdit* field, int& value) {
    bool ok = false;
    value = field->text().trimmed().toInt(&ok);
    return ok;
}

// Besides text that does not parse, any non-finite result is refused too.
bool readFloatField(const QLineEdit* field, float& value) {
    bool ok = false;
    value = field->text().trimmed().toFloat(&ok);
    return ok && std::isfinite(value);
}

} // namespace

// ---- Wait panel -------------------------------------------------------------------

ExportVideoWaitViewController::ExportVideoWaitViewController() {
    setObjectName("ExportVideoWaitViewController");
    auto* layout = new QVBoxLayout(this);
    textLabel = new QLabel("Please wait...");
    textLabel->setObjectName("textLabel");
    spinner = new QProgressBar;
    spinner->setObjectName("spinner");
    // The bar shows a percentage, set by poll and by the FBX progress callback.
    spinner->setRange(0, 100);
    cancelBtn = new QPushButton("Cancel");
    cancelBtn->setObjectName("cancelBtn");
    layout->addWidget(textLabel);
    layout->addWidget(spinner);
    layout->addWidget(cancelBtn);
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
}

void ExportVideoWaitViewController::cancelClick() {
    // The wait panel's Cancel goes through the window's stopRecord. That either cancels the FBX
    // job or stops the view and the writers.
    if (export_controller != nullptr) {
        export_controller->stopRecord();
    }
}

// ---- Export window -------------------------------------------------------------------

ExportVideoWindowController::ExportVideoWindowController() : WindowController("ExportVideoWindowController") {
    // The animate view posts this once every frame has been rendered. bitmapsRendered then starts
    // the writing phase.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED,
                                    [this](const NotificationCenter::Notification&) { bitmapsRendered(); });
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kWindowPollMs);
    QObject::connect(pollTimer_, &QTimer::timeout, this, [this] { poll(); });
}

ExportVideoWindowController::~ExportVideoWindowController() {
    NotificationCenter::removeObservers(this);
    stopRecordingAndWriters();
}

void ExportVideoWindowController::stopRecordingAndWriters() {
    // Clearing should_encode first lets a running sheet thread see the cancel and delete its
    // partial file.
    should_encode = false;
    // The view's sink points at the writer: the view stops calling it first.
    if (mode == 1) {
        if (AnimateRecordInterface* view = recordView()) {
            view->stopRecord();
        }
    }
    // The writer is cancelled only after the view has stopped, because the view's sink holds a raw
    // pointer to it.
    if (writer_) {
        writer_->cancelWriting();
    }
    // Joining last means no sheet thread is still running once this returns.
    joinSheetWriter();
}

QWidget* ExportVideoWindowController::loadWindow() {
    auto* dialog = new QDialog;
    dialog->setWindowTitle("Export");
    // Application-modal, so nothing else in the app takes input while the export or its wait panel
    // is shown.
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    generalBox = new QGroupBox;
    generalBox->setObjectName("generalBox");
    auto* form = new QFormLayout(generalBox);
    startFrameLabel = new QLineEdit;
    startFrameLabel->setObjectName("startFrameLabel");
    endFrameLabel = new QLineEdit;
    endFrameLabel->setObjectName("endFrameLabel");
    timeDeltaLabel = new QLineEdit;
    timeDeltaLabel->setObjectName("timeDeltaLabel");
    trackCheckbox = new QCheckBox("Track the character");
    trackCheckbox->setObjectName("trackCheckbox");
    trackCheckbox->setChecked(true);
    flipCheckbox = new QCheckBox("Mirror");
    flipCheckbox->setObjectName("flipCheckbox");
    fixedCheckbox = new QCheckBox("Square frame");
    fixedCheckbox->setObjectName("fixedCheckbox");
    form->addRow("Start frame:", startFrameLabel);
    form->addRow("End frame:", endFrameLabel);
    form->addRow("Frame step:", timeDeltaLabel);
    form->addRow(trackCheckbox);
    form->addRow(flipCheckbox);
    form->addRow(fixedCheckbox);
    layout->addWidget(generalBox);
    tabView = new QTabWidget;
    tabView->setObjectName("tabView");
    layout->addWidget(tabView);
    // The wait panel lives in the same dialog, hidden until showWaitUI swaps it in for the option
    // widgets.
    waitController = new ExportVideoWaitViewController;
    waitController->setExportController(this);
    waitController->hide();
    layout->addWidget(waitController);
    auto* buttons = new QHBoxLayout;
    cancelBtn = new QPushButton("Cancel");
    cancelBtn->setObjectName("cancelBtn");
    recordBtn = new QPushButton("Record");
    recordBtn->setObjectName("recordBtn");
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(recordBtn);
    layout->addLayout(buttons);
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    QObject::connect(recordBtn, &QPushButton::clicked, this, [this] { recordClick(); });
    // The filter catches Show events so that the form is reset each time the window opens while
    // idle.
    dialog->installEventFilter(this);
    return dialog;
}

void ExportVideoWindowController::addHolderView(QWidget* view, const QString& type) {
    tabView->addTab(view, type);
    if (auto* panel = dynamic_cast<ExportOptionPanel*>(view)) {
        // Only option panels report a chosen output, and each choice re-evaluates Record.
        panel->setOutputChosenHandler([this] { updateRecordButton(); });
    }
}

void ExportVideoWindowController::windowDidLoad() {
    mode = 0;
    should_encode = true;
    const auto range = EngineAppUtilities::getPlaybackRange();
    startFrameLabel->setText(QString::number(range.first));
    endFrameLabel->setText(QString::number(range.second));
    timeDeltaLabel->setText("1.0");
    // Record stays disabled until the shown tab's panel has an output.
    recordBtn->setEnabled(false);
    exportPNGFramesController = new ExportPNGFramesViewController;
    exportPNGSheetController = new ExportPNGSheetViewController;
    exportQTController = new ExportQTViewController;
    exportGifController = new ExportGifViewController;
    exportFbxController = new ExportFbxViewController;
    addHolderView(exportPNGFramesController, "Images");
    addHolderView(exportPNGSheetController, "Sheet");
    addHolderView(exportQTController, "Movie");
    addHolderView(exportGifController, "Gif");
    addHolderView(exportFbxController, "FBX");
    // Any panel's chooser may have set an output: Record follows the tab shown.
    QObject::connect(tabView, &QTabWidget::currentChanged, this, [this](int) { updateRecordButton(); });
}

bool ExportVideoWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Only an idle window (mode 0) is reset, so showing it again during an export keeps the wait
    // panel.
    if (event->type() == QEvent::Show && watched == window() && mode == 0) {
        resetUI();
    }
    return WindowController::eventFilter(watched, event);
}

void ExportVideoWindowController::resetUI() {
    if (isWindowLoaded()) {
        generalBox->show();
        tabView->show();
        recordBtn->show();
        cancelBtn->show();
        waitController->hide();
        for (ExportOptionPanel* panel : std::initializer_list<ExportOptionPanel*>{
                 exportPNGFramesController, exportPNGSheetController, exportQTController, exportGifController,
                 exportFbxController}) {
            // Every panel forgets its output, so each opening needs a fresh choice before Record
            // is enabled.
            panel->resetUI();
        }
        const auto range = EngineAppUtilities::getPlaybackRange();
        startFrameLabel->setText(QString::number(range.first));
        endFrameLabel->setText(QString::number(range.second));
        recordBtn->setEnabled(false);
    }
    mode = 0;
    // notify_aware re-arms bitmapsRendered. exitRecord and cancelClick turn it off.
    notify_aware = true;
}

void ExportVideoWindowController::showWaitUI() {
    waitController->show();
    waitController->spinner->setValue(0);
    generalBox->hide();
    tabView->hide();
    recordBtn->hide();
    cancelBtn->hide();
}

ExportOptionPanel* ExportVideoWindowController::currentPanel() const {
    return tabView != nullptr ? dynamic_cast<ExportOptionPanel*>(tabView->currentWidget()) : nullptr;
}

QString ExportVideoWindowController::currentTab() const {
    return tabView != nullptr ? tabView->tabText(tabView->currentIndex()) : QString();
}

void ExportVideoWindowController::updateRecordButton() {
    ExportOptionPanel* panel = currentPanel();
    // Record is off while an export runs, when the shown panel has no output, or when the shown
    // tab is not an option panel.
    recordBtn->setEnabled(mode == 0 && panel != nullptr && panel->hasOutput());
}

AnimateRecordInterface* ExportVideoWindowController::recordView() const {
    // A view already held in recordView_ is used before the main window's rig render view.
    if (recordView_ != nullptr) {
        return recordView_;
    }
    MainWindowController* main = getMainWindowController();
    return main != nullptr ? dynamic_cast<AnimateRecordInterface*>(main->getRigRenderView()) : nullptr;
}

std::optional<float> ExportVideoWindowController::parseTimeDelta(const std::string& text) {
    bool ok = false;
    const float step = QString::fromStdString(text).trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(step)) {
        return std::nullopt;
    }
    // A zero or negative step falls back to 1, so "0" and "-2" both give 1.0. Text that does not
    // parse gives nothing.
    return step <= 0.f ? 1.f : step;
}

void ExportVideoWindowController::failWith(const std::string& why) {
    lastFailure_ = why;
    std::cout << "ERROR! ExportVideoWindowController - " << why << std::endl;
    AlertRequest alert;
    alert.messageText = "Export Failed";
    alert.informativeText = QString::fromStdString(why);
    // The alert sheets on the export window only while that window is visible; otherwise it has no
    // parent.
    alert.sheetParent = isWindowLoaded() && window()->isVisible() ? window() : nullptr;
    alertService().runAlert(alert);
}

bool ExportVideoWindowController::recordClick() {
    window();
    ExportOptionPanel* panel = currentPanel();
    // These cases return false without an alert, since Record is disabled for them.
    if (mode != 0 || panel == nullptr || !panel->hasOutput()) {
        return false;
    }
    // lastFailure_ keeps the reason for the current attempt only.
    lastFailure_.clear();
    int start = 0;
    int end = 0;
    if (!readIntField(startFrameLabel, start) || !readIntField(endFrameLabel, end)) {
        failWith("The start and end frames must be whole numbers.");
        return false;
    }
    const std::optional<float> step = parseTimeDelta(timeDeltaLabel->text().toStdString());
    if (!step) {
        failWith("The frame step must be a number.");
        return false;
    }
    const QString tab = currentTab();
    // For FBX, the range and step were still parsed above but are not passed on. The depth may be
    // any finite number, but the scale must be above 0, so "0" is refused.
    if (tab == "FBX") {
        float depth = 0.f;
        float scale = 0.f;
        if (!readFloatField(exportFbxController->zDeltaText, depth) || !readFloatField(exportFbxController->scaleText, scale) ||
            scale <= 0.f) {
            failWith("The depth step must be a number and the scale a number above 0.");
            return false;
        }
        recordingTab_ = tab;
        // Here, mode 1 means the FBX job is running. bitmapsRendered and poll's rendering branch
        // both skip the FBX tab.
        mode = 1;
        should_encode = true;
        showWaitUI();
        waitController->textLabel->setText("Please wait...");
        recordFBXClips();
        return true;
    }
    // Only panels other than FBX reach this point, and each of them has a resolution field.
    const std::optional<int> resolution = panel->resolution();
    if (!resolution) {
        failWith("The resolution must be a whole number of at least 1 pixel.");
        return false;
    }
    return startFrames(tab, *resolution, start, end, *step);
}

bool ExportVideoWindowController::startFrames(const QString& tab, int resolution, int start, int end, float step) {
    AnimateRecordInterface* view = recordView();
    if (view == nullptr) {
        failWith("There is no animate view to render the frames.");
        return false;
    }
    should_encode = true;
    encodePercent_ = 0;
    RecordFrameSink sink;
    if (tab == "Sheet") {
        int columns = 0;
        float padding = 0.f;
        // The sheet settings are checked before anything is allocated, so a bad value leaves no
        // writer or thread behind. For example, "0" frames per row or a padding of "-1" both fail.
        if (!readIntField(exportPNGSheetController->maxPerRowTextField, columns) || columns < 1 ||
            !readFloatField(exportPNGSheetController->paddingTextField, padding) || padding < 0.f) {
            failWith("Frames per row must be a whole number of at least 1 and the padding a number of at least 0.");
            return false;
        }
        // A sheet thread from an earlier run must end before the frames it reads are cleared.
        joinSheetWriter();
        sheetFrames_.clear();
        sheetBytes_ = 0;
        sheetFailure_.clear();
        // The view calls this sink for each frame, and the frames stay in memory until
        // bitmapsRendered composes them. Once their total size passes kMaxSheetBytes, the sink
        // drops them all, records why and returns false. poll reports that failure once the view
        // has stopped.
        sink = [this](std::unique_ptr<bitmap_image> frame) {
            sheetBytes_ += frame->getByteSize();
            if (sheetBytes_ > kMaxSheetBytes) {
                // The shift by 20 turns bytes into whole MiB, e.g. 536870912 bytes reads as 512
                // MiB.
                sheetFailure_ = "The sprite sheet's frames would need more than " +
                                std::to_string(kMaxSheetBytes >> 20) +
                                " MiB; lower the resolution or record fewer frames.";
                sheetFrames_.clear();
                return false;
            }
            sheetFrames_.push_back(std::shared_ptr<bitmap_image>(std::move(frame)));
            return true;
        };
    } else {
        // An earlier writer is cancelled before the new one replaces it.
        if (writer_) {
            writer_->cancelWriting();
        }
        writer_ = std::make_unique<AppleVideoRecordHelper>(nullptr, nullptr);
        writer_->outputPath = currentPanel()->outputPath();
        // exportMode is 0 for Images, 1 for Gif, and 2 for any other tab, which on this path is
        // Movie.
        writer_->exportMode = tab == "Images" ? 0 : (tab == "Gif" ? 1 : 2);
        writer_->beginFrames(static_cast<float>(start), static_cast<float>(end));
        AppleVideoRecordHelper* writer = writer_.get();
        // The sink captures a raw pointer, which is why stopRecordingAndWriters stops the view
        // before it cancels or replaces writer_.
        sink = [writer](std::unique_ptr<bitmap_image> frame) { return writer->addUprightFrame(std::move(frame)); };
    }
    recordingTab_ = tab;
    mode = 1;
    // The wait UI is shown before startRecord. A failed start hides it again through exitRecord.
    showWaitUI();
    waitController->textLabel->setText("Please wait...");
    std::string why;
    if (!view->startRecord(resolution, start, end, step, trackCheckbox->isChecked(), flipCheckbox->isChecked(),
                           fixedCheckbox->isChecked(), std::move(sink), &why)) {
        // A refused start cancels the writer and returns to idle, and only then is the reason
        // shown.
        if (writer_) {
            writer_->cancelWriting();
        }
        exitRecord();
        failWith(why);
        return false;
    }
    // Only frame exports are polled. The FBX job reports through its own callbacks instead.
    pollTimer_->start();
    return true;
}

void ExportVideoWindowController::bitmapsRendered() {
    // The notification is ignored after a cancel, when no frame export is rendering, and for FBX.
    if (!notify_aware || mode != 1 || recordingTab_ == "FBX") {
        return;
    }
    mode = 2;
    // For Images, Movie and Gif, the writer now writes what it collected, and poll watches
    // writeDone.
    if (writer_) {
        writer_->startWriting(0.f);
        return;
    }
    // The sprite sheet: all frames at once, on a thread of its own.
    const std::string path = exportPNGSheetController->outputPath();
    // The sheet settings are read on the GUI thread and passed by value, so the thread never
    // touches a widget.
    int columns = 1;
    float padding = 0.f;
    readIntField(exportPNGSheetController->maxPerRowTextField, columns);
    readFloatField(exportPNGSheetController->paddingTextField, padding);
    const bool powerOfTwo = exportPNGSheetController->powersTwoBtn->isChecked();
    AnimateRecordInterface* view = recordView();
    // The frame size comes from the view; with no view, both are 0.
    const int w = view != nullptr ? view->getRecordWidth() : 0;
    const int h = view != nullptr ? view->getRecordHeight() : 0;
    sheetDone_ = false;
    sheetOk_ = false;
    sheetWriter_ = std::thread([this, path, columns, padding, powerOfTwo, w, h] {
        // A cancelled sheet leaves no file: it is written aside and put in place at the end.
        const std::string partial = path + ".partial.png";
        bool ok = !sheetFrames_.empty() &&
                  recordSpriteSheet(sheetFrames_, w, h, columns, powerOfTwo, partial, padding, this);
        std::error_code error;
        // should_encode is false after a cancel. The partial file is removed and the result counts
        // as failed without setting sheetFailure_.
        if (!should_encode.load()) {
            std::filesystem::remove(partial, error);
            ok = false;
        } else if (!ok) {
            sheetFailure_ = sheetFrames_.empty() ? "No frames were recorded." : "Could not write " + path + ".";
            std::filesystem::remove(partial, error);
        } else {
            // The final path is written only by this rename, after the whole sheet has been
            // written successfully.
            std::filesystem::rename(partial, path, error);
            if (error) {
                sheetFailure_ = "Could not put the sprite sheet in place at " + path + ".";
                std::filesystem::remove(partial, error);
                ok = false;
            }
        }
        // sheetOk_ is set before sheetDone_, and poll reads sheetOk_ only after it sees
        // sheetDone_.
        sheetOk_ = ok;
        sheetDone_ = true;
    });
}

void ExportVideoWindowController::poll() {
    AnimateRecordInterface* view = recordView();
    // While frames are rendering, poll shows the frame count and checks for the two early
    // failures.
    if (mode == 1 && recordingTab_ != "FBX") {
        const int frames = view != nullptr ? view->getRecordedFrameCount() : 0;
        waitController->textLabel->setText(QString("Rendering: %1 frames").arg(frames));
        // The writer failed (its output could not be made) while frames were coming.
        if (writer_ && writer_->writeDone.load()) {
            if (view != nullptr) {
                view->stopRecord();
            }
            finish(false, writer_->getWriteFailure());
        } else if (!sheetFailure_.empty() && (view == nullptr || !view->isRecording())) {
            finish(false, sheetFailure_);
        }
        return;
    }
    if (mode != 2) {
        return;
    }
    // The percentage comes from the writer for Images, Movie and Gif, and from encodePercent_ for
    // a sheet.
    const int percent = writer_ ? writer_->writeProgress.load() : encodePercent_.load();
    waitController->textLabel->setText(QString("Encoding progress: %1 % done").arg(percent));
    waitController->spinner->setValue(percent);
    if (writer_ && writer_->writeDone.load()) {
        const auto result = writer_->getWriteResult();
        if (result == VXVideoOutputHelper::WriteResult::kDone) {
            std::cout << "Done Video Recording" << std::endl;
        }
        // An alert is shown only for kFailed. Any other result that is not kDone closes quietly.
        finish(result == VXVideoOutputHelper::WriteResult::kDone,
               result == VXVideoOutputHelper::WriteResult::kFailed ? writer_->getWriteFailure() : std::string());
    } else if (!writer_ && sheetDone_.load()) {
        // The thread has already set sheetDone_, so this join only waits for it to return.
        joinSheetWriter();
        finish(sheetOk_, sheetOk_ ? std::string() : sheetFailure_);
    }
}

void ExportVideoWindowController::finish(bool ok, const std::string& why) {
    exitRecord();
    // An empty reason, as after a cancel, closes the window without an alert.
    if (!ok && !why.empty()) {
        failWith(why);
    }
}

void ExportVideoWindowController::recordFBXClips() {
    const std::string fbxPath = exportFbxController->outputPath();
    const bool ascii = exportFbxController->asciiBtn->isChecked();
    float depth = 0.f;
    float scale = 1.f;
    readFloatField(exportFbxController->zDeltaText, depth);
    readFloatField(exportFbxController->scaleText, scale);
    const bool embed = exportFbxController->embedTextureBtn->isChecked();
    const bool flip = exportFbxController->flipOrderCheck->isChecked();
    // The texture is copied into the project folder under the FBX's file name with ".png"
    // appended.
    const std::string texturePath = EngineAppUtilities::getProjectFolder() + "/" + getFileNameFromPath(fbxPath) + ".png";
    // Without embedding, or when there is no texture mesh grid, the bundled black image is copied
    // instead.
    std::string textureSource = getResourcePathString("black", "png");
    if (embed) {
        if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
            textureSource = grid->getTextureFilename(true);
        }
    }
    const std::string currentClip = EngineAppUtilities::getCurrentClipName();
    // beginDocumentJob supplies the draw lock, but jobDrawLock_ takes its place when it is set.
    std::timed_mutex* drawLock = beginDocumentJob();
    if (jobDrawLock_ != nullptr) {
        drawLock = jobDrawLock_;
    }
    // One ExportJob is created once and reused for later FBX exports.
    if (!fbxJob_) {
        fbxJob_ = std::make_unique<ExportJob>();
    }
    fbxJob_->start(
        drawLock,
        [=](const ExportJob::Progress& progress, std::string& why) {
            documentExportBake bake;
            // Baking fills the first 80 % of the progress. A false answer from progress (a cancel)
            // stops the bake.
            if (!bake.bakeClips({}, [&progress](float f) { return progress(0.8f * f); }, &why)) {
                return false;
            }
            std::vector<meshBoneExportPacket>& packets = bake.getPackets();
            // The current clip's animation comes first, then the others in list order.
            std::stable_partition(packets.begin(), packets.end(),
                                  [&currentClip](const meshBoneExportPacket& p) { return p.clipName == currentClip; });
            // A character the bake already holds is reused; otherwise one is built from the bake.
            renderPoseMeshEntity* entity = bake.getCharacter() != nullptr ? bake.getCharacter() : bake.buildCharacter();
            if (entity == nullptr || entity->getRenderCompositions().empty()) {
                why = "The character cannot be posed.";
                return false;
            }
            // The report at 85 % also serves as the last cancel check before any file is copied or
            // written.
            if (!progress(0.85f)) {
                return false;
            }
            if (!fileCopy(textureSource, texturePath)) {
                why = "Could not copy the texture " + textureSource + " to " + texturePath + ".";
                return false;
            }
            if (!exportFbxScene(packets, *entity->getRenderCompositions().front(), entity->getNumIndices(),
                                entity->getNumPoints(), entity->getIndices(), entity->getRestPoints(), depth, scale,
                                entity->getUVs(), flip, texturePath, fbxPath, ascii)) {
                why = "Could not write the FBX file " + fbxPath + ".";
                return false;
            }
            // The answer is ignored because the FBX file is already written.
            progress(1.f);
            return true;
        },
        [this](float fraction) {
            // The cast truncates, so 0.425 shows as 42 %.
            const int percent = static_cast<int>(fraction * 100.f);
            waitController->textLabel->setText(QString("Exporting FBX: %1 % done").arg(percent));
            waitController->spinner->setValue(percent);
        },
        [this](bool ok, bool cancelled, const std::string& why) {
            // The document job is ended before finish hides the window.
            endDocumentJob(this);
            finish(ok, cancelled ? std::string() : why);
        });
}

void ExportVideoWindowController::stopRecord() {
    // A running FBX job cannot stop at once. Its cancel flag ends it at the next progress report,
    // and its Done callback then closes the window.
    if (fbxJob_ && fbxJob_->isRunning()) {
        // The job ends at its next progress report; its end closes the window.
        fbxJob_->cancel();
        waitController->textLabel->setText("Cancelling...");
        return;
    }
    stopRecordingAndWriters();
    exitRecord();
}

void ExportVideoWindowController::exitRecord() {
    // Stopping the timer, going back to mode 0, dropping the sheet frames and resuming the main
    // window's drawing put the window back to idle for every export kind.
    pollTimer_->stop();
    mode = 0;
    // With notify_aware off, a late rendered notification cannot start a writer.
    notify_aware = false;
    sheetFrames_.clear();
    sheetBytes_ = 0;
    if (MainWindowController* main = getMainWindowController()) {
        main->resumeModeDrawing();
    }
    if (isWindowLoaded()) {
        waitController->hide();
        orderOut();
    }
}

void ExportVideoWindowController::cancelClick() {
    // Closes without exporting. Any rendered notification that arrives afterwards is ignored until
    // resetUI runs again.
    notify_aware = false;
    orderOut();
}

void ExportVideoWindowController::joinSheetWriter() {
    if (sheetWriter_.joinable()) {
        sheetWriter_.join();
    }
}

void ExportVideoWindowController::waitForExport() {
    // Blocks the GUI thread until the export can end, then lets poll or the job deliver that end
    // right away.
    if (fbxJob_ && fbxJob_->isRunning()) {
        fbxJob_->waitForEnd();
        return;
    }
    AnimateRecordInterface* view = recordView();
    if (mode == 1 && writer_ && (view == nullptr || !view->isRecording())) {
        // The writer refused a frame and the recording stopped: its failure
        // ends the export at the next poll (a writer still taking frames is
        // not waited for past a few seconds).
        for (int i = 0; i < 2000 && !writer_->writeDone.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        poll();
        return;
    }
    // Outside the writing phase there is nothing to wait for.
    if (mode != 2) {
        return;
    }
    if (writer_) {
        // Unlike the loop above, this wait has no limit: in mode 2 the writer is waited for until
        // writeDone is set.
        while (!writer_->writeDone.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        joinSheetWriter();
    }
    poll();
}

#pragma once
// The rendered-output export window: a numbered PNG sequence, a sprite
// sheet, a movie, an animated GIF (frames the animate view renders off
// screen) or an FBX scene with one animation per clip. While it works the
// wait panel shows progress and Cancel; a writer's failure is shown with its
// reason and the wait panel closes.
//
// Frames stream from the animate view to the writer as they are rendered
// (the PNG, GIF and movie writers hold only a few at a time); a sprite sheet
// needs all of its frames at once, so its frames are held up to a cap and a
// larger sheet is refused with a clear error.
//
// The FBX export bakes every clip on a worker that holds the animate view's
// draw lock (ExportJob), with progress; Cancel stops it before the next clip
// is switched in.

#include "EngineCore/export/frameRecorders.h"
#include "platform/ui/windowController.h"

#include <QWidget>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class AnimateRecordInterface;
class AppleVideoRecordHelper;
class ExportFbxViewController;
class ExportGifViewController;
class ExportJob;
class ExportOptionPanel;
class ExportPNGFramesViewController;
class ExportPNGSheetViewController;
class ExportQTViewController;
class ExportVideoWindowController;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

class ExportVideoWaitViewController : public QWidget {
public:
    ExportVideoWaitViewController();
    void setExportController(ExportVideoWindowController* controller) { export_controller = controller; }
    void cancelClick();
    QLabel* textLabel = nullptr;
    QPushButton* cancelBtn = nullptr;
    QProgressBar* spinner = nullptr;

private:
    ExportVideoWindowController* export_controller = nullptr;
};

class ExportVideoWindowController : public WindowController, private recordProgressReceiver {
public:
    // Most bytes of frames a sprite sheet may hold before it is written.
    static constexpr size_t kMaxSheetBytes = size_t(1) << 30;

    ExportVideoWindowController();
    ~ExportVideoWindowController() override;

    // Before each presentation (done when the window is shown).
    void resetUI();
    void showWaitUI();
    void setNotifyAware(bool flag) { notify_aware = flag; }
    // Starts an export of the selected tab's output; false (with an alert)
    // when a field is not acceptable or the recording cannot start.
    bool recordClick();
    void bitmapsRendered();
    // Cancels rendering, encoding or the FBX export and leaves the window.
    void stopRecord();
    void exitRecord();
    void cancelClick();
    // Record is enabled exactly while the selected tab's output is chosen.
    void updateRecordButton();
    // 0 idle, 1 rendering (or the FBX export), 2 encoding.
    int getMode() const { return mode; }
    // The reason the last export failed; empty after a success or a cancel.
    const std::string& lastFailure() const { return lastFailure_; }
    // Where the frames are rendered; the main window's animate view unless set.
    void setRecordView(AnimateRecordInterface* view) { recordView_ = view; }
    // The lock the FBX job's worker holds; the animate view's draw lock unless set.
    void setJobDrawLock(std::timed_mutex* lock) { jobDrawLock_ = lock; }
    // Runs the pending end of an export now (tests): waits for the writer.
    void waitForExport();

    // The time step as the window takes it: a value of 0 or less is 1; not a number: nothing.
    static std::optional<float> parseTimeDelta(const std::string& text);

    QGroupBox* generalBox = nullptr;
    QTabWidget* tabView = nullptr;
    QPushButton* recordBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QLineEdit* startFrameLabel = nullptr;
    QLineEdit* endFrameLabel = nullptr;
    QLineEdit* timeDeltaLabel = nullptr;
    QCheckBox* trackCheckbox = nullptr;
    QCheckBox* flipCheckbox = nullptr;
    QCheckBox* fixedCheckbox = nullptr;
    ExportPNGFramesViewController* exportPNGFramesController = nullptr;
    ExportPNGSheetViewController* exportPNGSheetController = nullptr;
    ExportQTViewController* exportQTController = nullptr;
    ExportGifViewController* exportGifController = nullptr;
    ExportFbxViewController* exportFbxController = nullptr;
    ExportVideoWaitViewController* waitController = nullptr;

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shouldStopRecord() override { return !should_encode.load(); }
    void recordProgress(int percent, bool done) override { encodePercent_ = done ? 100 : percent; }
    ExportOptionPanel* currentPanel() const;
    QString currentTab() const;
    AnimateRecordInterface* recordView() const;
    void addHolderView(QWidget* view, const QString& type);
    bool startFrames(const QString& tab, int resolution, int start, int end, float step);
    void recordFBXClips();
    void poll();
    void finish(bool ok, const std::string& why);
    void failWith(const std::string& why);
    void joinSheetWriter();
    // Ends a recording, cancels the writers and waits for them.
    void stopRecordingAndWriters();

    int mode = 0;
    std::atomic<bool> should_encode{true};
    bool notify_aware = false;
    QString recordingTab_;
    std::string lastFailure_;
    AnimateRecordInterface* recordView_ = nullptr;
    std::timed_mutex* jobDrawLock_ = nullptr;
    std::unique_ptr<AppleVideoRecordHelper> writer_;
    std::unique_ptr<ExportJob> fbxJob_;
    QTimer* pollTimer_ = nullptr;

    // The sprite sheet's frames, held until the recording ends.
    recordFrameList sheetFrames_;
    size_t sheetBytes_ = 0;
    std::string sheetFailure_;
    std::thread sheetWriter_;
    std::atomic<bool> sheetDone_{false};
    bool sheetOk_ = false;
    std::atomic<int> encodePercent_{0};
};

#pragma once
// The transport bar beside the timeline: play and stop, loop, step and skip,
// a time slider and three number buttons for the playback range's start and
// end and the current frame. It is also the program-wide way to go to a
// frame: editors, menus and panels send it setTime().
//
// Every entry point is a slot, so a caller that cannot include this header
// (the shell) reaches it by name through QMetaObject::invokeMethod.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class PlaybackAnimateView;
class QPushButton;
class QSlider;
class QToolButton;

// Frames typed into the number buttons are held within +-kMaxPlaybackFrame:
// every frame of the range costs a baked cache entry, so a slip of the
// keyboard must not ask for millions.
constexpr int kMaxPlaybackFrame = 100000;

class PlaybackView : public QWidget, public PlaybackViewInterface {
    Q_OBJECT

public:
    explicit PlaybackView(QWidget* parent = nullptr);
    ~PlaybackView() override;

    // The animate view the transport drives; may be null (nothing is posed).
    void setAnimateView(PlaybackAnimateView* view) { animateView_ = view; }
    // The same, for a view (an adapter) the transport keeps for its own life.
    void adoptAnimateView(std::unique_ptr<PlaybackAnimateView> view);
    QWidget* viewWidget() override { return this; }
    // The frame the slider shows.
    int time() const override;
    // Rebuilds the key pane's rows after the playback range changed.
    void setKeyPaneRebuild(std::function<void()> rebuild) { keyPaneRebuild_ = std::move(rebuild); }

    QSlider* getTimeSlider() const { return timeSlider; }
    bool isPlaying() const { return is_playing; }
    // The toolbar image a button shows ("ui-toolbar-play.png" ...).
    static QString imageName(const QToolButton* button);

    static constexpr const char* playImage = "ui-toolbar-play.png";
    static constexpr const char* stopImage = "ui-toolbar-stop.png";

public slots:
    // Goes to the frame (kept inside the playback range). The current frame
    // changes on the main queue; during playback only the slider moves.
    void setTime(int frame) override;
    void playClick();
    void repeatClick();
    void backSkipClick();
    void forwardSkipClick();
    void backwardClick();
    void forwardClick();
    void timeStartClick();
    void timeEndClick();
    void timeCurrentClick();
    void timeSliderChange();
    // Disables every control (a runtime export, engine-driven playback);
    // enabling leaves the slider and the step buttons off while playing.
    void enableUI(bool enable) override;
    void updateFrameInfo();
    void updateAnimateUIControls();
    void delayRunUpdateAnimateUIControls();
    void stopPlayingAndRestoreTime();

private:
    void initUI();
    void frameChangeNotify();
    void applyEnabledState();
    void setPlayImage(const char* name);
    // Sets the current frame (kept inside the range) and poses the view there.
    void poseAtFrame(int frame);
    // The step and skip buttons: poseAtFrame, then the gizmos and the editors.
    void goToFrame(int frame, bool delayControls);
    // Updates the slider's range and value from the document state.
    void syncSlider(int value);
    void changeRange(int start, int end);

    QToolButton* backSkipBtn = nullptr;
    QToolButton* forwardSkipBtn = nullptr;
    QToolButton* backwardBtn = nullptr;
    QToolButton* forwardBtn = nullptr;
    QToolButton* playBtn = nullptr;
    QToolButton* repeatBtn = nullptr;
    QPushButton* timeStartBtn = nullptr;
    QPushButton* timeEndBtn = nullptr;
    QPushButton* timeCurrentBtn = nullptr;
    // Its range is the playback range in frames, so every frame lands exactly.
    QSlider* timeSlider = nullptr;

    // Frame notifications reach the transport on the GUI thread, so the
    // flag needs no lock there.
    bool is_playing = false;
    int store_play_time = 0;
    // Playback ended at the range end and the queued stop has not run yet.
    bool stopPending_ = false;
    bool uiEnabled_ = true;

    PlaybackAnimateView* animateView_ = nullptr;
    std::unique_ptr<PlaybackAnimateView> ownedAnimateView_;
    std::function<void()> keyPaneRebuild_;
};

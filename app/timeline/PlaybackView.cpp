/*
 * Drives the document's current frame and playback range through EngineAppUtilities and poses the
 * optional animate view to match. User moves (slider, step and skip buttons, the frame prompt,
 * setTime) go through poseAtFrame, then a gizmo refresh, then updateFrameInfo, and finally post
 * MAIN_NOTIFY_USER_FRAME_CHANGE. Playback starts in playClick, which saves the current frame and
 * hands stepping to the animate view. Each MAIN_NOTIFY_FRAME_CHANGE only refreshes the numbers
 * until a non-looping run reaches the range end. That case queues stopPlayingAndRestoreTime, which
 * puts the saved frame back. Range edits from the number prompts go through changeRange, which
 * rebuilds the key pane and asks for a re-bake.
 */
#include "app/timeline/PlaybackView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/timeline/PlaybackAnimateView.h"
#include "platform/ui/alertService.h"
#include "platform/ui/appKitGeometry.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/numbersOnly.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>

namespace {

// The bar's size in points; the control frames below are AppKit frames in it.
constexpr double kBarWidth = 230.0;
// Passed with every control frame so that the AppKit frame, measured from the bar's bottom, can be
// placed in Qt's top-down coordinates.
constexpr double kBarHeight = 50.0;
// Only in this rig mode does updateAnimateUIControls refresh the selected motor's gizmos.
constexpr int kBoneRigMode = 100;
// A bake holds the animate view's draw lock for its whole run; the GUI thread
// gives up on the gizmo refresh rather than wait for it.
constexpr auto kDrawLockWait = std::chrono::milliseconds(50);
// The icons are drawn pixels, so this dynamic property is the only record of which glyph a button
// shows; imageName() reads it back.
constexpr const char* kImageProperty = "toolbarImage";

// The toolbar images are drawn here: a glyph in the button text colour on a
// transparent square.
QIcon toolbarIcon(const QString& name) {
    const QColor ink = QGuiApplication::palette().color(QPalette::ButtonText);
    QPixmap pixmap(50, 50);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Each triangle spans y 12 to 38 with its tip at y 25, the middle. It points right when left <
    // right and left when left > right, as the backward glyphs use.
    auto triangle = [&painter](double left, double right) {
        QPainterPath path;
        path.moveTo(left, 12);
        path.lineTo(right, 25);
        path.lineTo(left, 38);
        path.closeSubpath();
        painter.drawPath(path);
    };
    // A name matched by no branch yields a blank transparent icon.
    if (name == PlaybackView::playImage) {
        triangle(15, 38);
    } else if (name == PlaybackView::stopImage) {
        painter.drawRect(14, 14, 22, 22);
    } else if (name == "ui-toolbar-forward.png") {
        triangle(12, 28);
        triangle(26, 42);
    } else if (name == "ui-toolbar-backward.png") {
        triangle(38, 22);
        triangle(24, 8);
    } else if (name == "ui-toolbar-skip.png") {
        triangle(12, 34);
        painter.drawRect(34, 12, 5, 26);
    } else if (name == "ui-toolbar-backskip.png") {
        triangle(38, 16);
        painter.drawRect(11, 12, 5, 26);
    } else if (name == "ui-toolbar-repeat.png") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 4));
        // Qt arc angles are in sixteenths of a degree. The arc starts at 120 degrees and sweeps
        // 300, leaving a 60-degree gap at the top where the arrow head below is drawn.
        painter.drawArc(QRectF(11, 11, 28, 28), 120 * 16, 300 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        QPainterPath head;
        head.moveTo(13, 4);
        head.lineTo(24, 13);
        head.lineTo(11, 19);
        head.closeSubpath();
        painter.drawPath(head);
    }
    return QIcon(pixmap);
}

// QRectF::toRect rounds, so half-point frames such as x 32.5 land on whole pixels.
QRect controlFrame(double x, double y, double width, double height) {
    return AppKitGeometry::toQtRect({x, y, width, height}, kBarHeight).toRect();
}

// The entered frame, or nothing when the text is not a whole number. An
// empty field (or a lone minus sign) gives 0.
std::optional<int> enteredFrame(const QString& text) {
    // QString::toInt gives 0 when it fails, which is how an empty field or a lone minus sign, both
    // accepted as partial input, becomes frame 0.
    const QString trimmed = text.trimmed();
    if (!NumbersOnly::isPartialStringValid(trimmed.toStdString())) {
        return std::nullopt;
    }
    const int frame = trimmed.toInt();
    // For example, 250000 becomes 100000 and -250000 becomes -100000.
    return std::clamp(frame, -kMaxPlaybackFrame, kMaxPlaybackFrame);
}

// The number buttons' prompt; nothing when cancelled or not a whole number.
std::optional<int> promptFrame(QWidget* sheetOf, const char* message, int value) {
    ValuePromptRequest request;
    request.messageText = message;
    request.proposedValue = QString::number(value);
    request.sheetParent = sheetOf;
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Only button 0 counts as confirming; every other button is treated as a cancel.
    if (result.button != 0) {
        return std::nullopt;
    }
    return enteredFrame(result.value);
}

} // namespace

// The observer is registered after initUI, so frameChangeNotify always finds the slider and
// buttons built.
PlaybackView::PlaybackView(QWidget* parent) : QWidget(parent) {
    setObjectName("PlaybackView");
    initUI();
    NotificationCenter::addObserver(this, MAIN_NOTIFY_FRAME_CHANGE,
                                    [this](const NotificationCenter::Notification&) { frameChangeNotify(); });
}

// Removing the observers here keeps the notification lambda, which captures this, from running on
// a destroyed bar.
PlaybackView::~PlaybackView() { NotificationCenter::removeObservers(this); }

// animateView_ aliases the owned object, so the adopted view lives exactly as long as this bar or
// until another view is adopted.
void PlaybackView::adoptAnimateView(std::unique_ptr<PlaybackAnimateView> view) {
    ownedAnimateView_ = std::move(view);
    animateView_ = ownedAnimateView_.get();
}

int PlaybackView::time() const { return timeSlider->value(); }

QString PlaybackView::imageName(const QToolButton* button) {
    return button->property(kImageProperty).toString();
}

void PlaybackView::initUI() {
    setMinimumSize(int(kBarWidth), int(kBarHeight));
    auto numberButton = [this](const char* name, QRect frame, void (PlaybackView::*action)()) {
        // The "0" text is a placeholder; updateFrameInfo at the end of initUI replaces it with the
        // document's numbers.
        auto* button = new QPushButton("0", this);
        button->setObjectName(name);
        button->setFlat(true);
        button->setGeometry(frame);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    auto imageButton = [this](const char* name, QRect frame, const char* image, void (PlaybackView::*action)()) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setGeometry(frame);
        // The 50x50 glyph pixmap is scaled down to fill the 25x25 button.
        button->setIconSize(frame.size());
        button->setProperty(kImageProperty, QString(image));
        button->setIcon(toolbarIcon(image));
        connect(button, &QToolButton::clicked, this, action);
        return button;
    };

    timeStartBtn = numberButton("timeStartBtn", controlFrame(5, 30, 50, 15), &PlaybackView::timeStartClick);
    timeSlider = new QSlider(Qt::Horizontal, this);
    timeSlider->setObjectName("timeSlider");
    timeSlider->setGeometry(controlFrame(60, 27, 110, 20));
    connect(timeSlider, &QSlider::valueChanged, this, &PlaybackView::timeSliderChange);
    timeEndBtn = numberButton("timeEndBtn", controlFrame(175, 30, 50, 15), &PlaybackView::timeEndClick);

    backSkipBtn = imageButton("backSkipBtn", controlFrame(5, 0, 25, 25), "ui-toolbar-backskip.png",
                              &PlaybackView::backSkipClick);
    backwardBtn = imageButton("backwardBtn", controlFrame(32.5, 0, 25, 25), "ui-toolbar-backward.png",
                              &PlaybackView::backwardClick);
    playBtn = imageButton("playBtn", controlFrame(60, 0, 25, 25), playImage, &PlaybackView::playClick);
    forwardBtn = imageButton("forwardBtn", controlFrame(87.5, 0, 25, 25), "ui-toolbar-forward.png",
                             &PlaybackView::forwardClick);
    forwardSkipBtn = imageButton("forwardSkipBtn", controlFrame(115, 0, 25, 25), "ui-toolbar-skip.png",
                                 &PlaybackView::forwardSkipClick);
    repeatBtn = imageButton("repeatBtn", controlFrame(142.5, 0, 25, 25), "ui-toolbar-repeat.png",
                            &PlaybackView::repeatClick);
    // Its checked state is read at play start, on each repeat click and on every frame
    // notification during playback.
    repeatBtn->setCheckable(true);
    timeCurrentBtn = numberButton("timeCurrentBtn", controlFrame(175, 0, 50, 20), &PlaybackView::timeCurrentClick);

    updateFrameInfo();
}

void PlaybackView::syncSlider(int value) {
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    // Without the blocker, setRange (which may clamp the value) and setValue would emit
    // valueChanged. That would run timeSliderChange, which poses the view and posts notifications
    // again from inside an update.
    const QSignalBlocker blocker(timeSlider);
    timeSlider->setRange(start, end);
    timeSlider->setValue(value);
}

void PlaybackView::updateFrameInfo() {
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    const int current = EngineAppUtilities::getCurrentFrame();
    timeStartBtn->setText(QString::number(start));
    timeEndBtn->setText(QString::number(end));
    timeCurrentBtn->setText(QString::number(current));
    // QSlider clamps the value to its range, so an out-of-range frame shows at the nearest end.
    syncSlider(current);
    timeSlider->update();
}

void PlaybackView::updateAnimateUIControls() {
    if (animateView_ == nullptr) {
        return;
    }
    // The pose is refreshed on every call, even when the gizmo refresh below is skipped.
    animateView_->safeUpdateRenderPose();
    if (EngineAppUtilities::getSelectedBoneMotor() == nullptr || animateView_->getRigMode() != kBoneRigMode) {
        return;
    }
    std::timed_mutex* drawLock = animateView_->getDrawLock();
    // If a bake holds the lock past 50 ms, the gizmo refresh is silently skipped for this call.
    if (drawLock != nullptr && drawLock->try_lock_for(kDrawLockWait)) {
        animateView_->doMotorSelectionChange();
        drawLock->unlock();
    }
}

void PlaybackView::delayRunUpdateAnimateUIControls() {
    // The skip buttons use this 100 ms deferral; the current frame, pose and numbers are updated
    // before it fires.
    QTimer::singleShot(100, this, &PlaybackView::updateAnimateUIControls);
}

void PlaybackView::poseAtFrame(int frame) {
    EngineAppUtilities::setCurrentFrame(frame);
    if (animateView_ != nullptr) {
        // The frame is read back rather than passed on because setCurrentFrame keeps it inside the
        // range. With range 0..48, a request for 60 poses the view at 48.
        animateView_->updateToTime(float(EngineAppUtilities::getCurrentFrame()));
    }
}

void PlaybackView::timeSliderChange() {
    // setTime can still queue this slot while playing; returning here is what limits playback-time
    // setTime to moving the slider.
    if (is_playing) {
        return;
    }
    poseAtFrame(timeSlider->value());
    updateAnimateUIControls();
    updateFrameInfo();
    // This is a different notification from MAIN_NOTIFY_FRAME_CHANGE, so posting it does not
    // re-enter frameChangeNotify.
    NotificationCenter::post(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
}

void PlaybackView::setTime(int frame) {
    // The range may have changed since the slider last showed it (a clip
    // switch), so it is taken from the document before the frame is placed.
    syncSlider(frame);
    // timeSliderChange reads the slider, which syncSlider has already clamped. With range 10..20,
    // setTime(25) ends at frame 20.
    MainQueue::async(this, [this] { timeSliderChange(); });
}

void PlaybackView::goToFrame(int frame, bool delayControls) {
    // The Animate menu calls these directly; while playing they do nothing,
    // as the disabled buttons do.
    if (is_playing) {
        return;
    }
    poseAtFrame(frame);
    if (delayControls) {
        delayRunUpdateAnimateUIControls();
    } else {
        updateAnimateUIControls();
    }
    updateFrameInfo();
    NotificationCenter::post(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
}

void PlaybackView::backSkipClick() { goToFrame(EngineAppUtilities::getPlaybackRange().first, true); }

void PlaybackView::forwardSkipClick() { goToFrame(EngineAppUtilities::getPlaybackRange().second, true); }

// Stepping past either end is clamped by setCurrentFrame; backward at frame 0 of range 0..48 stays
// at 0.
void PlaybackView::backwardClick() { goToFrame(EngineAppUtilities::getCurrentFrame() - 1, false); }

void PlaybackView::forwardClick() { goToFrame(EngineAppUtilities::getCurrentFrame() + 1, false); }

void PlaybackView::setPlayImage(const char* name) {
    playBtn->setProperty(kImageProperty, QString(name));
    playBtn->setIcon(toolbarIcon(name));
}

void PlaybackView::applyEnabledState() {
    // These stay enabled during playback: play becomes stop, and the number buttons' handlers
    // return early while playing.
    for (QWidget* control : std::initializer_list<QWidget*>{playBtn, repeatBtn, timeStartBtn, timeEndBtn, timeCurrentBtn}) {
        control->setEnabled(uiEnabled_);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{timeSlider, backSkipBtn, backwardBtn, forwardSkipBtn, forwardBtn}) {
        control->setEnabled(uiEnabled_ && !is_playing);
    }
}

void PlaybackView::enableUI(bool enable) {
    uiEnabled_ = enable;
    applyEnabledState();
}

void PlaybackView::playClick() {
    if (stopPending_) {
        // Playback already ended at the range end and the button still shows
        // stop: this click finishes that stop rather than starting again.
        stopPlayingAndRestoreTime();
        return;
    }
    is_playing = !is_playing;
    if (!is_playing) {
        stopPlayingAndRestoreTime();
        return;
    }
    // The frame playback started from; stopping returns to it.
    store_play_time = EngineAppUtilities::getCurrentFrame();
    setPlayImage(stopImage);
    if (animateView_ != nullptr) {
        // Loop mode is set before playback is switched on, so the first step already honours it.
        animateView_->setShouldRepeatPlayback(repeatBtn->isChecked());
        animateView_->setShouldPlayback(true);
    }
    applyEnabledState();
    NotificationCenter::post(MAIN_NOTIFY_ANIM_START_PLAYING, this);
}

void PlaybackView::repeatClick() {
    if (animateView_ != nullptr) {
        animateView_->setShouldRepeatPlayback(repeatBtn->isChecked());
    }
}

void PlaybackView::frameChangeNotify() {
    if (!is_playing) {
        return;
    }
    // With range 0..48 and looping off, frame 47 only refreshes the display; reaching 48 falls
    // through to the stop.
    if (repeatBtn->isChecked() || EngineAppUtilities::getCurrentFrame() < EngineAppUtilities::getPlaybackRange().second) {
        updateFrameInfo();
        return;
    }
    // The view posts from inside its playback step: stop after it returns.
    is_playing = false;
    stopPending_ = true;
    // The flag is checked again because a play click may already have finished the stop before
    // this queued call runs.
    MainQueue::async(this, [this] {
        if (stopPending_) {
            stopPlayingAndRestoreTime();
        }
    });
}

void PlaybackView::stopPlayingAndRestoreTime() {
    // Both flags are cleared here, so the slot also works when called directly.
    is_playing = false;
    stopPending_ = false;
    setPlayImage(playImage);
    if (animateView_ != nullptr) {
        // Views draw on the GUI thread here, so no frame is under way and no
        // wait is needed before the frame is put back.
        animateView_->setShouldPlayback(false);
    }
    // store_play_time starts at 0, so a call before any playback goes to frame 0.
    poseAtFrame(store_play_time);
    updateAnimateUIControls();
    applyEnabledState();
    NotificationCenter::post(MAIN_NOTIFY_ANIM_END_PLAYING, this);
    NotificationCenter::post(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
    updateFrameInfo();
}

void PlaybackView::changeRange(int start, int end) {
    // The document keeps its range when start is not below end; the key
    // pane is rebuilt and the caches re-baked all the same.
    EngineAppUtilities::setPlaybackRange(start, end);
    // Re-applying the current frame keeps it inside the new range: shrinking to 0..20 with frame
    // 30 moves it to 20.
    EngineAppUtilities::setCurrentFrame(EngineAppUtilities::getCurrentFrame());
    // The range is written into the clip so it stays with that clip.
    EngineAppUtilities::storePlaybackRangeInClip();
    if (keyPaneRebuild_) {
        keyPaneRebuild_();
    }
    updateFrameInfo();
    if (animateView_ != nullptr) {
        // The re-bake happens on the animate view's next drawn frame, not here.
        animateView_->setRecomputeCache(true);
    }
    NotificationCenter::post(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
}

void PlaybackView::timeStartClick() {
    if (is_playing) {
        return;
    }
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    // The prompt is a sheet on the window; the entered start is already limited to plus or minus
    // kMaxPlaybackFrame.
    if (const auto entered = promptFrame(window(), "Enter Start Frame:", start)) {
        changeRange(*entered, end);
    }
}

void PlaybackView::timeEndClick() {
    if (is_playing) {
        return;
    }
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    if (const auto entered = promptFrame(window(), "Enter End Frame:", end)) {
        changeRange(start, *entered);
    }
}

void PlaybackView::timeCurrentClick() {
    if (is_playing) {
        return;
    }
    const auto entered = promptFrame(window(), "Enter Frame to jump to:", EngineAppUtilities::getCurrentFrame());
    if (!entered) {
        return;
    }
    // poseAtFrame keeps the entered frame inside the playback range, so jumping to 500 in range
    // 0..48 lands on 48.
    poseAtFrame(*entered);
    updateFrameInfo();
    updateAnimateUIControls();
    NotificationCenter::post(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
}

// The transport bar driving a stand-in animate view that plays the way the
// real one does: each drawn frame advances the document's current frame and
// posts MAIN_NOTIFY_FRAME_CHANGE.
#include "app/timeline/PlaybackView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "app/timeline/PlaybackAnimateView.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using EngineAppUtilities::getCurrentFrame;
using EngineAppUtilities::getPlaybackRange;

struct FakeAnimateView : PlaybackAnimateView {
    bool playing = false;
    bool repeat = false;
    // The gizmo test expects motor selection changes while this holds 100 and none after it
    // switches to 101.
    int rigMode = 100;
    // Handed out by getDrawLock. The gizmo test holds it from a separate thread to stand in for a
    // bake, and doMotorSelectionChange probes it to see whether the transport holds it.
    std::timed_mutex drawLock;
    std::vector<float> posedFrames;
    int poseRefreshes = 0;
    int recomputeRequests = 0;
    int motorSelectionChanges = 0;
    // Set only if the probe thread could take drawLock during a motor selection change, meaning
    // the transport made that call without holding the lock.
    bool motorSelectionChangedUnlocked = false;
    // The real view posts inside a drawn frame (observers then run queued);
    // off, the post reaches the transport at once.
    bool postInsideDrawnFrame = true;

    void setShouldPlayback(bool play) override { playing = play; }
    void setShouldRepeatPlayback(bool loop) override { repeat = loop; }
    void updateToTime(float frame) override { posedFrames.push_back(frame); }
    void safeUpdateRenderPose() override { ++poseRefreshes; }
    int getRigMode() const override { return rigMode; }
    std::timed_mutex* getDrawLock() override { return &drawLock; }
    // The probe runs on its own thread because try_lock on a timed_mutex that the calling thread
    // already owns is undefined. A success there shows that no one held the lock during the call.
    void doMotorSelectionChange() override {
        ++motorSelectionChanges;
        // Another thread (a bake, a draw) must not get the lock meanwhile.
        std::thread probe([this] {
            if (drawLock.try_lock()) {
                motorSelectionChangedUnlocked = true;
                drawLock.unlock();
            }
        });
        // Joined before returning, so the flag is final by the time control goes back to the
        // transport.
        probe.join();
    }
    // Only requests to recompute are counted; a false argument leaves the count as it was.
    void setRecomputeCache(bool recompute) override { recomputeRequests += recompute ? 1 : 0; }

    // One drawn frame: the playback step.
    void drawFrame() {
        // Once the transport has stopped the view, further calls from the tests neither advance
        // the frame nor post anything.
        if (!playing) {
            return;
        }
        // The scope object lives until the function returns, so the post below happens inside it.
        // Left null, the post is delivered without it.
        std::unique_ptr<NotificationCenter::ScopedDrawnFrame> frame;
        if (postInsideDrawnFrame) {
            frame = std::make_unique<NotificationCenter::ScopedDrawnFrame>();
        }
        const auto [start, end] = getPlaybackRange();
        const int current = getCurrentFrame();
        // With repeat on a range of 0..280, current 280 goes to 0 and current 279 goes to 280.
        // Without repeat the frame only climbs. The tests expect the transport itself to stop
        // playback once frame 280 has been shown.
        EngineAppUtilities::setCurrentFrame(repeat && current >= end ? start : current + 1);
        // The frame is read back from the document, so posedFrames records exactly the frame that
        // playback reached.
        updateToTime(float(getCurrentFrame()));
        // The view is the object of this post; other tests check that frame changes carry the view
        // and every other notification carries the transport.
        NotificationCenter::post(MAIN_NOTIFY_FRAME_CHANGE, this);
    }
};

// Tests construct this after their setup calls, so it records only what follows. It records each
// of the five names as (name, object) in the order they arrive.
struct NotificationLog {
    struct Entry {
        std::string name;
        const void* object;
    };
    NotificationLog() {
        for (const char* name : {MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_ANIM_END_PLAYING, MAIN_NOTIFY_FRAME_CHANGE,
                                 MAIN_NOTIFY_USER_FRAME_CHANGE, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}) {
            // Registers under its own address, which is the key the destructor uses to remove all
            // five observers at once.
            NotificationCenter::addObserver(this, name, [this](const NotificationCenter::Notification& note) {
                entries.push_back({note.name, note.object});
            });
        }
    }
    ~NotificationLog() { NotificationCenter::removeObservers(this); }
    int count(const std::string& name) const {
        return int(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }));
    }
    // The names in order, frame notifications left out.
    std::vector<std::string> withoutFrames() const {
        std::vector<std::string> names;
        for (const Entry& e : entries) {
            if (e.name != MAIN_NOTIFY_FRAME_CHANGE) {
                names.push_back(e.name);
            }
        }
        return names;
    }
    std::vector<Entry> entries;
};

// Runs queued events over four passes, so work that an earlier pass queued, such as a queued stop,
// gets its turn before the test checks state.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
}

class PlaybackTransport : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a reset document and clip list, a range of 0..280 at frame 0, and
        // a new transport bound to the fake view. The test counts key pane rebuilds through the
        // callback set here.
        EngineAppUtilities::resetDocumentState();
        EngineAppUtilities::resetAnimClips();
        setRange(0, 280, 0);
        transport = std::make_unique<PlaybackView>();
        transport->setAnimateView(&view);
        transport->setKeyPaneRebuild([this] { ++keyPaneRebuilds; });
        // Makes the bar show the range just written into the document.
        transport->updateFrameInfo();
    }
    void TearDown() override {
        // Released explicitly before the document is reset, so the bar is gone before anything it
        // watches changes.
        transport.reset();
        // Tests select a meshFKMotor that lives on their own stack and is already destroyed here.
        // The selection is cleared so the next test does not see that motor.
        EngineAppUtilities::setSelectedBoneMotor(nullptr);
        EngineAppUtilities::resetDocumentState();
    }

    // Writes straight into the document without going through the transport, so the bar learns of
    // the change only when it next reads the document.
    static void setRange(int start, int end, int current) {
        EngineAppUtilities::setPlaybackRange(start, end);
        EngineAppUtilities::setCurrentFrame(current);
    }
    // Finds a child widget by object name. A missing name is reported as a test failure that
    // carries the name.
    template <class Control> Control* control(const char* name) {
        auto* found = transport->findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The number buttons show their value as their text, so this reads the start, end or current
    // frame as displayed.
    QString title(const char* name) { return control<QPushButton>(name)->text(); }
    // Draws frames until the transport has stopped (or the limit); the
    // events between frames stand for the GUI thread's turns.
    int playToStop(int limit) {
        int drawn = 0;
        // Ends once the transport reports that it is not playing, or after limit frames. Starting
        // at 7 on 0..280 without repeat, 273 frames are drawn (8 through 280).
        while (transport->isPlaying() && drawn < limit) {
            view.drawFrame();
            ++drawn;
            settle();
        }
        return drawn;
    }

    // Declared before transport, so it is destroyed after it. The transport holds a pointer to it
    // from setAnimateView.
    FakeAnimateView view;
    std::unique_ptr<PlaybackView> transport;
    int keyPaneRebuilds = 0;
};

TEST_F(PlaybackTransport, SetTimeLandsOnEveryFrameOfTheRange) {
    NotificationLog log;
    std::vector<int> missed;
    // Failures are collected so that a single check lists every missed frame. The 281 expected
    // user frame changes are frames 0 through 280 inclusive, one per setTime call.
    for (int frame = 0; frame <= 280; ++frame) {
        transport->setTime(frame);
        settle();
        if (getCurrentFrame() != frame || transport->getTimeSlider()->value() != frame ||
            view.posedFrames.empty() || view.posedFrames.back() != float(frame) || title("timeCurrentBtn") != QString::number(frame)) {
            missed.push_back(frame);
        }
    }
    EXPECT_EQ(missed, std::vector<int>{});
    EXPECT_EQ(log.count(MAIN_NOTIFY_USER_FRAME_CHANGE), 281);
}

// In these cases the range changes behind the bar, and setTime must clamp to the new range. On
// 0..24, 30 lands on 24 and -3 lands on 0. The slider bounds and the start and end titles must
// pick up the new range as well.
TEST_F(PlaybackTransport, SetTimeKeepsTheFrameInsideTheRangeTheDocumentHasNow) {
    struct Case {
        int start, end, frame, landed;
    };
    for (const Case c : {Case{0, 24, 12, 12}, Case{0, 24, 30, 24}, Case{0, 24, -3, 0}, Case{100, 380, 238, 238},
                         Case{-50, 50, 0, 0}}) {
        SCOPED_TRACE(c.frame);
        // Set behind the transport's back, as a clip switch does.
        setRange(c.start, c.end, c.start);
        transport->setTime(c.frame);
        settle();
        EXPECT_EQ(getCurrentFrame(), c.landed);
        const QSlider* slider = transport->getTimeSlider();
        EXPECT_EQ(slider->minimum(), c.start);
        EXPECT_EQ(slider->maximum(), c.end);
        EXPECT_EQ(slider->value(), c.landed);
        EXPECT_EQ(title("timeStartBtn"), QString::number(c.start));
        EXPECT_EQ(title("timeEndBtn"), QString::number(c.end));
    }
    // Half way along the slider on 0..24.
    setRange(0, 24, 0);
    transport->setTime(12);
    settle();
    const QSlider* slider = transport->getTimeSlider();
    // (12 − 0) / (24 − 0) = 0.5.
    EXPECT_DOUBLE_EQ(double(slider->value() - slider->minimum()) / (slider->maximum() - slider->minimum()), 0.5);
}

TEST_F(PlaybackTransport, LoopingPlaybackWrapsFromTheEndToTheStart) {
    // Starting one frame before the end, the three draws below pose 280, then wrap to 0, then
    // reach 1.
    transport->setTime(279);
    settle();
    control<QToolButton>("repeatBtn")->click();
    EXPECT_TRUE(view.repeat);
    NotificationLog log;
    // Cleared so that only frames posed during playback are compared.
    view.posedFrames.clear();
    transport->playClick();
    ASSERT_TRUE(view.playing);
    for (int i = 0; i < 3; ++i) {
        view.drawFrame();
        settle();
    }
    EXPECT_EQ(view.posedFrames, (std::vector<float>{280, 0, 1}));
    EXPECT_TRUE(transport->isPlaying());
    EXPECT_TRUE(view.playing);
    EXPECT_EQ(log.count(MAIN_NOTIFY_FRAME_CHANGE), 3);
    EXPECT_EQ(title("timeCurrentBtn"), "1");
    EXPECT_EQ(transport->getTimeSlider()->value(), 1);

    transport->playClick();
    EXPECT_FALSE(view.playing);
    // Stopping puts back 279, the frame that was current when play began, even though playback had
    // reached 1.
    EXPECT_EQ(getCurrentFrame(), 279);
    EXPECT_EQ(log.count(MAIN_NOTIFY_ANIM_END_PLAYING), 1);
}

TEST_F(PlaybackTransport, WithoutLoopPlaybackStopsAtTheEndAndReturnsToItsStartFrame) {
    transport->setTime(7);
    settle();
    NotificationLog log;
    view.posedFrames.clear();
    transport->playClick();
    EXPECT_EQ(PlaybackView::imageName(control<QToolButton>("playBtn")), PlaybackView::stopImage);

    // 280 − 7 = 273 draws, one each for frames 8 through 280.
    EXPECT_EQ(playToStop(1000), 280 - 7);
    settle();
    EXPECT_FALSE(transport->isPlaying());
    EXPECT_FALSE(view.playing);
    // Every frame 8..280 was played and posted, then frame 7 came back.
    ASSERT_EQ(view.posedFrames.size(), size_t(280 - 7 + 1));
    EXPECT_EQ(view.posedFrames.front(), 8.0f);
    EXPECT_EQ(view.posedFrames[view.posedFrames.size() - 2], 280.0f);
    EXPECT_EQ(view.posedFrames.back(), 7.0f);
    EXPECT_EQ(log.count(MAIN_NOTIFY_FRAME_CHANGE), 280 - 7);
    EXPECT_EQ(getCurrentFrame(), 7);
    EXPECT_EQ(title("timeCurrentBtn"), "7");
    EXPECT_EQ(transport->getTimeSlider()->value(), 7);
    EXPECT_EQ(PlaybackView::imageName(control<QToolButton>("playBtn")), PlaybackView::playImage);
    EXPECT_TRUE(transport->getTimeSlider()->isEnabled());
    EXPECT_EQ(log.withoutFrames(),
              (std::vector<std::string>{MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_ANIM_END_PLAYING,
                                        MAIN_NOTIFY_USER_FRAME_CHANGE, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}));
    // Frame-change entries come from the view's drawFrame; all the others are posted by the
    // transport.
    for (const NotificationLog::Entry& e : log.entries) {
        EXPECT_EQ(e.object, e.name == MAIN_NOTIFY_FRAME_CHANGE ? static_cast<const void*>(&view)
                                                                : static_cast<const void*>(transport.get()))
            << e.name;
    }
}

TEST_F(PlaybackTransport, AClickWhileTheEndOfPlaybackIsQueuedStopsOnce) {
    // The frame notification reaches the transport at once, so the stop it
    // queues is still pending when the user clicks the (stop) button.
    view.postInsideDrawnFrame = false;
    transport->setTime(279);
    settle();
    NotificationLog log;
    transport->playClick();
    view.drawFrame();
    // The transport has stopped on seeing frame 280, but the view still plays until the queued
    // stop runs.
    EXPECT_FALSE(transport->isPlaying());
    EXPECT_TRUE(view.playing);
    // This click lands before the queued stop has run. The expectations below require a single end
    // notification and a return to 279.
    transport->playClick();
    settle();
    EXPECT_FALSE(transport->isPlaying());
    EXPECT_FALSE(view.playing);
    EXPECT_EQ(getCurrentFrame(), 279);
    EXPECT_EQ(log.count(MAIN_NOTIFY_ANIM_START_PLAYING), 1);
    EXPECT_EQ(log.count(MAIN_NOTIFY_ANIM_END_PLAYING), 1);
    // And the next click plays again.
    transport->playClick();
    EXPECT_TRUE(transport->isPlaying());
    EXPECT_TRUE(view.playing);
}

TEST_F(PlaybackTransport, WhilePlayingTheFrameControlsDoNothing) {
    transport->setTime(40);
    settle();
    const std::vector<const char*> offWhilePlaying{"timeSlider", "backSkipBtn", "backwardBtn", "forwardSkipBtn",
                                                   "forwardBtn"};
    const std::vector<const char*> onWhilePlaying{"playBtn", "repeatBtn", "timeStartBtn", "timeEndBtn",
                                                  "timeCurrentBtn"};
    // Records any prompt opened, with no replies queued. An empty record below shows that the
    // number buttons, though enabled, opened nothing during play.
    ScopedScriptedAlerts alerts;
    NotificationLog log;
    view.posedFrames.clear();
    transport->playClick();
    for (const char* name : offWhilePlaying) {
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    }
    for (const char* name : onWhilePlaying) {
        EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
    }
    // The menu's entries and the editors' jumps reach the slots directly.
    transport->forwardClick();
    transport->backwardClick();
    transport->backSkipClick();
    transport->forwardSkipClick();
    transport->setTime(100);
    control<QPushButton>("timeStartBtn")->click();
    control<QPushButton>("timeEndBtn")->click();
    control<QPushButton>("timeCurrentBtn")->click();
    // Waits past the 0.1 s delay that the skip buttons use for work they schedule.
    QTest::qWait(150);
    EXPECT_EQ(getCurrentFrame(), 40);
    EXPECT_EQ(getPlaybackRange(), std::make_pair(0, 280));
    EXPECT_TRUE(alerts->prompts.empty());
    // No frame was drawn, and none of the ignored calls posed one, so nothing was recorded.
    EXPECT_TRUE(view.posedFrames.empty());
    EXPECT_EQ(log.count(MAIN_NOTIFY_USER_FRAME_CHANGE), 0);

    // Turning the whole bar back on after an export keeps them off while playing.
    transport->enableUI(false);
    for (const char* name : onWhilePlaying) {
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    }
    // Turning the bar back on while playing restores only the controls that stay on during play.
    transport->enableUI(true);
    for (const char* name : offWhilePlaying) {
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    }
    // The stop brings the frame controls back.
    transport->playClick();
    for (const char* name : offWhilePlaying) {
        EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
    }
}

TEST_F(PlaybackTransport, StoppingDuringAnExportLeavesTheBarOff) {
    transport->playClick();
    transport->enableUI(false);
    // A stop while the bar is disabled must not re-enable the frame controls, as a stop normally
    // does.
    transport->playClick();
    for (const char* name : {"timeSlider", "backSkipBtn", "forwardBtn", "playBtn", "timeEndBtn"}) {
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    }
}

TEST_F(PlaybackTransport, StepAndSkipButtonsStayInsideTheRange) {
    struct Case {
        const char* button;
        int from, to;
        bool gizmosLater;
    };
    meshFKMotor motor;
    EngineAppUtilities::setSelectedBoneMotor(&motor);
    // On 0..24, stepping back from 0 and forward from 24 stay put, and the skips go to 0 and 24.
    // The step buttons refresh the gizmos during the click. The skips refresh them only after the
    // wait below.
    for (const Case c : {Case{"backwardBtn", 0, 0, false}, Case{"backwardBtn", 10, 9, false},
                         Case{"forwardBtn", 10, 11, false}, Case{"forwardBtn", 24, 24, false},
                         Case{"backSkipBtn", 10, 0, true}, Case{"forwardSkipBtn", 10, 24, true}}) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
        setRange(0, 24, c.from);
        // Reset per case, so that after the wait exactly one refresh is expected.
        view.motorSelectionChanges = 0;
        NotificationLog log;
        control<QToolButton>(c.button)->click();
        EXPECT_EQ(getCurrentFrame(), c.to);
        EXPECT_EQ(view.posedFrames.back(), float(c.to));
        EXPECT_EQ(title("timeCurrentBtn"), QString::number(c.to));
        EXPECT_EQ(log.count(MAIN_NOTIFY_USER_FRAME_CHANGE), 1);
        // The skip buttons refresh the gizmos a tenth of a second later.
        EXPECT_EQ(view.motorSelectionChanges, c.gizmosLater ? 0 : 1);
        QTest::qWait(150);
        EXPECT_EQ(view.motorSelectionChanges, 1);
    }
}

TEST_F(PlaybackTransport, GizmosRefreshUnderTheDrawLockAndNeverWaitForABake) {
    meshFKMotor motor;
    EngineAppUtilities::setSelectedBoneMotor(&motor);
    transport->setTime(5);
    settle();
    // This refresh ran with the draw lock held, since the probe could not take it.
    EXPECT_EQ(view.motorSelectionChanges, 1);
    EXPECT_FALSE(view.motorSelectionChangedUnlocked);

    // Only in bone mode.
    view.rigMode = 101;
    // With the mode at 101 the transport makes no refresh.
    transport->setTime(6);
    settle();
    EXPECT_EQ(view.motorSelectionChanges, 1);

    // A bake holds the draw lock for its whole run.
    view.rigMode = 100;
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    std::thread bake([&] {
        std::lock_guard<std::timed_mutex> lock(view.drawLock);
        held = true;
        // Long enough to show a wait; a transport that waits still finishes.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!release && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Spins until the bake holds the lock, so setTime below surely runs while it is held.
    while (!held) {
        std::this_thread::yield();
    }
    const auto started = std::chrono::steady_clock::now();
    transport->setTime(7);
    settle();
    const auto waited = std::chrono::steady_clock::now() - started;
    release = true;
    bake.join();
    EXPECT_EQ(getCurrentFrame(), 7);
    // Still 1: the transport skipped the refresh it could not lock for instead of waiting.
    EXPECT_EQ(view.motorSelectionChanges, 1);
    EXPECT_LT(waited, std::chrono::seconds(1));
}

TEST_F(PlaybackTransport, NumberButtonsSetTheRangeAndTheFrame) {
    struct Case {
        const char* button;
        int reply;  // 0 OK, 1 Cancel
        const char* text;
        std::pair<int, int> range;
        int current;
        bool rangeChange;  // key pane rebuilt and caches re-baked
    };
    // Reply 0 is OK and 1 is Cancel. End 1000000 clamps to kMaxPlaybackFrame. End 12 pulls frame
    // 20 down to 12, and start 22 pulls it up to 22. Start 24 and an empty end keep the range but
    // still rebuild and re-bake. Cancel and "5x" change nothing. For the current frame, "" and "-"
    // give 0, 300 clamps to 24, and "abc" keeps 20.
    const Case cases[] = {
        {"timeEndBtn", 0, "1000000", {0, kMaxPlaybackFrame}, 20, true},
        {"timeStartBtn", 0, "-5000000", {-kMaxPlaybackFrame, 24}, 20, true},
        {"timeEndBtn", 0, "12", {0, 12}, 12, true},
        {"timeStartBtn", 0, "22", {22, 24}, 22, true},
        // Not below the end: the range stays, the rows and the bake still follow.
        {"timeStartBtn", 0, "24", {0, 24}, 20, true},
        {"timeEndBtn", 0, "", {0, 24}, 20, true},
        {"timeEndBtn", 1, "50", {0, 24}, 20, false},
        {"timeEndBtn", 0, "5x", {0, 24}, 20, false},
        {"timeCurrentBtn", 0, "", {0, 24}, 0, false},
        {"timeCurrentBtn", 0, "300", {0, 24}, 24, false},
        {"timeCurrentBtn", 0, "-", {0, 24}, 0, false},
        {"timeCurrentBtn", 0, "abc", {0, 24}, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " \"" + c.text + "\"");
        // Each case starts from 0..24 at frame 20, with the titles refreshed to match.
        setRange(0, 24, 20);
        transport->updateFrameInfo();
        keyPaneRebuilds = 0;
        view.recomputeRequests = 0;
        ScopedScriptedAlerts alerts;
        // One scripted reply per case; the assertion below also requires exactly one prompt.
        alerts->promptReplies.push_back({c.reply, c.text});
        control<QPushButton>(c.button)->click();
        ASSERT_EQ(alerts->prompts.size(), 1u);
        EXPECT_EQ(getPlaybackRange(), c.range);
        EXPECT_EQ(getCurrentFrame(), c.current);
        EXPECT_EQ(title("timeStartBtn"), QString::number(c.range.first));
        EXPECT_EQ(title("timeEndBtn"), QString::number(c.range.second));
        EXPECT_EQ(title("timeCurrentBtn"), QString::number(c.current));
        EXPECT_EQ(keyPaneRebuilds, c.rangeChange ? 1 : 0);
        EXPECT_EQ(view.recomputeRequests, c.rangeChange ? 1 : 0);
        if (c.rangeChange) {
            // After a range change the first clip's start and end must match the new range.
            const meshAnimClip& clip = EngineAppUtilities::getAnimClips().at(0);
            EXPECT_EQ(std::make_pair(int(clip.start_time), int(clip.end_time)), c.range);
        }
    }
}

TEST_F(PlaybackTransport, NumberPromptsAskWithTheValueShownAndTellTheEditors) {
    struct Case {
        const char* button;
        const char* message;
        const char* proposed;
    };
    // Distinct start, end and current values make each proposed value identify its own button.
    setRange(3, 24, 20);
    transport->updateFrameInfo();
    for (const Case c : {Case{"timeStartBtn", "Enter Start Frame:", "3"}, Case{"timeEndBtn", "Enter End Frame:", "24"},
                         Case{"timeCurrentBtn", "Enter Frame to jump to:", "20"}}) {
        SCOPED_TRACE(c.button);
        ScopedScriptedAlerts alerts;
        alerts->promptReplies.push_back({0, c.proposed});
        NotificationLog log;
        control<QPushButton>(c.button)->click();
        ASSERT_EQ(alerts->prompts.size(), 1u);
        EXPECT_EQ(alerts->prompts[0].messageText, c.message);
        EXPECT_EQ(alerts->prompts[0].proposedValue, c.proposed);
        EXPECT_EQ(alerts->prompts[0].buttons, (QStringList{"OK", "Cancel"}));
        // Replying with the unchanged value still posts a user frame change followed by a bone
        // motor selection change.
        EXPECT_EQ(log.withoutFrames(), (std::vector<std::string>{MAIN_NOTIFY_USER_FRAME_CHANGE,
                                                                 MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}));
    }
}

TEST_F(PlaybackTransport, CallersWithoutTheHeaderReachItByName) {
    // The shell holds the bar as a QWidget and calls its entry points by name.
    QWidget* bar = transport.get();
    // invokeMethod finds only slots or invokables by name, and Q_ARG must match the declared
    // parameter type, or the call returns false.
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "setTime", Q_ARG(int, 42)));
    settle();
    EXPECT_EQ(getCurrentFrame(), 42);
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "playClick"));
    EXPECT_TRUE(view.playing);
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "playClick"));
    EXPECT_FALSE(view.playing);
    // The play button is checked afterwards because it is a control that stays enabled even during
    // play.
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "enableUI", Q_ARG(bool, false)));
    EXPECT_FALSE(control<QWidget>("playBtn")->isEnabled());
}

} // namespace

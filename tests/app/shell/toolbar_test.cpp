// The main window's toolbar: item sets of the modes, the main-mode popover,
// the bake's progress bar and the counted disabling of editing while the
// animation plays or bakes.
#include "app/shell/ShellPanels.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/shell/shellFixture.h"

#include <QButtonGroup>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include <thread>

// For each mode the toolbar holds exactly the listed identifiers in this order. Switching to 1,
// then 2, then 0 checks that each switch replaces the previous mode's items instead of adding to
// them.
TEST_F(ShellTest, EachMainModeInsertsItsToolbarItemsAfterTheModeButton) {
    launch();
    // The animate mode needs a rig with a root bone and a region before it is switched to.
    installRigWithRootAndRegion();
    const struct {
        int mode;
        QStringList items;
    } cases[] = {
        {1, {"MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID", "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID",
             "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID"}},
        {2, {"MAIN_APP_TOOLBAR_PLAYBACK_ID", "MAIN_APP_TOOLBAR_ANIM_CLIP_ID", "MAIN_APP_TOOLBAR_EXPORT_ID",
             "MAIN_APP_TOOLBAR_GHOSTING_ID", "MAIN_APP_TOOLBAR_POST_PROCESS_ID", "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID",
             "MAIN_APP_TOOLBAR_SPINNER_ID"}},
        {0, {"MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID", "MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID",
             "MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID", "MAIN_APP_TOOLBAR_SPINNER_ID"}},
    };
    for (const auto& c : cases) {
        window().switchMainMode(c.mode);
        EXPECT_EQ(window().toolbarItemIdentifiers(), c.items) << "mode " << c.mode;
    }
    // The rig mode starts in the region sub-mode.
    window().switchMainMode(1);
    EXPECT_EQ(EngineAppUtilities::getBoneEditMode(), 1);
    // The transport survives leaving the animate mode and comes back.
    QWidget* transport = window().getPlaybackView()->viewWidget();
    window().switchMainMode(2);
    QTest::qWait(10);
    // The same widget before and after leaving mode 2 shows the transport is kept and reshown, not
    // rebuilt.
    EXPECT_EQ(window().getPlaybackView()->viewWidget(), transport);
    EXPECT_TRUE(transport->isVisible());
    // An unknown identifier inserts nothing and reports false.
    EXPECT_FALSE(window().insertToolbarItem("NO_SUCH_ITEM"));
}

TEST_F(ShellTest, TheMainModePopoverShowsOnEveryClickAndTheCurrentModeKeepsTheHistory) {
    launch();
    window().show();
    installRigWithRootAndRegion();
    window().switchMainMode(2);
    QTest::qWait(10);
    // The second click lands while the popover from the first is still up.
    for (int click = 0; click < 2; ++click) {
        // The short wait lets the popover show before the next click, so the second click lands
        // while it is still open.
        QTest::mouseClick(window().getMainModeButton(), Qt::LeftButton);
        QTest::qWait(5);
        EXPECT_TRUE(window().getMainModePopover()->isVisible()) << "click " << click;
    }
    const int undoClears = services->undoClears;
    const QStringList items = window().toolbarItemIdentifiers();
    window().switchMainMode(2);
    EXPECT_FALSE(window().getMainModePopover()->isVisible());
    // Choosing the mode that is already current closes the popover without clearing the undo
    // stacks or rebuilding the toolbar.
    EXPECT_EQ(services->undoClears, undoClears);
    EXPECT_EQ(window().toolbarItemIdentifiers(), items);
    // In an edit rig mode the button does nothing.
    window().getMainModePopover()->hide();
    // Set directly on the fake view; both the mode button and the export button then open nothing.
    animateView().rigMode = 104;
    QTest::mouseClick(window().getMainModeButton(), Qt::LeftButton);
    EXPECT_FALSE(window().getMainModePopover()->isVisible());
    QTest::mouseClick(window().getExportButton(), Qt::LeftButton);
    EXPECT_FALSE(window().getExportModePopover()->isVisible());
}

TEST_F(ShellTest, EditingStaysOffUntilEveryPlayAndBakeHasEnded) {
    launch();
    installRigWithRootAndRegion();
    window().switchMainMode(2);
    QTest::qWait(10);
    // Editing counts as on only when the export button, the mode button and the knot view are all
    // enabled.
    auto editingOn = [&] {
        return window().getExportButton()->isEnabled() && window().getMainModeButton()->isEnabled() &&
               window().getTimelineView()->getKnotHolderView()->viewWidget()->isEnabled();
    };
    ASSERT_TRUE(editingOn());
    // Playing, then a bake that starts and ends while the animation plays.
    NotificationCenter::post(MAIN_NOTIFY_ANIM_START_PLAYING, this);
    // Two starts raise the worker count to 2, so the first end below leaves it at 1 and editing
    // stays off.
    NotificationCenter::post(MAIN_NOTIFY_ANIM_START_PLAYING, this);
    QTest::qWait(10);
    EXPECT_FALSE(editingOn());
    NotificationCenter::post(MAIN_NOTIFY_ANIM_END_PLAYING, this);
    QTest::qWait(10);
    EXPECT_FALSE(editingOn());
    EXPECT_EQ(window().playbackWorkerCount(), 1);
    NotificationCenter::post(MAIN_NOTIFY_ANIM_END_PLAYING, this);
    QTest::qWait(10);
    EXPECT_TRUE(editingOn());
    // An end without a start leaves the count at zero, not below.
    window().endPlayBackWorker();
    window().startPlayBackWorker();
    EXPECT_FALSE(editingOn());
    window().endPlayBackWorker();
    EXPECT_TRUE(editingOn());
}

TEST_F(ShellTest, ABakeShowsItsProgressAndStopAsksTheViewToStop) {
    launch();
    installRigWithRootAndRegion();
    window().switchMainMode(2);
    QTest::qWait(10);
    QProgressBar* bar = window().getBakeProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(animateView().progressHandler);
    // The third value becomes the bar's maximum and the second its value, so 70 of 281 frames.
    animateView().progressHandler({BakeProgress::State::Running, 70, 281});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 281);
    EXPECT_EQ(bar->value(), 70);
    const int stops = animateView().stopRequests;
    QTest::mouseClick(window().getStopBakeButton(), Qt::LeftButton);
    EXPECT_EQ(animateView().stopRequests, stops + 1);
    // A stop hides the bar and reports the frames reached, here 71 of 281, in the status bar.
    animateView().progressHandler({BakeProgress::State::Stopped, 71, 281});
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(window().statusBar()->currentMessage().startsWith("Bake stopped after 71 of 281 frames"));
    animateView().progressHandler({BakeProgress::State::Running, 1, 281});
    // A finished bake hides the bar as well, even though a running update came just before it.
    animateView().progressHandler({BakeProgress::State::Finished, 281, 281});
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ShellTest, StopAllRendersAsksTheBakeToStopBeforeItWaits) {
    launch();
    const int stops = animateView().stopRequests;
    // Even with no bake running, stopAllRenders asks the view to stop once and reports true.
    EXPECT_TRUE(window().stopAllRenders());
    EXPECT_EQ(animateView().stopRequests, stops + 1);
}

TEST_F(ShellTest, TheTestSegmentFollowsWhetherTheRigCanBeTested) {
    launch();
    installRigWithRootAndRegion();
    window().switchMainMode(1);
    QTest::qWait(10);
    QButtonGroup* modes = window().getBoneModeSegmentControl();
    ASSERT_NE(modes, nullptr);
    // Button 2 is the test segment; it stays disabled until the rig reports it can be tested.
    EXPECT_FALSE(modes->button(2)->isEnabled());
    // Posted from another thread, as the rig view's frames do.
    std::thread([this] { NotificationCenter::post(MAIN_NOTIFY_TEST_AVAILABLE, this); }).join();
    // The wait lets the notification posted from the other thread reach the widgets on the GUI
    // thread.
    QTest::qWait(10);
    EXPECT_TRUE(modes->button(2)->isEnabled());
    NotificationCenter::post(MAIN_NOTIFY_TEST_EMPTY, this);
    QTest::qWait(10);
    EXPECT_FALSE(modes->button(2)->isEnabled());
}

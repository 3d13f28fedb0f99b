// The main window with its real OpenGL views and document services: opening
// projects while a bake runs, and the views failing without OpenGL.
#include "app/glviews/BoneRenderView.h"
#include "app/glviews/GLRenderViewBase.h"
#include "app/glviews/TextureGridRenderView.h"
#include "app/glviews/registerGLViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/SplashScreen.h"
#include "app/timeline/registerTimelineViews.h"
#include "app/panels/registerPanelViews.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "EngineCore/game/basicGame.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/glviews/glViewFixture.h"
#include "tests/app/glviews/programLaunch.h"

#include <QToolButton>

#include <chrono>
#include <thread>

namespace {

// Adds to the GL fixture a whole program launched through a ShellAppDelegate, with the view,
// timeline and panel kinds registered.
class MainWindowViewsTest : public GLViewTest {
protected:
    void SetUp() override {
        GLViewTest::SetUp();
        // The view kinds are registered before any launch, since the window builds its views from
        // them.
        registerGLViews();
        registerTimelineViews();
        registerPanelViews();
        setStartupOpenFile("");
    }

    void TearDown() override {
        // Observers go before the delegate and document state do, so a callback capturing this
        // fixture or a view cannot run during teardown.
        NotificationCenter::removeObservers(this);
        delegate.reset();
        setStartupOpenFile("");
        GLViewTest::TearDown();
    }

    // The program as a user starts it with a project folder.
    MainWindowController& launchWith(const std::string& folder) { return launchProgramWith(delegate, folder); }

    // A new project opened by the program, shown in the animate mode with its
    // character posed.
    MainWindowController& launchInAnimateMode() {
        const std::string folder = openProject();
        // openProject loads the project into the document state. The reset leaves the launched
        // program to open the folder itself, as a user's start would.
        EngineAppUtilities::resetDocumentState();
        MainWindowController& window = launchWith(folder);
        window.switchMainMode(2);
        RigRenderView& rig = animateView(window);
        drawWindowFrames(rig, 4);
        return window;
    }

    // The window's rig view is used through its RigRenderView interface.
    RigRenderView& animateView(MainWindowController& window) {
        return *dynamic_cast<RigRenderView*>(window.getRigRenderView());
    }

    // Works like the fixture's drawFrames, but allows up to 400 ticks of at least 5 ms each. It
    // also waits out any bake after every tick, so a bake started by a frame finishes before the
    // count is checked again.
    void drawWindowFrames(RigRenderView& rig, int frames) {
        const int target = rig.drawnFrameCount() + frames;
        for (int i = 0; i < 400 && rig.drawnFrameCount() < target; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
            rig.waitForBake();
        }
        ASSERT_GE(rig.drawnFrameCount(), target);
    }

    std::unique_ptr<ShellAppDelegate> delegate;
};

// Counts the views a test made fail.
class UnusableContextView : public GLRenderViewBase {
public:
    UnusableContextView() : GLRenderViewBase("UnusableContextView") {}
    int drawn = 0;

protected:
    bool contextIsUsable() override { return false; }
    // The base class sees an unusable context; drawView counts any draw that still gets through,
    // and the test expects none.
    void drawView() override { ++drawn; }
};

} // namespace

TEST_F(MainWindowViewsTest, OpeningAnotherProjectDuringABakeSucceeds) {
    // Kept with the test artifacts: the project a user run can open.
    const std::string kept = std::string(VX_TEST_ARTIFACT_DIR) + "/Character.vlxProj";
    // Removes a project left by an earlier run, so makeAnimateProject writes a fresh one into the
    // artifact folder.
    std::filesystem::remove_all(kept);
    const std::string first = openProjectAt(kept);
    const std::string second = openProject("Second.vlxProj");
    // Only the first project is opened by the launch; the second one just sits on disk until it is
    // loaded mid-bake.
    EngineAppUtilities::resetDocumentState();
    MainWindowController& window = launchWith(first);
    ASSERT_EQ(EngineAppUtilities::getProjectFolder(), first);
    window.switchMainMode(2);
    RigRenderView& rig = animateView(window);
    drawWindowFrames(rig, 4);
    ASSERT_NE(rig.getPoseAnimRender(), nullptr);

    // A long bake: it holds the view until it is asked to stop.
    std::atomic<bool> bakeStarted{false};
    // With PostingThread delivery the callback runs on the thread that posts the notification. It
    // holds that thread until the view requests a stop or 10 seconds pass. bakeStarted is atomic
    // because it is written there and read by the test loop.
    NotificationCenter::addObserver(
        this, MAIN_NOTIFY_ANIM_START_PLAYING,
        [&](const NotificationCenter::Notification&) {
            bakeStarted = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!rig.bakeStopRequested() && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        NotificationCenter::Delivery::PostingThread);
    // Asking for a recomputed cache starts a bake on a later tick. Up to 50 ticks of 5 ms wait for
    // the observer to report it.
    rig.setRecomputeCache(true);
    for (int i = 0; i < 50 && !bakeStarted; ++i) {
        GLViewTicker::shared().tick();
        QTest::qWait(5);
    }
    ASSERT_TRUE(bakeStarted);
    ASSERT_TRUE(rig.isBaking());

    // The load arrives while the observer still holds the bake. The observer lets go only on
    // bakeStopRequested or its 10-second limit.
    EXPECT_TRUE(window.loadProjectFromPath(second, false));
    // Removed right away, so bakes of the second project run without being held.
    NotificationCenter::removeObservers(this);
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), second);
    for (const AlertRequest& alert : alerts->alerts) {
        EXPECT_NE(alert.messageText, "The project cannot be replaced now");
    }
    // The opened project's character is built and baked afresh.
    drawWindowFrames(rig, 6);
    ASSERT_NE(rig.getPoseAnimRender(), nullptr);
    // The document's character entity has to be the one the view draws, not a leftover from the
    // first project.
    EXPECT_EQ(EngineAppUtilities::getCharacterRenderEntity(), rig.getPoseAnimRender());
    EXPECT_TRUE(rig.getPoseAnimRender()->getBoneCacheManager()->allReady());

    // The window picture is kept with the test artifacts for a person to look at.
    const QImage shot = window.grab().toImage();
    shot.save(QString::fromStdString(std::string(VX_TEST_ARTIFACT_DIR) + "/main-window-animate.png"));
}

TEST_F(MainWindowViewsTest, TheTransportPlaysTheAnimateViewAndStopsWhereItStarted) {
    MainWindowController& window = launchInAnimateMode();
    RigRenderView& rig = animateView(window);
    ASSERT_NE(rig.getPoseAnimRender(), nullptr);

    QWidget* transport = window.getPlaybackView()->viewWidget();
    auto* play = transport->findChild<QToolButton*>("playBtn");
    ASSERT_NE(play, nullptr);
    const int start = EngineAppUtilities::getPlaybackRange().first;
    // Playback starts three frames past the range start, so a stop that returns here can be told
    // apart from a reset to the start.
    window.getPlaybackView()->setTime(start + 3);
    QTest::qWait(20);
    ASSERT_EQ(EngineAppUtilities::getCurrentFrame(), start + 3);

    play->click();
    EXPECT_TRUE(rig.getShouldPlayback());
    drawWindowFrames(rig, 5);
    // The view steps the document's frame on its own drawn frames.
    EXPECT_GT(EngineAppUtilities::getCurrentFrame(), start + 3);
    // Frame notifications reach the transport queued on the GUI thread.
    QTest::qWait(20);
    EXPECT_EQ(window.getPlaybackView()->time(), EngineAppUtilities::getCurrentFrame());

    // The second click toggles playback off, and the document frame goes back to where playback
    // began.
    play->click();
    QTest::qWait(20);
    EXPECT_FALSE(rig.getShouldPlayback());
    EXPECT_EQ(EngineAppUtilities::getCurrentFrame(), start + 3);
}

TEST_F(MainWindowViewsTest, AClickOnABoneSelectsItsRowAndMotorAndShowsTheHandles) {
    MainWindowController& window = launchInAnimateMode();
    RigRenderView& rig = animateView(window);
    ASSERT_NE(rig.getPoseAnimRender(), nullptr);
    ASSERT_EQ(EngineAppUtilities::getSelectedBoneMotor(), nullptr);

    meshBone* tip = nullptr;
    // Every descendant of the root is scanned; if several bones were named tip, the last one found
    // would be used.
    for (meshBone* bone : EngineAppUtilities::getBoneComposition()->getRootBone()->getAllChildren()) {
        if (bone->getName() == "tip") {
            tip = bone;
        }
    }
    ASSERT_NE(tip, nullptr);
    const glm::vec4 a = tip->getWorldStartPt();
    const glm::vec4 b = tip->getWorldEndPt();
    // The bone's midpoint keeps the click away from both ends. For example, start (0, 0) and end
    // (2, 4) give (1, 2).
    const glm::vec2 screen = rig.getRenderManager()->worldToScreen(glm::vec2((a.x + b.x) / 2.f, (a.y + b.y) / 2.f));
    // Screen y from worldToScreen counts up from the bottom, as imagePoint's flip shows, so it is
    // flipped for Qt's top-left widget coordinates.
    const QPointF at(screen.x, rig.height() - screen.y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons held after the event, so the press carries LeftButton and the
        // release NoButton.
        QMouseEvent event(type, at, rig.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rig, &event);
    }
    // The wait and the drawn frames let the pick, the bone list's selection and the handle update
    // run before anything is checked.
    QTest::qWait(50);
    drawWindowFrames(rig, 2);

    // The view's pick reaches the bone list, which selects the bone's motor:
    // the handles a user drags to key the pose are shown.
    ASSERT_EQ(EngineAppUtilities::getSelectedBones(), std::vector<meshBone*>{tip});
    ASSERT_NE(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
    int shown = 0;
    // Every one of the five handles must exist in the ui group, and at least one must be shown for
    // the selected motor.
    for (const char* name : {"node_translate_component", "node_secondary_translate_component",
                             "node_translate_scale_component", "node_rotate_component", "node_scale_component"}) {
        directibleGameProcessInterface* gizmo = rig.getGame()->getDirectibleObject("ui", name);
        ASSERT_NE(gizmo, nullptr) << name;
        shown += gizmo->visible ? 1 : 0;
    }
    EXPECT_GT(shown, 0);
}

TEST_F(MainWindowViewsTest, TheRigAndMeshViewsClearToThePreferenceColour) {
    BoneRenderView rig;
    TextureGridRenderView mesh;
    // The mesh view's picture lies in the unit square: move it out of sight.
    mesh.resize(200, 150);
    mesh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mesh));
    // The mesh view is shown and its camera moved before the loop, so its centre pixel falls
    // outside the picture.
    mesh.moveCamera(glm::vec2(5.f, 5.f));
    for (GLRenderViewBase* view : {static_cast<GLRenderViewBase*>(&rig), static_cast<GLRenderViewBase*>(&mesh)}) {
        view->resize(200, 150);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        view->setDrawActiveFlag(true);
        const QImage image = view->grabFramebuffer();
        // (100, 75) is the middle of the 200 x 150 view, and isBackground accepts 77 plus or minus
        // 2 in each channel.
        EXPECT_TRUE(isBackground(image.pixelColor(100, 75))) << view->objectName().toStdString();
    }
}

TEST_F(MainWindowViewsTest, AViewWithoutAUsableContextTellsTheUserAndStaysOff) {
    UnusableContextView view;
    view.resize(200, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setDrawActiveFlag(true);
    // The grab forces a paint, which lets the view meet its unusable context before the checks.
    view.grabFramebuffer();
    QTest::qWait(20);
    EXPECT_TRUE(view.hasGLFailed());
    EXPECT_FALSE(view.drawActiveFlag());
    EXPECT_FALSE(view.isEnabled());
    // Later ticks must not reach drawView once the view has failed.
    for (int i = 0; i < 4; ++i) {
        GLViewTicker::shared().tick();
        QTest::qWait(5);
    }
    EXPECT_EQ(view.drawn, 0);
    // Exactly one alert: the failure is reported once, not on every tick.
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts.front().messageText, "OpenGL is not available");
}

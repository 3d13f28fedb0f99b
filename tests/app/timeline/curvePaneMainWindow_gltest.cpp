// The curve pane in the running program: the test project opened in the main
// window's animate mode, the tip bone picked, its FK motor's curves shown in
// the "Spline" tab and a key dragged there.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "app/dialogs/registerDialogWindows.h"
#include "app/glviews/registerGLViews.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/timeline/SplineEditorHolderView.h"
#include "app/timeline/TimelineView.h"
#include "app/timeline/WinSplineControlsModule.h"
#include "app/timeline/registerTimelineViews.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/glviews/glViewFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>

#include <cmath>
#include <filesystem>

namespace {

// The fixture drives the real main window, so it registers the GL, timeline, panel and dialog
// views after the base setup. This gives the window the views it creates on launch.
class CurvePaneMainWindowTest : public GLViewTest {
protected:
    void SetUp() override {
        GLViewTest::SetUp();
        registerGLViews();
        registerTimelineViews();
        registerPanelViews();
        registerDialogWindows();
    }

    void TearDown() override {
        // The delegate and its windows are destroyed before the startup file is cleared and before
        // the base teardown runs.
        delegate.reset();
        setStartupOpenFile("");
        GLViewTest::TearDown();
    }

    // Each of the 60 rounds ticks the GL views, waits 5 ms for events and waits for the rig view's
    // bake. Reads that follow therefore see a settled window. The window's rig view must be a
    // RigRenderView, because the cast result is dereferenced unchecked.
    void settleWindow(MainWindowController& window) {
        auto& rig = *dynamic_cast<RigRenderView*>(window.getRigRenderView());
        for (int i = 0; i < 60; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
            rig.waitForBake();
        }
    }

    std::unique_ptr<ShellAppDelegate> delegate;
};

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
    // The event carries both local and global positions. sendEvent delivers it synchronously, so
    // the view has handled it before this returns.
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST_F(CurvePaneMainWindowTest, APickedBonesCurvesShowInTheSplineTabAndAKeyDragsUp) {
    // Document state is reset and the opened project is named as the startup file before the
    // delegate is created, so launching opens it.
    const std::string folder = openProject();
    EngineAppUtilities::resetDocumentState();
    setStartupOpenFile(folder);
    delegate = std::make_unique<ShellAppDelegate>();
    delegate->applicationDidFinishLaunching();
    MainWindowController& window = *delegate->getMainWindowController();
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The main mode is switched before settling so the timeline and its pane are built for that
    // mode.
    window.switchMainMode(2);
    settleWindow(window);

    auto* timeline = dynamic_cast<TimelineView*>(window.getTimelineView());
    ASSERT_NE(timeline, nullptr);
    // Tab index 1 is the "Spline" tab named in the file header; the pane must be visible before
    // the curves are inspected.
    timeline->getTabView()->setCurrentIndex(1);
    SplineEditorHolderView* pane = timeline->splineHolderView();
    ASSERT_TRUE(pane->isVisible());

    // The last bone becomes the only selection. Its motor is updated, and the notification tells
    // the pane to reload; processEvents then runs any queued handling before the module is read.
    meshBone* tip = EngineAppUtilities::getBoneComposition()->getAllBones().back();
    EngineAppUtilities::getSelectedBones() = {tip};
    EngineAppUtilities::updateSelectedBoneMotor();
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    QCoreApplication::processEvents();
    WinSplineControlsModule* module = pane->getControlsModule();
    ASSERT_FALSE(module->getEditors().empty());
    EXPECT_EQ(module->getFocusHolder(), "motor_1");
    EXPECT_TRUE(module->getEditors().front()->isHighlighted());

    // Focus the "angle" curve, 15-pixel cells.
    QComboBox* filter = pane->getFocusPropertyCombo();
    const int angleItem = filter->findText("angle");
    ASSERT_GE(angleItem, 0);
    filter->setCurrentIndex(angleItem);
    pane->OnFocusPropertyComboClick();
    // Slider value 0 gives the 15-pixel cells.
    pane->getZoomSlider()->setValue(0);
    // Choosing "angle" in the focus combo and applying it makes that row the module's focused row.
    WinSplineKnots* angle = module->getFocusedRow();
    ASSERT_NE(angle, nullptr);
    ASSERT_EQ(angle->getName(), "angle");
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(angle->getInterpolator());
    ASSERT_NE(curve, nullptr);
    ASSERT_GE(curve->getPoints().size(), 4u);
    settleWindow(window);

    // The focused row is drawn in the first row's place.
    NanoVGView* gl = pane->getGLView();
    const glm::vec2 key = angle->computeScreenPoints()[3];
    // The focused row draws where the first row sits, so its bottom is the first row's origin plus
    // the vertical scroll. key.y counts down from the row top, so bottom + height - key.y is the
    // height above the view's bottom, and subtracting from the widget height gives Qt's downward
    // y.
    const float bottom = module->getEditors().front()->origin.y + module->verticalScroll;
    const QPoint at(static_cast<int>(std::lround(key.x)),
                    gl->height() - static_cast<int>(std::lround(bottom + angle->getHeight() - key.y)));
    const float before = curve->getPoint(3).y;
    // The first pass presses and releases to select the key. The second presses, moves 10 pixels
    // up, waits 120 ms for the timed drag step to run, and releases at the moved point.
    for (int press = 0; press < 2; ++press) {
        sendMouse(gl, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        if (press == 1) {
            sendMouse(gl, QEvent::MouseMove, at - QPoint(0, 10), Qt::NoButton, Qt::LeftButton);
            QTest::qWait(120);
        }
        sendMouse(gl, QEvent::MouseButtonRelease, at - QPoint(0, 10 * press), Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_GT(curve->getPoint(3).y, before);
    // Only the drag leaves an undo checkpoint; the selecting press adds none.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    settleWindow(window);

    const std::string shot = std::string(VX_TEST_ARTIFACT_DIR) + "/curvePane-animate.png";
    // The artifact directory is created before the window grab is saved into it.
    std::filesystem::create_directories(VX_TEST_ARTIFACT_DIR);
    EXPECT_TRUE(window.grab().save(QString::fromStdString(shot)));
}

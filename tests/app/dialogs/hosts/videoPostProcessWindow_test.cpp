// The video post-processing window as the program makes it (registered by
// the dialog library, built by the shell's factory table) on the test's X
// server: it draws the module when shown and stops when hidden, mouse drags
// edit the crop (Shift for a square) unless a widget takes them, and the file
// choosers ask for a folder, a GIF or a movie and answer the module.
#include "app/dialogs/AppleVideoRecordHelper.h"
#include "app/dialogs/VideoPostProcessRenderView.h"
#include "app/dialogs/VideoPostProcessWindowController.h"
#include "app/dialogs/registerDialogWindows.h"
#include "app/glviews/GLViewTicker.h"
#include "app/modules/VXVideoProcessModule.h"
#include "app/modules/VideoModuleDialogs.h"
#include "app/shell/UtilityWindowFactories.h"
#include "platform/ui/alertService.h"
#include "platform/ui/windowController.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <nanogui/textbox.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

class VideoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLViewTicker::shared().setTimerEnabled(false);
        registerDialogWindows();
        std::unique_ptr<WindowController> made = UtilityWindowFactories::create("VideoPostProcessWindowController");
        controller.reset(dynamic_cast<VideoPostProcessWindowController*>(made.release()));
        ASSERT_NE(controller, nullptr);
        controller->window()->resize(900, 600);
        vxtest::StdoutCapture quiet;
        controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        view = controller->renderView();
        drawFrames(3);
        ASSERT_NE(view->getProcessModule(), nullptr);
    }
    void TearDown() override {
        controller.reset();
        GLViewTicker::shared().setTimerEnabled(true);
    }
    void drawFrames(int frames) {
        const int target = view->drawnFrameCount() + frames;
        for (int i = 0; i < 300 && view->drawnFrameCount() < target; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
        }
    }
    VXVideoProcessModule& module() { return *view->getProcessModule(); }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(view, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, to);
    }

    std::unique_ptr<VideoPostProcessWindowController> controller;
    VideoPostProcessRenderView* view = nullptr;
};

TEST_F(VideoWindowTest, ShowingDrawsTheModuleAndHidingStopsIt) {
    EXPECT_TRUE(view->drawActiveFlag());
    EXPECT_NE(view->getRecordHelper(), nullptr);
    EXPECT_EQ(module().getOutputHelper(), view->getRecordHelper());
    // The "Video Process" window's title bar sits at the top left; the
    // picture's background (the clear colour) fills the rest.
    const QImage frame = view->grabFramebuffer();
    EXPECT_NE(frame.pixelColor(40, 10), frame.pixelColor(frame.width() - 20, frame.height() / 2));
    controller->orderOut();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->drawActiveFlag());
}

TEST_F(VideoWindowTest, DragsEditTheCropUnlessAWidgetTakesThem) {
    const double ratio = view->devicePixelRatioF();
    drag(QPoint(400, 150), QPoint(600, 260));
    EXPECT_EQ(module().cropRect.x, static_cast<int>(400 * ratio));
    EXPECT_EQ(module().cropRect.width, static_cast<int>(200 * ratio));
    EXPECT_EQ(module().cropRect.height, static_cast<int>(110 * ratio));
    drag(QPoint(300, 120), QPoint(450, 500), Qt::ShiftModifier);
    EXPECT_EQ(module().cropRect.x, static_cast<int>(300 * ratio));
    EXPECT_EQ(module().cropRect.height, module().cropRect.width);
    drawFrames(1);
    EXPECT_TRUE(module().hasCrop());
    // On the widget window: no new rectangle.
    const VXVideoProcessModule::cropArea before = module().cropRect;
    drag(QPoint(30, 60), QPoint(300, 300));
    EXPECT_EQ(module().cropRect.x, before.x);
    EXPECT_EQ(module().cropRect.width, before.width);
}

TEST_F(VideoWindowTest, FileChoosersAskByExportModeAndAnswerTheModule) {
    ScopedScriptedAlerts alerts;
    {
        std::lock_guard<std::timed_mutex> held(*view->drawLock());
        module().saveDialog = new nanogui::VideoSaveDialog(module().getScreen(), &module());
    }
    alerts->openPanelReplies.push_back(QStringList{"/tmp/frames"});
    alerts->savePanelReplies.push_back("/tmp/clip.gif");
    alerts->savePanelReplies.push_back("/tmp/clip.mov");
    for (int mode : {0, 1, 2}) {
        view->getRecordHelper()->showOutputFileDialog("", mode);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(alerts->openPanels.size(), 1u);
    EXPECT_TRUE(alerts->openPanels[0].canChooseDirectories);
    EXPECT_FALSE(alerts->openPanels[0].canChooseFiles);
    ASSERT_EQ(alerts->savePanels.size(), 2u);
    EXPECT_EQ(alerts->savePanels[0].allowedTypes, QStringList{"gif"});
    EXPECT_EQ(alerts->savePanels[1].allowedTypes, QStringList{"mov"});
    EXPECT_EQ(view->getRecordHelper()->outputPath, "/tmp/clip.mov");
    EXPECT_EQ(module().saveDialog->pathBox->value(), "/tmp/clip.mov");
}

} // namespace

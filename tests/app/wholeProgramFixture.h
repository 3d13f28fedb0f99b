#pragma once
// The whole program on the test's X server: every library's views and
// windows registered as app/main.cpp does, the delegate launched with a
// project folder, the main window in the animate mode.

#include "app/dialogs/registerDialogWindows.h"
#include "app/glviews/GLViewTicker.h"
#include "app/glviews/RigRenderView.h"
#include "app/glviews/registerGLViews.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/timeline/registerTimelineViews.h"
#include "tests/app/glviews/glViewFixture.h"
#include "tests/app/glviews/programLaunch.h"

#include <QTest>

#include <memory>
#include <string>

class WholeProgramTest : public GLViewTest {
protected:
    void SetUp() override {
        GLViewTest::SetUp();
        registerGLViews();
        registerTimelineViews();
        registerPanelViews();
        registerDialogWindows();
    }
    void TearDown() override {
        delegate.reset();
        setStartupOpenFile("");
        GLViewTest::TearDown();
    }
    // The test project opened by the program, shown in the animate mode.
    MainWindowController& launchInAnimateMode(int width = 1280, int height = 800, int settleTicks = 60) {
        const std::string folder = openProject();
        EngineAppUtilities::resetDocumentState();
        MainWindowController& window = launchProgramWith(delegate, folder, width, height);
        window.switchMainMode(2);
        ticks(window, settleTicks);
        return window;
    }
    // Refreshes of the view ticker, each followed by any re-bake it started.
    void ticks(MainWindowController& window, int n) {
        auto* rig = dynamic_cast<RigRenderView*>(window.getRigRenderView());
        for (int i = 0; i < n; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
            if (rig != nullptr) {
                rig->waitForBake();
            }
        }
    }

    std::unique_ptr<ShellAppDelegate> delegate;
};

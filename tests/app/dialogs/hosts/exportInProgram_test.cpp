// The export windows in the running program: the toolbar's export popover
// opens them, the rendered-output window records the animate view into a
// movie that ffprobe reads, and the runtime export writes its five files
// while the animate view keeps drawing afterwards.
#include "app/dialogs/ExportJSONWindowController.h"
#include "app/dialogs/ExportOptionPanels.h"
#include "app/dialogs/ExportVideoWindowController.h"
#include "app/dialogs/registerDialogWindows.h"
#include "app/glviews/registerGLViews.h"
#include "app/panels/registerPanelViews.h"
#include "app/timeline/registerTimelineViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "tests/app/wholeProgramFixture.h"
#include "tests/support/externalTools.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>

namespace {

// Fixture that adds one helper for driving the toolbar's export popover; the launch, the ticks,
// the temporary folder and the scripted alerts come from WholeProgramTest.
class ExportInProgramTest : public WholeProgramTest {
protected:
    // Clicks the popover's button with that title.
    void popoverChoose(MainWindowController& window, const QString& title) {
        // The popover is shown before its buttons are searched, and its object name is checked so
        // the clicks land in the mode popover. Every button whose text equals the title is
        // clicked; if none matches, nothing is clicked and the caller's null check on the utility
        // window fails.
        window.showExportModePopover(true);
        QFrame* popover = window.getExportModePopover();
        EXPECT_EQ(popover->objectName(), "ExportMainModeViewController");
        for (QToolButton* button : popover->findChildren<QToolButton*>()) {
            if (button->text() == title) {
                button->click();
            }
        }
    }
};

} // namespace

TEST_F(ExportInProgramTest, PopoverOpensTheRenderedExportWhichRecordsAMovie) {
    // The recorded movie is only verified through ffprobe, so without the tool the test can prove
    // nothing and is skipped.
    if (!vxtest::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffprobe is needed";
    }
    MainWindowController& window = launchInAnimateMode();
    popoverChoose(window, "Video");
    auto* exportWindow = delegate->utilityWindowAs<ExportVideoWindowController>("getExportVideoWindowController");
    ASSERT_NE(exportWindow, nullptr);
    ASSERT_TRUE(exportWindow->isWindowVisible());
    // Record stays disabled until an output path has been chosen.
    EXPECT_FALSE(exportWindow->recordBtn->isEnabled());

    const std::string movie = dir.file("walk.mov");
    // The third tab is selected before its controller's chooseOutput takes the scripted save-panel
    // reply as the movie path, which is what enables Record.
    exportWindow->tabView->setCurrentIndex(2);
    alerts->savePanelReplies = {QString::fromStdString(movie)};
    exportWindow->exportQTController->chooseOutput();
    ASSERT_TRUE(exportWindow->recordBtn->isEnabled());
    exportWindow->exportQTController->resolutionTextField->setText("96");
    // Frames 0 through 9 with a step of 1 give 10 frames, which is the nb_read_frames=10 checked
    // on the movie.
    exportWindow->startFrameLabel->setText("0");
    exportWindow->endFrameLabel->setText("9");
    exportWindow->timeDeltaLabel->setText("1");
    exportWindow->recordBtn->click();
    // Polls for at most 300 ticks until the mode is back to 0, so an export that never finishes
    // fails the test instead of hanging it. Whenever the mode reads 2, the loop blocks in
    // waitForExport before ticking again.
    for (int i = 0; i < 300 && exportWindow->getMode() != 0; ++i) {
        ticks(window, 1);
        if (exportWindow->getMode() == 2) {
            exportWindow->waitForExport();
        }
    }
    EXPECT_EQ(exportWindow->getMode(), 0);
    // gtest evaluates the streamed message only on failure, so front() is read only when the list
    // is not empty.
    EXPECT_TRUE(alerts->alerts.empty()) << alerts->alerts.front().informativeText.toStdString();
    EXPECT_FALSE(exportWindow->isWindowVisible());
    const std::string probe = vxtest::probeVideoStream(movie);
    EXPECT_NE(probe.find("codec_name=h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("avg_frame_rate=60/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=10"), std::string::npos) << probe;
}

TEST_F(ExportInProgramTest, PopoverOpensTheRuntimeExportAndTheViewDrawsAfterIt) {
    MainWindowController& window = launchInAnimateMode();
    // The "Game Engine" choice opens the runtime export window instead of the video one.
    popoverChoose(window, "Game Engine");
    auto* exportDialog = delegate->utilityWindowAs<ExportJSONWindowController>("getExportJSONWindowController");
    ASSERT_NE(exportDialog, nullptr);
    ASSERT_TRUE(exportDialog->isWindowVisible());
    const std::string folder = dir.file("hero.VlxExport");
    alerts->savePanelReplies = {QString::fromStdString(folder)};
    // One prompt reply, code 0 with the text "1024", is queued for a prompt the export may raise.
    alerts->promptReplies = {{0, "1024"}};
    exportDialog->normalExport();
    // The export is still running when normalExport returns, so the test blocks in waitForExport
    // before it checks any files.
    EXPECT_TRUE(exportDialog->isExporting());
    exportDialog->waitForExport();
    EXPECT_TRUE(alerts->alerts.empty()) << alerts->alerts.front().informativeText.toStdString();
    // Each file is named after the stem of the chosen folder, so "hero.VlxExport" yields
    // folder/hero plus the suffix.
    for (const char* suffix : {"_character_data.json", "_character_img.png", "_character_data.bytes",
                               "_character_data.vellix_pack", "_character_data_meta.mdata"}) {
        EXPECT_TRUE(std::filesystem::exists(folder + "/hero" + suffix)) << suffix;
    }
    // The view has its character back (rebuilt for the restored clip) and draws.
    auto* rig = dynamic_cast<RigRenderView*>(window.getRigRenderView());
    ASSERT_NE(rig, nullptr);
    // Comparing the drawn-frame count across 20 ticks shows that drawing resumed after the export.
    const int before = rig->drawnFrameCount();
    ticks(window, 20);
    EXPECT_GT(rig->drawnFrameCount(), before);
    EXPECT_NE(rig->getPoseAnimRender(), nullptr);
    EXPECT_EQ(EngineAppUtilities::getCurrentClipName(), "default");
}

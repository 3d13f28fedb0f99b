/*
 * Drives the shell's main window and app delegate through the ShellTest fixture and checks what
 * can be seen from outside: the start screen, opening, creating, saving and quitting projects, the
 * three main modes and their dividers, stopping renders, undo, checkpoint restore and utility
 * windows. Each test calls launch (after makeDelegate when it must act before launch), then acts
 * on window() and delegate, and reads back what the fixture's services and alerts recorded. Where
 * an alert or open panel will ask something, its reply is queued before the action that asks.
 */
#include "shellFixture.h"

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "app/shell/MainSplitView.h"
#include "app/shell/ShellPanels.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QToolButton>

#include <atomic>
#include <thread>

using EngineAppUtilities::getRecentOpenFile;

// With no project to open, launch shows the start screen as an application-modal window. Closing
// it at that point ends the program with exit status 3, which the fixture collects in
// exitStatuses.
TEST_F(ShellTest, ClosingTheStartScreenAtLaunchQuitsWithStatus3) {
    launch();
    ASSERT_TRUE(splash()->isShowing());
    EXPECT_TRUE(splash()->window()->isVisible());
    EXPECT_EQ(splash()->window()->windowModality(), Qt::ApplicationModal);
    splash()->window()->close();
    EXPECT_EQ(exitStatuses, std::vector<int>{3});
}

// A dismiss count of 1 turns closing into hiding. Nothing exits, and menus are allowed again even
// though they were switched off just before.
TEST_F(ShellTest, StartScreenFromFileNewOnlyHidesWhenClosed) {
    launch();
    window().setAllowMenus(false);
    splash()->setDismissCnt(1);
    splash()->window()->close();
    EXPECT_TRUE(exitStatuses.empty());
    EXPECT_FALSE(splash()->isShowing());
    EXPECT_FALSE(splash()->window()->isVisible());
    EXPECT_TRUE(window().getAllowMenus());
    // File > New shows it again with a dismiss count of 1.
    window().newDocument();
    // newDocument brings the start screen back, with the dismiss count already at 1.
    EXPECT_TRUE(splash()->isShowing());
    EXPECT_EQ(splash()->getDismissCnt(), 1);
}

// A path given to applicationOpenFile before launch is stored as the startup file, and the call
// answers false. launch then loads it instead of showing the start screen, and makes it both the
// project folder and the recent open file.
TEST_F(ShellTest, ProjectOnTheCommandLineIsOpenedInsteadOfTheStartScreen) {
    const std::string project = makeProjectFolder("cat.vlxProj");
    makeDelegate();
    // Handed over before launch: stored, answered NO.
    EXPECT_FALSE(delegate->applicationOpenFile(project));
    EXPECT_EQ(getStartupOpenFile(), project);
    launch();
    EXPECT_EQ(services->loaded, std::vector<std::string>{project});
    EXPECT_FALSE(splash()->isShowing());
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), project);
    EXPECT_EQ(getRecentOpenFile(), project);
}

// When the stored start-up project fails to load, launch falls back to showing the start screen.
TEST_F(ShellTest, StartUpProjectThatFailsToLoadFallsBackToTheStartScreen) {
    makeDelegate();
    services->loadSucceeds = false;
    delegate->applicationOpenFile(makeProjectFolder("broken.vlxProj"));
    launch();
    EXPECT_TRUE(splash()->isShowing());
    // A second activation neither reloads nor shows anything again.
    window().didBecomeMainHelper();
    // The failed load is not retried when the window becomes main again; the recorded count stays
    // at 1.
    EXPECT_EQ(services->loaded.size(), 1u);
}

// After launch, applicationOpenFile returns the load result directly: false when the load fails,
// true when it succeeds.
TEST_F(ShellTest, OpenFileAfterLaunchAnswersWhetherTheProjectLoaded) {
    launch();
    services->loadSucceeds = false;
    EXPECT_FALSE(delegate->applicationOpenFile(makeProjectFolder("bad.vlxProj")));
    services->loadSucceeds = true;
    EXPECT_TRUE(delegate->applicationOpenFile(makeProjectFolder("good.vlxProj")));
    // Refused during animate-mode playback, without touching the open project.
    EngineAppUtilities::setMainMode(2);
    // Mode 2 with playback on refuses the request before any load. The count stays at the two
    // earlier attempts, because services records the failed load as well.
    window().getRigRenderView()->setShouldPlayback(true);
    EXPECT_FALSE(delegate->applicationOpenFile(makeProjectFolder("third.vlxProj")));
    EXPECT_EQ(services->loaded.size(), 2u);
}

// Qt enforces the minimum size, so a resize to 300x200 ends up at least 800x600.
TEST_F(ShellTest, MainWindowCannotShrinkBelow800By600) {
    launch();
    EXPECT_EQ(window().minimumSize(), QSize(800, 600));
    window().resize(300, 200);
    EXPECT_GE(window().width(), 800);
    EXPECT_GE(window().height(), 600);
}

// At width 800, constrainMaxCoordinate turns a request of 700 into 350, and passes 200 through
// unchanged because it is below that cap. 350 equals 800 less the 450 that the main-mode test
// expects the panels to keep. The outer splits also refuse to collapse their children.
TEST_F(ShellTest, OuterDividersStopAt350WhenTheWindowIs800Wide) {
    launch();
    window().resize(800, 600);
    for (MainSplitView* split : {window().getTextureSplitView(), window().getBoneSplitView(), window().getRigSplitView()}) {
        EXPECT_EQ(split->constrainMaxCoordinate(700), 350) << split->objectName().toStdString();
        EXPECT_EQ(split->constrainMaxCoordinate(200), 200);
        EXPECT_FALSE(split->childrenCollapsible());
    }
    // The inner split views of the animate mode have no such bound.
    EXPECT_EQ(window().getRigPropSplitView()->constrainMaxCoordinate(700), 700);
    EXPECT_EQ(window().getRigColumnSplitView()->constrainMaxCoordinate(700), 700);

    // Dragging the mesh mode's divider to the far right stops at 350.
    MainSplitView* split = window().getTextureSplitView();
    // The short wait lets pending layout events run, so the handle has its real geometry before it
    // is dragged.
    QTest::qWait(20);
    QSplitterHandle* handle = split->handle(1);
    ASSERT_NE(handle, nullptr);
    // Presses at the centre of the handle and drags 400 pixels to the right. The divider must stop
    // at the cap of 350 or before it.
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(400, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(400, 0));
    EXPECT_LE(split->dividerPosition(), 350);
    EXPECT_GE(split->dividerPosition(), 300);
}

// Each case pairs a main mode with the tab page and editing view it must show. The mode number is
// also the tab index: 0 for the mesh split, 1 for the bone split, 2 for the rig split.
TEST_F(ShellTest, EachMainModeShowsItsTabAndDrawsOnlyItsView) {
    launch();
    window().resize(1200, 800);
    // Installs a rig with a root bone and a region first, the condition under which the animate
    // mode's button becomes enabled.
    installRigWithRootAndRegion();
    struct Case {
        int mode;
        QWidget* split;
        EditingViewInterface* view;
    };
    const Case cases[] = {
        {1, window().getBoneSplitView(), window().getBoneRenderView()},
        {2, window().getRigSplitView(), window().getRigRenderView()},
        {0, window().getTextureSplitView(), window().getTextureRenderView()},
    };
    for (const Case& c : cases) {
        window().switchMainMode(c.mode);
        EXPECT_EQ(window().getMainTabView()->currentIndex(), c.mode);
        EXPECT_EQ(window().getMainTabView()->currentWidget(), c.split);
        EditingViewInterface* views[] = {window().getTextureRenderView(), window().getBoneRenderView(),
                                    window().getRigRenderView()};
        // Exactly one of the three editing views may be drawing: the one that belongs to the
        // current mode.
        for (EditingViewInterface* view : views) {
            EXPECT_EQ(view->getDrawActive(), view == c.view)
                << "mode " << c.mode << " " << view->viewWidget()->objectName().toStdString();
        }
        // The outer divider leaves the panels 450 at the right.
        EXPECT_EQ(static_cast<MainSplitView*>(c.split)->dividerPosition(), 1200 - 450) << "mode " << c.mode;
    }
    // The rig mode always opens on its "Regions" panel.
    window().switchMainMode(1);
    // Entering mode 1 selects the Regions panel. swapBoneSplitView(12) then shows BoneWeighting,
    // and the holder still has three tabs after swapping back with 0.
    EXPECT_EQ(window().getBoneTabHolderView()->currentType(), "Regions");
    window().swapBoneSplitView(12);
    EXPECT_EQ(window().getBoneTabHolderView()->currentType(), "BoneWeighting");
    window().swapBoneSplitView(0);
    EXPECT_EQ(window().getBoneTabHolderView()->tabCount(), 3);
}

// The animate button, modeButton2, is disabled until a rig with a root and a region exists. Once
// the rig is installed, reopening the popover shows it enabled.
TEST_F(ShellTest, AnimateModeNeedsARigWithRootAndRegions) {
    launch();
    window().showMainModePopover(true);
    QToolButton* fullBody = window().findChild<QToolButton*>("modeButton2");
    ASSERT_NE(fullBody, nullptr);
    EXPECT_FALSE(fullBody->isEnabled());
    window().showMainModePopover(false);
    installRigWithRootAndRegion();
    window().showMainModePopover(true);
    EXPECT_TRUE(fullBody->isEnabled());
    window().showMainModePopover(false);
}

// Counts are compared before and after rather than with zero, since launch and installing the rig
// may already have reloaded lists.
TEST_F(ShellTest, TheAnimateModeReloadsEveryPartListWhenItGetsTheFocus) {
    launch();
    installRigWithRootAndRegion();
    // The cast depends on ScopedFakeViews having registered FakePartsView; the object-name check
    // confirms it first.
    auto* parts = static_cast<FakePartsView*>(window().getPartsView());
    ASSERT_EQ(parts->viewWidget()->objectName(), "PartsView");
    const int allBefore = parts->allReloads;
    window().switchMainMode(2);
    EXPECT_EQ(parts->allReloads, allBefore + 1);
    const int rigDataBefore = parts->rigDataReloads;
    window().refreshRigDataView();
    EXPECT_EQ(parts->rigDataReloads, rigDataBefore + 1);
}

// Each mode switch and each focusSplitView clears both histories once. Counts are taken relative
// to the values left after launch.
TEST_F(ShellTest, RefocusingAModeEmptiesTheUndoAndRedoHistory) {
    launch();
    const int undoBefore = services->undoClears;
    const int redoBefore = services->redoClears;
    window().switchMainMode(1);
    EXPECT_EQ(services->undoClears, undoBefore + 1);
    EXPECT_EQ(services->redoClears, redoBefore + 1);
    window().focusSplitView();
    EXPECT_EQ(services->undoClears, undoBefore + 2);
}

// At width 1000 the divider lands at 550, leaving 450 on the right. After widening to 1300 the
// right side still measures 450, so only the view on the left grows.
TEST_F(ShellTest, ResizingKeepsTheDividersWhereTheLastFocusPutThem) {
    launch();
    window().resize(1000, 700);
    window().focusSplitView();
    QTest::qWait(20);
    const int divider = window().getTextureSplitView()->dividerPosition();
    EXPECT_EQ(divider, 550);
    window().resize(1300, 800);
    QTest::qWait(20);
    // The view grows; the panels on the right keep their width.
    EXPECT_EQ(window().getTextureSplitView()->width() - window().getTextureSplitView()->dividerPosition(), 1000 - 550);
}

// A helper thread holds the animate view's draw lock for 150 ms, imitating a frame in progress.
// stopAllRenders must wait for it, so it takes at least 100 ms; it then returns true and clears
// the view's draw flag.
TEST_F(ShellTest, StopAllRendersWaitsForAFrameInProgressThenGoesOn) {
    launch();
    AnimateViewInterface* view = window().getRigRenderView();
    view->setDrawActive(true);
    std::atomic<bool> locked{false};
    std::thread bake([&] {
        std::lock_guard<std::timed_mutex> frame(*view->getDrawLock());
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    // Spins until the thread owns the lock. Otherwise stopAllRenders could run before the frame
    // starts and would not have to wait.
    while (!locked) {
        std::this_thread::yield();
    }
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(window().stopAllRenders());
    EXPECT_GE(clock.elapsed(), 100);
    bake.join();
    EXPECT_FALSE(view->getDrawActive());
    // Nothing drawing: no fixed sleep.
    clock.restart();
    // With no lock held, the call must return in under 100 ms.
    EXPECT_TRUE(window().stopAllRenders());
    EXPECT_LT(clock.elapsed(), 100);
}

// setDrawStopWait shortens the shell's wait for the draw lock. The helper thread holds the lock
// until release is set, so both load and create give up, leave the open project in place and raise
// an alert.
TEST_F(ShellTest, ProjectIsNotReplacedWhileAViewKeepsDrawingPastTheWait) {
    launch();
    const std::string open = makeProjectFolder("open.vlxProj");
    ASSERT_TRUE(window().loadProjectFromPath(open, false));
    const size_t loads = services->loaded.size();
    window().setDrawStopWait(30);
    AnimateViewInterface* view = window().getRigRenderView();
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    std::thread bake([&] {
        std::lock_guard<std::timed_mutex> frame(*view->getDrawLock());
        locked = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    while (!locked) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(window().loadProjectFromPath(makeProjectFolder("other.vlxProj"), false));
    EXPECT_FALSE(window().createProjectFromPath(dir.filePath("new.vlxProj").toStdString(), ""));
    // The lock is released only after both calls, so each of them met a held lock.
    release = true;
    bake.join();
    EXPECT_EQ(services->loaded.size(), loads);
    EXPECT_TRUE(services->created.empty());
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), open);
    ASSERT_FALSE(alerts->alerts.empty());
    EXPECT_EQ(alerts->alerts.back().messageText, "The project cannot be replaced now");
    // The open project's view draws again.
    EXPECT_TRUE(window().getTextureRenderView()->getDrawActive());
}

TEST_F(ShellTest, QuittingWithUnsavedChangesAsksToSaveDiscardOrCancel) {
    launch();
    const std::string project = makeProjectFolder("dirty.vlxProj");
    ASSERT_TRUE(window().loadProjectFromPath(project, false));
    EngineAppUtilities::setDocumentModified(true);

    // Reply 2 is Cancel: the button labels are checked below in the order Save, Don't Save,
    // Cancel, so replies 0, 1 and 2 index them. Cancelling keeps the window open.
    alerts->alertReplies.push_back(2); // Cancel
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].buttons, (QStringList{"Save", "Don't Save", "Cancel"}));

    // A failed save keeps the window open and adds a second alert that explains the failure; the
    // save attempt is still recorded.
    services->saveSucceeds = false;
    alerts->alertReplies.push_back(0); // Save, which fails: stay open, say why
    EXPECT_FALSE(window().close());
    EXPECT_EQ(services->saved, std::vector<std::string>{project});
    EXPECT_EQ(alerts->alerts.back().messageText, "Could not save the project");

    // A successful save lets close return true and clears the modified flag.
    services->saveSucceeds = true;
    alerts->alertReplies.push_back(0); // Save
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
}

TEST_F(ShellTest, QuittingWithoutChangesOrDiscardingThemAsksNothingMore) {
    launch();
    // Without changes, termination is allowed and no alert is shown. With changes and the reply
    // Don't Save, it is allowed and nothing is saved.
    EXPECT_TRUE(delegate->applicationShouldTerminate());
    EXPECT_TRUE(alerts->alerts.empty());
    EngineAppUtilities::setDocumentModified(true);
    alerts->alertReplies.push_back(1); // Don't Save
    EXPECT_TRUE(delegate->applicationShouldTerminate());
    EXPECT_TRUE(services->saved.empty());
}

TEST_F(ShellTest, FolderWithoutCharacterDocumentIsRefusedAndChangesNothing) {
    launch();
    const std::string open = makeProjectFolder("open.vlxProj");
    ASSERT_TRUE(window().loadProjectFromPath(open, false));
    const size_t loads = services->loaded.size();
    const QString empty = dir.filePath("empty.vlxProj");
    QDir().mkpath(empty);
    // A folder without character.qdf is refused with an alert that has only an OK button. Neither
    // the load record nor the open project changes.
    EXPECT_FALSE(window().loadProjectFromPath(empty.toStdString(), false));
    ASSERT_FALSE(alerts->alerts.empty());
    EXPECT_EQ(alerts->alerts.back().messageText, "Invalid Folder");
    EXPECT_EQ(alerts->alerts.back().informativeText, "Could not find valid character.qdf in folder.");
    EXPECT_EQ(alerts->alerts.back().buttons, QStringList{"OK"});
    EXPECT_EQ(services->loaded.size(), loads);
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), open);
}

TEST_F(ShellTest, ProjectWithoutARigOpensInTheMeshMode) {
    launch();
    installRigWithRootAndRegion();
    window().switchMainMode(2);
    ASSERT_EQ(EngineAppUtilities::getMainMode(), 2);
    // The loaded project has bones but no region.
    services->onLoad = [] {
        deleteBoneComposition(EngineAppUtilities::getBoneComposition());
        auto* rig = new meshBoneComposition();
        rig->setRootBone(new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(10, 0, 0, 1)));
        EngineAppUtilities::setBoneComposition(rig);
    };
    ASSERT_TRUE(window().loadProjectFromPath(makeProjectFolder("bones_only.vlxProj"), false));
    EXPECT_EQ(EngineAppUtilities::getMainMode(), 0);
    QTest::qWait(20);
    EXPECT_EQ(window().getMainTabView()->currentIndex(), 0);
    EXPECT_TRUE(window().getTextureRenderView()->getDrawActive());
}

TEST_F(ShellTest, CreatingAProjectWhereNoFolderCanBeMadeShowsTheErrorAndStops) {
    launch();
    const std::string open = makeProjectFolder("open.vlxProj");
    ASSERT_TRUE(window().loadProjectFromPath(open, false));
    // A plain file stands where the parent folder would have to be.
    std::ofstream(dir.filePath("blocker").toStdString()) << "x";
    const std::string impossible = dir.filePath("blocker/new.vlxProj").toStdString();
    EXPECT_FALSE(window().createProjectFromPath(impossible, ""));
    ASSERT_FALSE(alerts->alerts.empty());
    EXPECT_EQ(alerts->alerts.back().messageText, "Could not create the project folder");
    EXPECT_TRUE(services->created.empty());
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), open);

    // A missing intermediate folder (nested) is created. The new project starts in mode 0 with a
    // composition that has no root bone.
    const std::string fresh = dir.filePath("nested/fresh.vlxProj").toStdString();
    EXPECT_TRUE(window().createProjectFromPath(fresh, ""));
    EXPECT_EQ(services->created, std::vector<std::string>{fresh});
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), fresh);
    EXPECT_EQ(EngineAppUtilities::getMainMode(), 0);
    ASSERT_NE(EngineAppUtilities::getBoneComposition(), nullptr);
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getRootBone(), nullptr);
}

TEST_F(ShellTest, UndoWithoutACurrentClipUndoesTheDefaultClipAndRefreshes) {
    launch();
    EngineAppUtilities::getAnimClips().clear();
    EngineAppUtilities::setMainMode(1);
    std::vector<std::string> posted;
    // The observer is keyed by this, so removeObservers(this) at the end detaches it before the
    // captured posted vector goes out of scope.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEST_EMPTY,
                                    [&](const NotificationCenter::Notification& note) { posted.push_back(note.name); });
    // With no clips and mode 1, undo falls back to the clip named default; services records it as
    // "1:default", the mode set above joined with that name.
    window().myUndo();
    // The notification and the redraw are checked only after a short event-loop wait.
    QTest::qWait(20);
    EXPECT_EQ(services->undone, std::vector<std::string>{"1:default"});
    EXPECT_EQ(posted, std::vector<std::string>{MAIN_NOTIFY_TEST_EMPTY});
    EXPECT_TRUE(window().getBoneRenderView()->getDrawActive());
    NotificationCenter::removeObservers(this);
}

TEST_F(ShellTest, ProjectFilePathsAreBuiltInsideTheFolder) {
    // Static path builders. Each appends a fixed file name to the folder, and the sprite atlas
    // yields a json and png pair.
    EXPECT_EQ(MainWindowController::getCharacterFilePath("/p"), "/p/character.qdf");
    EXPECT_EQ(MainWindowController::getCharacterTmpWorkPath("/p"), "/p/tmp.qdf");
    EXPECT_EQ(MainWindowController::getCharacterArchivePath("/p"), "/p/archive.data");
    EXPECT_EQ(MainWindowController::getCharacterRestoreFilePath("/p"), "/p/restore.qdf");
    EXPECT_EQ(MainWindowController::getCharacterSpriteAtlasFilePath("/p"),
              std::make_pair(std::string("/p/atlas.json"), std::string("/p/atlas.png")));
}

TEST_F(ShellTest, UtilityWindowsAreCreatedAtLaunchButTheirWindowsOnFirstUse) {
    makeDelegate();
    // Before launch there is no main window controller. After launch, 45 utility window
    // controllers exist, yet the ghosting window has not been loaded.
    EXPECT_EQ(delegate->getMainWindowController(), nullptr);
    launch();
    ASSERT_EQ(delegate->utilityWindows().size(), 45u);
    EXPECT_EQ(delegate->utilityWindow("getGhostingWindowController")->definitionName(), "GhostingWindowController");
    EXPECT_EQ(delegate->utilityWindow("getLipSyncWindow")->definitionName(), "LipSyncwindowController");
    EXPECT_FALSE(delegate->utilityWindow("getGhostingWindowController")->isWindowLoaded());
    EXPECT_NE(delegate->getPreferencesWindowController(), nullptr);
    // The texture grid controller is made on the first showWindowTextureGrid, not at launch.
    EXPECT_EQ(delegate->getTextureGridController(), nullptr);
    delegate->showWindowTextureGrid();
    EXPECT_NE(delegate->getTextureGridController(), nullptr);
    EXPECT_EQ(getAppDelegate(), delegate.get());
    EXPECT_EQ(getMainWindowController(), &window());
    // A sheet belongs to the main window; tearing both down frees it once.
    window().showSpriteSwapWindow();
    QWidget* sheet = delegate->utilityWindow("getSpriteSwapWindowController")->window();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window());
}

TEST_F(ShellTest, CheckpointWindowListsTheArchiveAndRestoresTheChosenChange) {
    launch();
    const std::string project = makeProjectFolder("kept.vlxProj");
    ASSERT_TRUE(window().loadProjectFromPath(project, false));
    // An archive of the project with two recorded changes.
    const std::string document = project + "/character.qdf";
    const std::string archivePath = MainWindowController::getCharacterArchivePath(project);
    VersionArchiver::archiverDoc archive;
    std::time_t now = 1700000000;
    // The clock returns increasing values, one per call from a fixed start, so every archive entry
    // gets a distinct time.
    archive.setClock([&now] { return now++; });
    ASSERT_TRUE(archive.setNewBaseData(document, archivePath));
    ASSERT_TRUE(archive.addChange(document, archivePath));
    // The document is rewritten between the two changes, so the second change has different
    // content to record.
    std::ofstream(document) << "{\"name\":\"root\"}";
    ASSERT_TRUE(archive.addChange(document, archivePath));

    window().restorePrevious();
    RestorePreviousWindowController* checkpoints = delegate->getRestorePreviousWindowController();
    ASSERT_EQ(checkpoints->changeDates().size(), 2u);
    EXPECT_TRUE(checkpoints->window()->isVisible());
    EXPECT_EQ(checkpoints->window()->windowModality(), Qt::WindowModal);

    const size_t loads = services->loaded.size();
    // Confirming index 0 hides the window, asks services to restore with project|archive|index,
    // and reloads the project once.
    checkpoints->confirmRestore(0);
    EXPECT_FALSE(checkpoints->window()->isVisible());
    EXPECT_EQ(services->restored, std::vector<std::string>{project + "|" + archivePath + "|0"});
    EXPECT_EQ(services->loaded.size(), loads + 1);

    // A failed restore shows an alert and does not reload.
    services->restoreSucceeds = false;
    EXPECT_FALSE(window().restoreProject(archivePath, 1));
    EXPECT_EQ(alerts->alerts.back().messageText, "Unable to restore to Checkpoint");
    EXPECT_EQ(services->loaded.size(), loads + 1);
}

TEST_F(ShellTest, CheckpointWindowOfAProjectWithoutArchiveListsNothing) {
    launch();
    ASSERT_TRUE(window().loadProjectFromPath(makeProjectFolder("fresh.vlxProj"), false));
    window().restorePrevious();
    RestorePreviousWindowController* checkpoints = delegate->getRestorePreviousWindowController();
    EXPECT_TRUE(checkpoints->changeDates().empty());
    // Without an archive the list is empty, and confirming index 0, which has no entry, restores
    // nothing.
    checkpoints->confirmRestore(0);
    EXPECT_TRUE(services->restored.empty());
}

TEST_F(ShellTest, ExportPopoverClosesTheOpenToolWindowsAndOpensTheChosenExport) {
    launch();
    WindowController* layout = delegate->getAnimLayoutWindow();
    layout->showWindow();
    // Opening the export popover hides open tool windows such as the animation layout window. The
    // second of its three buttons opens the JSON export window and closes the popover, while the
    // video export window stays unloaded.
    window().showExportModePopover(true);
    EXPECT_FALSE(layout->isWindowVisible());
    ASSERT_TRUE(window().getExportModePopover()->isVisible());
    QList<QToolButton*> buttons = window().getExportModePopover()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    buttons[1]->click();
    EXPECT_FALSE(window().getExportModePopover()->isVisible());
    EXPECT_TRUE(delegate->utilityWindow("getExportJSONWindowController")->isWindowVisible());
    EXPECT_FALSE(delegate->utilityWindow("getExportVideoWindowController")->isWindowLoaded());
}

// Quit ends the program after the unsaved-changes question, even with
// another window (Preferences) open; a cancelled question keeps everything.
TEST_F(ShellTest, QuitEndsTheProgramWithAnotherWindowOpen) {
    launch();
    ASSERT_TRUE(window().loadProjectFromPath(makeProjectFolder("open.vlxProj"), false));
    delegate->getPreferencesWindowController()->showWindow();
    ASSERT_TRUE(delegate->getPreferencesWindowController()->window()->isVisible());
    EngineAppUtilities::setDocumentModified(true);
    // Quit is found in the main window's menus by its action name, terminate:.
    QAction* quit = window().menuAction("terminate:");
    ASSERT_NE(quit, nullptr);

    alerts->alertReplies.push_back(2); // Cancel
    // After Cancel no exit is recorded and exactly one alert was shown.
    quit->trigger();
    EXPECT_TRUE(applicationExits.empty());
    EXPECT_TRUE(window().isVisible());
    ASSERT_EQ(alerts->alerts.size(), 1u);

    alerts->alertReplies.push_back(1); // Don't Save
    // After Don't Save the program exits with status 0. Asking once for this Quit brings the total
    // to two alerts.
    quit->trigger();
    EXPECT_EQ(applicationExits, std::vector<int>{0});
    EXPECT_EQ(alerts->alerts.size(), 2u) << "asked once per Quit";
}

// The open panel hands back whatever folder the user picked: one that is not
// a project folder is refused with the reason; a project opened is added to
// the recent documents.
TEST_F(ShellTest, OpeningRefusesAPlainFolderWithTheReasonAndRecordsAProject) {
    launch();
    const QString plain = dir.filePath("Holiday pictures");
    QDir().mkpath(plain);
    // The open panel's reply is queued before openDocument. A plain folder is refused with an
    // alert that names the folder and mentions the .vlxProj ending, and nothing is loaded or added
    // to the recent documents.
    alerts->openPanelReplies.push_back(QStringList{plain});
    window().openDocument();
    EXPECT_TRUE(services->loaded.empty());
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Not a project folder");
    EXPECT_TRUE(alerts->alerts[0].informativeText.contains("Holiday pictures"));
    EXPECT_TRUE(alerts->alerts[0].informativeText.contains(".vlxProj"));
    EXPECT_TRUE(RecentDocuments::recentDocuments().empty());

    const std::string project = makeProjectFolder("Fox.vlxProj");
    alerts->openPanelReplies.push_back(QStringList{QString::fromStdString(project)});
    // A real project loads without a new alert and becomes the first recent document.
    window().openDocument();
    EXPECT_EQ(services->loaded, std::vector<std::string>{project});
    EXPECT_EQ(alerts->alerts.size(), 1u);
    ASSERT_FALSE(RecentDocuments::recentDocuments().empty());
    EXPECT_EQ(RecentDocuments::recentDocuments().front(), project);

    // handed over by the system
    const std::string other = makeProjectFolder("Owl.vlxProj");
    // A project handed over after launch also goes to the front of the recent list, ahead of the
    // one opened earlier.
    ASSERT_TRUE(delegate->applicationOpenFile(other));
    EXPECT_EQ(RecentDocuments::recentDocuments(), (std::vector<std::string>{other, project}));
}

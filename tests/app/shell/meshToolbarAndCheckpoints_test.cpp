// The mesh mode's toolbar controls (boundary remesh, sculpt, picture import,
// the transform segments of the rig mode) and the checkpoint window's
// restore, removal and enabling.
#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "app/shell/TextureGridWindowController.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/shell/shellFixture.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <ctime>
#include <fstream>

namespace {

FakeMeshView& meshView(MainWindowController& window) {
    return *static_cast<FakeMeshView*>(window.getTextureRenderView());
}

bool everyToolbarItemEnabled(MainWindowController& window, bool enabled) {
    const QList<QAction*> items = window.getMainToolBar()->actions();
    for (QAction* item : items) {
        QWidget* control = window.getMainToolBar()->widgetForAction(item);
        if (control != nullptr && control->isEnabled() != enabled) {
            return false;
        }
    }
    return true;
}

} // namespace

// Enters mesh mode 0 and presses the boundary remesh button. While remeshing, every toolbar widget
// and the regions list must be disabled, the edit holder must show tab 1, and the mesh view must
// be in mode 1 with outlines on. The test then checks that restoreNormalTextureMeshMode undoes
// each of these.
TEST_F(ShellTest, BoundaryRemeshDisablesTheToolbarAndCancellingRestoresIt) {
    launch();
    // QTest::qWait processes pending events, so any work the mode switch posts to the event loop
    // has run before the button is used.
    window().switchMainMode(0);
    QTest::qWait(10);
    QToolButton* boundary = window().getRemeshBoundaryButton();
    ASSERT_NE(boundary, nullptr);
    boundary->click();
    EXPECT_TRUE(boundary->isChecked());
    EXPECT_TRUE(everyToolbarItemEnabled(window(), false));
    EXPECT_FALSE(window().getTextureRegionsView()->viewWidget()->isEnabled());
    EXPECT_EQ(window().getTextureRegionEditHolderView()->currentTab(), 1);
    EXPECT_TRUE(meshView(window()).outlinesShown);
    EXPECT_EQ(meshView(window()).meshMode, 1);

    // Counts region selection-change notifications posted while cancelling. Exactly one is
    // expected, so the cancel path must announce the selection once: not skip it, and not repeat
    // it.
    int announced = 0;
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE,
                                    [&announced](const NotificationCenter::Notification&) { ++announced; });
    // What the boundary panel's Cancel does.
    window().restoreNormalTextureMeshMode();
    QTest::qWait(10);
    // Observers are removed before the checks, so the lambda, which holds a reference to the local
    // counter, cannot run once the test has returned.
    NotificationCenter::removeObservers(this);
    EXPECT_TRUE(everyToolbarItemEnabled(window(), true));
    EXPECT_TRUE(window().getTextureRegionsView()->viewWidget()->isEnabled());
    EXPECT_EQ(window().getTextureRegionEditHolderView()->currentTab(), 0);
    EXPECT_EQ(meshView(window()).meshMode, 0);
    EXPECT_FALSE(meshView(window()).outlinesShown);
    EXPECT_FALSE(boundary->isChecked());
    // A zero count means cancelling must not run the remesh it is abandoning.
    EXPECT_EQ(meshView(window()).boundaryRemeshes, 0);
    EXPECT_EQ(announced, 1);

    // Sculpting switches the same way, to tab 2 and mesh mode 2, outlines untouched.
    window().switchTextureSculptMeshMode();
    // Sculpting is entered straight from the restored normal state and locks the toolbar the same
    // way the boundary remesh does.
    EXPECT_TRUE(everyToolbarItemEnabled(window(), false));
    EXPECT_EQ(window().getTextureRegionEditHolderView()->currentTab(), 2);
    EXPECT_EQ(meshView(window()).meshMode, 2);
    EXPECT_FALSE(meshView(window()).outlinesShown);
}

// The imported file is expected to be copied unchanged into the project as character_img_0.png. It
// becomes the character image, the mesh view swaps to that texture, and exactly one undo
// checkpoint lands in mode 0's stack.
TEST_F(ShellTest, AnImportedPictureBecomesAFreshCharacterImageUnderOneCheckpoint) {
    launch();
    const std::string project = makeProjectFolder("picture.vlxProj");
    ASSERT_TRUE(window().loadProjectFromPath(project, false));
    // Emptying the undo stacks first means the later size of 1 counts only the import.
    EngineAppUtilities::clearUndoStacks();
    const std::string picture = dir.filePath("face.png").toStdString();
    // The content is not a decodable PNG, so the import passes only if it copies the bytes without
    // reading them as an image.
    std::ofstream(picture) << "not really a png, copied byte for byte";

    ASSERT_TRUE(window().importSinglePicture(QString::fromStdString(picture)));
    EXPECT_EQ(EngineAppUtilities::getCharacterImageFilename(), "character_img_0.png");
    EXPECT_EQ(readFileToString(project + "/character_img_0.png"), readFileToString(picture));
    EXPECT_EQ(meshView(window()).swappedTexture, "character_img_0.png");
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), 1u);

    // A picture that cannot be copied leaves the image and the history alone.
    const size_t alertsBefore = alerts->alerts.size();
    EXPECT_FALSE(window().importSinglePicture(dir.filePath("missing.png")));
    EXPECT_EQ(EngineAppUtilities::getCharacterImageFilename(), "character_img_0.png");
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), 1u);
    EXPECT_EQ(alerts->alerts.size(), alertsBefore + 1);
}

// transformBoneRegion is expected to set the rig view's mode to segment + 1, so segments 2, 1 and
// 0 give 3, 2 and 1. Walking downward shows that each call overwrites the previous one.
TEST_F(ShellTest, TransformSegmentsSetTheRigViewsTransformMode) {
    launch();
    window().switchMainMode(1);
    QTest::qWait(10);
    auto& rig = *static_cast<FakeRigView*>(window().getBoneRenderView());
    for (int segment : {2, 1, 0}) {
        window().transformBoneRegion(segment);
        EXPECT_EQ(rig.transformMode, segment + 1);
    }
    // Segment 7 is followed by an expected mode of 1. That is also the value the loop left behind,
    // so both ignoring the call and falling back to 1 pass.
    window().transformBoneRegion(7);
    EXPECT_EQ(rig.transformMode, 1);
}

// Builds a real project and a real change archive on disk, with the archive's clock driven by the
// fixture, so that the checkpoint window lists predictable dates.
class CheckpointWindowTest : public ShellTest {
protected:
    // A project whose archive holds count changes, a minute apart.
    void makeArchive(int count) {
        // The project is loaded before the archive is written, so the checkpoint window later
        // reads the archive belonging to this project's path.
        project = makeProjectFolder("kept.vlxProj");
        ASSERT_TRUE(window().loadProjectFromPath(project, false));
        const std::string document = project + "/character.qdf";
        archivePath = MainWindowController::getCharacterArchivePath(project);
        VersionArchiver::archiverDoc archive;
        // Each clock call adds 60 to now and returns the new value. Starting from 1700000000,
        // change 0 is expected at 1700000060 and change 14 at 1700000900.
        archive.setClock([this] { return now += 60; });
        ASSERT_TRUE(archive.setNewBaseData(document, archivePath));
        for (int i = 0; i < count; ++i) {
            // Every write carries a different change index, so each addChange records distinct
            // content.
            std::ofstream(document) << "{\"name\":\"root\",\"change\":" << i << "}";
            ASSERT_TRUE(archive.addChange(document, archivePath));
        }
    }
    // The list is looked up by the object name "changeList", so renaming that widget in the window
    // breaks these lookups.
    QListWidget* list() { return checkpoints()->window()->findChild<QListWidget*>("changeList"); }
    RestorePreviousWindowController* checkpoints() { return delegate->getRestorePreviousWindowController(); }

    std::string project;
    std::string archivePath;
    // A fixed start time keeps the listed dates the same on every run.
    std::time_t now = 1700000000;
};

TEST_F(CheckpointWindowTest, FifteenChangesAreListedInArchiveOrderAndRowZeroRestoresTheFirst) {
    launch();
    const std::time_t first = now;
    makeArchive(15);
    // restorePrevious is expected to open the checkpoint sheet and fill its list from the open
    // project's archive.
    window().restorePrevious();
    ASSERT_EQ(list()->count(), 15);
    // Change i was recorded at the (i + 1)-th tick of the clock.
    for (int i = 0; i < 15; ++i) {
        const std::string expected = VersionArchiver::archiverDoc::dateText(first + 60 * (i + 1));
        // The list row text lacks the trailing newline that dateText's result carries, hence the
        // appended "\n". Row i must show change i, so the oldest change comes first.
        EXPECT_EQ(list()->item(i)->text().toStdString() + "\n", expected) << "row " << i;
    }
    // Nothing selected yet: nothing to restore or remove.
    EXPECT_FALSE(checkpoints()->restoreButton()->isEnabled());
    EXPECT_FALSE(checkpoints()->compactButton()->isEnabled());
    checkpoints()->selectRow(0);
    EXPECT_TRUE(checkpoints()->restoreButton()->isEnabled());
    EXPECT_TRUE(checkpoints()->compactButton()->isEnabled());

    // Cancelling the confirmation keeps the sheet and restores nothing.
    alerts->alertReplies = {1};
    checkpoints()->restoreButton()->click();
    EXPECT_EQ(alerts->alerts.back().messageText, "Restore to selected Checkpoint?");
    EXPECT_TRUE(checkpoints()->window()->isVisible());
    EXPECT_TRUE(services->restored.empty());

    alerts->alertReplies = {0};
    checkpoints()->restoreButton()->click();
    EXPECT_FALSE(checkpoints()->window()->isVisible());
    // The restore service is expected to receive the project folder, the archive path and the
    // selected row, joined by '|'. Row 0 therefore asks for change 0.
    EXPECT_EQ(services->restored, std::vector<std::string>{project + "|" + archivePath + "|0"});
}

TEST_F(CheckpointWindowTest, RemoveDeletesTheArchiveAndKeepsTheSheetOpen) {
    launch();
    makeArchive(3);
    window().restorePrevious();
    // The last row is selected, yet confirming removal deletes the whole archive, so the selection
    // only enables the button.
    checkpoints()->selectRow(2);

    alerts->alertReplies = {1};
    checkpoints()->compactButton()->click();
    EXPECT_EQ(alerts->alerts.back().messageText, "Remove all backups to save disk space?");
    EXPECT_TRUE(fileExists(archivePath));
    EXPECT_EQ(list()->count(), 3);

    alerts->alertReplies = {0};
    checkpoints()->compactButton()->click();
    // After confirmed removal the file is gone, the list is empty and both buttons are disabled
    // because no row remains. The sheet stays visible and nothing is restored.
    EXPECT_FALSE(fileExists(archivePath));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(checkpoints()->window()->isVisible());
    EXPECT_FALSE(checkpoints()->restoreButton()->isEnabled());
    EXPECT_FALSE(checkpoints()->compactButton()->isEnabled());
    EXPECT_TRUE(services->restored.empty());
}

TEST_F(CheckpointWindowTest, AMissingArchiveListsNothingAndDisablesTheButtons) {
    launch();
    ASSERT_TRUE(window().loadProjectFromPath(makeProjectFolder("fresh.vlxProj"), false));
    window().restorePrevious();
    EXPECT_EQ(list()->count(), 0);
    // Selecting row 0 of an empty list must leave the selection at -1 rather than an out-of-range
    // row.
    checkpoints()->selectRow(0);
    EXPECT_EQ(checkpoints()->selectedRow(), -1);
    EXPECT_FALSE(checkpoints()->restoreButton()->isEnabled());
    EXPECT_FALSE(checkpoints()->compactButton()->isEnabled());
    const size_t alertsBefore = alerts->alerts.size();
    // The click handlers are called directly, bypassing the disabled buttons. With no valid
    // selection they must show no alert and restore nothing, rather than rely on the buttons being
    // disabled.
    checkpoints()->compactClick();
    checkpoints()->restoreClick();
    EXPECT_EQ(alerts->alerts.size(), alertsBefore);
    EXPECT_TRUE(services->restored.empty());
}

// boneModeSelect with index 0, 1 or 2 is expected to set the engine's bone edit mode to 1, 2 or 3
// and to rebuild the toolbar identifiers. Only index 1 shows the bone edit segment control.
TEST_F(ShellTest, RigSubModeControlsSwapTheirToolbarItems) {
    launch();
    window().switchMainMode(1);
    QTest::qWait(10);
    auto& rig = *static_cast<FakeRigView*>(window().getBoneRenderView());
    const QString mode = "MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID";
    const QString boneEdit = "MAIN_APP_TOOLBAR_BONE_EDIT_ID";
    const QString weighting = "MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID";

    // Index 1 gives edit mode 2, adds the bone edit item after the mode item, and sets the rig
    // view's frame message.
    window().boneModeSelect(1);
    EXPECT_EQ(window().toolbarItemIdentifiers(), QStringList({mode, boneEdit}));
    EXPECT_EQ(EngineAppUtilities::getBoneEditMode(), 2);
    EXPECT_EQ(rig.frameMessage, "Bone Rig Mode");
    // Weight starts disabled until the rig view enables it.
    ASSERT_NE(window().getBoneEditSegmentControl(), nullptr);
    // Button 2 of the segment control is the weighting segment. It stays disabled until
    // setEnableBoneWeightMode(true).
    EXPECT_FALSE(window().getBoneEditSegmentControl()->button(2)->isEnabled());
    window().setEnableBoneWeightMode(true);
    EXPECT_TRUE(window().getBoneEditSegmentControl()->button(2)->isEnabled());

    // boneEditMode(2) appends the weighting item, sets rig submode 10 and shows the BoneWeighting
    // tab. boneEditMode(1) removes the item again, sets submode 9 and shows the bone sizer.
    window().boneEditMode(2);
    EXPECT_EQ(window().toolbarItemIdentifiers(), QStringList({mode, boneEdit, weighting}));
    EXPECT_EQ(rig.boneSubmode, 10);
    EXPECT_EQ(window().getBoneTabHolderView()->currentType(), "BoneWeighting");
    // Weight mode 0 is expected to give rig weight style 11 and turn the weight circle on.
    window().boneWeightMode(0);
    EXPECT_EQ(rig.weightStyle, 11);
    EXPECT_TRUE(rig.weightCircleShown);

    window().boneEditMode(1);
    EXPECT_EQ(window().toolbarItemIdentifiers(), QStringList({mode, boneEdit}));
    EXPECT_EQ(rig.boneSubmode, 9);
    EXPECT_TRUE(rig.boneSizerShown);
    EXPECT_EQ(window().getBoneTabHolderView()->currentType(), "Bones");

    // Index 0 replaces the items with the transform and add-region controls. The segment control
    // getter returns null afterwards, so no pointer to it should be kept across mode changes.
    window().boneModeSelect(0);
    EXPECT_EQ(window().toolbarItemIdentifiers(),
              QStringList({mode, "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID", "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID"}));
    EXPECT_EQ(EngineAppUtilities::getBoneEditMode(), 1);
    EXPECT_EQ(window().getBoneEditSegmentControl(), nullptr);
    EXPECT_EQ(window().getBoneTabHolderView()->currentType(), "Regions");

    window().boneModeSelect(2);
    EXPECT_EQ(window().toolbarItemIdentifiers(), QStringList({mode}));
    EXPECT_EQ(EngineAppUtilities::getBoneEditMode(), 3);
}

// Three named entities are added to a 4 by 4 grid. The raw pointer is kept after
// setTextureMeshGrid, so the test can later remove an entity from the same grid.
TEST_F(ShellTest, TheRegionsWindowOutlinesItsChosenRowInTheTextureGridWindow) {
    launch();
    auto* grid = new meshGrid(4, 4);
    for (const char* name : {"arm", "leg", "head"}) {
        grid->addEntity(meshGridEntity(name));
    }
    EngineAppUtilities::setTextureMeshGrid(grid);
    delegate->showWindowTextureGrid();
    delegate->showWindowRegionsList();
    TextureRegionsWindowController* regions = delegate->getTextureRegionsController();
    // Rows follow the order in which the entities were added, so row 2 is "head".
    ASSERT_EQ(regions->getRegionsListView()->count(), 3);
    EXPECT_EQ(regions->getRegionsListView()->item(2)->text(), "head");
    auto* gridView = static_cast<FakeMeshView*>(delegate->getTextureGridController()->getRenderView());
    ASSERT_NE(gridView, nullptr);
    // Its own view, not the main window's.
    EXPECT_NE(static_cast<MeshViewInterface*>(gridView), window().getTextureRenderView());
    // Row 1 must outline entity 1 in the grid window's own view, and row -1 must clear the outline
    // to -1.
    regions->selectRow(1);
    EXPECT_EQ(gridView->selectedOutline, 1);
    regions->selectRow(-1);
    EXPECT_EQ(gridView->selectedOutline, -1);
    // A remesh's reload reaches this list too.
    grid->getEntities().pop_back();
    window().reloadRegionsDisplayTables();
    EXPECT_EQ(regions->getRegionsListView()->count(), 2);
}

// Loading another project during a sculpt must lift the same lockdown that cancelling does: mode
// button and toolbar enabled, regions list enabled, tab 0 and mesh mode 0.
TEST_F(ShellTest, OpeningAProjectInTheMiddleOfASculptEndsTheSculpt) {
    launch();
    window().switchMainMode(0);
    QTest::qWait(10);
    window().switchTextureSculptMeshMode();
    // The main mode button is disabled while sculpting, which gives the later re-enabled state
    // something to prove.
    ASSERT_FALSE(window().getMainModeButton()->isEnabled());
    ASSERT_TRUE(window().loadProjectFromPath(makeProjectFolder("other.vlxProj"), false));
    // The longer wait lets event-loop work queued by the project load run before the restored
    // state is checked.
    QTest::qWait(20);
    EXPECT_TRUE(window().getMainModeButton()->isEnabled());
    EXPECT_TRUE(everyToolbarItemEnabled(window(), true));
    EXPECT_TRUE(window().getTextureRegionsView()->viewWidget()->isEnabled());
    EXPECT_EQ(window().getTextureRegionEditHolderView()->currentTab(), 0);
    EXPECT_EQ(meshView(window()).meshMode, 0);
}

// The key pane in the running program: the test project opened in the main
// window's animate mode, the tip bone's FK motor selected, its keys shown
// under the animate view and edited the way a user edits them.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "app/dialogs/DataInputWindowController.h"
#include "app/dialogs/registerDialogWindows.h"
#include "app/glviews/registerGLViews.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/KnotEditorView.h"
#include "app/timeline/TimelineView.h"
#include "app/timeline/registerTimelineViews.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/sheetDialog.h"
#include "tests/app/wholeProgramFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <filesystem>

namespace {

// Fixture that runs the whole program. Each test launches it in animate mode at a window size of
// 1400 by 900, and settleWindow runs event ticks between steps.
class KeyPaneMainWindowTest : public WholeProgramTest {
protected:
    MainWindowController& launchInAnimateMode() { return WholeProgramTest::launchInAnimateMode(1400, 900, 100); }
    // A hundred ticks let the timers, layouts and repaints left by the last step run before the
    // next step reads the window.
    void settleWindow(MainWindowController& window) { ticks(window, 100); }
};

} // namespace

// Selecting a bone and posting the selection notification fills the pane. A value typed into the
// data-input sheet is written to the key with one undo entry. A shorter range from the transport
// rebuilds the cells, and a screenshot is saved at the end.
TEST_F(KeyPaneMainWindowTest, SelectedMotorsKeysShowUnderTheAnimateViewAndTakeATypedValue) {
    MainWindowController& window = launchInAnimateMode();
    auto* timeline = dynamic_cast<TimelineView*>(window.getTimelineView());
    ASSERT_NE(timeline, nullptr);
    KnotEditorHolderView* pane = timeline->knotHolderView();
    EXPECT_TRUE(pane->isVisible());
    // With no bone selected yet, the pane is shown but holds no rows.
    EXPECT_TRUE(pane->getEditorViews().empty());

    // The user picks the tip bone: its FK motor's keys appear.
    meshBone* tip = EngineAppUtilities::getBoneComposition()->getAllBones().back();
    // The tip is taken as the last bone of the composition, and the assert stops the test if the
    // project's bone order differs.
    ASSERT_EQ(tip->getName(), "tip");
    // Setting the selected bones alone does not reach the pane. The motor selection is updated and
    // the notification posted, and processEvents then lets the pane handle it.
    EngineAppUtilities::getSelectedBones() = {tip};
    EngineAppUtilities::updateSelectedBoneMotor();
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    QCoreApplication::processEvents();
    KnotEditorView* angle = nullptr;
    for (KnotEditorView* row : pane->getEditorViews()) {
        // Every row belongs to the one motor selected, and each is drawn highlighted because its
        // motor is the selected one.
        EXPECT_EQ(row->getHolderName(), "motor_1");
        EXPECT_TRUE(row->getIsHighlighted());
        if (row->getName() == "angle") angle = row;
    }
    ASSERT_NE(angle, nullptr);
    // The test project keys the tip motor's angle at frames 0 and 20.
    EXPECT_EQ(angle->getKeyedFrames(), (std::set<int>{0, 20}));
    EXPECT_TRUE(angle->isVisible());

    // Click the cell of frame 20 and type a value into the value dialog.
    pane->getZoomSlider()->setValue(15);
    // Slider 15 gives a zoom of 20, so cells are 20 points wide and the +10 below is the middle of
    // cell 20. With the range starting at 0, index 20 is frame 20.
    const auto cells = angle->getFrameCellData();
    // The real scroll shifts the cell's x into the visible strip. mapTo converts it to pane
    // coordinates because the pane, not the row, takes the mouse.
    const QPoint cell = angle->mapTo(pane, QPoint(static_cast<int>(cells[20].second + angle->getRealScroll() + 10),
                                                  KnotEditorView::kRowHeight / 2));
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, cell);
    // The value row shows the selected key's value with two decimals.
    EXPECT_EQ(pane->getValueText(), "120.00");
    // The key button opens the data-input sheet for the selected cell.
    QTest::mouseClick(pane->button("keyBtn"), Qt::LeftButton);
    auto* dataInput = delegate->utilityWindowAs<DataInputWindowController>("getDataInputWindow");
    ASSERT_NE(dataInput, nullptr);
    auto* sheet = dynamic_cast<SheetDialog*>(dataInput->window());
    // The sheet has to be running before keys are typed into its field.
    ASSERT_TRUE(sheet->isSheetRunning());
    QLineEdit* field = dataInput->getInputTextVal();
    // The field arrives filled with the current value, so it is cleared first and only 45 is
    // entered.
    field->clear();
    QTest::keyClicks(field, "45");
    // Return confirms the sheet, which closes it and writes the value.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(sheet->isSheetRunning());
    const auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(angle->getInterpolator());
    EXPECT_FLOAT_EQ(curve->getPointValueAtFrame(20.f), 45.f);
    EXPECT_EQ(pane->getValueText(), "45.00");
    // The typed value becomes exactly one entry on undo stack 2.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    settleWindow(window);

    // A shorter range from the transport: the rows get one cell a frame of it.
    alerts->promptReplies.push_back({0, "100"});
    QPushButton* end = nullptr;
    // The button is found by object name among all of the window's descendants, and the last match
    // wins.
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->objectName() == "timeEndBtn") end = candidate;
    }
    ASSERT_NE(end, nullptr);
    QTest::mouseClick(end, Qt::LeftButton);
    ASSERT_FALSE(pane->getEditorViews().empty());
    // A range from 0 to 100 inclusive gives each row 101 cells.
    EXPECT_EQ(pane->getEditorViews().front()->cellCount(), 101);
    settleWindow(window);

    // The artifact directory comes from the build. It is created before saving because the image
    // save does not make missing directories.
    const std::string shot = std::string(VX_TEST_ARTIFACT_DIR) + "/keyPane-animate.png";
    std::filesystem::create_directories(VX_TEST_ARTIFACT_DIR);
    EXPECT_TRUE(window.grab().save(QString::fromStdString(shot)));
}

// The clip button opens the clip manager sheet with one list entry per clip, and the
// remove-in-range menu command is enabled in animate mode.
TEST_F(KeyPaneMainWindowTest, TheClipButtonOpensTheClipManagerAndTheRangeCommandIsOffered) {
    MainWindowController& window = launchInAnimateMode();
    // Menu enabled states are refreshed before the command's state is read.
    window.validateMenuItems();
    QAction* removeInRange = delegate->menuItem("animateRemoveAllKnotsRange");
    ASSERT_NE(removeInRange, nullptr);
    EXPECT_TRUE(removeInRange->isEnabled());

    // The button is matched by its text and only when visible, so a hidden button with the same
    // label is skipped.
    QToolButton* clipButton = nullptr;
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        if (button->text() == "Animation Clips" && button->isVisible()) clipButton = button;
    }
    ASSERT_NE(clipButton, nullptr);
    QTest::mouseClick(clipButton, Qt::LeftButton);
    auto* clips = delegate->utilityWindowAs<WindowController>("getAnimClipManagerWindowController");
    ASSERT_NE(clips, nullptr);
    auto* sheet = dynamic_cast<SheetDialog*>(clips->window());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isSheetRunning());
    auto* list = sheet->findChild<QListWidget*>("clipListView");
    ASSERT_NE(list, nullptr);
    // The list holds one row for each clip the document has.
    EXPECT_EQ(list->count(), static_cast<int>(EngineAppUtilities::getAnimClips().size()));
    // Escape dismisses the sheet and ends its run.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isSheetRunning());
}

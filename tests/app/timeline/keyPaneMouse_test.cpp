// The key pane's mouse gestures: clicks, rubber bands, drag-to-shift, range
// markers and the frame strip, with the drag timer ticking for real.
#include "tests/app/timeline/keyPaneFixture.h"

#include <QMouseEvent>

#include <cmath>
#include <vector>

namespace {

// Returns the key frames of the motor's angle curve as keyrows::keyFrames reports them, for
// comparing before and after a gesture.
std::vector<float> angleKeyFrames(meshBonesMotor* motor) {
    return keyrows::keyFrames(dynamic_cast<const bezierPathSplineInterpolator*>(motor->getInterpolator("angle")));
}

// Mouse fixture that sets main mode 2 and replaces the pane's button-state query with buttonHeld.
// It also records every frame the pane sets as current.
class KeyPaneMouseTest : public KeyPaneTest {
protected:
    void SetUp() override {
        KeyPaneTest::SetUp();
        EngineAppUtilities::setMainMode(2);
        // The pane's drag timer asks this reader whether the button is still down. press and
        // release keep buttonHeld in step, so the timer sees the same state as the events.
        pane->setButtonStateReader([this] { return buttonHeld; });
        // Only the third hook is given, and it records each frame the pane makes current, in
        // order. The other two are null.
        pane->setDialogs({nullptr, nullptr, [this](int frame) { timesSet.push_back(frame); }});
    }

    // buttonHeld is set before the press, so the first timer tick already sees the button down.
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        buttonHeld = true;
        QTest::mousePress(pane.get(), Qt::LeftButton, modifiers, at.toPoint());
    }
    // The pointer moves there and the drag timer ticks at least once.
    void moveTo(QPointF at) {
        // A hand-built move event carries LeftButton in its buttons, so the pane sees a drag. The
        // global position is derived from the pane point.
        QMouseEvent move(QEvent::MouseMove, at, pane->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.get(), &move);
        QTest::qWait(150);
    }
    void release(QPointF at) {
        // buttonHeld is cleared before the release, so no later tick takes the button as still
        // held.
        buttonHeld = false;
        QTest::mouseRelease(pane.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }
    // A point inside a cell, at a fraction of its width from the left.
    QPointF inCell(const KnotEditorView* target, int frame, double fraction = 0.5) const {
        const QPoint centre = cellCentre(target, frame);
        // A fraction of 0.5 gives the centre. With 20-point cells, 0.85 puts the point 7 points
        // right of the centre, in the right third of the cell.
        return QPointF(centre.x() + (fraction - 0.5) * target->getScale(), centre.y());
    }
    // Frames 10 to 19 of the row selected by a rubber band: markers 10 and 19.
    void bandSelect10To19(KnotEditorView* target) {
        // A band from the middle of cell 10 to the middle of cell 19 selects the ten cells 10 to
        // 19, with a marker on each end.
        press(inCell(target, 10));
        moveTo(inCell(target, 19));
        release(inCell(target, 19));
        ASSERT_EQ(target->getBeginMarkerIndex(), 10);
        ASSERT_EQ(target->getEndMarkerIndex(), 19);
    }

    bool buttonHeld = false;
    std::vector<int> timesSet;
};

} // namespace

// Across all rows, a plain click leaves one selected cell, and a Ctrl-click toggles one cell
// without touching the others.
TEST_F(KeyPaneMouseTest, AClickSelectsExactlyOneCellInTheWholePane) {
    meshBonesMotor* first = keyrows::addMotor(0, {0.f, 10.f});
    meshBonesMotor* second = keyrows::addMotor(1, {0.f, 10.f});
    showMotor(first);
    showMotor(second);
    KnotEditorView* a = row(first->getName(), "angle");
    KnotEditorView* b = row(second->getName(), "angle");
    clickCell(a, 3);
    // Shift extends row a from 3 to 4 and Ctrl adds 5 on row b, giving three cells in two rows.
    clickCell(a, 4, Qt::ShiftModifier);
    clickCell(b, 5, Qt::ControlModifier);
    ASSERT_EQ(a->selectedCellCount() + b->selectedCellCount(), 3);

    // A plain click clears every row's selection, including row a's, before selecting cell 7 of
    // row b.
    clickCell(b, 7);
    int selected = 0;
    for (const KnotEditorView* candidate : pane->getEditorViews()) {
        selected += candidate->selectedCellCount();
    }
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(b->getSelectedCellVals(), (std::vector<int>{7}));
    // A click with no drag leaves neither timer running.
    EXPECT_FALSE(pane->isDragTimerRunning());
    EXPECT_FALSE(pane->isRedrawTimerRunning());

    // Command (Ctrl) toggles one cell and leaves the others.
    clickCell(a, 2, Qt::ControlModifier);
    EXPECT_EQ(a->getSelectedCellVals(), (std::vector<int>{2}));
    EXPECT_EQ(b->getSelectedCellVals(), (std::vector<int>{7}));
}

// Dragging a selected cell prompts for the shift and proposes the number of frames dragged. A move
// that stays in the same cell prompts nothing.
TEST_F(KeyPaneMouseTest, DraggingASelectedCellOpensTheShiftPromptWithTheFramesDragged) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f, 30.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    // Cell 10 is selected first, so the press below starts on the selection and counts as a drag
    // of it.
    clickCell(angle, 10);

    // Released where it started: no prompt.
    press(inCell(angle, 10));
    // The point at 0.8 is still in cell 10, a shift of zero frames, so the release prompts
    // nothing.
    moveTo(inCell(angle, 10, 0.8));
    release(inCell(angle, 10, 0.8));
    EXPECT_TRUE(alerts->prompts.empty());

    // The queued reply confirms the proposed shift of 3.
    typeIntoNextPrompt("3");
    press(inCell(angle, 10));
    moveTo(inCell(angle, 13));
    // The rows preview the shifted selection while the button is down.
    EXPECT_TRUE(pane->isDragTimerRunning());
    release(inCell(angle, 13));
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts.back().messageText, "Shift Key Values by number of frames:");
    // The proposal is the frames dragged: 13 - 10 = 3.
    EXPECT_EQ(alerts->prompts.back().proposedValue, "3");
    // Only the selected key at 10 moves, to 13. The keys at 0 and 30 stay.
    EXPECT_EQ(angleKeyFrames(motor), (std::vector<float>{0.f, 13.f, 30.f}));
    EXPECT_FALSE(pane->isDragTimerRunning());
}

// Dragging the end marker of a 10-to-19 band to 29 retimes the selected keys about frame 10 onto
// whole frames, with one undo entry, and ends the selection.
TEST_F(KeyPaneMouseTest, DraggingTheEndMarkerFrom19To29RetimesByTwoPointZeroTwoAboutTheStart) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f, 15.f, 19.f, 200.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    bandSelect10To19(angle);
    ASSERT_EQ(angle->selectedCellCount(), 10);

    // The end marker's grab zone is the right third of its cell.
    press(inCell(angle, 19, 0.85));
    moveTo(inCell(angle, 29));
    // While the button is down, the end marker follows the pointer to 29.
    EXPECT_EQ(angle->getEndMarkerIndex(), 29);
    release(inCell(angle, 29));

    const std::vector<float> frames = angleKeyFrames(motor);
    ASSERT_EQ(frames.size(), 5u);
    // Scaled by (29 - 10 + 1) x 1.01 / 10 about frame 10, onto whole frames.
    EXPECT_FLOAT_EQ(frames[1], 10.f);
    EXPECT_FLOAT_EQ(frames[2], std::round(10.f + 5.f * 2.02f));
    EXPECT_FLOAT_EQ(frames[3], std::round(10.f + 9.f * 2.02f));
    EXPECT_FLOAT_EQ(frames[4], 200.f);
    // The whole retime is a single undo entry.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    // The retime ends the selection and its markers.
    EXPECT_FALSE(angle->areAnyCellsSelected());
    EXPECT_EQ(angle->getEndMarkerIndex(), -1);
}

// Dragging the begin marker onto the end marker's frame leaves it where it was, while one frame
// short is accepted. Returning to the start retimes nothing.
TEST_F(KeyPaneMouseTest, TheBeginMarkerStopsBeforeTheEndMarkersFrame) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f, 19.f, 200.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    bandSelect10To19(angle);
    // A point at 0.1, near the left edge of cell 10, grabs the begin marker.
    press(inCell(angle, 10, 0.1));
    moveTo(inCell(angle, 19));
    // A move onto frame 19 is refused and the marker keeps 10. At 18, one frame short, the move is
    // taken.
    EXPECT_EQ(angle->getBeginMarkerIndex(), 10);
    moveTo(inCell(angle, 18));
    EXPECT_EQ(angle->getBeginMarkerIndex(), 18);
    moveTo(inCell(angle, 10));
    release(inCell(angle, 10));
    // Back where it started: nothing was retimed.
    EXPECT_EQ(angleKeyFrames(motor), (std::vector<float>{0.f, 10.f, 19.f, 200.f}));
    // Nothing changed, so nothing was pushed onto undo stack 2.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 0u);
}

// Clicks on the end marker with no move keep the keys, the undo stack, the selection and the
// markers.
TEST_F(KeyPaneMouseTest, AMarkerClickWithoutADragChangesNothing) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f, 15.f, 19.f, 200.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    bandSelect10To19(angle);
    const std::vector<float> before = angleKeyFrames(motor);

    // Both fractions fall in the right third of cell 19, the end marker's grab zone.
    for (double fraction : {0.85, 0.95}) {
        QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier, inCell(angle, 19, fraction).toPoint());
    }
    EXPECT_EQ(angleKeyFrames(motor), before);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 0u);
    EXPECT_EQ(angle->selectedCellCount(), 10);
    EXPECT_EQ(angle->getEndMarkerIndex(), 19);
}

// If the pane misses the release because it was disabled mid-drag, the drag timer still ends the
// gesture. A release delivered while disabled ends it too.
TEST_F(KeyPaneMouseTest, AReleaseThePaneNeverSawEndsTheDragAtTheNextTick) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    // A bake starts mid-drag: the pane is disabled and drops the release.
    press(inCell(angle, 5));
    ASSERT_TRUE(pane->isDragTimerRunning());
    pane->disableView(true);
    // The release event is never sent. The timer ticks in the 250 ms wait read the reader, see the
    // button up and stop both timers.
    buttonHeld = false;
    QTest::qWait(250);
    EXPECT_FALSE(pane->isDragTimerRunning());
    EXPECT_FALSE(pane->isRedrawTimerRunning());

    // A release that arrives while disabled ends the gesture as well.
    pane->disableView(false);
    press(inCell(angle, 5));
    pane->disableView(true);
    // This release reaches the pane while it is disabled and still stops the drag timer.
    release(inCell(angle, 8));
    EXPECT_FALSE(pane->isDragTimerRunning());
    pane->disableView(false);
}

// Dragging in the frame strip sets the current frame from press to release without selecting
// cells. No frame is set while playing or left of the titles.
TEST_F(KeyPaneMouseTest, TheFrameStripMovesTheCurrentFrameExceptWhilePlayingOrLeftOfTheTitles) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    // At y 10 the press is in the frame strip above the rows, not in a row.
    const double stripY = 10.0;
    press(QPointF(inCell(angle, 6).x(), stripY));
    moveTo(QPointF(inCell(angle, 9).x(), stripY));
    release(QPointF(inCell(angle, 9).x(), stripY));
    ASSERT_FALSE(timesSet.empty());
    // The hook records frames during the drag: the press frame 6 comes first and the release frame
    // 9 last.
    EXPECT_EQ(timesSet.front(), 6);
    EXPECT_EQ(timesSet.back(), 9);
    EXPECT_FALSE(angle->areAnyCellsSelected());

    timesSet.clear();
    // A click at x 150, left of the titles, must set no frame.
    QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    // While the fake view reports playback, getMouseOnTime gives no frame for any x, so the click
    // above sets none.
    view.shouldPlayback = true;
    QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier, inCell(angle, 6).toPoint() - QPoint(0, 100));
    EXPECT_FALSE(pane->getMouseOnTime(inCell(angle, 6).x()).has_value());
    view.shouldPlayback = false;
    EXPECT_TRUE(timesSet.empty());
    // Once playback stops, the same x maps back to frame 6.
    EXPECT_EQ(pane->getMouseOnTime(inCell(angle, 6).x()), 6);
}

// In the mode set by rigMode 100, a title click selects its motor's bones and leaves every row's
// cells as they were. With rigMode 102 it changes nothing.
TEST_F(KeyPaneMouseTest, ATitleClickSelectsTheMotorsBoneInBoneModeAndLeavesTheCells) {
    meshBonesMotor* first = keyrows::addMotor(0, {0.f, 10.f});
    meshBonesMotor* second = keyrows::addMotor(2, {0.f, 10.f});
    showMotor(first);
    showMotor(second);
    KnotEditorView* a = row(first->getName(), "angle");
    KnotEditorView* b = row(second->getName(), "angle");
    clickCell(a, 4);
    // Clicking a cell also selects the bones of that row's motor.
    ASSERT_EQ(EngineAppUtilities::getSelectedBones(), first->getBones());

    // x 50 lies in row b's title panel.
    const QPoint title = b->mapTo(pane.get(), QPoint(50, KnotEditorView::kRowHeight / 2));
    // With rigMode 102, the title click must leave the bones of the first motor selected.
    view.rigMode = 102;
    QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(EngineAppUtilities::getSelectedBones(), first->getBones());
    view.rigMode = 100;
    QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(EngineAppUtilities::getSelectedBones(), second->getBones());
    // The title click does not touch the cells: row a keeps 4 and row b stays empty.
    EXPECT_EQ(a->getSelectedCellVals(), (std::vector<int>{4}));
    EXPECT_FALSE(b->areAnyCellsSelected());
}

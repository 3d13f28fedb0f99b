// The key rows, the frame marker and the pane's rows, layout and navigation.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "app/timeline/SplineEditorHolderView.h"
#include "app/timeline/WinSplineControlsModule.h"
#include "app/timeline/TimelineView.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/timeline/keyPaneFixture.h"

#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>

#include <thread>

namespace {

// A row of its own (no pane) over a curve with the given key frames.
struct LoneRow {
    // The first key sets the curve's start with value 1, and each further key gets value 2. The
    // cell table is generated after the size and interpolator are set, using the fixture's range
    // of 0 to 280.
    explicit LoneRow(const std::vector<float>& keys) : curve(keys.front(), 1.f) {
        for (size_t k = 1; k < keys.size(); ++k) curve.setKeyValue(keys[k], 2.f);
        row.setInterpolator(&curve);
        row.resize(1000, KnotEditorView::kRowHeight);
        row.genFrameCellData();
    }
    // The curve is declared before the row, so it is destroyed after the row that points at it.
    bezierPathSplineInterpolator curve;
    KnotEditorView row;
};

} // namespace

// Each row has one cell per frame of the playback range. Cells start at x 300 and are 100 wide at
// the default scale, and the scroll fraction maps onto the cell strip.
TEST_F(KeyPaneTest, CellTableHasOneCellPerFrameFromTheTitlePanelOn) {
    LoneRow lone({0.f});
    const auto cells = lone.row.getFrameCellData();
    // A range of 0 to 280 inclusive gives 281 cells.
    ASSERT_EQ(cells.size(), 281u);
    // Each pair holds a frame and the cell's left x: cell n starts at 300 + 100n, so frame 280
    // starts at 28300.
    EXPECT_EQ(cells[0], std::make_pair(0, 300.f));
    EXPECT_EQ(cells[1], std::make_pair(1, 400.f));
    EXPECT_EQ(cells[280], std::make_pair(280, 300.f + 280 * 100.f));

    // Scrolling to 1 moves the strip by (n - 1) cells, or by n with two cells.
    lone.row.setScrollX(1.f);
    // With 281 cells, a scroll of 1 moves the strip by 280 cells, which is -28000.
    EXPECT_FLOAT_EQ(lone.row.getRealScroll(), -280 * 100.f);
    EngineAppUtilities::setPlaybackRange(0, 1);
    lone.row.genFrameCellData();
    // The fraction stays 1 after regeneration. With the two cells of range 0 to 1, the strip moves
    // by 2 cells, which is -200.
    EXPECT_FLOAT_EQ(lone.row.getRealScroll(), -2 * 100.f);
}

// A key marks the cell of its truncated frame, so -0.5 marks 0 and 12.7 marks 12. A fixed-value
// track marks its key frames.
TEST_F(KeyPaneTest, KeysMarkTheCellOfTheirTruncatedFrame) {
    LoneRow lone({-0.5f, 12.7f, 40.f});
    EXPECT_EQ(lone.row.getKeyedFrames(), (std::set<int>{0, 12, 40}));

    // A stepped track marks its key frames.
    fixedValueInterpolator track;
    // The sound-cue tag makes the row a fixed-value row, and its keys at 3 and 90 mark those
    // cells.
    track.kindTag = basicInterpolator::kSoundCueTag;
    track.setKeyValue(3, 1);
    track.setKeyValue(90, 2);
    lone.row.setInterpolator(&track);
    EXPECT_TRUE(lone.row.isFixedValueRow());
    EXPECT_EQ(lone.row.getKeyedFrames(), (std::set<int>{3, 90}));
}

// The markers take the lowest and highest selected frames. Selection is kept by frame across a
// rescale but dropped when the range changes.
TEST_F(KeyPaneTest, SelectionSetsRangeMarkersAndSurvivesZoomButNotARangeChange) {
    LoneRow lone({0.f});
    // Cells are selected out of order, and the values come back sorted.
    for (int frame : {4, 9, 7}) lone.row.selectCellAtTime(frame);
    lone.row.initBeginEndMarkers();
    EXPECT_EQ(lone.row.getBeginMarkerIndex(), 4);
    EXPECT_EQ(lone.row.getEndMarkerIndex(), 9);
    EXPECT_EQ(lone.row.getSelectedCellVals(), (std::vector<int>{4, 7, 9}));

    lone.row.setScale(20.f);
    // Selection is kept by frame, so rescaling and regenerating the cells keep 4, 7 and 9.
    lone.row.genFrameCellData();
    EXPECT_EQ(lone.row.getSelectedCellVals(), (std::vector<int>{4, 7, 9}));

    lone.row.clearSelection();
    lone.row.selectCellAtTime(5);
    lone.row.initBeginEndMarkers();
    // A one-cell selection gets no markers: both read -1.
    EXPECT_EQ(lone.row.getBeginMarkerIndex(), -1);
    EXPECT_EQ(lone.row.getEndMarkerIndex(), -1);

    EngineAppUtilities::setPlaybackRange(0, 100);
    // After a range change, regenerating the cells drops the selection.
    lone.row.genFrameCellData();
    EXPECT_FALSE(lone.row.areAnyCellsSelected());
}

// The title-panel hit test and the cell hit tests work on pane x positions, with cells 100 wide
// from x 300.
TEST_F(KeyPaneTest, HitTestsUseTheNarrowTitlePanelAndTheCellRectangles) {
    LoneRow lone({0.f});
    // The title panel's edge lies between x 257 and 260.
    EXPECT_TRUE(lone.row.isInDescripPanel(QPointF(257, 5), QPointF(257, 5)));
    EXPECT_FALSE(lone.row.isInDescripPanel(QPointF(260, 5), QPointF(260, 5)));

    // A box over cells 2..3 selects them; without clean it toggles them.
    lone.row.determineSelection(QPointF(550, 5), QPointF(650, 20), true);
    EXPECT_EQ(lone.row.getSelectedCellVals(), (std::vector<int>{2, 3}));
    // The point at x 660 is in cell 3. Without clean, the click toggles that cell off and leaves
    // 2.
    lone.row.determineSelection(QPointF(660, 5), QPointF(660, 5), false);
    EXPECT_EQ(lone.row.getSelectedCellVals(), (std::vector<int>{2}));
    int frame = -1;
    // The frame under the point is written through the pointer. Cell 4 at x 760 is unselected, so
    // the test fails unless the last argument is true, and the frame 4 is still reported.
    EXPECT_TRUE(lone.row.isInSelection(QPointF(560, 5), QPointF(560, 5), &frame, false));
    EXPECT_EQ(frame, 2);
    EXPECT_FALSE(lone.row.isInSelection(QPointF(760, 5), QPointF(760, 5), &frame, false));
    EXPECT_TRUE(lone.row.isInSelection(QPointF(760, 5), QPointF(760, 5), &frame, true));
    EXPECT_EQ(frame, 4);
}

// A rendered row shows the key ovals in the key cells, the selected cell in green and the title
// panel in black.
TEST_F(KeyPaneTest, RowDrawsKeyOvalsSelectionAndTitle) {
    LoneRow lone({2.f, 5.f});
    lone.row.selectCellAtTime(3);
    QImage image(lone.row.size(), QImage::Format_ARGB32);
    lone.row.render(&image);
    // Key oval (0, 0.7, 1) in the middle of cell 2, cyan line between the keys,
    // the selected cell green, the title panel the background.
    const QColor oval = image.pixelColor(300 + 2 * 100 + 50, 12);
    EXPECT_LT(oval.red(), 30);
    EXPECT_GT(oval.blue(), 220);
    const QColor selected = image.pixelColor(300 + 3 * 100 + 20, 3);
    EXPECT_GT(selected.green(), selected.red());
    EXPECT_GT(selected.green(), selected.blue());
    // x 250 is in the title panel, drawn black for a lone row.
    EXPECT_EQ(image.pixelColor(250, 2), QColor(Qt::black));
}

TEST_F(KeyPaneTest, MarkerHeadIsTheWidthOfItsFrameAndTenHigh) {
    FrameLineView marker;
    marker.resize(10, 60);
    QImage image(marker.size(), QImage::Format_ARGB32);
    marker.render(&image);
    const QColor background = image.pixelColor(0, 50);
    const QColor grey(Qt::darkGray);
    // The grey head spans the full width of 10 at the top. At y 12 it has ended, and the line
    // below it is drawn at x 5.
    EXPECT_EQ(image.pixelColor(0, 0), grey);
    EXPECT_EQ(image.pixelColor(9, 0), grey);
    EXPECT_EQ(image.pixelColor(0, 12), background);
    EXPECT_NE(image.pixelColor(5, 40), background);
}

// Adding a motor twice gives one set of rows. A second motor's rows come after the first's,
// stacked one row height apart, in another shade.
TEST_F(KeyPaneTest, AddingAMotorTwiceGivesOneRowSetAndASecondMotorComesBelowInTheOtherShade) {
    meshBonesMotor* first = keyrows::addMotor(0, {0.f, 10.f});
    meshBonesMotor* second = keyrows::addMotor(1, {0.f, 20.f});
    showMotor(first);
    const size_t rowsOfOne = pane->getEditorViews().size();
    ASSERT_GT(rowsOfOne, 0u);
    // A second add of the same motor returns false, so showMotor builds no new rows.
    EXPECT_FALSE(pane->addInterpolateManager(first));
    showMotor(first);
    EXPECT_EQ(pane->getEditorViews().size(), rowsOfOne);
    showMotor(second);
    ASSERT_EQ(pane->getEditorViews().size(), 2 * rowsOfOne);
    EXPECT_EQ(pane->getEditorViews().back()->getHolderName(), second->getName());
    EXPECT_EQ(pane->getEditorViews().front()->getTypeName(), "BonesMotor");
    EXPECT_EQ(pane->getEditorViews().front()->getSpecificTypeName(), "meshFKMotor");
    // Rows sit one under the other in their motor's shade.
    for (size_t i = 0; i < pane->getEditorViews().size(); ++i) {
        // Row i sits at y = i * kRowHeight, counted across all motors.
        EXPECT_EQ(pane->getEditorViews()[i]->y(), static_cast<int>(i) * KnotEditorView::kRowHeight);
    }
    QImage image(pane->getEditorViews()[0]->size(), QImage::Format_ARGB32);
    pane->getEditorViews()[0]->render(&image);
    // The title pixel's red is 50 for the first motor's rows and 30 for the second's.
    EXPECT_EQ(image.pixelColor(250, 2).red(), 50);
    pane->getEditorViews()[rowsOfOne]->render(&image);
    EXPECT_EQ(image.pixelColor(250, 2).red(), 30);
}

// Rows follow the property names in byte order, so uppercase comes before lowercase and "al"
// before "alpha".
TEST_F(KeyPaneTest, PropertiesAreOrderedByByteValue) {
    interpolatorManager motor;
    for (const char* name : {"beta", "alpha", "Zeta", "al"}) motor.setInterpolator(name, keyrows::curveWithKeys({0.f}));
    showMotor(&motor);
    std::vector<std::string> names;
    for (KnotEditorView* candidate : pane->getEditorViews()) names.push_back(candidate->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "al", "alpha", "beta"}));
    // The motor is a local, so the pane drops it before it goes out of scope.
    pane->clearInterpolateManagers();
}

// An empty pane hides the scroll view, buttons, slider, value row, labels and marker. The first
// motor reveals them.
TEST_F(KeyPaneTest, EmptyPaneShowsNoControlsRowsOrMarker) {
    EXPECT_TRUE(pane->getScrollView()->isHidden());
    EXPECT_TRUE(pane->button("copyBtn")->isHidden());
    EXPECT_TRUE(pane->getZoomSlider()->isHidden());
    EXPECT_FALSE(pane->isValueRowShown());
    EXPECT_TRUE(pane->frameLabels().empty());
    EXPECT_TRUE(pane->getFrameLineView()->isHidden());

    showMotor(keyrows::addMotor(0, {0.f}));
    EXPECT_FALSE(pane->getScrollView()->isHidden());
    EXPECT_FALSE(pane->button("breakdownBtn")->isHidden());
    EXPECT_FALSE(pane->getFrameLineView()->isHidden());
}

// The zoom value is the slider plus 5. It sets the step between labelled frames and the label
// size, and no label is drawn left of x 200.
TEST_F(KeyPaneTest, ZoomDecidesWhichFramesAreLabelledAndInWhichSize) {
    showMotor(keyrows::addMotor(0, {0.f}));
    struct Case {
        int slider;
        int step;
        int size;
    };
    // Slider 40 gives a zoom of 45, with a label every 5th frame at size 10. Slider 45 gives a
    // zoom of 50, with every frame labelled at size 15.
    for (const Case& c : {Case{40, 5, 10}, Case{45, 1, 15}}) {
        pane->getZoomSlider()->setValue(c.slider);
        EXPECT_FLOAT_EQ(pane->getRealZoomValue(), c.slider + 5.f);
        const auto labels = pane->frameLabels();
        ASSERT_GE(labels.size(), 3u) << c.slider;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].frame % c.step, 0) << c.slider;
            EXPECT_EQ(labels[i].pointSize, c.size);
            EXPECT_GE(labels[i].x, 200.0);
            if (i > 0) {
                EXPECT_EQ(labels[i].frame - labels[i - 1].frame, c.step) << c.slider;
            }
        }
    }
}

// The focus button scrolls the current frame's cell to the left edge of the cells and centres the
// marker on it. Scrolling the cell under the title panels hides the marker.
TEST_F(KeyPaneTest, FocusScrollsTheCurrentFrameToTheLeftOfTheCellsAndTheMarkerFollows) {
    // Frame 150 is cell 50 of the 101 cells from 100 to 200, so focusing scrolls to a fraction of
    // 0.5.
    EngineAppUtilities::setPlaybackRange(100, 200);
    EngineAppUtilities::setCurrentFrame(150);
    showMotor(keyrows::addMotor(0, {100.f}));
    press("focusBtn");
    EXPECT_NEAR(pane->getHorizontalScroller()->value() / double(pane->getHorizontalScroller()->maximum()), 0.5,
                1e-4);
    const KnotEditorView* first = pane->getEditorViews().front();
    EXPECT_FLOAT_EQ(first->getScrollX(), 0.5f);
    const auto cells = first->getFrameCellData();
    // The real scroll is -0.5 * 100 cells = -50 cells, so cell 50's left edge lands at the title
    // width, x 300.
    EXPECT_NEAR(cells[50].second + first->getRealScroll(), KnotEditorView::kTitleWidth, 1e-3);
    // The marker is centred on that cell.
    const QWidget* marker = pane->getFrameLineView();
    EXPECT_TRUE(marker->isVisible());
    EXPECT_NEAR(marker->geometry().center().x(), 300 + first->getScale() / 2, 2);
    EXPECT_EQ(marker->width(), 10);

    // Scrolled under the title panels, the marker hides.
    pane->getHorizontalScroller()->setValue(pane->getHorizontalScroller()->maximum());
    EXPECT_TRUE(marker->isHidden());
}

// A frame notification posted off the GUI thread moves the marker only once the GUI thread handles
// events.
TEST_F(KeyPaneTest, FrameNotificationsFromAnotherThreadRedrawOnTheGuiThread) {
    showMotor(keyrows::addMotor(0, {0.f}));
    EngineAppUtilities::setCurrentFrame(3);
    std::thread poster([] { NotificationCenter::post(MAIN_NOTIFY_FRAME_CHANGE); });
    poster.join();
    const QWidget* marker = pane->getFrameLineView();
    // The x is read before processEvents, and the move has to happen after it.
    const int before = marker->x();
    QCoreApplication::processEvents();
    const KnotEditorView* first = pane->getEditorViews().front();
    // At scroll 0, cell 3 starts at 300 + 3 * scale, so its centre is at 300 + 3.5 * scale.
    EXPECT_NEAR(marker->geometry().center().x(), 300 + first->getScale() * 3.5, 2);
    EXPECT_NE(marker->x(), before);
}

// A resync keeps only motors whose names still match, and it keeps the rows' scroll fraction.
TEST_F(KeyPaneTest, ResyncKeepsMotorsByNameOnly) {
    meshBonesMotor* kept = keyrows::addMotor(0, {0.f});
    meshBonesMotor* renamed = keyrows::addMotor(1, {0.f});
    showMotor(kept);
    showMotor(renamed);
    const std::string keptName = kept->getName();
    // The same object under another name is not the motor the rows showed.
    renamed->setName("someone else");
    // The quarter scroll has to come through the resync as 0.25 on every kept row.
    pane->getHorizontalScroller()->setValue(pane->getHorizontalScroller()->maximum() / 4);
    NotificationCenter::post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    ASSERT_EQ(pane->getInterpolateManagers().size(), 1u);
    EXPECT_EQ(pane->getInterpolateManagers().front(), kept);
    for (KnotEditorView* candidate : pane->getEditorViews()) {
        EXPECT_EQ(candidate->getHolderName(), keptName);
        EXPECT_FLOAT_EQ(candidate->getScrollX(), 0.25f);
    }
}

// Each clear-menu item that removes a motor also empties the key clipboard. The second item
// removes the highlighted motor and the first removes all.
TEST_F(KeyPaneTest, ClearingTheSheetEmptiesTheKeyClipboard) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    meshBonesMotor* other = keyrows::addMotor(1, {0.f});
    showMotor(motor);
    showMotor(other);
    clickCell(row(motor->getName(), "angle"), 10);
    press("copyBtn");
    EXPECT_TRUE(pane->canDoPaste());
    EXPECT_TRUE(pane->button("pasteBtn")->isEnabled());

    // The highlighted motor leaves with the second menu item; the clipboard goes too.
    pane->highlightSelectedMotor(other->getName());
    press("clear_btn");
    pane->getClearMenu()->actions().at(1)->trigger();
    EXPECT_EQ(pane->getInterpolateManagers(), (std::vector<interpolatorManager*>{motor}));
    EXPECT_FALSE(pane->canDoPaste());
    // The menu stays open after the trigger, so it is closed before the next copy.
    pane->getClearMenu()->close();

    clickCell(row(motor->getName(), "angle"), 10);
    press("copyBtn");
    EXPECT_TRUE(pane->canDoPaste());
    // The first item clears every motor and the clipboard with them.
    pane->getClearMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(pane->getEditorViews().empty());
    EXPECT_FALSE(pane->canDoPaste());
}

// Disabling the pane greys every editing button and ignores the mouse, while focus and breakdown
// stay enabled. Re-enabling restores the buttons, but paste stays off with nothing copied.
TEST_F(KeyPaneTest, DisablingGreysTheEditingButtonsButNotFocusOrBreakdown) {
    showMotor(keyrows::addMotor(0, {0.f, 10.f}));
    clickCell(pane->getEditorViews().front(), 0);
    ASSERT_TRUE(pane->button("copyBtn")->isEnabled());
    pane->disableView(true);
    for (const char* name : {"remove_btn", "copyBtn", "cutBtn", "pasteBtn", "shiftBtn", "retimeBtn", "clear_btn",
                             "keyBtn", "calcBtn", "valueTipsBtn"}) {
        EXPECT_FALSE(pane->button(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(pane->button("focusBtn")->isEnabled());
    EXPECT_TRUE(pane->button("breakdownBtn")->isEnabled());
    // The mouse is ignored meanwhile.
    clickCell(pane->getEditorViews().front(), 10);
    EXPECT_EQ(pane->getEditorViews().front()->getSelectedCellVals(), (std::vector<int>{0}));
    pane->disableView(false);
    EXPECT_TRUE(pane->button("copyBtn")->isEnabled());
    EXPECT_FALSE(pane->button("pasteBtn")->isEnabled());
}

// The keys tab comes first and the tab widget fills the timeline at any size. The curve pane makes
// one editor per property and is emptied by the clear notification.
TEST(TimelineView, KeysTabComesFirstAndTheTabsFillTheTimeline) {
    keyrows::freshState(2);
    RecordingAnimateView view;
    TimelineView timeline(&view);
    timeline.initUI();
    timeline.show();
    timeline.resize(700, 300);
    QTabWidget* tabs = timeline.getTabView();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Keys/Knots");
    EXPECT_EQ(tabs->tabText(1), "Spline");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The tab widget's geometry follows the timeline exactly on each resize.
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 700, 300));
    timeline.resize(900, 250);
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 900, 250));
    EXPECT_EQ(timeline.getKnotHolderView()->viewWidget(), static_cast<QWidget*>(timeline.knotHolderView()));

    // The curve pane makes a row per property of its motors.
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f});
    CurvePaneInterface* curves = timeline.getSplineHolderView();
    EXPECT_TRUE(curves->addInterpolateManager(motor));
    // Like the key pane, the curve pane refuses a motor it already holds.
    EXPECT_FALSE(curves->addInterpolateManager(motor));
    curves->createEditorViews();
    const auto& rows = timeline.splineHolderView()->getControlsModule()->getEditors();
    // There is one curve editor per interpolator name of the motor.
    ASSERT_EQ(rows.size(), motor->getInterpolatorNames().size());
    EXPECT_EQ(rows.front()->getHolderName(), motor->getName());
    curves->highlightSelectedMotor(motor->getName());
    EXPECT_TRUE(rows.front()->isHighlighted());
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
    EXPECT_TRUE(timeline.splineHolderView()->getControlsModule()->getEditors().empty());
}

// A motor removed from the manager without telling the pane is dropped on the next repaint or
// action, and its rows are rebuilt by name. Its selection goes with them, so nothing of it is
// copied.
TEST_F(KeyPaneTest, AMotorRemovedBehindThePanesBackIsDroppedNotRead) {
    meshBonesMotor* kept = keyrows::addMotor(0, {0.f, 10.f});
    meshBonesMotor* removed = keyrows::addMotor(1, {0.f, 20.f});
    const std::string keptName = kept->getName();
    showMotor(kept);
    showMotor(removed);
    clickCell(row(removed->getName(), "angle"), 20);
    ASSERT_TRUE(pane->hasSelectedKnots());

    // A motor panel replaces the motor; nobody tells the pane.
    EngineAppUtilities::getBonesMotorManager()->removeMotor(removed);

    // The next repaint draws nothing of it and the rows are rebuilt by name.
    pane->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->getInterpolateManagers(), (std::vector<interpolatorManager*>{kept}));
    for (KnotEditorView* candidate : pane->getEditorViews()) {
        EXPECT_EQ(candidate->getHolderName(), keptName);
    }
    EXPECT_FALSE(pane->hasSelectedKnots());

    // An action reaching the pane first does the same before it reads a row.
    meshBonesMotor* second = keyrows::addMotor(1, {0.f, 20.f});
    showMotor(second);
    clickCell(row(second->getName(), "angle"), 20);
    EngineAppUtilities::getBonesMotorManager()->removeMotor(second);
    // The copy button checks the motors before reading any row, so the removed motor's selected
    // key is never copied.
    press("copyBtn");
    EXPECT_EQ(pane->getInterpolateManagers(), (std::vector<interpolatorManager*>{kept}));
    EXPECT_TRUE(EngineAppUtilities::getCopiedKnots().empty());
}

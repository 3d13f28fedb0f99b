// The curve pane on the test's X server: what its view draws, and the edits
// that presses, drags and buttons make to the document's curves.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "app/timeline/SplineEditorHolderView.h"
#include "app/timeline/WinSplineControlsModule.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/EngineCore/document/keyRows.h"
#include "tests/app/shell/fakeViews.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

namespace {

class CountingAnimateView : public FakeAnimateView {
public:
    // This counts only requests made with true, so the tests can check how many rebakes an edit
    // asked for.
    void setRecomputeCache(bool flag) override { recomputeRequests += flag ? 1 : 0; }
    int recomputeRequests = 0;
};

class CurvePaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from reset state, with main mode 2 and frames 0 to 40, before the pane
        // is built around the counting view.
        keyrows::freshState(2);
        EngineAppUtilities::setMainMode(2);
        EngineAppUtilities::setPlaybackRange(0, 40);
        EngineAppUtilities::setCurrentFrame(0);
        pane = std::make_unique<SplineEditorHolderView>(&view);
        pane->resize(900, 400);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        // 15-pixel cells: frames 0 to 40 fit the view.
        pane->getZoomSlider()->setValue(0);
    }

    void TearDown() override {
        // The pane is destroyed before the undo stacks are cleared and the main mode is reset.
        pane.reset();
        EngineAppUtilities::clearUndoStacks();
        EngineAppUtilities::setMainMode(0);
    }

    // The motor's rows, every row shown ("All").
    void showAll(interpolatorManager* motor) {
        // addInterpolateManager returns false for a motor the pane already holds, so editors are
        // rebuilt only when a new motor is added. Combo index 1 is "All".
        if (pane->addInterpolateManager(motor)) pane->createEditorViews();
        pane->getViewModeCombo()->setCurrentIndex(1);
        pane->OnViewComboClick();
    }

    WinSplineKnots* row(const std::string& property) const {
        for (const auto& candidate : pane->getControlsModule()->getEditors()) {
            if (candidate->getName() == property) return candidate.get();
        }
        return nullptr;
    }

    static bezierPathSplineInterpolator* curveOf(const WinSplineKnots* target) {
        return dynamic_cast<bezierPathSplineInterpolator*>(target->getInterpolator());
    }

    // gl_view widget coordinates of a point of a row (Qt's y downward).
    QPoint widgetPointOf(const WinSplineKnots* target, const glm::vec2& rowPoint) const {
        // A row point's y counts down from the row top. Origin plus vertical scroll plus height
        // minus that y gives the distance above the GL view's bottom, which is then flipped
        // against the view height and rounded.
        const float fromBottom = target->origin.y + pane->getControlsModule()->verticalScroll + target->getHeight() -
                                 rowPoint.y;
        return QPoint(static_cast<int>(std::lround(rowPoint.x)),
                      pane->getGLView()->height() - static_cast<int>(std::lround(fromBottom)));
    }

    QPoint pointOf(WinSplineKnots* target, int index) const {
        // The row takes the GL view's current width before its points are computed, so they match
        // the drawn layout.
        target->setSize(static_cast<float>(pane->getGLView()->width()), target->getHeight());
        return widgetPointOf(target, target->computeScreenPoints()[static_cast<size_t>(index)]);
    }

    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
        NanoVGView* gl = pane->getGLView();
        QMouseEvent event(type, QPointF(at), QPointF(gl->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(gl, &event);
    }
    void press(const QPoint& at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(const QPoint& at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(const QPoint& at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void click(const QPoint& at) {
        press(at);
        release(at);
    }

    // Selects the cell of the frame on the row, away from its points.
    void selectCell(WinSplineKnots* target, int frame) {
        // The second member of a cell entry is the cell's left x. Adding the scroll offset and
        // half a cell gives the cell's centre; y 4 is 4 pixels below the row top.
        const float x = target->getCells()[static_cast<size_t>(frame)].second + target->getScrollOffset() +
                        target->getScale() / 2.f;
        click(widgetPointOf(target, {x, 4.f}));
    }

    CountingAnimateView view;
    ScopedScriptedAlerts alerts;
    std::unique_ptr<SplineEditorHolderView> pane;
};

TEST_F(CurvePaneTest, TheViewDrawsTheCurveInItsColourAtTheMappedHeight) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showAll(motor);
    WinSplineKnots* angle = row("angle");
    ASSERT_NE(angle, nullptr);
    bezierPathSplineInterpolator* curve = curveOf(angle);
    // An S-curve from 0 at frame 0 to 6 at frame 20; its handle lines run
    // level with the keys, away from the curve at frame 5.
    curve->setKeyValue(0.f, 0.f);
    // Keys are set at frames 0 and 20 with values 0 and 6. The frame table is rebuilt and the
    // range refitted, so the drawn curve and the mapping computed below use the same data.
    curve->setKeyValue(20.f, 6.f);
    curve->setHandleMode(0, false, 0);
    curve->rebuildFrameTable();
    angle->fitValueRange();
    pane->getGLView()->update();
    const QImage image = pane->getGLView()->grabFramebuffer();
    image.save(QString(VX_TEST_ARTIFACT_DIR) + "/curvePane_scurve.png");

    // At frame 5 the curve must already have risen above 0.2, so the sampled point lies off the
    // level handle lines and the key's own height.
    const float value = curve->getFrameTable()[5].y;
    ASSERT_GT(value, 0.2f);
    angle->setSize(static_cast<float>(pane->getGLView()->width()), angle->getHeight());
    const float x = angle->computeScreenPoints()[0].x + 5.f * angle->getScale();
    const float h = angle->getHeight();
    // This is the row's own value mapping: a half range spans 0.45 of the height about mid-height,
    // and the result is flipped because row y counts down from the top.
    const float y = h - ((value - angle->getRangeMiddle()) / (angle->getValueRange() / 2.f) * h * 0.45f + h / 2.f);
    // The framebuffer has devicePixelRatio pixels per widget pixel.
    const QPoint at = widgetPointOf(angle, {x, y}) * image.devicePixelRatio();
    bool found = false;
    // Up to three pixels above and below the mapped point are searched for the curve's blue, with
    // red under 80, green between 110 and 190, and blue over 220.
    for (int dy = -3; dy <= 3 && !found; ++dy) {
        const QColor c = image.pixelColor(at.x(), at.y() + dy);
        found = c.red() < 80 && c.green() > 110 && c.green() < 190 && c.blue() > 220;
    }
    EXPECT_TRUE(found) << "no curve colour near " << at.x() << "," << at.y() << ": "
                       << image.pixelColor(at).name().toStdString() << " "
                       << image.pixelColor(at.x(), at.y() - 2).name().toStdString() << " "
                       << image.pixelColor(at.x(), at.y() + 2).name().toStdString();
    // Well away from the line there is only the row's background.
    const QColor away = image.pixelColor(at.x(), at.y() - 30);
    // Thirty pixels above the line, no pixel may pass the blue test.
    EXPECT_FALSE(away.blue() > 220 && away.red() < 80);
}

TEST_F(CurvePaneTest, DraggingAKeyUpRaisesItsValueAndAPressAloneLeavesNoCheckpoint) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showAll(motor);
    WinSplineKnots* angle = row("angle");
    bezierPathSplineInterpolator* curve = curveOf(angle);
    const float before = curve->getPoint(3).y;
    const size_t depth = EngineAppUtilities::getUndoStackSize(2);

    // The first press selects the key; nothing moved, nothing recorded.
    const QPoint key = pointOf(angle, 3);
    click(key);
    EXPECT_EQ(angle->getSelectedIndex(), 3);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), depth);
    // A press that only selects asks for no rebake.
    EXPECT_EQ(view.recomputeRequests, 0);

    // The second press drags it 10 pixels up.
    press(key);
    // The 120 ms wait lets the pane's timer apply the drag step before the release.
    moveTo(key - QPoint(0, 10));
    QTest::qWait(120);
    release(key - QPoint(0, 10));
    EXPECT_GT(curve->getPoint(3).y, before);
    EXPECT_NEAR(curve->getPoint(3).y - before, 10.f * angle->getDragFactors().second, 1e-3f);
    // The key stays on frame 20: only its value moved.
    EXPECT_FLOAT_EQ(curve->getPoint(3).x, 20.f);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), depth + 1);
    EXPECT_EQ(view.recomputeRequests, 1);
    // After the release the selection timer has stopped and the drag message has been cleared.
    EXPECT_FALSE(pane->isSelectionTimerActive());
    EXPECT_TRUE(pane->getControlsModule()->message.empty());
}

TEST_F(CurvePaneTest, ADragStepWaitsWhileTheAnimateViewIsBusy) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showAll(motor);
    WinSplineKnots* angle = row("angle");
    bezierPathSplineInterpolator* curve = curveOf(angle);
    const float before = curve->getPoint(3).y;
    const QPoint key = pointOf(angle, 3);
    click(key);
    press(key);
    moveTo(key - QPoint(0, 10));
    {
        // While the draw lock is held, a drag step changes nothing. Once the lock is released, the
        // same pending move is applied.
        std::lock_guard<std::timed_mutex> bake(*view.getDrawLock());
        pane->processMouseSelection();
        EXPECT_FLOAT_EQ(curve->getPoint(3).y, before);
    }
    pane->processMouseSelection();
    EXPECT_GT(curve->getPoint(3).y, before);
    release(key - QPoint(0, 10));
}

TEST_F(CurvePaneTest, TheSelectedCellShowsItsKeyValueOrNoKey) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showAll(motor);
    WinSplineKnots* angle = row("angle");
    // Frame 20 carries the second key, point index 3, so the value row shows its value with two
    // decimals.
    selectCell(angle, 20);
    EXPECT_TRUE(pane->isValueRowShown());
    EXPECT_EQ(pane->getValueText(), QString::asprintf("%.2f", curveOf(angle)->getPoint(3).y));
    EXPECT_EQ(pane->getSingleKnotIndex(), 3);
    // Frame 7 has no key, so the text reads "No Key" and no single knot is selected.
    selectCell(angle, 7);
    EXPECT_EQ(pane->getValueText(), "No Key");
    EXPECT_EQ(pane->getSingleKnotIndex(), -1);
}

TEST_F(CurvePaneTest, SCurveOnAKeyWhoseIncomingHandleSitsOnItsFrameStaysFinite) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f, 20.f});
    showAll(motor);
    WinSplineKnots* angle = row("angle");
    bezierPathSplineInterpolator* curve = curveOf(angle);
    // The incoming handle of the middle key straight above it.
    curve->getPoints()[2] = glm::vec2(10.f, curve->getPoint(3).y + 2.f);
    curve->rebuildFrameTable();
    selectCell(angle, 10);
    // The cell at frame 10 selects the middle key, point index 3.
    ASSERT_EQ(pane->getSingleKnotIndex(), 3);
    const size_t depth = EngineAppUtilities::getUndoStackSize(2);
    pane->scurveAllClick();
    for (const glm::vec2& point : curve->getPoints()) {
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    }
    for (const glm::vec2& sample : curve->getFrameTable()) {
        EXPECT_TRUE(std::isfinite(sample.y));
    }
    // Slope 0: the second segment's handles level with the middle key.
    EXPECT_FLOAT_EQ(curve->getPoint(4).y, curve->getPoint(3).y);
    // The S-curve edit records exactly one checkpoint and asks for exactly one rebake.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), depth + 1);
    EXPECT_EQ(view.recomputeRequests, 1);
}

TEST_F(CurvePaneTest, TangentButtonsWithoutAKeyWarnAndTheLastKeyIsNotRemoved) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f});
    showAll(motor);
    WinSplineKnots* angle = row("angle");
    // With nothing selected, the linear button only raises the alert checked below.
    pane->linearClick();
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts.back().messageText, "Cannot convert to Linear Curve");
    EXPECT_EQ(alerts->alerts.back().informativeText, "Select a non-tangent knot to perform this operation!");

    selectCell(angle, 0);
    ASSERT_EQ(pane->getSingleKnotIndex(), 0);
    const size_t depth = EngineAppUtilities::getUndoStackSize(2);
    // Removing a property's only key leaves it in place and records no checkpoint.
    pane->removeClick();
    EXPECT_EQ(curveOf(angle)->getPoints().size(), 1u);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), depth);
}

TEST_F(CurvePaneTest, DeleteIsEnabledAgainAfterADisableEnableCycle) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showAll(motor);
    QToolButton* remove = pane->button("remove_btn");
    // Disabling the view turns off its buttons and makes it ignore presses until it is enabled
    // again.
    pane->disableView(true);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(pane->button("scurveBtn")->isEnabled());
    // Presses are ignored meanwhile.
    const size_t depth = EngineAppUtilities::getUndoStackSize(2);
    click(pointOf(row("angle"), 3));
    // The ignored click selects nothing and records nothing.
    EXPECT_EQ(row("angle")->getSelectedIndex(), -1);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), depth);
    pane->disableView(false);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(pane->button("scurveBtn")->isEnabled());
}

TEST_F(CurvePaneTest, AResyncKeepsWarpMotorCurvesAndDropsMotorsThatAreGone) {
    std::string error;
    meshWarpMotorManager* warps = EngineAppUtilities::getWarpMotorManager();
    ASSERT_NE(warps, nullptr);
    // A sphere warp motor is installed, and a bones motor with keys at 0 and 5 is added. Both get
    // rows, the first row's scroll is set to 0.25, and then the bones motor is removed from its
    // manager.
    ASSERT_TRUE(meshBoneUtil::installWarpMotor(warps, "meshSphereWarpMotor", error, 0.f));
    meshBonesMotor* gone = keyrows::addMotor(1, {0.f, 5.f});
    showAll(warps->getMotors().back().get());
    showAll(gone);
    const size_t warpRows = warps->getMotors().back()->getInterpolatorNames().size();
    ASSERT_GT(warpRows, 0u);
    pane->getControlsModule()->getEditors().front()->setScroll(0.25f);
    EngineAppUtilities::getBonesMotorManager()->removeMotor(gone);

    // The resync notification rebuilds the rows from the managers. Only the warp motor's rows
    // remain, and the first row keeps its 0.25 scroll.
    NotificationCenter::post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    const auto& rows = pane->getControlsModule()->getEditors();
    ASSERT_EQ(rows.size(), warpRows);
    EXPECT_EQ(rows.front()->getTypeName(), "WarpMotor");
    EXPECT_FLOAT_EQ(rows.front()->getScroll(), 0.25f);
}

TEST_F(CurvePaneTest, MotorValuesChangedOnAWorkerRebuildRowsOnlyOnTheGuiThread) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showAll(motor);
    const WinSplineKnots* before = pane->getControlsModule()->getEditors().front().get();
    // didUpdateValues runs on a worker thread. The rows stay the same objects until the GUI thread
    // processes events, and only then are they replaced with new rows.
    std::thread worker([this] { pane->didUpdateValues(); });
    worker.join();
    EXPECT_EQ(pane->getControlsModule()->getEditors().front().get(), before);
    QCoreApplication::processEvents();
    ASSERT_FALSE(pane->getControlsModule()->getEditors().empty());
    EXPECT_NE(pane->getControlsModule()->getEditors().front().get(), before);
}

} // namespace

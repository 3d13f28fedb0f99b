// The curve rows and the curve editor module without a window: value fitting,
// row stacking, picking, dragging and the current-frame marker.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "app/timeline/WinSplineControlsModule.h"
#include "app/timeline/WinSplineKnots.h"
#include "tests/EngineCore/document/keyRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A curve through the given (frame, value) points, ordered key, handle, handle, key, ...
std::unique_ptr<bezierPathSplineInterpolator> curveThrough(const std::vector<glm::vec2>& points) {
    // The point list is replaced wholesale after construction, so the frame table is rebuilt from
    // the new points before the curve is returned; callers get a curve whose per-frame samples
    // already match its points.
    auto curve = std::make_unique<bezierPathSplineInterpolator>(points.front().x, points.front().y);
    curve->getPoints() = points;
    curve->rebuildFrameTable();
    return curve;
}

// A holder of no motor kind with properties of those names, each a two-key curve.
std::unique_ptr<interpolatorManager> holderWith(const std::vector<std::string>& names) {
    auto holder = std::make_unique<interpolatorManager>();
    for (const std::string& name : names) {
        // Each property gets its own new curve with keys at frames 0 and 9 valued 0 and 6, and
        // handles at frames 3 and 6 level with their keys; ownership moves into the holder.
        holder->setInterpolator(name, curveThrough({{0, 0}, {3, 0}, {6, 6}, {9, 6}}));
    }
    return holder;
}

// Every test starts from reset shared document state with a playback range of 0 to 20 and the
// current frame at 0. The row tests and the module tests below both depend on this.
class CurveRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyrows::freshState(1);
        EngineAppUtilities::setPlaybackRange(0, 20);
        EngineAppUtilities::setCurrentFrame(0);
    }

    // A 300 x 100 row of 20-pixel cells over the curve, fitted.
    WinSplineKnots& rowOver(bezierPathSplineInterpolator* curve) {
        // Order matters: the scale is set before the cells are rebuilt so each cell is 20 pixels
        // wide, and the value range is fitted last, once the row has its final size.
        row.setInterpolator(curve);
        row.setScale(20.f);
        row.rebuildCells();
        row.setSize(600.f, 100.f);
        row.fitValueRange();
        return row;
    }

    // Curve-view point (y upward) of a row point, for a row at origin y 20.
    glm::vec2 viewPointOf(const glm::vec2& screen) const { return {screen.x, row.origin.y + row.getHeight() - screen.y}; }

    // The single row that rowOver reconfigures on each call; the reference rowOver returns aliases
    // this member, so later calls on row affect the same object.
    WinSplineKnots row;
};

TEST_F(CurveRowTest, ValueRangeFitsInStepsOfTwoAndAHalfWithHeadroom) {
    struct Case {
        std::vector<glm::vec2> points;
        float range;
        float middle;
    };
    // First case traced: values span 0 to 6, 6 / 2.5 = 2.4, ceil gives 3, plus one step of
    // headroom is 4, and 4 * 2.5 = 10; the middle is (0 + 6) / 2 = 3. The flat case spans 0, so
    // ceil(0) + 1 = 1 step of 2.5, with the middle at 2.
    const std::vector<Case> cases{
        {{{0, 0}, {1, 6}, {2, 2}, {3, 4}}, 10.f, 3.f},   // 0..6: (ceil(6 / 2.5) + 1) * 2.5
        {{{0, 2}, {1, 2}, {2, 2}, {3, 2}}, 2.5f, 2.f},   // flat
    };
    // Each case uses a fresh row that is never sized, so only the fitted range and middle are
    // checked, not pixel positions.
    for (const Case& c : cases) {
        auto curve = curveThrough(c.points);
        WinSplineKnots fitted;
        fitted.setInterpolator(curve.get());
        fitted.fitValueRange();
        EXPECT_FLOAT_EQ(fitted.getValueRange(), c.range);
        EXPECT_FLOAT_EQ(fitted.getRangeMiddle(), c.middle);
    }
    // Values 0..6 at 10 of range and middle 3 map 3 to mid height and 6 to
    // 0.3 * 0.45 of the height above it.
    auto curve = curveThrough({{0, 0}, {1, 6}, {2, 3}, {3, 3}});
    // Values 0, 6, 3, 3 span 0 to 6, so this row fits to a range of 10 with its middle at 3, as in
    // the first case above.
    WinSplineKnots& fitted = rowOver(curve.get());
    // Screen points have y measured down from the row's top. Frame 3's key lies at x = 200 + 3 *
    // 20 + 10 = 270: the 200 the test adds, three whole cells, then half a cell to reach the
    // cell's centre.
    const std::vector<glm::vec2> screen = fitted.computeScreenPoints();
    EXPECT_FLOAT_EQ(screen[3].y, 50.f);
    // Value 6 is (6 - 3) / (10 / 2) = 0.6 of a half range above the middle, and a half range spans
    // 0.45 * 100 = 45 pixels. That puts it 27 pixels above mid-height, at y = 23.
    EXPECT_NEAR(screen[1].y, 50.f - 0.6f * 45.f, 1e-3f);
    // A key sits at the centre of its frame's cell.
    EXPECT_FLOAT_EQ(screen[3].x, 200.f + 3.f * 20.f + 10.f);
}

TEST_F(CurveRowTest, ScrollOneMovesElevenFramesLeftByElevenCellWidths) {
    EngineAppUtilities::setPlaybackRange(0, 10);
    row.setScale(20.f);
    row.rebuildCells();
    // Scroll is a fraction of the span: 1 times 1.1 times the 10-frame range times 20-pixel cells
    // gives an offset of -220 pixels.
    row.setScroll(1.f);
    EXPECT_FLOAT_EQ(row.getScrollOffset(), -1.1f * 10.f * 20.f);
}

TEST_F(CurveRowTest, AHandleWithinReachWinsThePickOverItsKey) {
    // The incoming handle of key 1 sits a few pixels before the key.
    auto curve = curveThrough({{0, 0}, {2, 0}, {5.8f, 5}, {6, 5}});
    rowOver(curve.get());
    // Origin y 20 is the origin that viewPointOf's flip assumes, so the converted press lands on
    // the drawn point.
    row.origin = {0.f, 20.f};
    const std::vector<glm::vec2> screen = row.computeScreenPoints();
    // This guards the setup: the handle at frame 5.8 must lie within pick reach of the key at
    // frame 6. Otherwise the pick below could choose the handle for some other reason.
    ASSERT_LT(glm::length(screen[2] - screen[3]), 7.5f);
    // The press lands exactly on key 3, yet handle 2 is selected, so a handle within reach takes
    // priority over a key.
    row.pickPoint(viewPointOf(screen[3]), 0.f);
    EXPECT_EQ(row.getSelectedIndex(), 2);
    // Far from any handle, the key itself is picked.
    row.pickPoint(viewPointOf(screen[0]), 0.f);
    EXPECT_EQ(row.getSelectedIndex(), 0);
    // Nothing within reach: no selection.
    row.pickPoint(viewPointOf(screen[0] + glm::vec2(0.f, 30.f)), 0.f);
    EXPECT_EQ(row.getSelectedIndex(), -1);
}

TEST_F(CurveRowTest, FirstPressSelectsAndOnlyTheSecondPressOnThePointDrags) {
    auto curve = curveThrough({{0, 0}, {3, 0}, {6, 6}, {9, 6}});
    rowOver(curve.get());
    const glm::vec2 keyPoint = viewPointOf(row.computeScreenPoints()[3]);
    // The first press only selects. The move that follows returns false and leaves the value at 6.
    row.pickPoint(keyPoint, 0.f);
    EXPECT_FALSE(row.moveSelectedPoint(0.f, 1.f));
    EXPECT_FLOAT_EQ(curve->getPoint(3).y, 6.f);
    // A second press on the same point arms the drag.
    row.pickPoint(keyPoint, 0.f);
    // The first argument moves along frames and the second along values. The 5 frames are dropped
    // for a key, while the 1 raises the value from 6 to 7.
    EXPECT_TRUE(row.moveSelectedPoint(5.f, 1.f));
    EXPECT_FLOAT_EQ(curve->getPoint(3).y, 7.f);
    // A key's frame never moves; the frame table follows at once.
    EXPECT_FLOAT_EQ(curve->getPoint(3).x, 9.f);
    // The last frame-table entry, frame 9, already reads 7 with no explicit rebuild.
    EXPECT_FLOAT_EQ(curve->getFrameTable().back().y, 7.f);

    // A one-key curve cannot be dragged.
    auto single = curveThrough({{4, 1}});
    WinSplineKnots lone;
    lone.setInterpolator(single.get());
    lone.rebuildCells();
    lone.setSize(600.f, 100.f);
    const glm::vec2 only = lone.computeScreenPoints()[0];
    // The lone row is sized but never fitted, and its single key sits at mid-height, 50 of 100.
    EXPECT_FLOAT_EQ(only.y, 50.f);
    // The row origin is 0 and its height 100, so the flip of 50 is 100 - 50 = 50, and the raw 50
    // serves as the view point.
    lone.pickPoint({only.x, 50.f}, 0.f);
    // Two presses arm a drag on a multi-key curve. Here the key is selected, but the move still
    // returns false.
    lone.pickPoint({only.x, 50.f}, 0.f);
    EXPECT_EQ(lone.getSelectedIndex(), 0);
    EXPECT_FALSE(lone.moveSelectedPoint(0.f, 1.f));
}

TEST_F(CurveRowTest, ADraggedHandleStopsAtItsNeighbour) {
    auto curve = curveThrough({{0, 0}, {3, 0}, {6, 6}, {9, 6}});
    rowOver(curve.get());
    const glm::vec2 handle = viewPointOf(row.computeScreenPoints()[1]);
    row.pickPoint(handle, 0.f);
    row.pickPoint(handle, 0.f);
    ASSERT_EQ(row.getSelectedIndex(), 1);
    // Handle 1 starts at frame 3. Moving it +50 stops at frame 6, the frame of point 2, and moving
    // it -50 stops at frame 0, key 0's frame.
    EXPECT_TRUE(row.moveSelectedPoint(50.f, 0.f));
    EXPECT_FLOAT_EQ(curve->getPoint(1).x, 6.f);
    EXPECT_TRUE(row.moveSelectedPoint(-50.f, 0.f));
    EXPECT_FLOAT_EQ(curve->getPoint(1).x, 0.f);
}

TEST_F(CurveRowTest, SamplingALongCurveCostsTheVisibleWidth) {
    EngineAppUtilities::setPlaybackRange(0, 999);
    auto curve = curveThrough({{0, 0}, {300, 0}, {700, 5}, {999, 5}});
    rowOver(curve.get());
    // The scale changes after rowOver has run, so the cells are rebuilt again before sampling, or
    // the samples would follow the old 20-pixel cells.
    row.setScale(90.f);
    row.rebuildCells();
    row.sampleCurve();
    // 999 frames of 90 pixels would be ~90,000 samples at one per pixel.
    EXPECT_LE(row.getCurveSamples().size(), 2u * 600u + 2u);
    EXPECT_GT(row.getCurveSamples().size(), 60u);
}

// This fixture inherits the row fixture's SetUp, so module tests also start from reset state with
// frames 0 to 20.
class CurveModuleTest : public CurveRowTest {};

TEST_F(CurveModuleTest, RowsStackFromTwentyUpwardWithAlternatingGreys) {
    auto first = holderWith({"c", "a", "b"});
    auto second = holderWith({"y", "x"});
    WinSplineControlsModule module;
    EXPECT_TRUE(module.addInterpolateManager(first.get()));
    EXPECT_TRUE(module.addInterpolateManager(second.get()));
    // Adding a holder a second time returns false and adds no rows, so five rows are built, not
    // seven.
    EXPECT_FALSE(module.addInterpolateManager(first.get()));
    module.buildEditors();
    const auto& rows = module.getEditors();
    // Rows are ordered by name within each holder ("c", "a", "b" becomes a, b, c), and holders
    // appear in the order they were added.
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string> names{"a", "b", "c", "x", "y"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_FLOAT_EQ(rows[i]->origin.y, 20.f + 100.f * static_cast<float>(i)) << i;
        EXPECT_EQ(rows[i]->getName(), names[i]);
        // Each holder's rows share one grey, and the next holder switches to the other grey:
        // 210/255 for the first holder and 172/255 for the second.
        EXPECT_FLOAT_EQ(rows[i]->getBackgroundColour().r, i < 3 ? 210.f / 255.f : 172.f / 255.f);
    }
    module.updateScaleHeight(1.f);
    // At scale-height 1 the row pitch is 420 pixels instead of 100, so row 1 starts at 20 + 420.
    EXPECT_FLOAT_EQ(rows[1]->origin.y, 20.f + 420.f);
    module.updateScaleHeight(0.f);
    module.setVerticalScroll(500.f);
    // With 100-pixel rows restored, a scroll of 500 maps to half of the five rows' total height,
    // 0.5 * 5 * 100 = 250, stored as -250.
    EXPECT_FLOAT_EQ(module.verticalScroll, -0.5f * 5.f * 100.f);
}

TEST_F(CurveModuleTest, DraggingUpOnTheScreenRaisesTheValue) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    WinSplineControlsModule module;
    module.addInterpolateManager(motor);
    module.buildEditors();
    module.setEditorsZoomAndScroll(0.f, 20.f);
    // All-rows mode with no focus name shows every row, so the "angle" row can be found below.
    module.setViewMode(WinSplineControlsModule::kModeAll, "");
    WinSplineKnots* angle = nullptr;
    for (const auto& row : module.getEditors()) {
        if (row->getName() == "angle") angle = row.get();
    }
    ASSERT_NE(angle, nullptr);
    angle->setSize(600.f, 100.f);
    angle->fitValueRange();
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(angle->getInterpolator());
    const float before = curve->getPoint(3).y;
    const glm::vec2 screen = angle->computeScreenPoints()[3];
    // This converts the row's top-down screen point into the module's y-upward view point, as
    // viewPointOf does in the row fixture.
    const glm::vec2 press(screen.x, angle->origin.y + angle->getHeight() - screen.y);
    // As with a single row, the first press selects key 3 and the second press arms the drag.
    module.mouseDown(press, 0.001f, 0.001f, 0.f);
    module.mouseDown(press, 0.001f, 0.001f, 0.f);
    // The drag state is set directly so the step has a known previous point. Going from -300 to
    // -290 is 10 pixels upward, because y grows upward.
    module.dragging = true;
    module.lastMousePoint = {500.f, -300.f};
    // Screen y counts upward: 10 pixels up.
    const auto flags = module.mouseDragged({500.f, -290.f}, true);
    EXPECT_TRUE(flags.keepTimer);
    EXPECT_FALSE(flags.finish);
    EXPECT_TRUE(module.changed);
    const float perPixel = angle->getDragFactors().second;
    // The second drag factor is the value change per pixel, so 10 pixels up should add 10 *
    // perPixel.
    EXPECT_NEAR(curve->getPoint(3).y, before + 10.f * perPixel, 1e-4f);
    EXPECT_GT(curve->getPoint(3).y, before);
    // During a drag the message shows the new value to three significant digits.
    EXPECT_EQ(module.message, floatToStringPrecision(curve->getPoint(3).y, 3));
    // A release clears the message and finishes.
    const auto released = module.mouseDragged({500.f, -290.f}, false);
    EXPECT_TRUE(released.finish);
    EXPECT_TRUE(module.message.empty());
}

TEST_F(CurveModuleTest, TheFrameMarkerHidesWhenTheCurrentFrameHasNoCell) {
    auto holder = holderWith({"a"});
    WinSplineControlsModule module;
    module.addInterpolateManager(holder.get());
    module.buildEditors();
    module.setEditorsZoomAndScroll(0.f, 20.f);
    EngineAppUtilities::setCurrentFrame(5);
    // Frame 5 with 20-pixel cells: 200 + 5 * 20 + 10 = 310, the centre of frame 5's cell.
    EXPECT_FLOAT_EQ(module.timeMarkerX(), 200.f + 5.f * 20.f + 10.f);
    // The range grows; the cells are those of the old range until rebuilt.
    EngineAppUtilities::setPlaybackRange(0, 100);
    EngineAppUtilities::setCurrentFrame(60);
    // The range has grown to 100, but the cells have not been rebuilt, so frame 60 has no cell.
    // The marker x comes back negative, which hides it.
    EXPECT_LT(module.timeMarkerX(), 0.f);
    EngineAppUtilities::setPlaybackRange(10, 100);
    EngineAppUtilities::setCurrentFrame(5 + 10);
    module.setEditorsZoomAndScroll(0.f, 20.f);
    // After the rebuild, cells count from the range start of 10. Frame 15 is then 5 cells in and
    // lands at the same 310 as frame 5 did when the range started at 0.
    EXPECT_FLOAT_EQ(module.timeMarkerX(), 200.f + 5.f * 20.f + 10.f);
}

TEST(curveModuleText, ValuesPrintWithThreeSignificantDigits) {
    // These results match %g-style formatting with precision 3: three significant digits, exponent
    // form once the integer part exceeds three digits, and trailing zeros dropped, as in "2".
    EXPECT_EQ(floatToStringPrecision(3.14159f, 3), "3.14");
    EXPECT_EQ(floatToStringPrecision(1234.5f, 3), "1.23e+03");
    EXPECT_EQ(floatToStringPrecision(2.f, 3), "2");
}

} // namespace

/*
 * Checks the two keyframe track types against exact expected values. The Bezier track keeps one
 * flat point list laid out key, handle, handle, key, so n keys take 1 + 3(n - 1) points. It
 * samples the curve into a frame table, one entry per whole frame, and getValueAt reads that table
 * by time, which atFrame derives from a frame and the track's dt. The fixed-value track maps
 * integer frames to integer values and is read stepwise. Nearly every edit is followed by reads of
 * the points, frame bounds, table size or values.
 */
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Turns a frame number into the time getValueAt expects by multiplying with the track's own dt;
// with dt 1/24, frame 12 becomes time 0.5.
float atFrame(const basicInterpolator& track, float frame)
{
    return track.getValueAt(frame * track.dt);
}

std::vector<glm::vec2> pts(std::initializer_list<glm::vec2> list)
{
    return std::vector<glm::vec2>(list);
}

} // namespace

TEST(bezierPathSplineInterpolator, TwoKeysMakeAStraightLineHeldOverTheFirstFrame)
{
    bezierPathSplineInterpolator track(0.f, 5.f);
    EXPECT_FALSE(track.limit);
    EXPECT_EQ(track.getKeyCount(), 1);
    EXPECT_EQ(atFrame(track, -100.f), 5.f);
    EXPECT_EQ(atFrame(track, 40.f), 5.f);

    track.setKeyValue(10.f, 15.f);
    // A second key makes a straight segment: both handles sit at (5, 10), the midpoint of (0, 5)
    // and (10, 15).
    EXPECT_EQ(track.getPoints(), pts({{0.f, 5.f}, {5.f, 10.f}, {5.f, 10.f}, {10.f, 15.f}}));
    EXPECT_EQ(track.getKeyCount(), 2);
    EXPECT_EQ(track.getFirstFrame(), 0);
    EXPECT_EQ(track.getLastFrame(), 10);
    EXPECT_EQ(track.getFrameTable().size(), 11u);
    struct frameCase {
        float frame;
        float value;
    };
    // Outside the keys the value clamps to 5 or 15. From frame 1 on it is 5 + frame along the
    // line, but below frame 1, including 0.99, it stays at 5.
    const frameCase cases[] = {{-3.f, 5.f}, {0.f, 5.f},   {0.5f, 5.f},   {0.99f, 5.f}, {1.f, 6.f},
                               {3.5f, 8.5f}, {7.f, 12.f}, {9.5f, 14.5f}, {10.f, 15.f}, {250.f, 15.f}};
    for (const frameCase& c : cases) {
        EXPECT_NEAR(atFrame(track, c.frame), c.value, 1e-4f) << "frame " << c.frame;
    }
}

TEST(bezierPathSplineInterpolator, SetKeyValueEditsWithinAThousandthElseAdds)
{
    bezierPathSplineInterpolator track(0.f, 5.f);
    track.setKeyValue(10.f, 15.f);
    // 9.9995 is within 0.001 of the key at 10, so that key's value becomes 25 while its frame
    // stays 10, and the handles move to the new midpoint (5, 15).
    track.setKeyValue(9.9995f, 25.f);
    EXPECT_EQ(track.getKeyCount(), 2);
    EXPECT_EQ(track.getPoint(3), glm::vec2(10.f, 25.f)) << "the key keeps its frame";
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 15.f)) << "a straight segment stays straight";
    EXPECT_NEAR(atFrame(track, 5.f), 15.f, 1e-4f);

    // 9.998 is 0.002 away, past the tolerance, so a third key is inserted and becomes point 3,
    // ahead of the key at 10.
    track.setKeyValue(9.998f, 1.f);
    EXPECT_EQ(track.getKeyCount(), 3);
    EXPECT_EQ(track.getPoint(3), glm::vec2(9.998f, 1.f));
}

TEST(bezierPathSplineInterpolator, NewKeysSplitSegmentsOrExtendTheEnds)
{
    bezierPathSplineInterpolator track(10.f, 0.f);
    track.setKeyValue(0.f, 10.f); // before the only key
    EXPECT_EQ(track.getPoints(), pts({{0.f, 10.f}, {5.f, 5.f}, {5.f, 5.f}, {10.f, 0.f}}));
    track.setKeyValue(-10.f, 0.f); // before the first
    track.setKeyValue(20.f, 0.f);  // after the last
    // The new key splits [0, 10] into two straight segments: handles at (2, 6), the midpoint of
    // (0, 10) and (4, 2), and at (7, 1), the midpoint of (4, 2) and (10, 0).
    track.setKeyValue(4.f, 2.f);   // splits [0, 10]
    ASSERT_EQ(track.getPoints().size(), 13u);
    EXPECT_EQ(track.getPoint(0), glm::vec2(-10.f, 0.f));
    EXPECT_EQ(track.getPoint(3), glm::vec2(0.f, 10.f));
    EXPECT_EQ(track.getPoint(4), glm::vec2(2.f, 6.f));
    EXPECT_EQ(track.getPoint(5), glm::vec2(2.f, 6.f));
    EXPECT_EQ(track.getPoint(6), glm::vec2(4.f, 2.f));
    EXPECT_EQ(track.getPoint(7), glm::vec2(7.f, 1.f));
    EXPECT_EQ(track.getPoint(8), glm::vec2(7.f, 1.f));
    EXPECT_EQ(track.getPoint(12), glm::vec2(20.f, 0.f));
    EXPECT_EQ(track.getFirstFrame(), -10);
    EXPECT_EQ(track.getLastFrame(), 20);
    EXPECT_NEAR(atFrame(track, 2.f), 6.f, 1e-4f);
}

TEST(bezierPathSplineInterpolator, ChangingAKeyKeepsSCurveHandlesWhereTheyAre)
{
    bezierPathSplineInterpolator track(0.f, 5.f);
    track.setKeyValue(10.f, 15.f);
    // Handle mode 0 on the first key levels the segment's handles with their keys, (5, 5) and (5,
    // 15), which gives an S curve.
    track.setHandleMode(0, false, 0);
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 5.f));
    EXPECT_EQ(track.getPoint(2), glm::vec2(5.f, 15.f));
    // A value edit re-centres the handles of a straight segment, but these stay where they are,
    // and only the key moves to 30.
    track.setKeyValue(10.f, 30.f);
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 5.f));
    EXPECT_EQ(track.getPoint(2), glm::vec2(5.f, 15.f));
    EXPECT_EQ(track.getPoint(3), glm::vec2(10.f, 30.f));
}

TEST(bezierPathSplineInterpolator, RemovingKeysJoinsNeighboursAndKeepsTheLastKey)
{
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.setKeyValue(10.f, 10.f);
    track.setKeyValue(20.f, 0.f);
    // Key index 1 is the middle key; its neighbours are joined by one straight segment with
    // handles at (10, 0), the midpoint of (0, 0) and (20, 0).
    EXPECT_TRUE(track.removeKey(1, true));
    EXPECT_EQ(track.getPoints(), pts({{0.f, 0.f}, {10.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}}));
    EXPECT_NEAR(atFrame(track, 10.f), 0.f, 1e-5f);

    EXPECT_FALSE(track.removeKey(1, false)) << "a handle's index";
    EXPECT_FALSE(track.removeKey(4, true));
    EXPECT_FALSE(track.removeKey(-1, true));
    // With false the index counts points, and point 3 is the last key, so it is removed and a lone
    // key leaves the frame table empty.
    EXPECT_TRUE(track.removeKey(3, false));
    EXPECT_EQ(track.getPoints(), pts({{0.f, 0.f}}));
    EXPECT_TRUE(track.getFrameTable().empty());
    EXPECT_FALSE(track.removeKey(0, true)) << "the only key stays";
    EXPECT_EQ(track.getKeyCount(), 1);

    bezierPathSplineInterpolator ends(0.f, 1.f);
    ends.setKeyValue(10.f, 2.f);
    ends.setKeyValue(20.f, 3.f);
    EXPECT_TRUE(ends.removeKey(0, true));
    EXPECT_EQ(ends.getPoint(0), glm::vec2(10.f, 2.f));
    EXPECT_TRUE(ends.removeKey(3, false));
    EXPECT_EQ(ends.getPoints(), pts({{10.f, 2.f}}));
}

TEST(bezierPathSplineInterpolator, ShortSegmentAddsNoSampleAndIndexStaysConsecutive)
{
    bezierPathSplineInterpolator track(0.f, 0.f);
    // The segment from 0 to 0.5 contributes no sample, so the table holds ten entries ending with
    // the last key (10, 2), and getLastFrame reads 9.
    track.setKeyValue(0.5f, 1.f);
    track.setKeyValue(10.f, 2.f);
    EXPECT_EQ(track.getFirstFrame(), 0);
    EXPECT_EQ(track.getLastFrame(), 9);
    EXPECT_EQ(track.getFrameTable().size(), 10u);
    EXPECT_EQ(track.getFrameTable().back(), glm::vec2(10.f, 2.f));
    // the first sample is the start of the first segment that has one
    EXPECT_EQ(atFrame(track, -5.f), 1.f);
    EXPECT_EQ(atFrame(track, 50.f), 2.f);
}

TEST(bezierPathSplineInterpolator, KeyLookupsUseTheirTolerances)
{
    bezierPathSplineInterpolator track(0.f, 1.f);
    track.setKeyValue(10.f, 3.f);
    EXPECT_EQ(track.getKeyPointIndexAtFrame(10.00004f), 3);
    EXPECT_EQ(track.getKeyPointIndexAtFrame(10.0001f), -1);
    EXPECT_FALSE(track.findKeyAtFrame(5.f));
    EXPECT_EQ(track.getPointValueAtFrame(5.f), 2.f) << "a handle counts";
    EXPECT_EQ(track.getPointValueAtFrame(7.f), 0.f);
    // Keys the curve's value at frame 4: on the line from 1 to 3 over ten frames that is 1 + 0.2 ×
    // 4 = 1.8, and the new key becomes point 3.
    track.keyCurrentValue(4.f);
    EXPECT_EQ(track.getKeyCount(), 3);
    EXPECT_NEAR(track.getPoint(3).y, 1.8f, 1e-4f);
}

TEST(bezierPathSplineInterpolator, HandleEditsStayInsideTheirSegment)
{
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.setKeyValue(10.f, 10.f);
    // movePoint adds the offsets, so y goes from 5 to 7, while x is held at 5, the x of the next
    // point (handle 2).
    track.movePoint(1, 100.f, 2.f);
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 7.f)) << "limited by the next point";
    track.movePoint(2, -100.f, 0.f);
    EXPECT_EQ(track.getPoint(2).x, 5.f) << "limited by the previous point";
    track.movePoint(3, 4.f, 1.f);
    EXPECT_EQ(track.getPoint(3), glm::vec2(10.f, 11.f)) << "a key's frame never moves";
    track.movePoint(9, 1.f, 1.f); // outside: nothing

    track.getPoints()[1].x = -3.f;
    track.getPoints()[2].x = 12.f;
    track.fixHandles();
    EXPECT_EQ(track.getPoint(1).x, 5.f);
    EXPECT_EQ(track.getPoint(2).x, 5.f);
    track.getPoints()[1].x = 8.f;
    track.getPoints()[2].x = 2.f;
    track.fixHandles();
    EXPECT_EQ(track.getPoint(1).x, 5.f);
    EXPECT_EQ(track.getPoint(2).x, 5.f);

    // Puts key 0's outgoing handle on the straight line: the midpoint of (0, 0) and the key now at
    // (10, 11) is (5, 5.5).
    track.setLinearHandles(0, false);
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 5.5f));
    track.setLinearHandles(0, true); // no segment before the first key
    track.setLinearHandles(1, false); // not a key
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 5.5f));
}

TEST(bezierPathSplineInterpolator, SmoothModeContinuesTheIncomingSlope)
{
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.setKeyValue(10.f, 10.f);
    track.setKeyValue(30.f, 0.f);
    track.setHandleMode(3, false, 1);
    // incoming handle (5, 5): slope 1; half the next segment is 10 frames
    EXPECT_EQ(track.getPoint(4), glm::vec2(20.f, 20.f));
    EXPECT_EQ(track.getPoint(5), glm::vec2(20.f, 20.f));
    track.setHandleMode(0, false, 1); // the first key has no incoming handle
    EXPECT_EQ(track.getPoint(1), glm::vec2(5.f, 5.f));
}

TEST(bezierPathSplineInterpolator, CorruptFramesCannotBlowUpTheFrameTable)
{
    const std::vector<glm::vec2> corrupt[] = {
        pts({{0.f, 0.f}, {1.f, 1.f}, {2.f, 2.f}, {1e9f, 3.f}}),
        pts({{NAN, 0.f}, {1.f, 1.f}, {2.f, 2.f}, {3.f, 3.f}}),
        pts({{0.f, 0.f}, {1.f, 1.f}, {2.f, 2.f}, {INFINITY, 3.f}}),
        pts({{-3e9f, 4.f}, {1.f, 1.f}, {2.f, 2.f}, {3.f, 3.f}}),
    };
    for (const auto& points : corrupt) {
        bezierPathSplineInterpolator track(0.f, 0.f);
        track.getPoints() = points;
        vxtest::StdoutCapture out;
        // The rebuild rejects such frames: it prints its error and leaves the table empty, and
        // lookups then return the first point's value.
        track.rebuildFrameTable();
        EXPECT_TRUE(out.contains("ERROR! bezierPathSplineInterpolator::rebuildFrameTable() - key frames out of range!"));
        EXPECT_TRUE(track.getFrameTable().empty());
        EXPECT_EQ(atFrame(track, 5.f), points[0].y);
    }
    bezierPathSplineInterpolator backwards(0.f, 0.f);
    backwards.getPoints() = pts({{10.f, 1.f}, {5.f, 2.f}, {5.f, 2.f}, {0.f, 3.f}});
    backwards.rebuildFrameTable();
    // keys out of order sample nothing: the table is the last key alone
    EXPECT_EQ(backwards.getFrameTable().size(), 1u);
    EXPECT_EQ(atFrame(backwards, 4.f), 3.f);
    EXPECT_EQ(atFrame(backwards, 40.f), 3.f);
}

TEST(bezierPathSplineInterpolator, StepAdvancesOneFrameWhateverTheTimeStep)
{
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.setKeyValue(100.f, 100.f);
    track.dt = 1.f / 24.f;
    track.setTime(12.f);
    // step yields the value at frame 12 and moves t on by one frame, so the next step yields 13
    // and t / dt ends at 14.
    track.step();
    EXPECT_NEAR(track.value, 12.f, 1e-3f);
    track.step();
    EXPECT_NEAR(track.value, 13.f, 1e-3f);
    EXPECT_NEAR(track.t / track.dt, 14.f, 1e-3f);
    for (int i = 0; i < 200; ++i) track.step();
    EXPECT_EQ(track.value, 100.f) << "no limit at t = 1";
}

TEST(bezierPathSplineInterpolator, CopyFromTakesTheCurveButNotTheClock)
{
    bezierPathSplineInterpolator a(0.f, 0.f);
    a.setKeyValue(10.f, 5.f);
    bezierPathSplineInterpolator b(3.f, 3.f);
    b.dt = 0.5f;
    b.kindTag = 7;
    // copyFrom copies the points and the frame table, so the last frame becomes 10, but b keeps
    // its dt of 0.5 and kindTag 7.
    b.copyFrom(a);
    EXPECT_EQ(b.getPoints(), a.getPoints());
    EXPECT_EQ(b.getFrameTable(), a.getFrameTable());
    EXPECT_EQ(b.getLastFrame(), 10);
    EXPECT_EQ(b.dt, 0.5f);
    EXPECT_EQ(b.kindTag, 7);
    b.resetWithKey(2.f, 9.f);
    EXPECT_EQ(b.getPoints(), pts({{2.f, 9.f}}));
    EXPECT_TRUE(b.getFrameTable().empty());
}

TEST(fixedValueInterpolator, SteppedLookupRoundsOnlyForTheExactKey)
{
    fixedValueInterpolator track;
    EXPECT_FALSE(track.limit);
    EXPECT_EQ(atFrame(track, 3.f), 0.f);
    track.setKeyValue(2, 7);
    track.setKeyValue(5, 9);
    struct frameCase {
        float frame;
        float value;
    };
    // The frame is rounded to the nearest whole frame, and a key on that frame is used: 1.9 gives
    // 7, and 4.5 and 4.6 give 9. Otherwise the last key at or before the frame is used, so 4.4
    // gives 7, and any frame before all keys gives 0.
    const frameCase cases[] = {{-1.f, 0.f}, {1.9f, 7.f}, {2.f, 7.f}, {4.4f, 7.f},
                               {4.5f, 9.f}, {4.6f, 9.f}, {5.f, 9.f}, {1e12f, 9.f}};
    for (const frameCase& c : cases) {
        EXPECT_EQ(atFrame(track, c.frame), c.value) << "frame " << c.frame;
    }
    EXPECT_EQ(atFrame(track, 1.4f), 0.f) << "nothing before 1.4, and 1 has no key";
    EXPECT_EQ(track.getValueAt(NAN), 0.f);
    EXPECT_TRUE(track.hasKey(5));
    EXPECT_TRUE(track.removeKey(5));
    EXPECT_FALSE(track.removeKey(5));
    EXPECT_EQ(atFrame(track, 40.f), 7.f);
}

TEST(fixedValueInterpolator, ShiftKeysLetsTheLaterOldKeyWin)
{
    struct shiftCase {
        std::map<int32_t, int32_t> before;
        int32_t first, last, delta;
        std::map<int32_t, int32_t> after;
    };
    // shiftKeys moves the keys whose frames lie in [first, last] by delta. In the last case key 10
    // moves onto 15, which lies outside the range and stays, so its value 2 is kept and the moved
    // value 1 is dropped.
    const shiftCase cases[] = {
        {{{10, 1}, {15, 2}, {22, 3}}, 10, 20, 5, {{15, 1}, {20, 2}, {22, 3}}},
        {{{10, 1}, {15, 2}}, 10, 15, 5, {{15, 1}, {20, 2}}},
        {{{10, 1}, {15, 2}}, 0, 10, 5, {{15, 2}}},
    };
    for (const shiftCase& c : cases) {
        fixedValueInterpolator track;
        track.getKeyMap() = c.before;
        track.shiftKeys(c.first, c.last, c.delta);
        EXPECT_EQ(track.getKeyMap(), c.after);
    }
}

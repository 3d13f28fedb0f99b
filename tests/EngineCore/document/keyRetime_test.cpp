/*
 * Tests moving selected keys in time: shiftGlobalKnots moves them by a whole-frame offset and
 * retimeGlobalKnots scales their spacing about the first or last selected key, on both curve and
 * stepped rows of the pane's motors. A move is all or nothing: if any selected key would land on
 * or pass an unselected key of its own row, or go below frame 0, nothing changes, a boundary
 * message is printed and no checkpoint is taken. An accepted edit takes exactly one undo
 * checkpoint.
 */
#include "EngineCore/document/keyRetime.h"

#include "tests/EngineCore/document/keyRows.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace EngineAppUtilities;
using namespace keyrows;

namespace {

// Reads the same undo stack the clipboard tests count.
size_t checkpoints() { return getUndoStackSize(2); }

} // namespace

// ---- Shifting ----------------------------------------------------------------------

struct shiftCase {
    std::vector<float> keys;
    // Frames of the keys whose records are passed; the other keys are unselected and bound the
    // move.
    std::vector<float> selected;
    int offset;
    bool accepted;
    std::vector<float> after;  // the curve's key frames afterwards
};

class shiftCurveKeys : public ::testing::TestWithParam<shiftCase> {};

TEST_P(shiftCurveKeys, MovesUpToButNeverOntoAnUnselectedKeyNorBelowFrameZero)
{
    const shiftCase& c = GetParam();
    freshState(1);
    meshBonesMotor* motor = addMotor(0, c.keys);
    vxtest::StdoutCapture out;
    // With keys 0, 10, 20, 30 and 10 and 20 selected, +9 takes 20 to 29, one short of the
    // unselected 30, while +10 would land on it and is refused; -9 and -10 do the same against key
    // 0.
    EXPECT_EQ(shiftGlobalKnots(c.offset, paneMotors(), curveRecords(motor, "angle", c.selected)), c.accepted);
    EXPECT_EQ(out.contains("Exceeded the global time boundaries"), !c.accepted);
    EXPECT_EQ(keyFrames(curveOf(motor)), c.after);
    // The curve's points must also stay in frame order after the move.
    EXPECT_TRUE(pointsInOrder(curveOf(motor)));
    // One checkpoint for an edit, none for a refusal.
    EXPECT_EQ(checkpoints(), c.accepted ? 1u : 0u);
}

// In the gap cases, +10 would put 10 on the unselected 20 and 30 on 40, and -10 would put 10 on 0,
// so both are refused although +5 fits.
INSTANTIATE_TEST_SUITE_P(
    keyRetime, shiftCurveKeys,
    ::testing::Values(
        shiftCase{{0, 10, 20, 30}, {10, 20}, 9, true, {0, 19, 29, 30}},
        shiftCase{{0, 10, 20, 30}, {10, 20}, 10, false, {0, 10, 20, 30}},
        shiftCase{{0, 10, 20, 30}, {10, 20}, -9, true, {0, 1, 11, 30}},
        shiftCase{{0, 10, 20, 30}, {10, 20}, -10, false, {0, 10, 20, 30}},
        // No key before: frame 0 is the floor.
        shiftCase{{5, 10}, {5}, -5, true, {0, 10}},
        shiftCase{{5, 10}, {5}, -6, false, {5, 10}},
        // No key after: no ceiling.
        shiftCase{{0, 10}, {10}, 5000, true, {0, 5010}},
        // A gap in the selection: the unselected key between bounds both keys.
        shiftCase{{0, 10, 20, 30, 40}, {10, 30}, 5, true, {0, 15, 20, 35, 40}},
        shiftCase{{0, 10, 20, 30, 40}, {10, 30}, 10, false, {0, 10, 20, 30, 40}},
        shiftCase{{0, 10, 20, 30, 40}, {10, 30}, -10, false, {0, 10, 20, 30, 40}}));

TEST(keyRetime, RefusedShiftPrintsTheRowsLimitsAndTheOffendingTime)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {0, 10, 20, 30});
    const std::vector<globalKnotCopyData> records = curveRecords(motor, "angle", {10, 20});
    // getKnotMoveLimits gives the limits the refusal message prints; the refused +10 takes the
    // last selected key from 20 to 30, the unselected neighbour, which is the value the message
    // names.
    const std::pair<float, float> limits = getKnotMoveLimits(curveOf(motor), records);
    // The point before the first selected key; the last record is a handle,
    // so the playback end stays the upper limit.
    EXPECT_FLOAT_EQ(limits.first, curveOf(motor)->getPoint(2).x);
    EXPECT_FLOAT_EQ(limits.second, 280.f);
    vxtest::StdoutCapture out;
    ASSERT_FALSE(shiftGlobalKnots(10, paneMotors(), records));
    std::ostringstream expected;
    expected << "EngineAppUtilities::retimeGlobalKnots() - Exceeded the global time boundaries. Min is: "
             << limits.first << " and Max is: 280 while the current value is: 30";
    EXPECT_TRUE(out.contains(expected.str())) << out.text();
}

TEST(keyRetime, EachRowIsLimitedByItsOwnNeighbours)
{
    freshState(2);
    // Row A's selection spans 10 to 40; row B's key 20 sits just before its
    // unselected key 25, inside that span.
    meshBonesMotor* a = addMotor(0, {10, 40});
    meshBonesMotor* b = addMotor(1, {0, 20, 25});
    // Records from both rows go in one call. Row B's 20 moved by 5 would land on its own
    // unselected 25, so the whole call is refused and row A is untouched too; by 4 it fits, giving
    // 24 in B and 14 and 44 in A. A's span over 25 does not matter because limits are taken row by
    // row.
    std::vector<globalKnotCopyData> records = curveRecords(a, "angle", {10, 40});
    const std::vector<globalKnotCopyData> rowB = curveRecords(b, "angle", {20});
    records.insert(records.end(), rowB.begin(), rowB.end());

    vxtest::StdoutCapture out;
    EXPECT_FALSE(shiftGlobalKnots(5, paneMotors(), records));
    EXPECT_EQ(keyFrames(curveOf(b)), (std::vector<float>{0, 20, 25}));
    EXPECT_EQ(keyFrames(curveOf(a)), (std::vector<float>{10, 40}));
    EXPECT_TRUE(shiftGlobalKnots(4, paneMotors(), records));
    EXPECT_EQ(keyFrames(curveOf(b)), (std::vector<float>{0, 24, 25}));
    EXPECT_EQ(keyFrames(curveOf(a)), (std::vector<float>{14, 44}));
}

TEST(keyRetime, ShiftedHandlesKeepTheirDistanceToTheirKey)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {0, 10, 40});
    // Key 10 is point 3 here, with three points per key; its handles, points 4 and 5, are set to
    // 13 and 31, and after a shift of 3 they read 16 and 34, each keeping its offset from the key.
    curveOf(motor)->getPoints()[4].x = 13.f;
    curveOf(motor)->getPoints()[5].x = 31.f;
    ASSERT_TRUE(shiftGlobalKnots(3, paneMotors(), curveRecords(motor, "angle", {10})));
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(3).x, 13.f);
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(4).x, 16.f);
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(5).x, 34.f);
}

TEST(keyRetime, ShiftingSteppedKeysMovesOnlyTheSelectedOnesAndLosesNone)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {}, {10, 20, 30, 40});
    // 10 and 30 selected, 20 between them is not.
    ASSERT_TRUE(shiftGlobalKnots(5, paneMotors(), trackRecords(motor, "posX", {10, 30})));
    // The selected 10 and 30 move to 15 and 35 with their values 1 and 3, and the unselected 20
    // and 40 keep their frames and values, so no key is overwritten.
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{15, 1}, {20, 2}, {35, 3}, {40, 4}}));

    // Onto an unselected key: refused like a curve key.
    vxtest::StdoutCapture out;
    // 15 plus 5 is 20, an unselected key, so nothing moves.
    EXPECT_FALSE(shiftGlobalKnots(5, paneMotors(), trackRecords(motor, "posX", {15})));
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{15, 1}, {20, 2}, {35, 3}, {40, 4}}));

    // Adjacent selected keys moving onto each other's frames keep their values.
    ASSERT_TRUE(shiftGlobalKnots(-1, paneMotors(), trackRecords(motor, "posX", {15, 20})));
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{14, 1}, {19, 2}, {35, 3}, {40, 4}}));
}

TEST(keyRetime, RecordsOfChannelsNotShownAreSkippedAndAloneChangeNothing)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {0, 10});
    std::vector<globalKnotCopyData> records = curveRecords(motor, "angle", {10});
    for (globalKnotCopyData& record : records) record.holderName = "gone";
    // A shift skips records whose holder is not shown; with only those, nothing changes, no
    // checkpoint is taken and the document stays unmodified. Adding the real records makes the
    // same call move 10 to 13.
    EXPECT_FALSE(shiftGlobalKnots(3, paneMotors(), records));
    EXPECT_EQ(checkpoints(), 0u);
    EXPECT_FALSE(isDocumentModified());

    const std::vector<globalKnotCopyData> own = curveRecords(motor, "angle", {10});
    records.insert(records.end(), own.begin(), own.end());
    EXPECT_TRUE(shiftGlobalKnots(3, paneMotors(), records));
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0, 13}));
}

// ---- Retiming ----------------------------------------------------------------------

struct retimeCase {
    std::vector<float> keys;  // all selected
    bool fromEnd;
    float factor;
    std::vector<float> after;
};

class retimeCurveKeys : public ::testing::TestWithParam<retimeCase> {};

TEST_P(retimeCurveKeys, ScalesAboutThePivotOntoWholeFramesAtLeastOneApart)
{
    const retimeCase& c = GetParam();
    freshState(1);
    meshBonesMotor* motor = addMotor(0, c.keys);
    // All keys are selected, so the pivot is the first key, or the last with fromEnd, and each
    // key's distance from it is scaled and rounded to a whole frame.
    ASSERT_TRUE(retimeGlobalKnots(paneMotors(), curveRecords(motor, "angle", c.keys), c.fromEnd, c.factor));
    EXPECT_EQ(keyFrames(curveOf(motor)), c.after);
    EXPECT_TRUE(pointsInOrder(curveOf(motor)));
    EXPECT_EQ(checkpoints(), 1u);
}

// From the start, 10, 20, 30 by 0.5 gives 10, 15, 20; from the end by 1.5 it gives 30 - 30 = 0 and
// 30 - 15 = 15. For 10, 12, 14 by 0.1 the frames 10.2 and 10.4 would round onto 10, so keys are
// kept one frame apart as 10, 11, 12. A factor of 0.05 is raised to 0.1 and 1000 lowered to 100,
// so 11 goes to 10 + 100 = 110.
INSTANTIATE_TEST_SUITE_P(keyRetime, retimeCurveKeys,
                         ::testing::Values(retimeCase{{10, 20, 30}, false, 0.5f, {10, 15, 20}},
                                           retimeCase{{10, 20, 30}, false, 2.f, {10, 30, 50}},
                                           retimeCase{{10, 20, 30}, true, 0.5f, {20, 25, 30}},
                                           retimeCase{{10, 20, 30}, true, 1.5f, {0, 15, 30}},
                                           retimeCase{{10, 12, 14}, false, 0.1f, {10, 11, 12}},
                                           retimeCase{{10, 12, 14}, true, 0.1f, {12, 13, 14}},
                                           // Factors kept to [0.1, 100].
                                           retimeCase{{10, 12, 14}, false, 0.05f, {10, 11, 12}},
                                           retimeCase{{10, 11}, false, 1000.f, {10, 110}}));

TEST(keyRetime, RetimePastAnUnselectedKeyOrFrameZeroIsRefused)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {10, 20, 30, 35});
    vxtest::StdoutCapture out;
    // From the start, doubling puts 30 at 50, past the unselected 35; from the end, 10 lands at 30
    // - 40 = -10, below frame 0. The message names each offending frame.
    EXPECT_FALSE(retimeGlobalKnots(paneMotors(), curveRecords(motor, "angle", {10, 20, 30}), false, 2.f));
    EXPECT_FALSE(retimeGlobalKnots(paneMotors(), curveRecords(motor, "angle", {10, 20, 30}), true, 2.f));
    EXPECT_TRUE(out.contains("while the current value is: 50"));
    EXPECT_TRUE(out.contains("while the current value is: -10"));
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{10, 20, 30, 35}));
    EXPECT_EQ(checkpoints(), 0u);
}

TEST(keyRetime, ThreeRecordGroupsAreScaledOnce)
{
    freshState(1);
    // One curve key with its two handles, and three stepped keys.
    meshBonesMotor* motor = addMotor(0, {10, 50}, {10, 20, 30});
    curveOf(motor)->getPoints()[1].x = 20.f;
    curveOf(motor)->getPoints()[2].x = 30.f;
    std::vector<globalKnotCopyData> records = curveRecords(motor, "angle", {10});
    ASSERT_EQ(records.size(), 3u);
    const std::vector<globalKnotCopyData> steps = trackRecords(motor, "posX", {10, 20, 30});
    records.insert(records.end(), steps.begin(), steps.end());

    ASSERT_TRUE(retimeGlobalKnots(paneMotors(), records, false, 0.5f));
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(0).x, 10.f);
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(1).x, 15.f);
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(2).x, 20.f);
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{10, 1}, {15, 2}, {20, 3}}));
}

TEST(keyRetime, RowWithAGapInItsSelectionWritesEachKeyBackToItself)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {0, 10, 20, 30, 40, 50});
    const float unselectedValue = curveOf(motor)->getPoint(6).y;
    // With 10 and 30 selected and the pivot at 10, 30 goes to 10 + 20 * 1.2 = 34, while the
    // unselected 20 between them keeps its frame and, at point 6, its value.
    ASSERT_TRUE(retimeGlobalKnots(paneMotors(), curveRecords(motor, "angle", {10, 30}), false, 1.2f));
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0, 10, 20, 34, 40, 50}));
    EXPECT_FLOAT_EQ(curveOf(motor)->getPoint(6).y, unselectedValue);
    EXPECT_TRUE(pointsInOrder(curveOf(motor)));
}

TEST(keyRetime, RetimingSteppedKeysKeepsTheUnselectedOnesBetweenAndAfter)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {}, {10, 20, 30, 40, 60});
    // 10, 30 and 40 selected; 20 lies inside the selection, 60 after it.
    ASSERT_TRUE(retimeGlobalKnots(paneMotors(), trackRecords(motor, "posX", {10, 30, 40}), false, 1.25f));
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{10, 1}, {20, 2}, {35, 3}, {48, 4}, {60, 6}}));

    // Squeezed together, selected stepped keys stay one frame apart.
    freshState(1);
    motor = addMotor(0, {}, {10, 11, 12, 13});
    // Four keys one frame apart scaled by 0.1 would all round to 10; the one-frame minimum keeps
    // all four.
    ASSERT_TRUE(retimeGlobalKnots(paneMotors(), trackRecords(motor, "posX", {10, 11, 12, 13}), false, 0.1f));
    EXPECT_EQ(keysOf(trackOf(motor)).size(), 4u);
}

TEST(keyRetime, RetimeRefusesKeysWhoseChannelIsNotShown)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {0, 10, 20});
    std::vector<globalKnotCopyData> records = curveRecords(motor, "angle", {10, 20});
    // Unlike a shift, which skips records of channels not shown, a retime refuses the whole call
    // when any record's channel is not shown.
    records.front().holderName = "gone";
    vxtest::StdoutCapture out;
    EXPECT_FALSE(retimeGlobalKnots(paneMotors(), records, false, 2.f));
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(checkpoints(), 0u);
}

TEST(keyRetime, NearestKeySearchIsStrictAndReportsNoneWithTheFloatLimits)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {0, 10, 20}, {0, 10, 20});
    struct probe {
        bool before;
        float frame;
        float expected;
    };
    // Curve and stepped keys sit at 0, 10 and 20, and both searches are strict, so from 10 they
    // give 0 and 20, never 10. With nothing before 0 the result is the negated smallest normal
    // float, with nothing after 20 the largest float, and from 10.5 the key before is 10.
    const probe probes[] = {{true, 10.f, 0.f}, {false, 10.f, 20.f}, {true, 0.f, -1.1754944e-38f},
                            {false, 20.f, 3.4028235e38f}, {true, 10.5f, 10.f}};
    for (const probe& p : probes) {
        EXPECT_EQ(findNearestKnotTime(curveOf(motor), p.before, p.frame), p.expected) << p.frame;
        EXPECT_EQ(findNearestKeyTime(trackOf(motor), p.before, p.frame), p.expected) << p.frame;
    }
}

/*
 * Tests the two clipboards: one holds motor channel values by name, taken at a frame and pasted
 * into the same-named channels of another motor; the other holds knot records, keys with their
 * handles, pasted at a frame onto rows shown in the pane. The keyrows helpers build a fresh state
 * with bones and motors and produce the records and key lists the checks compare. Undo checkpoints
 * are counted with getUndoStackSize and edits are seen through isDocumentModified.
 */
#include "EngineCore/document/keyClipboards.h"

#include "tests/EngineCore/document/keyRows.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace EngineAppUtilities;
using namespace keyrows;

// ---- Motor-value clipboard -----------------------------------------------------------

TEST(keyClipboards, ValuesPastedIntoAMotorWithOnlySomeOfThemCountThoseFound)
{
    freshState(1);
    interpolatorManager source;
    // Both channels are keyed at frame 10, so copying at 10 picks up 1.5 under a and 2.7 under b.
    source.setInterpolator("a", std::make_unique<bezierPathSplineInterpolator>(10.f, 1.5f));
    source.setInterpolator("b", std::make_unique<bezierPathSplineInterpolator>(10.f, 2.7f));
    vxtest::StdoutCapture out;
    fillGlobalCopyMotorValues(&source, 10.f);
    EXPECT_TRUE(out.contains("EngineAppUtilities::fillGlobalCopyMotorValues() - Now has: 2 copied values."));
    EXPECT_EQ(getCopiedMotorValues().size(), 2u);

    interpolatorManager onlyB;
    onlyB.setInterpolator("b", std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    interpolatorManager steppedB;
    steppedB.setInterpolator("b", std::make_unique<fixedValueInterpolator>());
    // Each target has only channel b, so each paste counts one value; a has nowhere to go and is
    // not counted.
    EXPECT_EQ(pasteGlobalCopyMotorValues(&onlyB, 20.f), 1);
    EXPECT_EQ(pasteGlobalCopyMotorValues(&steppedB, 20.f), 1);
    const auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(onlyB.getInterpolator("b"));
    // The pasted value becomes a key at frame 20 on the target curve.
    ASSERT_GE(curve->getKeyPointIndexAtFrame(20.f), 0);
    EXPECT_FLOAT_EQ(curve->getPointValueAtFrame(20.f), 2.7f);
    // A stepped track keeps whole values.
    EXPECT_EQ(dynamic_cast<fixedValueInterpolator*>(steppedB.getInterpolator("b"))->getKeyMap().at(20), 2);
}

TEST(keyClipboards, CopyAndPasteBySelectionNeedAMotorOfTheKind)
{
    freshState(2);
    meshBonesMotor* source = addMotor(0, {0, 20});
    meshBonesMotor* target = addMotor(1, {0});
    // Region kind with no region selected: nothing copied.
    EXPECT_EQ(copySelectedMotorValues(1, 10), 0);
    EXPECT_EQ(copySelectedMotorValues(0, 10), 0);

    // Kind 0 reads the selected bone motor, so with none selected the call above copied nothing;
    // once one is selected, every channel of the source is copied.
    setSelectedBoneMotor(source);
    const int copied = copySelectedMotorValues(0, 10);
    EXPECT_EQ(copied, static_cast<int>(source->getInterpolatorNames().size()));
    // The copied value is the curve sampled at frame 10 scaled by its dt, between the keys at 0
    // and 20, so copying needs no key at the frame.
    EXPECT_FLOAT_EQ(getCopiedMotorValues().at("angle"), curveOf(source)->getValueAt(10.f * curveOf(source)->dt));

    // No motor for the kind: nothing pasted, no checkpoint.
    EXPECT_EQ(pasteSelectedMotorValues(1, 30), 0);
    EXPECT_EQ(getUndoStackSize(2), 0u);

    setSelectedBoneMotor(target);
    // A successful paste records a single undo checkpoint for all channels together and keys the
    // target at frame 30 with the copied values.
    EXPECT_EQ(pasteSelectedMotorValues(0, 30), copied);
    EXPECT_EQ(getUndoStackSize(2), 1u);
    EXPECT_FLOAT_EQ(curveOf(target)->getPointValueAtFrame(30.f), getCopiedMotorValues().at("angle"));
}

// ---- Knot clipboard ----------------------------------------------------------------

struct pasteCase {
    // Frame passed to the paste, before any clamping.
    int frame;
    float firstKey;  // where the key copied at 12 lands
};

class pasteKnots : public ::testing::TestWithParam<pasteCase> {};

TEST_P(pasteKnots, EarliestKeyLandsOnTheFrameClampedToThePlaybackRange)
{
    // Key 12's two handles are moved to 13 and 16, offsets of +1 and +4 that must survive the
    // paste. Copying keys 12 and 18 and pasting at 40 puts them at 40 and 46; at 500 the earliest
    // key is clamped to the playback end 280, at -30 to frame 0, and the other key follows six
    // frames later.
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {12, 18});
    curveOf(motor)->getPoints()[1].x = 13.f;
    curveOf(motor)->getPoints()[2].x = 16.f;
    setCopiedKnots(curveRecords(motor, "angle", {12, 18}));
    // With no target records the copied row goes back to its own motor, so the curve keeps its
    // original keys and gains the pasted pair.
    ASSERT_TRUE(pasteGlobalKnotsAtTime(GetParam().frame, paneMotors(), {}, true));

    const float first = GetParam().firstKey;
    bezierPathSplineInterpolator* curve = curveOf(motor);
    std::vector<float> expected{12, 18, first, first + 6};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keyFrames(curve), expected);
    // Each handle keeps its distance to its key.
    const int key = curve->getKeyPointIndexAtFrame(first);
    EXPECT_FLOAT_EQ(curve->getPoint(key + 1).x, first + 1.f);
    EXPECT_FLOAT_EQ(curve->getPoint(key + 2).x, first + 4.f);
    EXPECT_FLOAT_EQ(curve->getPointValueAtFrame(first + 6), curve->getPointValueAtFrame(18.f));
    EXPECT_EQ(getUndoStackSize(2), 1u);
}

INSTANTIATE_TEST_SUITE_P(keyClipboards, pasteKnots,
                         ::testing::Values(pasteCase{40, 40.f}, pasteCase{500, 280.f}, pasteCase{-30, 0.f}));

TEST(keyClipboards, OneCopiedRowPastedOnAnotherRowLandsThere)
{
    freshState(2);
    meshBonesMotor* a = addMotor(0, {5, 10});
    meshBonesMotor* b = addMotor(1, {0});
    const std::vector<globalKnotCopyData> target = curveRecords(b, "angle", {0});

    // One copied row with one target record is redirected to that target's row: a's key 5 lands on
    // b at 50 and a is left unchanged.
    setCopiedKnots(curveRecords(a, "angle", {5}));
    ASSERT_TRUE(pasteGlobalKnotsAtTime(50, paneMotors(), {target.front()}, true));
    EXPECT_EQ(keyFrames(curveOf(b)), (std::vector<float>{0, 50}));
    EXPECT_EQ(keyFrames(curveOf(a)), (std::vector<float>{5, 10}));

    // Two copied rows go back to their own rows whatever the target.
    std::vector<globalKnotCopyData> twoRows = curveRecords(a, "angle", {5});
    const std::vector<globalKnotCopyData> rowB = curveRecords(b, "angle", {0});
    twoRows.insert(twoRows.end(), rowB.begin(), rowB.end());
    // With two rows copied, the earliest copied key, b's 0, lands on 100, so a's 5 lands on 105 in
    // a's own row.
    setCopiedKnots(twoRows);
    ASSERT_TRUE(pasteGlobalKnotsAtTime(100, paneMotors(), {target.front()}, true));
    EXPECT_EQ(keyFrames(curveOf(a)), (std::vector<float>{5, 10, 105}));
    EXPECT_EQ(keyFrames(curveOf(b)), (std::vector<float>{0, 50, 100}));
}

TEST(keyClipboards, PasteThatWouldChangeNothingRecordsNoCheckpoint)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {5, 10});
    // Empty clipboard.
    EXPECT_FALSE(pasteGlobalKnotsAtTime(20, paneMotors(), {}, true));

    // Redirected onto a row that is not shown.
    setCopiedKnots(curveRecords(motor, "angle", {5}));
    // A target record naming a holder that is not among the pane's motors leaves no row to paste
    // onto.
    globalKnotCopyData missing = curveRecords(motor, "angle", {5}).front();
    missing.holderName = "gone";
    EXPECT_FALSE(pasteGlobalKnotsAtTime(20, paneMotors(), {missing}, true));

    // Copied from a motor that is gone.
    std::vector<globalKnotCopyData> orphans = curveRecords(motor, "angle", {5});
    for (globalKnotCopyData& record : orphans) record.holderName = "gone";
    setCopiedKnots(orphans);
    EXPECT_FALSE(pasteGlobalKnotsAtTime(20, paneMotors(), {}, true));

    // None of the three refused pastes touched the curve, pushed a checkpoint or marked the
    // document modified.
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{5, 10}));
    EXPECT_EQ(getUndoStackSize(2), 0u);
    EXPECT_FALSE(isDocumentModified());
}

TEST(keyClipboards, SteppedKeysPasteAsWholeFramesAndValues)
{
    freshState(1);
    // The motor gets a curve key at 0 and stepped posX keys at 10 and 20; the second copied value
    // is raised to 7.9 to show how a fraction is stored.
    meshBonesMotor* motor = addMotor(0, {0}, {10, 20});
    std::vector<globalKnotCopyData> records = trackRecords(motor, "posX", {10, 20});
    records[1].value = 7.9f;
    setCopiedKnots(records);
    // Pasted at 33 the keys keep their 10-frame gap, landing at 33 and 43, and 7.9 is stored as
    // the whole value 7. With false as the last argument, the paste leaves the undo stack empty.
    ASSERT_TRUE(pasteGlobalKnotsAtTime(33, paneMotors(), {}, false));
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{10, 1}, {20, 2}, {33, 1}, {43, 7}}));
    EXPECT_EQ(getUndoStackSize(2), 0u);
}

TEST(keyClipboards, FindKnotInterpolatorMatchesHolderAndChannelNames)
{
    freshState(2);
    meshBonesMotor* a = addMotor(0, {0});
    meshBonesMotor* b = addMotor(1, {0});
    globalKnotCopyData record;
    record.holderName = b->getName();
    record.channelName = "angle";
    // A record resolves to a channel only when both its holder name and its channel name match a
    // shown holder.
    EXPECT_EQ(findKnotInterpolator(paneMotors(), record), b->getInterpolator("angle"));
    record.channelName = "noSuchChannel";
    EXPECT_EQ(findKnotInterpolator(paneMotors(), record), nullptr);
    // A holder of any other kind goes by an empty name.
    interpolatorManager anonymous;
    anonymous.setInterpolator("angle", std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    record.holderName = "";
    record.channelName = "angle";
    EXPECT_EQ(findKnotInterpolator({&anonymous}, record), anonymous.getInterpolator("angle"));
    // A bone motor's holder name is its own motor name, the name records are matched by.
    EXPECT_EQ(getKnotHolderName(a), a->getName());
}

TEST(keyClipboards, RemoveKnotsInRangeTakesCurveKeysOfWholeFramesAndLeavesSteppedKeys)
{
    freshState(1);
    meshBonesMotor* motor = addMotor(0, {5, 10, 15, 20, 21}, {10, 15});
    // For curve keys the bounds act as whole frames 10 and 20: keys 10, 15 and 20 are removed and
    // 21 stays, while the stepped keys at 10 and 15 are both left.
    removeKnotsInRange(10.6f, 20.2f);
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{5, 21}));
    EXPECT_EQ(keysOf(trackOf(motor)), (std::map<int32_t, int32_t>{{10, 1}, {15, 1}}));
}

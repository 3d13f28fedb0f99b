// The key pane's key operations as a user reaches them: clicks on cells,
// the bar's buttons and values typed into the prompts.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/keyClipboards.h"
#include "tests/app/timeline/keyPaneFixture.h"

#include <QLineEdit>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using keyrows::curveOf;
using keyrows::keyFrames;

} // namespace

TEST_F(KeyPaneTest, ValueRowShowsTheSingleSelectedKeyOrNoKeyOrTexture) {
    // A holder of its own channels (no setters), as a sprite-swap motor is.
    interpolatorManager motor;
    // This holder is a local with its own channels. It gets an "angle" curve with keys at 0 and
    // 10, and an "image" track tagged as a sprite swap, keyed at frame 4.
    motor.setInterpolator("angle", keyrows::curveWithKeys({0.f, 10.f}));
    auto track = std::make_unique<fixedValueInterpolator>();
    track->kindTag = basicInterpolator::kSpriteSwapImageTag;
    track->setKeyValue(4, 2);
    motor.setInterpolator("image", std::move(track));
    showMotor(&motor);
    KnotEditorView* angle = row("", "angle");
    KnotEditorView* image = row("", "image");
    ASSERT_NE(angle, nullptr);
    ASSERT_NE(image, nullptr);

    struct Case {
        KnotEditorView* target;
        int frame;
        const char* shown;
    };
    // Key k of the curve is valued 0.5 k + 1.
    for (const Case& c : {Case{angle, 10, "1.50"}, Case{angle, 0, "1.00"}, Case{angle, 5, "No Key"},
                          Case{image, 4, "Texture"}, Case{image, 5, "No Key"}}) {
        // Each case clicks one cell. Angle keys show their values, so frame 10 shows 0.5 * 1 + 1 =
        // 1.50; the sprite-swap key shows "Texture", and frames without a key show "No Key".
        clickCell(c.target, c.frame);
        EXPECT_TRUE(pane->isValueRowShown()) << c.frame;
        EXPECT_EQ(pane->getValueText(), c.shown) << c.frame;
    }
    // Two cells: no single value.
    clickCell(angle, 0);
    // A shift-click adds a second selected cell, so there is no single value to show.
    clickCell(angle, 10, Qt::ShiftModifier);
    EXPECT_FALSE(pane->isValueRowShown());
    EXPECT_EQ(pane->getSingleEditorIndex(), -1);
    // The pane releases the holder before the holder, a local, is destroyed at the end of the
    // test.
    pane->clearInterpolateManagers();
}

TEST_F(KeyPaneTest, CopyingAKeyWithAFollowingKeyCopiesItsTwoHandles) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");
    clickCell(angle, 0);
    press("copyBtn");
    const std::vector<globalKnotCopyData>& copied = EngineAppUtilities::getCopiedKnots();
    // Key 0 has a following key, so three entries are copied: the key and the two handles after
    // it.
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_TRUE(copied[0].isKey);
    EXPECT_EQ(copied[0].holderName, motor->getName());
    EXPECT_EQ(copied[0].channelName, "angle");
    EXPECT_EQ(copied[0].typeName, "BonesMotor");
    for (int h = 1; h <= 2; ++h) {
        EXPECT_FALSE(copied[static_cast<size_t>(h)].isKey);
        EXPECT_EQ(copied[static_cast<size_t>(h)].handleIndex, h);
        EXPECT_FLOAT_EQ(copied[static_cast<size_t>(h)].keyTime, 0.f);
        // Each handle entry records its index, the frame of its key (0) and its own frame.
        EXPECT_EQ(copied[static_cast<size_t>(h)].time, curveOf(motor)->getPoint(h).x);
    }
    // The last key has no handles after it.
    clickCell(angle, 10);
    press("copyBtn");
    // The last key of the curve has no handles after it, so one entry is copied.
    EXPECT_EQ(EngineAppUtilities::getCopiedKnots().size(), 1u);
    // A cell without a key copies nothing but still names the paste frame.
    clickCell(angle, 7);
    EXPECT_TRUE(pane->getSelectedKnotCopyData().empty());
    // The empty cell still records frame 7 as the selection's first frame, while copy stays
    // disabled.
    EXPECT_EQ(pane->getSelectMinTime(), 7);
    EXPECT_FALSE(pane->button("copyBtn")->isEnabled());
}

TEST_F(KeyPaneTest, TypedKeyValueSetsAKeyAfterACheckpointAndAsksForARebake) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    showMotor(motor);
    clickCell(row(motor->getName(), "angle"), 5);
    ASSERT_EQ(pane->getValueText(), "No Key");
    typeIntoNextPrompt("2.5");
    // A click on the value field opens the prompt, which takes the reply queued just before. A new
    // key appears at frame 5 between the existing two.
    QTest::mouseClick(pane->findChild<QLineEdit*>("valueTextField"), Qt::LeftButton);
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts[0].messageText, "Enter Key Value:");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 5.f, 10.f}));
    EXPECT_FLOAT_EQ(curveOf(motor)->getPointValueAtFrame(5.f), 2.5f);
    EXPECT_EQ(pane->getValueText(), "2.50");
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    // Setting the key records one checkpoint and asks for one rebake.
    EXPECT_EQ(view.recomputeRequests, 1);

    // The help button opens the motor type's documentation page.
    press("valueTipsBtn");
    ASSERT_EQ(alerts->openedUrls.size(), 1u);
    // The opened page is the one registered for the "meshFKMotor" type.
    EXPECT_EQ(alerts->openedUrls[0].toString().toStdString(), EngineAppUtilities::getMotorHelpPage("meshFKMotor"));

    // Text that is no number, or Cancel, changes nothing.
    for (ValuePromptResult reply : {ValuePromptResult{0, "abc"}, ValuePromptResult{1, "7"}}) {
        // Each queued reply goes to the prompt that keyBtn opens. Neither reply changes the value
        // or adds a checkpoint.
        alerts->promptReplies.push_back(reply);
        press("keyBtn");
        EXPECT_FLOAT_EQ(curveOf(motor)->getPointValueAtFrame(5.f), 2.5f);
        EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    }
}

TEST_F(KeyPaneTest, RetimeTakesTheFactorUpToAHundredAndRefusesNonNumbers) {
    struct Case {
        const char* typed;
        std::vector<float> expected;
        bool refused;
    };
    // Keys 0, 1, 2 selected; 3 (not selected) is far enough to allow the stretch.
    for (const Case& c : {Case{"50", {0.f, 50.f, 100.f, 250.f}, false},
                          Case{"500", {0.f, 100.f, 200.f, 250.f}, false},
                          Case{"abc", {0.f, 1.f, 2.f, 250.f}, true}}) {
        // Each case starts from fresh state, an emptied pane and cleared alerts, so the undo and
        // alert counts are per case.
        keyrows::freshState(3);
        pane->clearInterpolateManagers();
        alerts->alerts.clear();
        meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 1.f, 2.f, 250.f});
        showMotor(motor);
        KnotEditorView* angle = row(motor->getName(), "angle");
        clickCell(angle, 0);
        clickCell(angle, 1, Qt::ShiftModifier);
        clickCell(angle, 2, Qt::ShiftModifier);
        typeIntoNextPrompt(c.typed);
        press("retimeBtn");
        // Factor 50 stretches keys 0, 1 and 2 to 0, 50 and 100. A typed 500 is held to 100, giving
        // 0, 100 and 200. "abc" is refused with one alert, and the unselected key at 250 never
        // moves.
        EXPECT_EQ(keyFrames(curveOf(motor)), c.expected) << c.typed;
        EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), c.refused ? 0u : 1u) << c.typed;
        EXPECT_EQ(alerts->alerts.size(), c.refused ? 1u : 0u) << c.typed;
    }
    // The prompt proposes the current timing, 1.00.
    EXPECT_EQ(alerts->prompts.back().messageText, "Retime factor(0.1 - 10, 1.0 means current timing):");
    EXPECT_EQ(alerts->prompts.back().proposedValue, "1.00");
}

TEST_F(KeyPaneTest, CutPasteShiftAndDeleteThroughTheBar) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f, 20.f});
    showMotor(motor);
    KnotEditorView* angle = row(motor->getName(), "angle");

    // Cut the key at 10 and paste it at 30 (the prompt proposes the selected frame).
    clickCell(angle, 10);
    press("cutBtn");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 20.f}));
    // The cut key at 10 had a following key, so the clipboard holds the key and its two handles.
    EXPECT_EQ(EngineAppUtilities::getCopiedKnots().size(), 3u);
    clickCell(angle, 30);
    typeIntoNextPrompt("30");
    press("pasteBtn");
    // The paste prompt proposes the selected frame, 30.
    EXPECT_EQ(alerts->prompts.back().proposedValue, "30");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 20.f, 30.f}));

    // Shift the key at 20 by 5; the selection is cleared afterwards.
    clickCell(angle, 20);
    typeIntoNextPrompt("5");
    press("shiftBtn");
    EXPECT_EQ(alerts->prompts.back().messageText, "Shift Key Values by number of frames:");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 25.f, 30.f}));
    // Shifting clears the cell selection after the key moves from 20 to 25.
    EXPECT_FALSE(angle->areAnyCellsSelected());

    // Delete the key at 25; the only key of a property stays.
    clickCell(angle, 25);
    press("remove_btn");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 30.f}));
    // Cut, paste, shift and delete each record one checkpoint, four in all.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 4u);

    meshBonesMotor* single = keyrows::addMotor(1, {7.f});
    showMotor(single);
    clickCell(row(single->getName(), "angle"), 7);
    press("remove_btn");
    EXPECT_EQ(keyFrames(curveOf(single)), (std::vector<float>{7.f}));
    // Deleting the only key of a property is refused and records no checkpoint.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 4u);
}

TEST_F(KeyPaneTest, SelectingKeysAtTheCurrentFrameSelectsThatCellInEveryRow) {
    meshBonesMotor* first = keyrows::addMotor(0, {0.f, 12.f});
    meshBonesMotor* second = keyrows::addMotor(1, {12.f});
    showMotor(first);
    showMotor(second);
    EngineAppUtilities::setCurrentFrame(12);
    // With the current frame at 12, cell 12 is selected in every row, including rows of the second
    // motor.
    pane->selectKnotsAtCurFrame();
    for (KnotEditorView* candidate : pane->getEditorViews()) {
        EXPECT_EQ(candidate->getSelectedCellVals(), (std::vector<int>{12}));
    }
    EXPECT_TRUE(pane->hasSelectedKnots());
    EXPECT_TRUE(pane->canDoCopyAndCut());
    // Both selected keys are the last keys of their curves, so each copies one entry and no
    // handles.
    EXPECT_EQ(pane->getSelectedKnotCopyData().size(), 2u);
    pane->tryRemoveSelectedKnot();
    EXPECT_EQ(keyFrames(curveOf(first)), (std::vector<float>{0.f}));
    // The first motor loses its key at 12. The second motor's only key stays.
    EXPECT_EQ(keyFrames(curveOf(second)), (std::vector<float>{12.f}));
}

TEST_F(KeyPaneTest, KeyEditsWaitForTheDrawLockAndChangeNothingWhileAFrameHoldsIt) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    showMotor(motor);
    // Key edits wait up to 100 ms for the draw lock before giving up.
    pane->setDrawLockWait(std::chrono::milliseconds(100));
    clickCell(row(motor->getName(), "angle"), 10);

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread frame([&] {
        std::lock_guard<std::timed_mutex> lock(*view.getDrawLock());
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held) std::this_thread::yield();
    press("remove_btn");
    // The wait times out, and nothing is changed, recorded or rebaked.
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 10.f}));
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 0u);
    EXPECT_EQ(view.recomputeRequests, 0);
    release = true;
    frame.join();

    // With the lock free, the same press deletes the key at 10 and asks for one rebake.
    press("remove_btn");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f}));
    EXPECT_EQ(view.recomputeRequests, 1);
}

TEST_F(KeyPaneTest, BreakdownKeysTheSelectedBonesMotorsOnlyInBoneMode) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 20.f});
    showMotor(motor);
    EngineAppUtilities::setCurrentFrame(8);
    view.rigMode = 102;
    // In this rig mode the breakdown raises no alert.
    press("breakdownBtn");
    EXPECT_TRUE(alerts->alerts.empty());

    view.rigMode = 100;
    EngineAppUtilities::getSelectedBones().clear();
    // In this mode with no bones selected, the press alerts and writes no key.
    press("breakdownBtn");
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Cannot write out Knot Values");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 20.f}));

    // The value at frame 8 is read first, with time computed as frame times the curve's dt.
    const float before = curveOf(motor)->getValueAt(8.f * curveOf(motor)->dt);
    EngineAppUtilities::getSelectedBones() = {EngineAppUtilities::getBoneComposition()->getAllBones()[0]};
    press("breakdownBtn");
    EXPECT_EQ(keyFrames(curveOf(motor)), (std::vector<float>{0.f, 8.f, 20.f}));
    // The breakdown keys frame 8 at the value the curve already had there, so the shape at that
    // frame is kept.
    EXPECT_NEAR(curveOf(motor)->getPointValueAtFrame(8.f), before, 1e-4);
    // Only the successful breakdown recorded a checkpoint; the refused press left none.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
}

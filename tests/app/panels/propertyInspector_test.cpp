/*
 * Tests for the property inspector, which shows one row per keyable curve of the
 * interpolatorManager given to setInterpolateManager and rebuilds its rows in resyncUI.
 * updateValues reads each curve at EngineAppUtilities' current frame to fill the value field and
 * to show, hide or enable the key buttons. The key-navigation buttons hand a frame to the
 * transport callback given to the constructor. Value edits and the add and remove buttons change
 * the curve, push one step on undo stack 2 and ask the animate view to recompute, and they wait
 * for its draw lock first. Some notifications drop the motor, and in region mode others keep it.
 */
#include "panelWindowsFixture.h"
#include "panelsFixture.h"

#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/animation/basicInterpolator.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationNames.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Button = PropertyInspectorView::Button;

// A curve with keys (frame, value).
std::unique_ptr<bezierPathSplineInterpolator> curveOf(const std::vector<std::pair<float, float>>& keys) {
    // The first key builds the curve and the rest are added with setKeyValue, so keys must not be
    // empty.
    auto curve = std::make_unique<bezierPathSplineInterpolator>(keys.front().first, keys.front().second);
    for (size_t i = 1; i < keys.size(); ++i) {
        curve->setKeyValue(keys[i].first, keys[i].second);
    }
    // Rebuilt once, after the last key is added.
    curve->rebuildFrameTable();
    return curve;
}

class PropertyInspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every fixture test starts from one curve, "angle", with keys at frames 0, 10 and 20
        // holding 1.5, 2 and 4, inside a playback range of 0 to 100.
        fillRigDocument({{"root", -1}});
        EngineAppUtilities::setPlaybackRange(0, 100);
        EngineAppUtilities::setCurrentFrame(0);
        motor.setInterpolator("angle", curveOf({{0.f, 1.5f}, {10.f, 2.f}, {20.f, 4.f}}));
        inspector.setInterpolateManager(&motor);
        inspector.resyncUI();
    }
    // Moves the document's frame, then refreshes the inspector's fields and buttons for that
    // frame.
    void atFrame(int frame) {
        EngineAppUtilities::setCurrentFrame(frame);
        inspector.updateValues();
    }
    bezierPathSplineInterpolator& curve(const std::string& name) {
        // The cast assumes a bezier curve, which holds for every curve these tests read back.
        return *static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    }
    // Mimics typing: the modified flag is set as a keystroke would set it, then editingFinished is
    // emitted as Enter or leaving the field would.
    void type(int row, const QString& text) {
        inspector.valueField(row)->setText(text);
        inspector.valueField(row)->setModified(true);
        emit inspector.valueField(row)->editingFinished();
    }

    FakePanelAnimateView animate;
    std::vector<int> transportFrames;
    // Declared after animate and transportFrames, so both exist when the inspector is built; each
    // frame the inspector sends to the transport is recorded.
    PropertyInspectorView inspector{&animate, [this](int frame) { transportFrames.push_back(frame); }};
    interpolatorManager motor;
};

} // namespace

TEST_F(PropertyInspectorTest, ShowsOneRowPerKeyframeCurveInByteOrder) {
    motor.setInterpolator("beta", curveOf({{0.f, 0.f}}));
    motor.setInterpolator("Zeta", curveOf({{0.f, 0.f}}));
    motor.setInterpolator("Alpha", curveOf({{0.f, 0.f}}));
    // A constant interpolator gets no row, so lowercase "alpha" is missing from the list below.
    motor.setInterpolator("alpha", std::make_unique<constantInterpolator>(1.f)); // not keyable: no row
    inspector.resyncUI();
    std::vector<std::string> names;
    for (int row = 0; row < inspector.rowCount(); ++row) {
        names.push_back(inspector.rowName(row));
    }
    // Byte order puts uppercase before lowercase: "Alpha" and "Zeta" come before "angle" and
    // "beta".
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zeta", "angle", "beta"}));

    // With no manager, resyncUI leaves no rows.
    inspector.setInterpolateManager(nullptr);
    inspector.resyncUI();
    EXPECT_EQ(inspector.rowCount(), 0);
}

TEST_F(PropertyInspectorTest, ValueAndButtonsFollowTheKeyAtTheFrame) {
    struct Case {
        int frame;
        const char* text;
        bool nextShown, nextEnabled, prevShown, prevEnabled, closestShown, removeShown;
    } cases[] = {
        {0, "1.500", true, true, true, false, false, true},
        {10, "2.000", true, true, true, true, false, true},
        {20, "4.000", true, false, true, true, false, true},
        {11, "NO KEY", false, false, false, false, true, false},
    };
    // Frame 0 is the first key, so previous is disabled, and frame 20 is the last, so next is
    // disabled. At 11, between keys, the field reads NO KEY and only the closest-key and add
    // buttons show.
    for (const Case& c : cases) {
        atFrame(c.frame);
        EXPECT_EQ(inspector.valueField(0)->text(), c.text) << c.frame;
        EXPECT_EQ(!inspector.button(0, Button::NextKey)->isHidden(), c.nextShown) << c.frame;
        EXPECT_EQ(inspector.button(0, Button::NextKey)->isEnabled(), c.nextEnabled) << c.frame;
        EXPECT_EQ(!inspector.button(0, Button::PrevKey)->isHidden(), c.prevShown) << c.frame;
        EXPECT_EQ(inspector.button(0, Button::PrevKey)->isEnabled(), c.prevEnabled) << c.frame;
        EXPECT_EQ(!inspector.button(0, Button::ClosestKey)->isHidden(), c.closestShown) << c.frame;
        EXPECT_EQ(!inspector.button(0, Button::RemoveKey)->isHidden(), c.removeShown) << c.frame;
        // The add button shows in every case.
        EXPECT_FALSE(inspector.button(0, Button::AddKey)->isHidden()) << c.frame;
    }
}

TEST_F(PropertyInspectorTest, KeyButtonsMoveTheTransport) {
    atFrame(10);
    // From frame 10 the next key is at 20 and the previous one at 0.
    inspector.nextKeyBtnClick(0);
    inspector.prevKeyBtnClick(0);
    atFrame(14);
    inspector.nextKeyBtnClick(0); // no key at 14: nothing
    // From frame 14 the closest key is the one at 10.
    inspector.jumpKeyBtnClick(0);
    EXPECT_EQ(transportFrames, (std::vector<int>{20, 0, 10}));
    // Point 3 is the key at frame 10, whose value is 2.
    EXPECT_EQ(inspector.getClosestKnot(0), std::make_pair(3, 2.f));
}

TEST_F(PropertyInspectorTest, EnteringTheValueTheCurveReadsAtAFrameWithoutAKeyAddsAKey) {
    // A flat curve reads 0 at frame 5, so typing 0 there changes no value yet still adds a key.
    motor.setInterpolator("flat", curveOf({{0.f, 0.f}, {10.f, 0.f}}));
    inspector.resyncUI();
    ASSERT_EQ(inspector.rowName(1), "flat");
    atFrame(5);
    // Key edits are counted on undo stack 2.
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    type(1, "0");
    EXPECT_EQ(curve("flat").getKeyCount(), 3);
    EXPECT_GE(curve("flat").getKeyPointIndexAtFrame(5.f), 0);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(animate.recomputeRequests, 1);
    EXPECT_EQ(inspector.valueField(1)->text(), "0.000");
}

TEST_F(PropertyInspectorTest, EnteringTheKeysOwnValueChangesNothing) {
    atFrame(10);
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    // Typing the value the key already holds, 2.0 at frame 10, pushes no undo step and asks for no
    // recompute.
    type(0, "2.0");
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
    EXPECT_EQ(animate.recomputeRequests, 0);

    type(0, "2.5");
    // Point 3 is the key at frame 10.
    EXPECT_FLOAT_EQ(curve("angle").getPoint(3).y, 2.5f);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(animate.recomputeRequests, 1);

    // Text that is not a number leaves the curve alone and puts the key's value back in the field
    // with three decimals.
    type(0, "not a number");
    EXPECT_FLOAT_EQ(curve("angle").getPoint(3).y, 2.5f);
    EXPECT_EQ(inspector.valueField(0)->text(), "2.500");
}

TEST_F(PropertyInspectorTest, TheLastKeyCannotBeRemoved) {
    // A two-key curve replaces "angle", so one removal leaves the last key.
    motor.setInterpolator("angle", curveOf({{0.f, 1.f}, {10.f, 2.f}}));
    inspector.resyncUI();
    atFrame(10);
    inspector.removeKeyBtnClick(0);
    EXPECT_EQ(curve("angle").getKeyCount(), 1);
    atFrame(0);
    // With one key left the remove button is hidden, and a click changes neither the curve nor the
    // undo stack.
    EXPECT_TRUE(inspector.button(0, Button::RemoveKey)->isHidden());
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    inspector.removeKeyBtnClick(0);
    EXPECT_EQ(curve("angle").getKeyCount(), 1);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
}

TEST_F(PropertyInspectorTest, AddKeyAsksForTheValueAndCancelChangesNothing) {
    // Prompts are answered from promptReplies in order and recorded in prompts.
    ScopedScriptedAlerts alerts;
    atFrame(4);
    // A reply whose code is 1 cancels, as the unchanged key count below shows, while 0 accepts the
    // text.
    alerts->promptReplies.push_back({1, "9"});
    inspector.addKeyBtnClick(0);
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts[0].messageText, "Enter Key Value:");
    EXPECT_EQ(alerts->prompts[0].proposedValue, "1.50"); // the nearest key's value
    EXPECT_EQ(curve("angle").getKeyCount(), 3);

    alerts->promptReplies.push_back({0, "9"});
    inspector.addKeyBtnClick(0);
    EXPECT_EQ(curve("angle").getKeyCount(), 4);
    // The new key sits at frame 4 and holds 9.
    EXPECT_FLOAT_EQ(curve("angle").getPoint(curve("angle").getKeyPointIndexAtFrame(4.f)).y, 9.f);
}

TEST(PropertyInspector, AddKeyShowsTheHelpPageInTheValueWindowWhenItIsBuiltIn) {
    // A two-bone rig with an FK motor on "arm", whose curves give the inspector its rows.
    meshBoneComposition* rig = fillRigDocument({{"root", -1}, {"arm", 0}});
    meshBone* arm = rig->getRootBone()->getChildByName("arm");
    std::string error;
    ASSERT_TRUE(meshBoneUtil::installBoneMotor(EngineAppUtilities::getBonesMotorManager(), {arm}, "meshFKMotor",
                                               error, 0.f));
    meshBonesMotor* motor = EngineAppUtilities::getBonesMotorManager()->getMotorsWithBone(arm).front();
    // Provides the value window, whose fake input records the help pages it is shown and supplies
    // the answer.
    ScopedPanelWindows windows({}, {}, true);
    FakePanelAnimateView animate;
    PropertyInspectorView inspector(&animate, {});
    inspector.setInterpolateManager(motor);
    inspector.resyncUI();
    ASSERT_GT(inspector.rowCount(), 0);
    const std::string property = inspector.rowName(0);
    auto* curve = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(property));
    const int keysBefore = curve->getKeyCount();
    EngineAppUtilities::setCurrentFrame(7);
    inspector.updateValues();

    FakeValueInput* input = windows.valueInput();
    inspector.addKeyBtnClick(0); // cancelled
    // The property's help page reaches the value window even when the prompt is cancelled.
    ASSERT_EQ(input->helpPages.size(), 1u);
    EXPECT_EQ(input->helpPages[0], getPropertyHelpPage("meshFKMotor", property));
    EXPECT_FALSE(input->helpPages[0].empty());
    EXPECT_EQ(curve->getKeyCount(), keysBefore);

    // With an answer set, the next add is accepted with 12.5.
    input->answer = 12.5f;
    inspector.addKeyBtnClick(0);
    EXPECT_EQ(curve->getKeyCount(), keysBefore + 1);
    EXPECT_FLOAT_EQ(curve->getPoint(curve->getKeyPointIndexAtFrame(7.f)).y, 12.5f);
    // Only the accepted add asks for a recompute.
    EXPECT_EQ(animate.recomputeRequests, 1);
}

TEST_F(PropertyInspectorTest, KeyChangesWaitForTheAnimateViewsDrawLock) {
    atFrame(10);
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    std::thread frame([&] {
        // The frame thread holds the draw lock for 200 ms.
        std::lock_guard<std::timed_mutex> lock(animate.drawLock);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
    });
    // Waits until the lock is held, so the edit below starts while it is taken.
    while (!holding) {
        std::this_thread::yield();
    }
    // The edit blocks until the frame thread lets go of the lock, so released is already true when
    // it returns.
    type(0, "7");
    // Read before the join, since after the join released would be true whether or not the edit
    // waited.
    const bool changedAfterRelease = released.load();
    frame.join();
    EXPECT_TRUE(changedAfterRelease);
    EXPECT_FLOAT_EQ(curve("angle").getPoint(3).y, 7.f);
}

TEST_F(PropertyInspectorTest, AClipChangeDropsTheMotorPointer) {
    for (const char* name : {MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, MAIN_NOTIFY_ANIM_CLIP_CHANGE}) {
        // Set again each round, because the previous round's notification dropped it.
        inspector.setInterpolateManager(&motor);
        inspector.resyncUI();
        ASSERT_EQ(inspector.rowCount(), 1);
        // Each notification empties the rows and clears the manager pointer.
        NotificationCenter::post(name, nullptr);
        EXPECT_EQ(inspector.rowCount(), 0) << name;
        EXPECT_EQ(inspector.getInterpolateManager(), nullptr) << name;
    }
}

TEST_F(PropertyInspectorTest, InRegionModeAReBakeKeepsTheMotorItsOwnerSet) {
    // Mode 1, the region mode in this test's name.
    inspector.setMode(1);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE, nullptr);
    // Lets any queued reaction to the notification run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector.getInterpolateManager(), &motor);
    EXPECT_EQ(inspector.rowCount(), 1);
    // A region selection without a deform motor empties it.
    NotificationCenter::post(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector.getInterpolateManager(), nullptr);
    EXPECT_EQ(inspector.rowCount(), 0);
}

/*
 * Drives the motor panel against small rig documents built by the fixtures. Each test builds a
 * fresh document, selects a motor or leaves none selected, and builds a MotorEditView over an
 * optional fake animate view and timeline. It then works the panel's buttons, combo boxes and
 * actions and checks three things: the document, the undo stack size read with argument 2, and the
 * counts the fakes record. Utility windows exist only inside a ScopedPanelWindows scope, so a
 * panel built outside one finds them absent. Scripted alerts replace message boxes and prompts and
 * answer in the order their replies were queued.
 */
#include "panelWindowsFixture.h"
#include "panelsFixture.h"

#include "app/panels/MotorEditView.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/motors/bone/dataExchangeWorker.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "platform/ui/alertService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A rig root -> arm -> hand with one motor of the type on arm and hand, both selected.
meshBonesMotor* selectMotorOfType(const std::string& typeName) {
    // fillRigDocument resets the document, so every call starts from a three-bone chain (hand's
    // parent index 1 is arm) with no motors at all.
    meshBoneComposition* rig = fillRigDocument({{"root", -1}, {"arm", 0}, {"hand", 1}});
    std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType(typeName);
    std::vector<meshBone*> bones = {rig->getRootBone()->getChildByName("arm"),
                                    rig->getRootBone()->getChildByName("hand")};
    motor->addBones(bones);
    motor->setName("swing");
    // Take the raw pointer before the move: once addMotor owns the unique_ptr, this address is
    // what the tests compare the selected motor against.
    meshBonesMotor* made = motor.get();
    EngineAppUtilities::getBonesMotorManager()->addMotor(std::move(motor));
    // Selecting exactly the driven bones is what lets updateSelectedBoneMotor report this motor;
    // one test clears this selection afterwards to make removal fail.
    EngineAppUtilities::getSelectedBones() = bones;
    EngineAppUtilities::updateSelectedBoneMotor();
    return made;
}

// Reads the first field's chosenIndex from the worker registered for the motor, or -1 when there
// is no worker or it has no fields, so a missing worker fails a comparison instead of crashing.
int chosenPhysicsMode(meshBonesMotor* motor) {
    dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorkerForNode(motor);
    return worker == nullptr || worker->getFields().empty() ? -1 : worker->getFields().front().chosenIndex;
}

} // namespace

// With only a root bone and no motor, the panel shows placeholders, disables removal, builds no
// constant rows and gives the inspector no manager.
TEST(MotorEditView, WithoutASelectedMotorShowsEmptyAndOffersNothing) {
    fillRigDocument({{"root", -1}});
    MotorEditView panel(nullptr, {});
    panel.updateViewData();
    EXPECT_EQ(panel.nameValue()->text(), "<EMPTY>");
    EXPECT_EQ(panel.typeValue()->text(), "<EMPTY>");
    EXPECT_FALSE(panel.removeButton()->isEnabled());
    EXPECT_TRUE(panel.constantsRows().empty());
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
}

// Re-picking the current mode must write nothing; picking the other mode must add exactly one undo
// entry, one recompute request and a new chosenIndex.
TEST(MotorEditView, APhysicsModeChoiceRecordsACheckpointAndOneReBakeOnlyWhenItChanges) {
    meshBonesMotor* motor = selectMotorOfType("meshBendPhysicsMotor");
    ASSERT_EQ(EngineAppUtilities::getSelectedBoneMotor(), motor);
    FakePanelAnimateView animate;
    MotorEditView panel(&animate, {});
    panel.updateViewData();
    EXPECT_EQ(panel.nameValue()->text(), "swing");
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), motor);
    ASSERT_EQ(panel.constantsRows().size(), 1u);
    EXPECT_EQ(panel.constantsRows()[0].label->text(), "Physics Mode");
    QComboBox* box = panel.constantsRows()[0].choiceBox;
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Stability");
    EXPECT_EQ(box->itemText(1), "Motion");
    const int before = chosenPhysicsMode(motor);
    EXPECT_EQ(box->currentData().toInt(), before);
    EXPECT_EQ(animate.recomputeRequests, 0); // filling the box writes nothing

    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    const int same = box->currentIndex();
    // Emitting activated for the current index imitates a user re-picking the same item, so the
    // panel has to compare against the stored choice rather than write on every signal.
    emit box->activated(same);
    EXPECT_EQ(animate.recomputeRequests, 0);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);

    const int other = 1 - same;
    // setCurrentIndex does not emit activated, so the test sets the index and then emits, as a
    // real pick does; with two items, 1 - same turns 0 into 1 and 1 into 0.
    box->setCurrentIndex(other);
    emit box->activated(other);
    EXPECT_EQ(animate.recomputeRequests, 1);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    // itemData holds the mode value that the worker's chosenIndex is expected to match after the
    // pick.
    EXPECT_EQ(chosenPhysicsMode(motor), box->itemData(other).toInt());
    EXPECT_NE(chosenPhysicsMode(motor), before);
}

TEST(MotorEditView, RemovingTheSelectedMotorLeavesAnEmptyFKMotorOnItsBones) {
    selectMotorOfType("meshBendPhysicsMotor");
    FakePanelAnimateView animate;
    MotorEditView panel(&animate, {});
    panel.updateViewData();
    // Pending events run before the baseline is taken and again after the removal, so the undo
    // count is compared between settled states.
    QCoreApplication::processEvents();
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    panel.removeSelectedMotorBtn();
    // The inspector let go of the deleted motor at once.
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    // One FK motor a bone: the two selected bones no longer share one motor.
    ASSERT_EQ(EngineAppUtilities::getBonesMotorManager()->getMotors().size(), 2u);
    for (const auto& motor : EngineAppUtilities::getBonesMotorManager()->getMotors()) {
        EXPECT_EQ(motor->getTypeName(), "meshFKMotor");
    }
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(panel.typeValue()->text(), "<EMPTY>");
}

// With the motor still selected but no bones selected, removal fails; the panel must show one
// alert with a non-empty reason and leave the undo stack alone.
TEST(MotorEditView, AFailedRemovalShowsTheReasonAndRecordsNoCheckpoint) {
    selectMotorOfType("meshBendPhysicsMotor");
    EngineAppUtilities::getSelectedBones().clear();
    // Alerts raised while this object lives are recorded in its list rather than shown.
    ScopedScriptedAlerts alerts;
    MotorEditView panel(nullptr, {});
    panel.updateViewData();
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    panel.removeSelectedMotorBtn();
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Error installing motor");
    EXPECT_FALSE(alerts->alerts[0].informativeText.isEmpty());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
}

// The checkbox writes to the document's visibility under group "main_animation", item
// "show_playback_bones".
TEST(MotorEditView, ShowBonesOnPlaybackIsADocumentSetting) {
    fillRigDocument({{"root", -1}});
    MotorEditView panel(nullptr, {});
    panel.showBonesCheckbox()->setChecked(false);
    // The handler is called directly, so the test does not depend on which checkbox signal the
    // panel connects it to.
    panel.showBonesCheckClick();
    EXPECT_FALSE(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
    panel.showBonesCheckbox()->setChecked(true);
    panel.showBonesCheckClick();
    EXPECT_TRUE(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
}

namespace {

// These class names are built in as fake sheets that count how often they are presented.
const std::vector<const char*> kBoneMotorWindows = {"MotorInstallWindowController", "ConvertFKViewController",
                                                    "PartsTransferWindowController"};
// These class names are built in as fake name lists that answer from a script.
const std::vector<const char*> kNameLists = {"AnimCaptureListWindowController", "PathBonesListWindowController"};

// Counts manager motors whose type name matches exactly; the conversion tests use it to see which
// types are left.
size_t countMotorsOfType(const std::string& typeName) {
    size_t count = 0;
    for (const auto& motor : EngineAppUtilities::getBonesMotorManager()->getMotors()) {
        count += motor->getTypeName() == typeName ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(MotorEditView, AWindowNotBuiltIntoTheProgramLeavesItsControlOff) {
    // A custom cycle motor gives one constant row whose item button opens the capture list.
    selectMotorOfType("meshCustomCycleMotor");
    {
        // The inner scope destroys this first panel before any window is built in, so it sees
        // every window as missing.
        MotorEditView panel(nullptr, {});
        EXPECT_FALSE(panel.installButton()->isEnabled());
        EXPECT_FALSE(panel.convertSelectedAction()->isEnabled());
        EXPECT_TRUE(panel.convertAllAction()->isEnabled()); // needs no window
        ASSERT_EQ(panel.constantsRows().size(), 1u);
        EXPECT_FALSE(panel.constantsRows()[0].itemButton->isEnabled());
    }
    // The second panel is built after the delegate has loaded its windows, so the same controls
    // now come up enabled.
    ScopedPanelWindows windows(kBoneMotorWindows, kNameLists);
    MotorEditView panel(nullptr, {});
    EXPECT_TRUE(panel.convertSelectedAction()->isEnabled());
    EXPECT_TRUE(panel.constantsRows()[0].itemButton->isEnabled());
    QTest::mouseClick(panel.installButton(), Qt::LeftButton);
    EXPECT_EQ(windows.sheet(PanelWindows::kMotorInstall)->presented, 1);
    panel.convertSelectedAction()->trigger();
    EXPECT_EQ(windows.sheet(PanelWindows::kConvertFK)->presented, 1);
    // A custom cycle takes no path transfer, built or not.
    EXPECT_FALSE(panel.pathTransferButton()->isEnabled());
}

// Table-driven: each motor type is built in a fresh document and its path-transfer button state is
// checked against the table.
TEST(MotorEditView, PathTransferIsOfferedForFKIKAndPinRopeMotorsOnly) {
    const struct {
        const char* type;
        bool offered;
    } cases[] = {{"meshFKMotor", true},          {"meshIKMotor", true},           {"meshSmoothIKMotor", true},
                 {"meshPinRopePhysicsMotor", true}, {"meshRotateCycleMotor", false}, {"meshBendPhysicsMotor", false}};
    for (const auto& entry : cases) {
        selectMotorOfType(entry.type); // a new document: the windows are built in after it
        ScopedPanelWindows windows(kBoneMotorWindows, {});
        MotorEditView panel(nullptr, {});
        EXPECT_EQ(panel.pathTransferButton()->isEnabled(), entry.offered) << entry.type;
        // Qt delivers no mouse click to a disabled button, so a sheet behind a button that is not
        // offered must stay at zero presentations.
        QTest::mouseClick(panel.pathTransferButton(), Qt::LeftButton);
        EXPECT_EQ(windows.sheet(PanelWindows::kPathTransfer)->presented, entry.offered ? 1 : 0) << entry.type;
    }
}

// The first capture-list run answers "walk" and the second is cancelled; the cancel must not
// restore "walk" or write anything.
TEST(MotorEditView, CancellingTheCaptureListChangesNothingEvenAfterAnEarlierChoice) {
    meshBonesMotor* motor = selectMotorOfType("meshCustomCycleMotor");
    ScopedPanelWindows windows({}, kNameLists);
    FakeNameList* captures = windows.list(PanelWindows::kAnimCaptureList);
    // nullopt is what chooseName returns for a cancelled list.
    captures->answers = {std::string("walk"), std::nullopt};
    FakePanelAnimateView animate;
    MotorEditView panel(&animate, {});
    QPushButton* button = panel.constantsRows()[0].itemButton;
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "walk");
    dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorkerForNode(motor);
    EXPECT_EQ(worker->getFields().front().textValue, "walk");
    EXPECT_EQ(animate.recomputeRequests, 1);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);

    // Another capture set since (by the layout window, say).
    dataExchangeField other(dataExchangeField::kNamedItem, worker->getFields().front().name);
    // The field is written straight into the worker, bypassing the panel, so the panel only learns
    // of it through updateViewData.
    other.textValue = "run";
    worker->setField(other);
    panel.updateViewData();
    // updateViewData rebuilds the rows, so the button pointer is fetched again rather than reused.
    button = panel.constantsRows()[0].itemButton;
    EXPECT_EQ(button->text(), "run");

    QTest::mouseClick(button, Qt::LeftButton); // cancelled
    // A count of 2 shows the list really ran for the cancelled click; what is tested is that its
    // empty answer was ignored.
    EXPECT_EQ(captures->runs, 2);
    EXPECT_EQ(worker->getFields().front().textValue, "run");
    EXPECT_EQ(button->text(), "run");
    EXPECT_EQ(animate.recomputeRequests, 1);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
}

TEST(MotorEditView, ConvertAllMotorsToFKAsksForTheDetailAndCancelChangesNothing) {
    meshBonesMotor* motor = selectMotorOfType("meshBendPhysicsMotor");
    FakePanelAnimateView animate;
    FakeTimeline timeline;
    // The bend motor goes into both panes so the test can check that conversion empties them.
    MotorPanes::add(timeline.getKnotHolderView(), motor);
    MotorPanes::add(timeline.getSplineHolderView(), motor);
    MotorEditView panel(&animate, {}, timeline.access());
    ScopedScriptedAlerts alerts;
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);

    // The reply pairs a button index with the typed text; index 1 is "Cancel" in the prompt's
    // {"Ok", "Cancel"} buttons.
    alerts->promptReplies.push_back({1, "50"}); // Cancel
    panel.convertAllAction()->trigger();
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts[0].messageText, "Enter Conversion Detail ( 50 is the default, range is 1 to 100)");
    EXPECT_EQ(alerts->prompts[0].proposedValue, "50");
    EXPECT_EQ(alerts->prompts[0].buttons, (QStringList{"Ok", "Cancel"}));
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), motor);
    // After the cancel, the key pane still holds the motor that was added to it.
    EXPECT_EQ(timeline.keys.motors.size(), 1u);

    // Ok with non-numeric text must raise one alert and convert nothing.
    alerts->promptReplies.push_back({0, "fine"}); // not a number
    panel.convertAllAction()->trigger();
    EXPECT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
    EXPECT_EQ(countMotorsOfType("meshBendPhysicsMotor"), 1u);

    // Ok with "50": one undo entry, the bend motor on arm and hand becomes two FK motors, both
    // panes are emptied, the selection and inspector are cleared, and one blocking recompute is
    // asked for.
    alerts->promptReplies.push_back({0, "50"});
    panel.convertAllAction()->trigger();
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(countMotorsOfType("meshBendPhysicsMotor"), 0u);
    EXPECT_EQ(countMotorsOfType("meshFKMotor"), 2u);
    EXPECT_TRUE(timeline.keys.motors.empty());
    EXPECT_TRUE(timeline.curves.motors.empty());
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
    EXPECT_EQ(animate.blockingRecomputeRequests, 1);
    EXPECT_EQ(panel.typeValue()->text(), "<EMPTY>");
}

// The bend motor on arm and hand plus a rotate cycle on root become three FK motors, one per bone,
// with the key pane cleared exactly once.
TEST(MotorEditView, ClearingEveryMotorLeavesPlainFKMotorsOnTheSameBones) {
    selectMotorOfType("meshBendPhysicsMotor");
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    std::unique_ptr<meshBonesMotor> rootMotor = meshBoneUtil::createBoneMotorByType("meshRotateCycleMotor");
    // The rotate cycle drives only the root, so the rig ends up with a motor on every bone.
    rootMotor->addBones({rig->getRootBone()});
    EngineAppUtilities::getBonesMotorManager()->addMotor(std::move(rootMotor));
    FakePanelAnimateView animate;
    FakeTimeline timeline;
    MotorEditView panel(&animate, {}, timeline.access());
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);

    panel.removeAllAction()->trigger();
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(countMotorsOfType("meshFKMotor"), 3u);
    EXPECT_EQ(EngineAppUtilities::getBonesMotorManager()->getMotors().size(), 3u);
    EXPECT_EQ(timeline.keys.clearCount(), 1);
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
}

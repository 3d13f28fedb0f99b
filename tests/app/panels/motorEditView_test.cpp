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
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A rig root -> arm -> hand with one motor of the type on arm and hand, both selected.
meshBonesMotor* selectMotorOfType(const std::string& typeName) {
    meshBoneComposition* rig = fillRigDocument({{"root", -1}, {"arm", 0}, {"hand", 1}});
    std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType(typeName);
    std::vector<meshBone*> bones = {rig->getRootBone()->getChildByName("arm"),
                                    rig->getRootBone()->getChildByName("hand")};
    motor->addBones(bones);
    motor->setName("swing");
    meshBonesMotor* made = motor.get();
    EngineAppUtilities::getBonesMotorManager()->addMotor(std::move(motor));
    EngineAppUtilities::getSelectedBones() = bones;
    EngineAppUtilities::updateSelectedBoneMotor();
    return made;
}

int chosenPhysicsMode(meshBonesMotor* motor) {
    dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorkerForNode(motor);
    return worker == nullptr || worker->getFields().empty() ? -1 : worker->getFields().front().chosenIndex;
}

} // namespace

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
    emit box->activated(same);
    EXPECT_EQ(animate.recomputeRequests, 0);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);

    const int other = 1 - same;
    box->setCurrentIndex(other);
    emit box->activated(other);
    EXPECT_EQ(animate.recomputeRequests, 1);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(chosenPhysicsMode(motor), box->itemData(other).toInt());
    EXPECT_NE(chosenPhysicsMode(motor), before);
}

TEST(MotorEditView, RemovingTheSelectedMotorLeavesAnEmptyFKMotorOnItsBones) {
    selectMotorOfType("meshBendPhysicsMotor");
    FakePanelAnimateView animate;
    MotorEditView panel(&animate, {});
    panel.updateViewData();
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

TEST(MotorEditView, AFailedRemovalShowsTheReasonAndRecordsNoCheckpoint) {
    selectMotorOfType("meshBendPhysicsMotor");
    EngineAppUtilities::getSelectedBones().clear();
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

TEST(MotorEditView, ShowBonesOnPlaybackIsADocumentSetting) {
    fillRigDocument({{"root", -1}});
    MotorEditView panel(nullptr, {});
    panel.showBonesCheckbox()->setChecked(false);
    panel.showBonesCheckClick();
    EXPECT_FALSE(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
    panel.showBonesCheckbox()->setChecked(true);
    panel.showBonesCheckClick();
    EXPECT_TRUE(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
}

/*
 * Tests the deform motor panel against a document with one root bone, new deform and UV motor
 * managers, and two triangle regions. The region arm carries a flap motor named flutter, and leg
 * carries none. select replaces the region selection and posts the region-motor notice, which the
 * panel follows to refresh its texts, switches and buttons. The tests count undo checkpoints,
 * recompute requests on FakePanelAnimateView, notifications and timeline pane contents. They use
 * ScopedPanelWindows to supply the sheets that enable install and image-swap actions.
 */
#include "panelWindowsFixture.h"
#include "panelsFixture.h"

#include "app/panels/DeformMotorEditView.h"
#include "app/panels/PartListView.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "platform/ui/sheetDialog.h"
#include "platform/ui/notificationNames.h"

#include <QCheckBox>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One triangle over buffers the test owns.
struct TriangleRegion {
    // The arrays are declared before region, so they exist when region takes their addresses. A
    // copy of a TriangleRegion would leave the copy's region pointing at the original's arrays, so
    // fixtures keep these as members.
    uint32_t indices[3] = {0, 1, 2};
    float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float uvs[6] = {0, 0, 1, 0, 0, 1};
    meshRenderRegion region{indices, points, uvs, 0, 2, 0, 2};
};

class DeformMotorEditViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillRigDocument({{"root", -1}});
        // Each test starts with new, empty deform and UV motor managers.
        EngineAppUtilities::setDeformMotorManager(new meshDeformMotorManager());
        EngineAppUtilities::setUVMotorManager(new meshUVMotorManager());
        flapped.region.setName("arm");
        plain.region.setName("leg");
        std::unique_ptr<meshDeformMotor> flap = meshBoneUtil::createDeformMotorByType("meshDeformFlapMotor");
        // If no flap motor is created, the ASSERT ends SetUp before the null is dereferenced.
        ASSERT_NE(flap, nullptr);
        flap->setRegion(&flapped.region);
        flap->setName("flutter");
        EngineAppUtilities::getDeformMotorManager()->addMotor(std::move(flap));
    }
    void select(meshRenderRegion* region) {
        // The panel reads the selection only when the notice arrives, so the selection must be set
        // first.
        EngineAppUtilities::getSelectedRegions() = {region};
        NotificationCenter::post(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, nullptr);
    }

    TriangleRegion flapped;
    TriangleRegion plain;
    FakePanelAnimateView animate;
    FakeTimeline timeline;
    // The panel is declared last, so it is built after animate and timeline, which it is handed,
    // and destroyed before them.
    DeformMotorEditView panel{&animate, {}, timeline.access()};
};

} // namespace

TEST_F(DeformMotorEditViewTest, ARegionWithoutAMotorClearsTheMotorTexts) {
    select(&flapped.region);
    EXPECT_EQ(panel.nameValue()->text(), "flutter");
    EXPECT_EQ(panel.typeValue()->text(), "Flap Motor");
    EXPECT_NE(panel.getPropertyView()->getInterpolateManager(), nullptr);
    select(&plain.region);
    EXPECT_TRUE(panel.nameValue()->text().isEmpty());
    EXPECT_TRUE(panel.typeValue()->text().isEmpty());
    // With no motor, the property view holds no interpolate manager.
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
    // The image switch stays visible while a region is selected. With nothing selected,
    // updateViewData hides both switches.
    EXPECT_FALSE(panel.imageSwitch()->isHidden());
    EngineAppUtilities::getSelectedRegions().clear();
    panel.updateViewData();
    EXPECT_TRUE(panel.imageSwitch()->isHidden());
    EXPECT_TRUE(panel.disableDqSwitch()->isHidden());
}

TEST_F(DeformMotorEditViewTest, ImageSwapOnTwiceGivesOneMotorAndOffDeletesIt) {
    select(&plain.region);
    meshUVMotorManager* uv = EngineAppUtilities::getUVMotorManager();
    // Switching image swap on a second time adds no second UV motor.
    for (int i = 0; i < 2; ++i) {
        panel.imageSwitch()->setChecked(true);
        panel.enableImageSwitchBtnClick();
    }
    EXPECT_EQ(uv->getMotors().size(), 1u);
    EXPECT_TRUE(plain.region.getUseUvWarp());

    // The baseline is taken after the on clicks, so only the off click is counted.
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    panel.imageSwitch()->setChecked(false);
    panel.enableImageSwitchBtnClick();
    EXPECT_EQ(uv->getMotorForRegion(&plain.region), nullptr);
    EXPECT_TRUE(uv->getMotors().empty());
    EXPECT_FALSE(plain.region.getUseUvWarp());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    // The animate view receives three recompute requests over the three clicks.
    EXPECT_EQ(animate.recomputeRequests, 3);
}

TEST_F(DeformMotorEditViewTest, TheDualQuaternionSwitchIsKeptPerRegion) {
    select(&flapped.region);
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    panel.disableDqSwitch()->setChecked(true);
    panel.disableDqSwitchBtnClick();
    // The switch is stored against the region's tag id, not against the motor.
    const std::map<int32_t, bool>& map = EngineAppUtilities::getDeformMotorManager()->getDisableDQMap();
    ASSERT_EQ(map.count(flapped.region.getTagId()), 1u);
    EXPECT_TRUE(map.at(flapped.region.getTagId()));
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(animate.recomputeRequests, 1);
}

TEST_F(DeformMotorEditViewTest, RemovingTheMotorDeletesItAndEveryoneLetsGoOfIt) {
    select(&flapped.region);
    meshDeformMotor* flap = EngineAppUtilities::getSelectedRegionDeformMotor();
    // Putting the flap in the key pane lets the test show that removing the motor empties the
    // pane.
    MotorPanes::add(timeline.getKnotHolderView(), flap);
    EXPECT_TRUE(panel.removeButton()->isEnabled());
    NotificationLog log({MAIN_NOTIFY_REGION_NEW_CHANGE, MAIN_NOTIFY_ANIM_CLEAR_INTERPS});
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    // One click removes the motor, adds one checkpoint and one recompute, empties the pane, clears
    // the property view, disables remove and posts one of each logged notice.
    QTest::mouseClick(panel.removeButton(), Qt::LeftButton);
    EXPECT_EQ(EngineAppUtilities::getDeformMotorManager()->getMotorForRegion(&flapped.region), nullptr);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(animate.recomputeRequests, 1);
    EXPECT_TRUE(timeline.keys.motors.empty());
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
    EXPECT_FALSE(panel.removeButton()->isEnabled());
    EXPECT_EQ(log.count(MAIN_NOTIFY_REGION_NEW_CHANGE), 1);
    EXPECT_EQ(log.count(MAIN_NOTIFY_ANIM_CLEAR_INTERPS), 1);
}

TEST_F(DeformMotorEditViewTest, InstallNeedsARegionAndTheInstallSheet) {
    select(&plain.region);
    EXPECT_FALSE(panel.installButton()->isEnabled()); // the sheet is not built in
    // Registering the install sheet alone changes nothing until the selection is posted again and
    // the panel re-checks its buttons.
    ScopedPanelWindows windows({"DeformMotorWindowController"}, {});
    select(&plain.region);
    EXPECT_TRUE(panel.installButton()->isEnabled());
    EXPECT_FALSE(panel.removeButton()->isEnabled());
    // Clicking install presents the install sheet once.
    QTest::mouseClick(panel.installButton(), Qt::LeftButton);
    EXPECT_EQ(windows.sheet(PanelWindows::kDeformMotorInstall)->presented, 1);
    // With no region selected, install turns off again.
    EngineAppUtilities::getSelectedRegions().clear();
    NotificationCenter::post(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, nullptr);
    EXPECT_FALSE(panel.installButton()->isEnabled());
}

TEST_F(DeformMotorEditViewTest, EditIsShownForEditableMotorsAndOffWithoutTheViewsEditMode) {
    select(&flapped.region);
    EXPECT_TRUE(panel.editButton()->isHidden()); // a flap has no edit mode
    std::unique_ptr<meshDeformMotor> grid = meshBoneUtil::createDeformMotorByType("meshDeformGridMotor");
    ASSERT_NE(grid, nullptr);
    grid->setRegion(&plain.region);
    grid->setName("lattice");
    EngineAppUtilities::getDeformMotorManager()->addMotor(std::move(grid));
    // A grid motor has an edit mode, so its edit button is shown, but it stays disabled in this
    // setup.
    select(&plain.region);
    EXPECT_EQ(panel.typeValue()->text(), "Grid Motor");
    EXPECT_FALSE(panel.editButton()->isHidden());
    EXPECT_FALSE(panel.editButton()->isEnabled());
}

TEST_F(DeformMotorEditViewTest, AnImageSwapSheetReBakesOnlyWhenConfirmed) {
    ScopedPanelWindows windows({"SwapImageWindowController", "SpriteSwapWindowController"}, {});
    select(&plain.region);
    panel.imageSwitch()->setChecked(true);
    panel.enableImageSwitchBtnClick();
    EXPECT_TRUE(panel.imageSwapButton()->isEnabled());
    // The recompute count is taken after enabling the switch, so only sheet results change it.
    const int bakes = animate.recomputeRequests;
    const struct {
        QAction* item;
        const char* accessor;
    } sheets[] = {{panel.localImageAction(), PanelWindows::kSwapImage},
                  {panel.spriteManagerAction(), PanelWindows::kSpriteSwap}};
    // For each sheet, cancel leaves the count unchanged and confirm adds one recompute. The count
    // is then reset, so the next sheet compares against the same baseline.
    for (const auto& entry : sheets) {
        ASSERT_TRUE(entry.item->isEnabled());
        entry.item->trigger();
        FakeSheetWindow* sheet = windows.sheet(entry.accessor);
        ASSERT_EQ(sheet->presented, 1);
        sheet->end(kSheetCancel);
        EXPECT_EQ(animate.recomputeRequests, bakes) << entry.accessor;
        entry.item->trigger();
        sheet->end(kSheetConfirm);
        EXPECT_EQ(animate.recomputeRequests, bakes + 1) << entry.accessor;
        animate.recomputeRequests = bakes;
    }
}

// Without ScopedPanelWindows the swap button still enables, but both sheet actions stay off.
TEST_F(DeformMotorEditViewTest, ImageSwapEditorsNotBuiltInAreOff) {
    select(&plain.region);
    panel.imageSwitch()->setChecked(true);
    panel.enableImageSwitchBtnClick();
    EXPECT_TRUE(panel.imageSwapButton()->isEnabled());
    EXPECT_FALSE(panel.localImageAction()->isEnabled());
    EXPECT_FALSE(panel.spriteManagerAction()->isEnabled());
}

TEST_F(DeformMotorEditViewTest, ARegionWithADeformMotorAndASwapTrackPutsThreeMotorsInTheKeyPane) {
    EngineAppUtilities::setOpacityMotorManager(new meshOpacityMotorManager());
    meshOpacityMotor* opacity = EngineAppUtilities::getOpacityMotorManager()->addMotorForRegion(&flapped.region);
    flapped.region.setUseUvWarp(true);
    meshUVSwapMotor* swap = EngineAppUtilities::getUVMotorManager()->addMotorForRegion(&flapped.region);
    ASSERT_NE(opacity, nullptr);
    ASSERT_NE(swap, nullptr);
    meshDeformMotor* flap = EngineAppUtilities::getDeformMotorManager()->getMotorForRegion(&flapped.region);
    RegionPartsView list(&animate, timeline.access());
    EngineAppUtilities::getSelectedRegions() = {&flapped.region};
    // The key pane lists deform, swap and opacity motors in that order. The curve pane leaves out
    // the swap motor, and the opacity motor is highlighted.
    list.doMotorSelection();
    EXPECT_EQ(timeline.keys.motors, (std::vector<interpolatorManager*>{flap, swap, opacity}));
    EXPECT_EQ(timeline.curves.motors, (std::vector<interpolatorManager*>{flap, opacity}));
    EXPECT_EQ(timeline.keys.highlighted, opacity->getName());
    // The panel followed the list.
    EXPECT_EQ(panel.nameValue()->text(), "flutter");
}

#include "panelsFixture.h"

#include "app/panels/DeformMotorEditView.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "platform/ui/notificationNames.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// One triangle over buffers the test owns.
struct TriangleRegion {
    uint32_t indices[3] = {0, 1, 2};
    float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float uvs[6] = {0, 0, 1, 0, 0, 1};
    meshRenderRegion region{indices, points, uvs, 0, 2, 0, 2};
};

class DeformMotorEditViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillRigDocument({{"root", -1}});
        EngineAppUtilities::setDeformMotorManager(new meshDeformMotorManager());
        EngineAppUtilities::setUVMotorManager(new meshUVMotorManager());
        flapped.region.setName("arm");
        plain.region.setName("leg");
        std::unique_ptr<meshDeformMotor> flap = meshBoneUtil::createDeformMotorByType("meshDeformFlapMotor");
        ASSERT_NE(flap, nullptr);
        flap->setRegion(&flapped.region);
        flap->setName("flutter");
        EngineAppUtilities::getDeformMotorManager()->addMotor(std::move(flap));
    }
    void select(meshRenderRegion* region) {
        EngineAppUtilities::getSelectedRegions() = {region};
        NotificationCenter::post(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, nullptr);
    }

    TriangleRegion flapped;
    TriangleRegion plain;
    FakePanelAnimateView animate;
    DeformMotorEditView panel{&animate, {}};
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
    EXPECT_EQ(panel.getPropertyView()->getInterpolateManager(), nullptr);
    EXPECT_FALSE(panel.imageSwitch()->isHidden());
    EngineAppUtilities::getSelectedRegions().clear();
    panel.updateViewData();
    EXPECT_TRUE(panel.imageSwitch()->isHidden());
    EXPECT_TRUE(panel.disableDqSwitch()->isHidden());
}

TEST_F(DeformMotorEditViewTest, ImageSwapOnTwiceGivesOneMotorAndOffDeletesIt) {
    select(&plain.region);
    meshUVMotorManager* uv = EngineAppUtilities::getUVMotorManager();
    for (int i = 0; i < 2; ++i) {
        panel.imageSwitch()->setChecked(true);
        panel.enableImageSwitchBtnClick();
    }
    EXPECT_EQ(uv->getMotors().size(), 1u);
    EXPECT_TRUE(plain.region.getUseUvWarp());

    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    panel.imageSwitch()->setChecked(false);
    panel.enableImageSwitchBtnClick();
    EXPECT_EQ(uv->getMotorForRegion(&plain.region), nullptr);
    EXPECT_TRUE(uv->getMotors().empty());
    EXPECT_FALSE(plain.region.getUseUvWarp());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(animate.recomputeRequests, 3);
}

TEST_F(DeformMotorEditViewTest, TheDualQuaternionSwitchIsKeptPerRegion) {
    select(&flapped.region);
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    panel.disableDqSwitch()->setChecked(true);
    panel.disableDqSwitchBtnClick();
    const std::map<int32_t, bool>& map = EngineAppUtilities::getDeformMotorManager()->getDisableDQMap();
    ASSERT_EQ(map.count(flapped.region.getTagId()), 1u);
    EXPECT_TRUE(map.at(flapped.region.getTagId()));
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    EXPECT_EQ(animate.recomputeRequests, 1);
}

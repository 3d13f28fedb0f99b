// The region list over a posed character built without a view: two square
// regions on one root bone.
#include "panelsFixture.h"

#include "app/panels/DeformMotorEditView.h"
#include "app/panels/PartListView.h"

#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/ui/notificationNames.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct PosedCharacter {
    // The root bone runs from (0,0,0) to (10,0,0).
    std::unique_ptr<meshBone> root =
        std::make_unique<meshBone>("root", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(10.f, 0.f, 0.f, 1.f));
    std::vector<std::unique_ptr<meshTriPackage>> packages;
    std::unique_ptr<meshSimpleRenderRig> rig;
    renderPoseMeshEntity entity{nullptr, nullptr};

    PosedCharacter() {
        // Rest transforms are computed before the rig is built on the bone.
        root->computeRestParentTransforms();
        for (const char* name : {"head", "tail"}) {
            // Two 20x20 squares at y 20 to 40: "head" spans x 16 to 36 and "tail" spans x 28 to
            // 48, each split into two triangles.
            const float x0 = packages.empty() ? 16.f : 28.f;
            const std::vector<glm::vec2> corners{{x0, 20.f}, {x0 + 20.f, 20.f}, {x0 + 20.f, 40.f}, {x0, 40.f}};
            packages.push_back(std::make_unique<meshTriPackage>(name, corners, std::vector<int32_t>{0, 1, 2, 0, 2, 3},
                                                                glm::vec2(1.f / 64.f), false));
            // The tag ids are the package counts after each push, so 1 for head and 2 for tail.
            packages.back()->setTagId(static_cast<int32_t>(packages.size()));
            // All four corners are weighted fully to the root.
            packages.back()->getWeights("root") = std::vector<float>(4, 1.f);
        }
        rig = std::make_unique<meshSimpleRenderRig>(
            std::vector<meshTriPackage*>{packages[0].get(), packages[1].get()}, root.get());
        meshBoneRenderManager builder;
        builder.addComposition(rig.get());
        entity.initFromBoneComposition(&builder, false, true);
    }
    // Regions follow package order, so 0 is head and 1 is tail.
    meshRenderRegion* region(size_t i) { return entity.getRenderCompositions().front()->getRegions()[i].get(); }
};

class RegionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The posed character and fresh deform, UV and opacity managers are registered with
        // EngineAppUtilities before the list loads.
        fillRigDocument({{"root", -1}});
        EngineAppUtilities::setCharacterRenderEntity(&character.entity);
        EngineAppUtilities::setDeformMotorManager(new meshDeformMotorManager());
        EngineAppUtilities::setUVMotorManager(new meshUVMotorManager());
        EngineAppUtilities::setOpacityMotorManager(new meshOpacityMotorManager());
        // A flap motor named "wag" on the tail region, the only deform motor.
        std::unique_ptr<meshDeformMotor> flap = meshBoneUtil::createDeformMotorByType("meshDeformFlapMotor");
        flap->setRegion(character.region(1));
        flap->setName("wag");
        EngineAppUtilities::getDeformMotorManager()->addMotor(std::move(flap));
        // Sized and shown so that clicks land on laid-out rows.
        list.resize(400, 200);
        list.show();
        list.reloadData();
    }
    // Resets the document state, so the entity and managers set here don't reach the next test.
    void TearDown() override { EngineAppUtilities::resetDocumentState(); }
    void clickRow(int row) {
        // Clicks the center of the row's name cell, as a user would.
        const QModelIndex cell = list.partModel()->indexOfRow(row, list.partModel()->columnOf(PartColumn::MainName));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(cell).center());
    }

    PosedCharacter character;
    FakePanelAnimateView animate;
    FakeTimeline timeline;
    RegionPartsView list{&animate, timeline.access()};
    // The panel shares the list's animate view and timeline; the tests read its texts after clicks
    // in the list.
    DeformMotorEditView panel{&animate, {}, timeline.access()};
};

} // namespace

TEST_F(RegionListTest, ShowsTheCharactersRegionsWithTheirDeformMotors) {
    PartListModel* model = list.partModel();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rows()[0].name, "head");
    EXPECT_EQ(model->rows()[1].name, "tail");
    const QModelIndex motorName = model->indexOfRow(1, model->columnOf(PartColumn::MotorName));
    // Tail, in row 1, shows its motor "wag"; head, in row 0, has none and shows empty text.
    EXPECT_EQ(model->data(motorName, Qt::DisplayRole).toString(), "wag");
    EXPECT_EQ(model->data(model->indexOfRow(0, model->columnOf(PartColumn::MotorName)), Qt::DisplayRole).toString(),
              "");
}

TEST_F(RegionListTest, AClickedRowSelectsItsRegionAndItsMotorsFollowInThePanelAndThePanes) {
    // Counts each of the two notifications from here on.
    NotificationLog log({MAIN_NOTIFY_REGION_SELECTION_CHANGE, MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE});
    clickRow(1);
    ASSERT_EQ(EngineAppUtilities::getSelectedRegions(), std::vector<meshRenderRegion*>{character.region(1)});
    EXPECT_EQ(log.count(MAIN_NOTIFY_REGION_SELECTION_CHANGE), 1);
    EXPECT_EQ(log.count(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE), 1);
    EXPECT_EQ(panel.nameValue()->text(), "wag");
    EXPECT_EQ(panel.typeValue()->text(), "Flap Motor");
    meshDeformMotor* wag = EngineAppUtilities::getDeformMotorManager()->getMotorByName("wag");
    // The timeline's key pane lists the wag motor and highlights it.
    EXPECT_EQ(timeline.keys.motors, std::vector<interpolatorManager*>{wag});
    EXPECT_EQ(timeline.keys.highlighted, "wag");

    clickRow(0); // a region without a motor clears the panel's texts
    EXPECT_EQ(EngineAppUtilities::getSelectedRegions(), std::vector<meshRenderRegion*>{character.region(0)});
    EXPECT_TRUE(panel.nameValue()->text().isEmpty());
    EXPECT_EQ(timeline.keys.highlighted, "");

    // At y = 190 the click is below the two rows of the 200-high list, which clears the selection.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(200, 190)); // below the rows
    EXPECT_TRUE(EngineAppUtilities::getSelectedRegions().empty());
    // Three selection changes: tail, head, then none.
    EXPECT_EQ(log.count(MAIN_NOTIFY_REGION_SELECTION_CHANGE), 3);
}

TEST_F(RegionListTest, ThePicksOfTheAnimateViewAreMirroredWithoutWritingTheDocument) {
    // The document's selection is set directly, as a pick in the animate view would set it.
    EngineAppUtilities::getSelectedRegions() = {character.region(1)};
    NotificationLog log({MAIN_NOTIFY_REGION_SELECTION_CHANGE});
    NotificationCenter::post(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE, nullptr);
    EXPECT_EQ(list.selectedNames(), std::vector<std::string>{"tail"});
    // The list mirrors the pick without posting a selection change of its own.
    EXPECT_EQ(log.count(MAIN_NOTIFY_REGION_SELECTION_CHANGE), 0);
}

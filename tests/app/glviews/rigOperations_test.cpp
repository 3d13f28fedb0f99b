// The grid editor's undo history and clipboard, the rig view's region group
// and its operations on every region, and putting an imported skeleton in
// place of the rig's.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/deform/meshDeformGridMotor.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "app/glviews/AppSideUtil.h"
#include "app/glviews/InterpUndoManager.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"
#include "tests/app/glviews/posingFixture.h"

#include <memory>
#include <mutex>

using namespace posingtest;

namespace {

// Returns the curve for the x (isX true) or y coordinate of one grid point; tests compare its
// points to see what undo and paste left behind.
bezierPathSplineInterpolator* curveOf(meshDeformGridMotor& motor, int column, int row, bool isX) {
    return motor.getPointInterpolator(column, row, isX);
}

// A grid deform motor on a lattice region of cols x rows points, 2 units apart.
struct gridMotorRig {
    // The motor's initializer uses region, and members initialize in declaration order, so region
    // must stay declared before motor.
    gridMotorRig(int cols, int rows)
        : region(cols, rows, glm::vec2(0.f), glm::vec2(2.f, 2.f)),
          motor(region.install<meshDeformGridMotor>("meshDeformGridMotor")) {}
    latticetest::lattice region;
    // Set from install; every test checks it is non-null before using it.
    meshDeformGridMotor* motor;
};

} // namespace

// ---- Grid undo history -------------------------------------------------------------------

TEST(gridDeformUndoManager, UndoPutsBackTheGridAndTheCurvesOfEachRecordInTurn) {
    gridMotorRig rig(9, 5);
    meshDeformGridMotor* motor = rig.motor;
    ASSERT_NE(motor, nullptr);
    MeshCoords::controlGrid& grid = *motor->getGrid();
    AppSideUtil::gridDeformUndoManager history;
    EXPECT_FALSE(history.canUndo());

    // Snapshots are taken just before each record, so the first undo should bring back the state
    // at the second record and the second undo the state at the first.
    const MeshCoords::controlGrid gridAtStart = grid;
    const std::vector<glm::vec2> curveAtStart = curveOf(*motor, 1, 1, true)->getPoints();
    // A record copies the grid and the curves as they are at that moment; the edits made after the
    // last record (ctrlPts[4], cols and the key at 9) are stored nowhere and are lost on undo.
    history.record(*motor, grid);
    grid.ctrlPts[3] += glm::vec2(1.f, 0.f);
    grid.moving = true;
    curveOf(*motor, 1, 1, true)->setKeyValue(5.f, 7.f);
    const MeshCoords::controlGrid gridAfterFirst = grid;
    const std::vector<glm::vec2> curveAfterFirst = curveOf(*motor, 1, 1, true)->getPoints();
    history.record(*motor, grid);
    grid.ctrlPts[4] += glm::vec2(0.f, 2.f);
    // Changing cols checks that undo restores the whole grid struct, not only its points.
    grid.cols += 1;
    curveOf(*motor, 1, 1, true)->setKeyValue(9.f, 1.f);

    history.undo(*motor, grid);
    EXPECT_EQ(grid.ctrlPts, gridAfterFirst.ctrlPts);
    EXPECT_EQ(grid.cols, gridAfterFirst.cols);
    // moving was true when the second record was taken, so it must be true again after the first
    // undo.
    EXPECT_TRUE(grid.moving);
    EXPECT_EQ(curveOf(*motor, 1, 1, true)->getPoints(), curveAfterFirst);
    history.undo(*motor, grid);
    EXPECT_EQ(grid.ctrlPts, gridAtStart.ctrlPts);
    EXPECT_EQ(grid.restCtrlPts, gridAtStart.restCtrlPts);
    EXPECT_EQ(grid.boundPts, gridAtStart.boundPts);
    EXPECT_FALSE(grid.moving);
    EXPECT_EQ(curveOf(*motor, 1, 1, true)->getPoints(), curveAtStart);
    // Two records were taken and two undos done, so nothing is left to undo.
    EXPECT_FALSE(history.canUndo());
}

TEST(gridDeformUndoManager, KeepsTheGridAndCurveRecordsOfTheNewestFiftyInStep) {
    gridMotorRig rig(5, 3);
    meshDeformGridMotor* motor = rig.motor;
    ASSERT_NE(motor, nullptr);
    MeshCoords::controlGrid& grid = *motor->getGrid();
    AppSideUtil::gridDeformUndoManager history;
    // Sixty records are taken with ctrlPts[0].x set to 0 through 59; once the cap of kMaxRecords
    // is reached the oldest are dropped, so with a cap of 50 the values kept are 10 through 59.
    for (int i = 0; i < 60; ++i) {
        grid.ctrlPts[0].x = static_cast<float>(i);
        history.record(*motor, grid);
    }
    EXPECT_EQ(history.recordCount(), AppSideUtil::interpUndoManager::kMaxRecords);
    // The grid records are trimmed together with the curve records, so both counts equal the cap.
    EXPECT_EQ(history.gridRecordCount(), AppSideUtil::interpUndoManager::kMaxRecords);
    for (size_t i = 0; i < AppSideUtil::interpUndoManager::kMaxRecords; ++i) {
        // Undoing as many times as the cap allows walks back to the oldest kept record, whose x is
        // 10.
        history.undo(*motor, grid);
    }
    // The oldest kept record is the eleventh.
    EXPECT_EQ(grid.ctrlPts[0].x, 10.f);
    EXPECT_FALSE(history.canUndo());
}

TEST(gridDeformUndoManager, PasteKeysEveryClipboardPointAndSkipsPointsTheMotorLacks) {
    gridMotorRig rig(9, 5);
    meshDeformGridMotor* motor = rig.motor;
    ASSERT_NE(motor, nullptr);
    MeshCoords::controlGrid copied = *motor->getGrid();
    // Point (2, 1) is moved by (3, -1), so the pasted key there differs from its neighbours.
    copied.ctrlPts[static_cast<size_t>(copied.getIndex(2, 1))] += glm::vec2(3.f, -1.f);
    // One column more than the motor has: its points have no curves.
    const int32_t rows = copied.rows;
    // The copied grid gets one more column than the motor's grid, with every point at 100;
    // pasteKeys must skip those points instead of failing.
    copied.cols += 1;
    for (int32_t r = 0; r < rows; ++r) {
        copied.ctrlPts.push_back(glm::vec2(100.f));
    }
    AppSideUtil::gridDeformUndoManager history;
    history.copyToClipboard(copied);
    // Every point the motor has is keyed at frame 12 from the clipboard grid.
    history.pasteKeys(*motor, 12.f);
    // The loop covers only the motor's resolution and looks up the expected values with
    // copied.getIndex, so each curve is compared with the copied point at the same column and row.
    for (int32_t c = 0; c < motor->getGridResX(); ++c) {
        for (int32_t r = 0; r < motor->getGridResY(); ++r) {
            const glm::vec2 expected = copied.ctrlPts[static_cast<size_t>(copied.getIndex(c, r))];
            ASSERT_TRUE(curveOf(*motor, c, r, true)->findKeyAtFrame(12.f)) << c << "," << r;
            EXPECT_FLOAT_EQ(curveOf(*motor, c, r, true)->getPointValueAtFrame(12.f), expected.x);
            EXPECT_FLOAT_EQ(curveOf(*motor, c, r, false)->getPointValueAtFrame(12.f), expected.y);
        }
    }
}

TEST(gridDeformUndoManager, ClearAndBreakDownKeysAtAFrame) {
    gridMotorRig rig(5, 3);
    meshDeformGridMotor* motor = rig.motor;
    ASSERT_NE(motor, nullptr);
    bezierPathSplineInterpolator* keyed = curveOf(*motor, 0, 0, true);
    bezierPathSplineInterpolator* plain = curveOf(*motor, 1, 0, true);
    keyed->setKeyValue(20.f, 4.f);
    const std::vector<glm::vec2> plainBefore = plain->getPoints();
    // clearKeysAtFrame removes the frame-20 key from every curve; plain had no key there, so its
    // points stay as they were.
    AppSideUtil::gridDeformUndoManager::clearKeysAtFrame(*motor, 20.f);
    EXPECT_FALSE(keyed->findKeyAtFrame(20.f));
    EXPECT_EQ(plain->getPoints(), plainBefore);

    keyed->setKeyValue(20.f, 4.f);
    // The value at frame 10 is sampled before the breakdown; getValueAt takes a time, so the frame
    // is multiplied by dt.
    const float between = keyed->getValueAt(10.f * keyed->dt);
    // breakDownKeys sets a key at frame 10 on every curve, holding each curve's current value, so
    // keyed keeps the value sampled above.
    AppSideUtil::gridDeformUndoManager::breakDownKeys(*motor, 10.f);
    for (bezierPathSplineInterpolator* curve : {keyed, plain}) {
        EXPECT_TRUE(curve->findKeyAtFrame(10.f));
    }
    EXPECT_FLOAT_EQ(keyed->getPointValueAtFrame(10.f), between);
}

// ---- Imported skeleton -------------------------------------------------------------------

TEST_F(GLViewTest, AnImportedSkeletonIsCopiedIntoTheRigAboveItsIdsAndTheOldBonesLeaveTheirMotors) {
    openProject();
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    const std::string regionName = rig->getTriPackages().front()->getName();
    // Imported tag ids are shifted by offset, one past the rig's tri tag counter; for example,
    // hip's 3 becomes 3 + offset and leg's 7 becomes 7 + offset.
    const int32_t offset = rig->peekTriTagIdCnter() + 1;
    // A null template is refused with false.
    EXPECT_FALSE(AppSideUtil::transferImportedRig(nullptr, {}));

    // hip runs from (0, 0) to (0, 2) and leg from (0, 2) to (1, 4); rest transforms are computed
    // again after leg is added so that leg's world rest points are set.
    auto hip = std::make_unique<meshBone>("hip", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(0.f, 2.f, 0.f, 1.f));
    hip->setTagId(3);
    hip->computeRestParentTransforms();
    auto* leg = new meshBone("leg", glm::vec4(0.f, 2.f, 0.f, 1.f), glm::vec4(1.f, 4.f, 0.f, 1.f), hip->getRestWorldMat());
    leg->setTagId(7);
    hip->addChild(leg);
    hip->computeRestParentTransforms();
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(1);
    // The map sends bone names to region names, and it includes a region and a bone that do not
    // exist, to check that unknown names are skipped without failing the transfer.
    ASSERT_TRUE(AppSideUtil::transferImportedRig(
        hip.get(), {{"leg", {regionName, "no such region"}}, {"no such bone", {regionName}}}));
    // The transfer pushes exactly one entry onto undo stack 1.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(1), undoBefore + 1);

    // The template keeps its tree; the rig holds its own copy.
    hip->deleteChildren();
    // The template is freed before the rig is inspected, so every bone found below must be the
    // rig's own copy.
    hip.reset();
    meshBone* root = rig->getRootBone();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getAllBoneNames(), (std::vector<std::string>{"hip", "leg"}));
    meshBone* copiedLeg = root->getChildByName("leg");
    ASSERT_NE(copiedLeg, nullptr);
    EXPECT_EQ(root->getTagId(), 3 + offset);
    EXPECT_EQ(copiedLeg->getTagId(), 7 + offset);
    // The copied leg's world rest end point must be (1, 4) within 1e-5.
    EXPECT_NEAR(glm::length(glm::vec2(copiedLeg->getWorldRestEndPt()) - glm::vec2(1.f, 4.f)), 0.f, 1e-5f);
    // The bone tag counter must move past the highest shifted id, 7 + offset.
    EXPECT_GT(rig->peekBoneTagIdCnter(), 7 + offset);

    // The old bones' motors went with them; every region weighs the new bones.
    for (const auto& motor : EngineAppUtilities::getBonesMotorManager()->getMotors()) {
        for (meshBone* bone : motor->getBones()) {
            EXPECT_TRUE(bone == root || bone == copiedLeg) << motor->getName();
        }
    }
    EXPECT_EQ(EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1"), nullptr);
    meshTriPackage* region = rig->getTriPackages().front();
    // After the transfer, the region's weight map has no "root" entry and one "leg" entry, the
    // bone mapped to it.
    EXPECT_EQ(region->getWeightMap().count("root"), 0u);
    EXPECT_EQ(region->getWeightMap().count("leg"), 1u);
    EXPECT_EQ(meshBoneUtil::getBoneAffectedPackages(rig, copiedLeg), std::vector<meshTriPackage*>{region});
}

// ---- Region group and region operations -------------------------------------------------

class RegionGroupTest : public BonePosingTest {
protected:
    void SetUp() override {
        BonePosingTest::SetUp();
        openProject();
        showView();
        drawFrames(1);
        view->makeCurrent();
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        // A second region, a copy of the first five units to the right.
        auto* second = new meshTriPackage(*rig->getTriPackages().front());
        second->setName("second");
        // The copy is shifted 10 units in x, and its final points are computed again so that they
        // reflect the shift before it is added to the rig.
        second->setTranslate(second->getTranslate() + glm::vec2(10.f, 0.f));
        second->computeFinalPts();
        rig->addTriPackage(second);
        // Each package, in the rig's order, gets a record with its own render and overlay
        // entities, so index i of records is package i.
        for (meshTriPackage* package : rig->getTriPackages()) {
            package->computeFinalPts();
            AppSideUtil::triPacketData record;
            record.package = package;
            record.render = addTriangles();
            record.overlay = addTriangles();
            records.push_back(record);
        }
    }

    renderGeneralTrianglesEntity* addTriangles() {
        // addRenderEntity takes the unique_ptr and returns a base pointer, which is cast back to
        // the triangles type that was added.
        auto render = std::make_unique<renderGeneralTrianglesEntity>(view->getGame()->getPlainProgram(), nullptr);
        return static_cast<renderGeneralTrianglesEntity*>(view->getRenderManager()->addRenderEntity(std::move(render)));
    }

    // Every point of the render where the package's final points are.
    static void expectRenderOf(const meshTriPackage& package, const renderGeneralTrianglesEntity& render) {
        // positions holds three floats per point; only x and y are compared with the final points.
        ASSERT_EQ(render.pointCount, static_cast<int>(package.getFinalPts().size()));
        for (size_t i = 0; i < package.getFinalPts().size(); ++i) {
            EXPECT_FLOAT_EQ(render.positions[3 * i], package.getFinalPts()[i].x);
            EXPECT_FLOAT_EQ(render.positions[3 * i + 1], package.getFinalPts()[i].y);
        }
    }

    std::vector<AppSideUtil::triPacketData> records;
};

TEST_F(RegionGroupTest, TheGroupTakesRegionsStrictlyInsideTheBandOnceAndMovesThemTogether) {
    // The draw lock is held for the whole test, so the view does not draw while the test changes
    // the game's objects.
    std::lock_guard<std::timed_mutex> lock(*view->drawLock());
    auto* boxes = new groupBoxRenderComponent("group_box_component", view->getGame());
    view->getGame()->addGameProcessObject("ui", boxes);
    // A minimum group count of 2 means a lone selected region draws no box, which is checked once
    // one region is taken.
    boxes->setMinGroupCount(2);
    AppSideUtil::rigRegionsController group(&records, "group_box_component", view->getGame());
    const auto first = records[0].package->getBoundingBox();
    const auto second = records[1].package->getBoundingBox();

    // A band touching the first region's border takes nothing; one around it
    // takes it once.
    group.beginBox(first.first);
    group.dragBox(first.second);
    group.endBox();
    EXPECT_TRUE(group.getSelected().empty());
    for (int i = 0; i < 2; ++i) {
        group.beginBox(first.first - glm::vec2(0.1f));
        group.dragBox(first.second + glm::vec2(0.1f));
        group.endBox();
    }
    EXPECT_EQ(group.getSelected(), std::vector<int>{0});
    EXPECT_FALSE(boxes->isBoxShown());
    // One region: no box drawn.
    boxes->update();
    EXPECT_FALSE(boxes->getRegionSprite(0)->visible);

    group.addRegion(1);
    // Adding region 1 twice leaves it in the selection only once.
    group.addRegion(1);
    EXPECT_EQ(group.getSelected(), (std::vector<int>{0, 1}));
    boxes->update();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes->getRegionSprite(i)->visible);
    }
    EXPECT_NEAR(boxes->getRegionSprite(1)->width, second.second.x - second.first.x, 1e-4f);
    // Picking at the centre of region 1's box returns 1.
    EXPECT_EQ(boxes->pickRegionBox((second.first + second.second) / 2.f), 1);
    // The centroid averages the translations, not the box centres.
    const glm::vec2 mean = (records[0].package->getTranslate() + records[1].package->getTranslate()) / 2.f;
    EXPECT_EQ(group.getCentroid(), mean);

    // translate moves every selected region and its render; the centroid moves by the same (1,
    // -2).
    group.translate(1.f, -2.f);
    EXPECT_EQ(group.getCentroid(), mean + glm::vec2(1.f, -2.f));
    for (const AppSideUtil::triPacketData& record : records) {
        expectRenderOf(*record.package, *record.render);
    }
    boxes->update();
    // The box sprite follows the region, so its y centre drops by 2.
    EXPECT_NEAR(boxes->getRegionSprite(1)->position.y, (second.first.y + second.second.y) / 2.f - 2.f, 1e-4f);

    // clear empties both the selection and the box component's regions.
    group.clear();
    EXPECT_TRUE(group.getSelected().empty());
    EXPECT_EQ(boxes->regionCount(), 0u);
}

TEST_F(RegionGroupTest, ScalingAndRemeshingEveryRegionReloadTheirRenders) {
    std::lock_guard<std::timed_mutex> lock(*view->drawLock());
    const glm::vec2 sizeBefore =
        records[0].package->getBoundingBox().second - records[0].package->getBoundingBox().first;
    renderGeneralTrianglesEntity* highlight = addTriangles();
    // Every region is scaled by 2 about its own box, and the highlight is filled from region 1;
    // box sizes must double within 1e-3.
    AppSideUtil::scaleAllRegions(glm::vec2(2.f), records, 1, highlight);
    const glm::vec2 sizeAfter =
        records[0].package->getBoundingBox().second - records[0].package->getBoundingBox().first;
    EXPECT_NEAR(sizeAfter.x, 2.f * sizeBefore.x, 1e-3f);
    EXPECT_NEAR(sizeAfter.y, 2.f * sizeBefore.y, 1e-3f);
    for (const AppSideUtil::triPacketData& record : records) {
        expectRenderOf(*record.package, *record.render);
    }
    expectRenderOf(*records[1].package, *highlight);

    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(1);
    // Resyncing pushes one undo entry on stack 1 and reloads both entities of each record;
    // overlays end hidden with alpha 0.35, while renders stay opaque.
    AppSideUtil::resyncRegionsToMesh(records);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(1), undoBefore + 1);
    for (const AppSideUtil::triPacketData& record : records) {
        expectRenderOf(*record.package, *record.render);
        expectRenderOf(*record.package, *record.overlay);
        EXPECT_FALSE(record.overlay->visible);
        EXPECT_FLOAT_EQ(record.overlay->colors[3], 0.35f);
        EXPECT_FLOAT_EQ(record.render->colors[3], 1.f);
    }
}

TEST_F(RegionGroupTest, TheWeightCircleIsTheBrushAtThePointer) {
    std::lock_guard<std::timed_mutex> lock(*view->drawLock());
    // The brush adds itself to the game's "ui" category on construction, as its last object.
    auto* brush = new boneWeightCircleRender(view->getGame());
    EXPECT_EQ(view->getGame()->getCategoryObjects("ui").back(), brush);
    brush->setRadius(1.5f);
    brush->setHardness(0.4f);
    brush->setPosition(glm::vec2(2.f, -1.f));
    brush->setVisible(true);
    brush->update();
    // The circle's width is twice the radius, so 1.5 gives 3.
    EXPECT_FLOAT_EQ(brush->getCircle()->width, 3.f);
    EXPECT_EQ(brush->getCircle()->position, glm::vec2(2.f, -1.f));
    EXPECT_FLOAT_EQ(brush->getHardness(), 0.4f);
    EXPECT_FLOAT_EQ(brush->getValue(), 1.f);
    brush->dead = true;
}

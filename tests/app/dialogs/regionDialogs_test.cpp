// The remesh sheet, the transform dialog and the add-region sheet on their own,
// with recording views in place of the mesh view and the rig view.
#include "app/dialogs/AddRegionWindowController.h"
#include "app/dialogs/RemeshWindowController.h"
#include "app/dialogs/TransformDialog.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "platform/ui/alertService.h"
#include "platform/ui/sheetDialog.h"
#include "tests/app/shell/fakeViews.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each test starts and ends with the engine's global document state reset, so a mesh grid or undo
// checkpoint left by one test cannot reach the next. The scripted alerts record each alert, and
// the transform tests count them.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { EngineAppUtilities::resetDocumentState(); }
    void TearDown() override { EngineAppUtilities::resetDocumentState(); }
    ScopedScriptedAlerts alerts;
};

// Stands in for the rig view. It hands the dialog the package in target and writes every transform
// into it. It also counts the calls, so a refused OK can be shown never to have reached the rig.
struct RecordingRigView : FakeRigView {
    meshTriPackage* getTargetPackage() override { return target; }
    void transformTargetPackage(float x, float y, float angle, float scaleX, float scaleY) override {
        ++transforms;
        if (target != nullptr) {
            target->setTranslate({x, y});
            target->setAngle(angle);
            target->setScale(scaleX, scaleY);
        }
    }
    meshTriPackage* target = nullptr;
    int transforms = 0;
};

// The dialog over a selected region at the origin, unscaled.
class TransformDialogTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // The region, rig and dialog are fixture members, so the provider's pointer to the rig
        // stays valid for the whole test. Members are destroyed in reverse order, so the dialog
        // goes before the rig its provider returns.
        rig.target = &region;
        dialog.setRigViewProvider([this] { return &rig; });
        // Loads the fields from the target package. Each test then overwrites only the fields it
        // needs.
        dialog.refreshUI();
    }
    meshTriPackage region;
    RecordingRigView rig;
    TransformDialog dialog;
};

} // namespace

// Each pair is input then expected result. The cases show 2, 1 and -40 all rise to 3, 256 stays,
// 257 becomes 256, and a million becomes kMaxResolution.
TEST(RemeshWindowController, ResolutionsBelowThreeBecomeThreeAndHugeOnesAreCapped) {
    const int cases[][2] = {{1, 3}, {2, 3}, {-40, 3}, {3, 3}, {10, 10}, {20, 20},
                            {256, 256}, {257, 256}, {1000000, RemeshWindowController::kMaxResolution}};
    for (const auto& c : cases) {
        EXPECT_EQ(RemeshWindowController::clampResolution(c[0]), c[1]) << c[0];
    }
}

// Runs once in whole-image mode and once in region mode. The typed 1 and 2 both clamp to 3, so
// each recorded list ends up holding a single {3, 3}.
TEST_F(DialogsTest, RemeshOkRemeshesTheWholeImageOrTheRegionAfterTheSheetCloses) {
    FakeMeshView view;
    QWidget parent;
    RemeshWindowController sheet;
    sheet.setMeshViewProvider([&view] { return &view; });
    // A layout path that does not exist; the test checks that the sheet keeps it through both
    // passes.
    const std::string layout = "/no/such/layout.json";
    sheet.setUseLoadLayoutJson(layout);
    for (bool global : {true, false}) {
        sheet.setGlobalRemesh(global);
        sheet.beginRemeshSheet(&parent);
        sheet.window();
        EXPECT_EQ(sheet.titleLabel->text(), global ? "Remesh Texture" : "Remesh Region");
        sheet.xResTextField->setText("1");
        sheet.yResTextField->setText("2");
        const size_t before = view.remeshes.size() + view.localRemeshes.size();
        sheet.okClick();
        EXPECT_FALSE(static_cast<SheetDialog*>(sheet.window())->isSheetRunning());
        // The remesh runs on the main queue, after the sheet has gone.
        EXPECT_EQ(view.remeshes.size() + view.localRemeshes.size(), before);
        QTest::qWait(5);
        EXPECT_EQ(view.remeshes.size() + view.localRemeshes.size(), before + 1);
    }
    EXPECT_EQ(view.remeshes, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(view.localRemeshes, (std::vector<std::pair<int, int>>{{3, 3}}));
    // A layout file that is gone renames nothing and stays for later.
    EXPECT_EQ(sheet.getLoadLayoutJson(), layout);

    // Cancel queues nothing: the total stays at the two remeshes from the loop above, and the
    // layout path is still held.
    sheet.beginRemeshSheet(&parent);
    sheet.cancelClick();
    QTest::qWait(5);
    EXPECT_EQ(view.remeshes.size() + view.localRemeshes.size(), 2u);
    EXPECT_EQ(sheet.getLoadLayoutJson(), layout);
}

TEST_F(DialogsTest, AWholeRemeshAfterTheImagePackerNamesTheRegionsAfterItsPicturesOnce) {
    // The left and right halves of a 5 x 5 point grid over the unit square.
    auto* grid = new meshGrid(5, 5);
    meshGridEntity left("a");
    meshGridEntity right("b");
    // A triangle goes to "a" when the mean x of its three corners is below 0.5. For example,
    // corners at x 0.25, 0.25 and 0.5 average 0.333, so that triangle goes to "a".
    for (size_t i = 0; i < grid->getTris().size(); ++i) {
        const meshGridTri& tri = grid->getTris()[i];
        float x = 0.f;
        for (int corner = 0; corner < 3; ++corner) {
            x += grid->getPts()[static_cast<size_t>(tri.indices[corner])].x / 3.f;
        }
        (x < 0.5f ? left : right).addTri(static_cast<int32_t>(i), tri);
    }
    grid->addEntity(left);
    grid->addEntity(right);
    EngineAppUtilities::setTextureMeshGrid(grid);
    QTemporaryDir folder;
    const std::string layout = folder.filePath("layout.json").toStdString();
    // A 100 x 100 atlas with wing.png at x 60 to 100 and tail.png at x 0 to 40. Wing is listed
    // first, yet the test expects the left region "a" to become tail and the right one wing, so
    // the names follow the frames' places in the atlas, not their order in the file.
    std::ofstream(layout) << R"({"frames":[{"filename":"wing.png","frame":{"x":60,"y":0,"w":40,"h":100}},)"
                          << R"({"filename":"tail.png","frame":{"x":0,"y":0,"w":40,"h":100}}],)"
                          << R"("meta":{"size":{"w":100,"h":100,"padding":0}}})";

    FakeMeshView view;
    QWidget parent;
    RemeshWindowController sheet;
    sheet.setMeshViewProvider([&view] { return &view; });
    sheet.setUseLoadLayoutJson(layout);
    // The region mode neither uses nor forgets the layout.
    sheet.setGlobalRemesh(false);
    sheet.beginRemeshSheet(&parent);
    sheet.okClick();
    QTest::qWait(5);
    EXPECT_EQ(EngineAppUtilities::getTextureMeshGrid()->getEntities()[0].getName(), "a");
    EXPECT_EQ(sheet.getLoadLayoutJson(), layout);

    // The whole remesh uses the layout and then lets it go. The import atlas path becomes the
    // layout, and the sheet's layout is emptied, so a later remesh renames nothing.
    sheet.setGlobalRemesh(true);
    sheet.beginRemeshSheet(&parent);
    sheet.okClick();
    QTest::qWait(5);
    ASSERT_EQ(view.remeshes.size(), 1u);
    EXPECT_EQ(EngineAppUtilities::getTextureMeshGrid()->getEntities()[0].getName(), "tail");
    EXPECT_EQ(EngineAppUtilities::getTextureMeshGrid()->getEntities()[1].getName(), "wing");
    EXPECT_EQ(EngineAppUtilities::getImportAtlasJsonPath(), layout);
    EXPECT_TRUE(sheet.getLoadLayoutJson().empty());
}

// The angle is typed in degrees, and the region stores 90 times 0.017453292, about 1.5708 radians.
// After the field is cleared to 0, refreshUI multiplies the stored angle by 57.29578, which gives
// 90 back within 1e-4. One OK pushes exactly one checkpoint onto undo stack 1.
TEST_F(TransformDialogTest, NinetyDegreesRoundTripsThroughTheRegionsRadians) {
    dialog.posX_Text->setText("12.5");
    dialog.posY_Text->setText("-3");
    dialog.angle_Text->setText("90");
    dialog.scaleX_Text->setText("2");
    dialog.scaleY_Text->setText("0.5");
    EngineAppUtilities::clearUndoStacks();
    ASSERT_TRUE(dialog.okClick());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(1), 1u);
    EXPECT_FLOAT_EQ(region.getAngle(), 90.f * 0.017453292f);
    EXPECT_FLOAT_EQ(region.getTranslate().x, 12.5f);
    EXPECT_FLOAT_EQ(region.getScaleY(), 0.5f);
    dialog.angle_Text->setText("0");
    dialog.refreshUI();
    EXPECT_NEAR(dialog.angle_Text->text().toFloat(), 90.f, 1e-4f);
    EXPECT_FLOAT_EQ(dialog.angle_Text->text().toFloat(), 90.f * 0.017453292f * 57.29578f);
}

// The cases are a zero X scale, a negative zero Y scale, a non-numeric angle and an infinite
// position.
TEST_F(TransformDialogTest, AScaleOfZeroOrAFieldThatIsNoNumberIsRefusedWithoutACheckpoint) {
    const struct {
        QLineEdit* field;
        const char* text;
    } cases[] = {{dialog.scaleX_Text, "0"}, {dialog.scaleY_Text, "-0"}, {dialog.angle_Text, "ninety"},
                 {dialog.posX_Text, "inf"}};
    EngineAppUtilities::clearUndoStacks();
    for (const auto& c : cases) {
        // Resets every field from the region first, so each case has only its own bad field.
        dialog.refreshUI();
        c.field->setText(c.text);
        const size_t alertsBefore = alerts->alerts.size();
        EXPECT_FALSE(dialog.okClick()) << c.text;
        EXPECT_EQ(alerts->alerts.size(), alertsBefore + 1) << c.text;
    }
    // The stack was cleared before the loop, so a size of 0 means no case pushed a checkpoint.
    // Zero transforms and a scale of 1 show the region was not touched.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(1), 0u);
    EXPECT_EQ(rig.transforms, 0);
    EXPECT_FLOAT_EQ(region.getScaleX(), 1.f);
}

TEST_F(DialogsTest, PickedRegionsComeBackInRowOrderAndOkWithNoneAddsNothing) {
    auto* grid = new meshGrid(4, 4);
    for (const char* name : {"arm", "leg", "head", "tail"}) {
        grid->addEntity(meshGridEntity(name));
    }
    EngineAppUtilities::setTextureMeshGrid(grid);
    AddRegionWindowController sheet;
    QWidget parent;
    std::vector<int> codes;
    // Fills the list from the global grid's four regions before the sheet opens.
    sheet.startRender(true);
    ASSERT_EQ(sheet.getRegionListView()->count(), 4);
    sheet.beginAddRegionSheet(&parent, [&codes](int code) { codes.push_back(code); });
    sheet.okClick();
    EXPECT_TRUE(sheet.getSelectedMeshes().empty());

    // Picks made in the order 3, 0, 2 come back sorted by row: arm (row 0), head (row 2), tail
    // (row 3).
    sheet.selectRegionRow(3, false);
    sheet.selectRegionRow(0, true);
    sheet.selectRegionRow(2, true);
    EXPECT_EQ(sheet.getSelectedMeshes(), (std::vector<std::string>{"arm", "head", "tail"}));
    // A plain pick replaces the selection; a pick of no region clears it.
    sheet.selectRegionRow(1, false);
    EXPECT_EQ(sheet.getSelectedMeshes(), (std::vector<std::string>{"leg"}));
    sheet.beginAddRegionSheet(&parent, [&codes](int code) { codes.push_back(code); });
    sheet.cancelClick();
    sheet.selectRegionRow(-1, false);
    EXPECT_TRUE(sheet.getSelectedMeshes().empty());
    // One code per sheet: the first one ended with OK and the second with Cancel.
    EXPECT_EQ(codes, (std::vector<int>{kSheetConfirm, kSheetCancel}));
}

// The mesh region list (rename, selection, drag) and the region tool panels
// (grow, subdivide, sculpt, boundary remesh) over a tiny grid of three regions.
#include "app/panels/TextureRegionEditHolderView.h"
#include "app/panels/TextureRegionsView.h"
#include "tests/app/panels/panelsFixture.h"

#include "EngineCore/mesh/meshGridEntity.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationNames.h"

#include <QButtonGroup>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Stands in for the mesh view that the tool panels drive. It records grow counts, subdivisions,
// boundary remeshes, the mesh mode and the brush radius, and always reports drawing as active.
class RecordingMeshView : public QWidget, public MeshViewInterface {
public:
    QWidget* viewWidget() override { return this; }
    void setDrawActive(bool) override {}
    bool getDrawActive() const override { return true; }
    std::timed_mutex* getDrawLock() override { return &lock; }
    void delaySwapNewTexture(const std::string&) override {}
    int getMeshMode() const override { return meshMode; }
    void setMeshMode(int mode) override { meshMode = mode; }
    void growSelectedRegion(int count) override { grows.push_back(count); }
    void subdivideSelectedRegion() override { ++subdivisions; }
    void remeshWithSelectedRegionTris() override { ++boundaryRemeshes; }
    void setTrackCircleRadius(float radius) override { brushRadius = radius; }

    std::timed_mutex lock;
    int meshMode = 0;
    std::vector<int> grows;
    int subdivisions = 0;
    int boundaryRemeshes = 0;
    // This is the view's own starting radius; TheSculptSliderSetsTheBrushRadius expects it to stay
    // unchanged until the slider moves.
    float brushRadius = 0.01f;
};

// A 4 x 4 grid with the regions "arm" (2 triangles), "leg" (1) and "head" (3).
void fillMeshDocument() {
    // Reset first, so the new grid is the only one in the document.
    EngineAppUtilities::resetDocumentState();
    auto* grid = new meshGrid(4, 4);
    // next runs across all three regions, so each region takes the next unused triangles: arm gets
    // 0 and 1, leg gets 2, head gets 3 to 5.
    int next = 0;
    for (const auto& [name, count] : std::vector<std::pair<std::string, int>>{{"arm", 2}, {"leg", 1}, {"head", 3}}) {
        meshGridEntity region(name);
        for (int i = 0; i < count; ++i, ++next) {
            region.addTri(next, grid->getTris()[static_cast<size_t>(next)]);
        }
        // The region is added only after all its triangles, so its count is final: 2, 1 and 3.
        grid->addEntity(region);
    }
    EngineAppUtilities::setTextureMeshGrid(grid);
}

// Reads the names in the grid's order, which the rows are expected to match.
std::vector<std::string> regionNames() {
    std::vector<std::string> names;
    for (const meshGridEntity& region : EngineAppUtilities::getTextureMeshGrid()->getEntities()) {
        names.push_back(region.getName());
    }
    return names;
}

class MeshRegionPanelsTest : public ::testing::Test {
protected:
    // The undo stacks are cleared after filling, so checkpoint counts start at zero. Each host
    // callback counts its calls so the tests can see what a button asked for.
    void SetUp() override {
        fillMeshDocument();
        EngineAppUtilities::clearUndoStacks();
        list = std::make_unique<TextureRegionsHolderView>();
        MeshPanelHost host;
        host.meshView = [this] { return &view; };
        // The lambda returns list.get() each time it is called, so it always gives the list that
        // exists then.
        host.regionList = [this] { return list.get(); };
        host.reloadRegionsDisplayTables = [this] { ++reloads; };
        host.switchTextureSculptMeshMode = [this] { ++sculptSwitches; };
        host.restoreNormalTextureMeshMode = [this] { ++restores; };
        host.openRegionRemeshSheet = [this] { ++remeshSheets; };
        tools = std::make_unique<TextureRegionEditHolderView>(std::move(host));
    }
    void TearDown() override {
        // tools is destroyed first, because its host hands out the list through regionList.
        tools.reset();
        list.reset();
        EngineAppUtilities::resetDocumentState();
    }
    TextureRegionsModel* model() { return list->getRegionsView()->regionsModel(); }
    TextureRegionEditView* regionTools() { return tools->getRegionEditView(); }

    // Scripted replies for prompts and alerts, queued by the tests before a button is clicked.
    ScopedScriptedAlerts alerts;
    RecordingMeshView view;
    std::unique_ptr<TextureRegionsHolderView> list;
    std::unique_ptr<TextureRegionEditHolderView> tools;
    int reloads = 0;
    int sculptSwitches = 0;
    int restores = 0;
    int remeshSheets = 0;
};

} // namespace

TEST_F(MeshRegionPanelsTest, RowsShowEachRegionsNameAndTriangleCountAndOnlyNamesAreEditable) {
    ASSERT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Meshes");
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Triangles");
    // The counts match the triangles each region received in fillMeshDocument.
    const int counts[3] = {2, 1, 3};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model()->index(row, 0).data().toString().toStdString(), regionNames()[static_cast<size_t>(row)]);
        EXPECT_EQ(model()->index(row, 1).data().toInt(), counts[row]);
        EXPECT_TRUE(model()->flags(model()->index(row, 0)) & Qt::ItemIsEditable);
        EXPECT_FALSE(model()->flags(model()->index(row, 1)) & Qt::ItemIsEditable);
    }
    // The Triangles column refuses edits, and its value stays 2.
    EXPECT_FALSE(model()->setData(model()->index(0, 1), "7", Qt::EditRole));
    EXPECT_EQ(model()->index(0, 1).data().toInt(), 2);
}

TEST_F(MeshRegionPanelsTest, RenameRulesAndTheirCheckpoints) {
    const struct {
        const char* typed;
        bool accepted;
        const char* stored;
        size_t checkpoints;
    } cases[] = {
        {"  torso \t", true, "torso", 1},  // blanks trimmed
        {"head", false, "arm", 0},          // another region's name
        {"   ", false, "arm", 0},           // empty once trimmed
        {"arm", false, "arm", 0},           // unchanged: leaving the editor records nothing
        {" arm ", false, "arm", 0},
    };
    // Each case starts from a fresh document, empty undo stacks and reloaded rows, so an accepted
    // rename cannot affect the next case.
    for (const auto& c : cases) {
        fillMeshDocument();
        EngineAppUtilities::clearUndoStacks();
        model()->reloadData();
        EXPECT_EQ(model()->setData(model()->index(0, 0), QString(c.typed), Qt::EditRole), c.accepted) << c.typed;
        EXPECT_EQ(regionNames()[0], c.stored) << c.typed;
        EXPECT_EQ(regionNames()[2], "head") << c.typed;
        // Only an accepted rename adds a checkpoint to undo stack 0; a refused or unchanged name
        // adds none.
        EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), c.checkpoints) << c.typed;
    }
}

TEST_F(MeshRegionPanelsTest, ARenameGoesToTheEditedRowNotTheSelectedOne) {
    list->selectRow(0);
    ASSERT_EQ(list->selectedRow(), 0);
    // Row 2 is renamed while row 0 is selected; the new name must land on the edited row.
    EXPECT_TRUE(model()->setData(model()->index(2, 0), "skull", Qt::EditRole));
    EXPECT_EQ(regionNames(), (std::vector<std::string>{"arm", "leg", "skull"}));
    // The rows are rebuilt after the edit, the selection kept.
    QTest::qWait(5);
    EXPECT_EQ(model()->index(2, 0).data().toString(), "skull");
    EXPECT_EQ(list->selectedRow(), 0);
}

TEST_F(MeshRegionPanelsTest, OneRowDragsOutItsNameAndSeveralRowsAreRefused) {
    // Both cells belong to row 1, which counts as one row, so the drag carries its name as text.
    std::unique_ptr<QMimeData> one(model()->mimeData({model()->index(1, 0), model()->index(1, 1)}));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->text(), "leg");
    // Cells from two different rows give no drag data at all.
    std::unique_ptr<QMimeData> two(model()->mimeData({model()->index(0, 0), model()->index(2, 0)}));
    EXPECT_EQ(two, nullptr);
    // Without a grid there is nothing to drag, so the result is null; the grid is rebuilt
    // afterwards.
    EngineAppUtilities::setTextureMeshGrid(nullptr);
    std::unique_ptr<QMimeData> none(model()->mimeData({model()->index(1, 0)}));
    EXPECT_EQ(none, nullptr);
    fillMeshDocument();
}

TEST_F(MeshRegionPanelsTest, SelectingARowAnnouncesItAndEnablesTheRegionTools) {
    NotificationLog log({MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE});
    QPushButton* buttons[4] = {regionTools()->growBtn, regionTools()->subdivideBtn, regionTools()->sculptBtn,
                               regionTools()->localRemeshBtn};
    for (QPushButton* button : buttons) {
        EXPECT_FALSE(button->isEnabled());
    }
    list->selectRow(1);
    EXPECT_EQ(log.count(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE), 1);
    for (QPushButton* button : buttons) {
        EXPECT_TRUE(button->isEnabled());
    }
    // A row of -1 clears the selection, posts a second notification and disables all four buttons
    // again.
    list->selectRow(-1);
    EXPECT_EQ(log.count(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE), 2);
    for (QPushButton* button : buttons) {
        EXPECT_FALSE(button->isEnabled());
    }
    // A reload keeps the selection without announcing it again.
    list->selectRow(2);
    list->reloadData();
    EXPECT_EQ(list->selectedRow(), 2);
    // Only selectRow(2) posted; the reload kept row 2 selected and posted nothing.
    EXPECT_EQ(log.count(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE), 3);
}

TEST_F(MeshRegionPanelsTest, GrowAsksTheViewOnlyForAPositiveBoundedCount) {
    list->selectRow(0);
    const struct {
        int button;
        const char* typed;
        std::vector<int> grows;
    } cases[] = {
        {0, "3", {3}},
        {0, "0", {}},
        {0, "-2", {}},
        {0, "two", {}},
        {0, "100000", {TextureRegionEditView::kMaxGrowSteps}},
        {1, "3", {}},  // the prompt cancelled
    };
    for (const auto& c : cases) {
        view.grows.clear();
        reloads = 0;
        alerts->promptReplies = {ValuePromptResult{c.button, c.typed}};
        regionTools()->growBtn->click();
        EXPECT_EQ(view.grows, c.grows) << c.typed;
        // The host's reload runs only when a grow actually reached the view.
        EXPECT_EQ(reloads, c.grows.empty() ? 0 : 1) << c.typed;
    }
}

TEST_F(MeshRegionPanelsTest, SubdivideRunsOnlyWhenConfirmed) {
    list->selectRow(0);
    // Reply 1 declines the confirmation and reply 0 accepts it; only the accepted subdivision runs
    // and triggers a reload.
    alerts->alertReplies = {1};
    regionTools()->subdivideBtn->click();
    EXPECT_EQ(view.subdivisions, 0);
    alerts->alertReplies = {0};
    regionTools()->subdivideBtn->click();
    EXPECT_EQ(view.subdivisions, 1);
    EXPECT_EQ(reloads, 1);
    // These two buttons go straight to the host's sculpt-mode switch and remesh-sheet callbacks.
    regionTools()->sculptBtn->click();
    regionTools()->localRemeshBtn->click();
    EXPECT_EQ(sculptSwitches, 1);
    EXPECT_EQ(remeshSheets, 1);
}

TEST_F(MeshRegionPanelsTest, TheSculptSliderSetsTheBrushRadius) {
    QSlider* slider = tools->getSculptView()->radiusSlider;
    // The slider value maps linearly to the radius at value / 4000: 100 gives 0.025 and 30 gives
    // 0.0075.
    EXPECT_EQ(slider->minimum(), 30);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 30);
    // Untouched, the view keeps its own starting radius.
    EXPECT_FLOAT_EQ(view.brushRadius, 0.01f);
    slider->setValue(100);
    EXPECT_FLOAT_EQ(view.brushRadius, 0.025f);
    slider->setValue(30);
    EXPECT_FLOAT_EQ(view.brushRadius, 0.0075f);
}

TEST_F(MeshRegionPanelsTest, RemoveThenFinishedSculptingLeavesAddSelectedForTheNextSculpt) {
    TextureRegionSculptView* sculpt = tools->getSculptView();
    // Button 1 sets mesh mode 3 and button 0 sets mode 2.
    sculpt->sculptModeControl->button(1)->click();
    EXPECT_EQ(view.meshMode, 3);
    sculpt->sculptModeControl->button(0)->click();
    EXPECT_EQ(view.meshMode, 2);
    sculpt->sculptModeControl->button(1)->click();
    // Done restores the normal mode and checks button 0 again, even though button 1 was the last
    // one chosen.
    sculpt->doneBtn->click();
    EXPECT_EQ(restores, 1);
    EXPECT_TRUE(sculpt->sculptModeControl->button(0)->isChecked());
}

TEST_F(MeshRegionPanelsTest, BoundaryCancelRestoresWithoutRemeshingAndRemeshDoesBoth) {
    TextureBoundaryRemeshView* boundary = tools->getBoundaryRemeshView();
    // Cancel only restores the mode; Remesh remeshes and then restores as well.
    boundary->cancelBtn->click();
    EXPECT_EQ(view.boundaryRemeshes, 0);
    EXPECT_EQ(restores, 1);
    boundary->remeshBtn->click();
    EXPECT_EQ(view.boundaryRemeshes, 1);
    EXPECT_EQ(restores, 2);
    // The holder shows one panel at a time.
    tools->setTab(2);
    EXPECT_EQ(tools->currentTab(), 2);
    // Page 5 does not exist, so the holder stays on page 2.
    tools->setTab(5);
    EXPECT_EQ(tools->currentTab(), 2);
}

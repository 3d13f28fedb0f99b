// The meshing road through the main window, with the real region panels, the
// real remesh sheet and the engine's project files: a project is made from a
// PNG, meshed, a region grown and renamed from the panels, saved and opened
// again with the same regions. The mesh view is a stand-in that meshes the
// document's grid with the engine (no drawing): its pixels are tested with
// the view itself.
#include "app/dialogs/RemeshWindowController.h"
#include "app/dialogs/registerDialogWindows.h"
#include "app/panels/TextureRegionEditHolderView.h"
#include "app/panels/TextureRegionsView.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/UtilityWindowFactories.h"
#include "tests/app/shell/shellFixture.h"

#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Meshes the document's grid with the engine as the mesh view does, without drawing.
class MeshingMeshView : public FakeMeshView {
public:
    void remesh(int xRes, int yRes, float r, float g, float b, float a) override {
        FakeMeshView::remesh(xRes, yRes, r, g, b, a);
        EngineAppUtilities::addUndoCheckpoint(0, false, true);
        auto* grid = new meshGrid(xRes, yRes);
        grid->setTextureFolder(EngineAppUtilities::getProjectFolder());
        grid->setTextureFilename(EngineAppUtilities::getCharacterImageFilename());
        grid->loadImageSize(true);
        meshTriangleImageSelectCriteria criteria(grid->getTextureFilename(true));
        criteria.setThresholds(toByte(r), toByte(g), toByte(b), toByte(a));
        criteria.selectTriangles(*grid);
        grid->generateEntities();
        meshGrid* old = EngineAppUtilities::getTextureMeshGrid();
        EngineAppUtilities::setTextureMeshGrid(grid);
        delete old;
        getMainWindowController()->reloadRegionsDisplayTables();
    }
    void growSelectedRegion(int count) override {
        FakeMeshView::growSelectedRegion(count);
        const int row = getMainWindowController()->getTextureRegionsView()->selectedRow();
        meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
        if (row < 0 || grid == nullptr || count < 1) {
            return;
        }
        EngineAppUtilities::addUndoCheckpoint(0, false, true);
        meshGridEntity& region = grid->getEntities()[static_cast<size_t>(row)];
        for (int i = 0; i < count; ++i) {
            region.growRegion(region.hasPrivateGrid() ? *region.getPrivateGrid() : *grid);
        }
    }

private:
    static uint8_t toByte(float component) { return static_cast<uint8_t>(component * 255.f); }
};

std::vector<std::pair<std::string, size_t>> documentRegions() {
    std::vector<std::pair<std::string, size_t>> regions;
    for (const meshGridEntity& region : EngineAppUtilities::getTextureMeshGrid()->getEntities()) {
        regions.emplace_back(region.getName(), region.getTris().size());
    }
    return regions;
}

class MeshingRoadTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        registerPanelViews();
        registerDialogWindows();
        ShellViewFactories::registerFactory("TextureGridRenderView",
                                            [](MainWindowController&) { return new MeshingMeshView; });
        // The engine's project files, not the recording ones.
        delegate = std::make_unique<ShellAppDelegate>();
    }
    void TearDown() override {
        ShellTest::TearDown();
        for (const char* name : {"TextureRegionsHolderView", "TextureRegionEditHolderView", "PartsView",
                                 "MotorEditView", "DeformMotorEditView"}) {
            ShellViewFactories::unregisterFactory(name);
        }
        for (const char* name : {"RemeshWindowController", "AddRegionWindowController", "TransformDialog"}) {
            UtilityWindowFactories::unregisterFactory(name);
        }
    }
};

} // namespace

TEST_F(MeshingRoadTest, AProjectFromAPngIsMeshedGrownRenamedSavedAndReopenedWithTheSameRegions) {
    launch();
    // Two opaque blobs on a transparent picture.
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(4, 4, 20, 52, QColor(200, 40, 40));
        painter.fillRect(40, 4, 20, 52, QColor(40, 40, 200));
    }
    const QString png = dir.filePath("creature.png");
    ASSERT_TRUE(picture.save(png, "PNG"));
    const std::string project = dir.filePath("creature.vlxProj").toStdString();
    ASSERT_TRUE(window().createProjectFromPath(project, png.toStdString()));
    QTest::qWait(20);
    ASSERT_EQ(EngineAppUtilities::getMainMode(), 0);

    // Mesh it from the toolbar's remesh sheet.
    window().remeshBtnClick();
    auto* sheet = delegate->utilityWindowAs<RemeshWindowController>("getRemeshWindowController");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel->text(), "Remesh Texture");
    sheet->xResTextField->setText("16");
    sheet->yResTextField->setText("16");
    sheet->okClick();
    QTest::qWait(10);
    ASSERT_EQ(documentRegions().size(), 2u);
    auto* list = dynamic_cast<TextureRegionsHolderView*>(window().getTextureRegionsView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getRegionsView()->model()->rowCount(), 2);

    // Grow region 0 by three steps from the region tools: one checkpoint.
    auto* tools = dynamic_cast<TextureRegionEditHolderView*>(window().getTextureRegionEditHolderView());
    ASSERT_NE(tools, nullptr);
    list->selectRow(0);
    ASSERT_TRUE(tools->getRegionEditView()->growBtn->isEnabled());
    const size_t trianglesBefore = documentRegions()[0].second;
    const size_t checkpoints = EngineAppUtilities::getUndoStackSize(0);
    alerts->promptReplies = {ValuePromptResult{0, "3"}};
    tools->getRegionEditView()->growBtn->click();
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), checkpoints + 1);
    EXPECT_GT(documentRegions()[0].second, trianglesBefore);
    TextureRegionsModel* rows = list->getRegionsView()->regionsModel();
    EXPECT_EQ(rows->index(0, 1).data().toInt(), static_cast<int>(documentRegions()[0].second));

    // Rename region 1 in place.
    EXPECT_TRUE(rows->setData(rows->index(1, 0), "  tail  ", Qt::EditRole));
    EXPECT_EQ(documentRegions()[1].first, "tail");
    const auto regions = documentRegions();
    // Undo and redo replace the document; the list follows each time.
    const QString before = QString::fromStdString(regions[1].first);
    QSignalSpy rebuilds(rows, &QAbstractItemModel::modelReset);
    window().myUndo();
    QTest::qWait(20);
    EXPECT_NE(rows->index(1, 0).data().toString(), "tail");
    EXPECT_GE(rebuilds.count(), 1);
    window().myRedo();
    QTest::qWait(20);
    EXPECT_GE(rebuilds.count(), 2);
    EXPECT_EQ(rows->index(1, 0).data().toString(), before);
    EXPECT_EQ(documentRegions(), regions);

    // With a rig the project opens without refocusing the mode: the list
    // still shows the opened grid.
    meshBoneComposition* meshOnlyRig = EngineAppUtilities::getBoneComposition();
    installRigWithRootAndRegion();
    delete meshOnlyRig;
    ASSERT_TRUE(window().saveProjectFromPath(project));
    EngineAppUtilities::getTextureMeshGrid()->getEntities().pop_back();
    window().reloadRegionsDisplayTables();
    ASSERT_EQ(rows->rowCount(), 1);
    ASSERT_TRUE(window().loadProjectFromPath(project, false));
    EXPECT_EQ(rows->rowCount(), 2);
    QTest::qWait(20);
    EXPECT_EQ(documentRegions(), regions);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(1, 0).data().toString(), "tail");
}

// The program's mesh views: the main window's meshing mode on a project the
// test makes from a picture, and the texture grid window's second view.
#include "app/glviews/TextureGridRenderView.h"
#include "app/glviews/registerGLViews.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/TextureGridWindowController.h"
#include "app/timeline/registerTimelineViews.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "tests/app/glviews/meshViewFixture.h"
#include "tests/app/glviews/programLaunch.h"

#include <memory>

using meshviewtest::worldOfPixel;

// Each test launches the whole program on top of MeshViewTestBase; the delegate member owns every
// window the tests then reach through references.
class MeshWindowTest : public MeshViewTestBase {
protected:
    void SetUp() override {
        MeshViewTestBase::SetUp();
        // Registers the GL, timeline and panel views before any test launches the program, which
        // then builds its windows with these registrations in place.
        registerGLViews();
        registerTimelineViews();
        registerPanelViews();
        // launchProgramWith sets the startup file to the project folder, so it is cleared here and
        // again in TearDown to keep one test's folder from being opened by the next.
        setStartupOpenFile("");
    }

    void TearDown() override {
        // The delegate and its windows are destroyed before the base teardown runs.
        delegate.reset();
        setStartupOpenFile("");
        MeshViewTestBase::TearDown();
    }

    // The returned reference points into the object held by delegate and stays valid only until
    // delegate is reset or replaced by another launch.
    MainWindowController& launchWith(const std::string& folder) { return launchProgramWith(delegate, folder); }

    std::unique_ptr<ShellAppDelegate> delegate;
};

TEST_F(MeshWindowTest, TheMeshingModeShowsTheProjectsRegionsAndAClickSelectsOne) {
    const std::string folder = makeProject();
    // The shared document state is cleared before the launch, so the grid and undo stacks read
    // later come only from the project the program opens.
    EngineAppUtilities::resetDocumentState();
    MainWindowController& window = launchWith(folder);
    auto* mesh = dynamic_cast<TextureGridRenderView*>(window.getTextureRenderView());
    ASSERT_NE(mesh, nullptr);
    // Three frames are drawn before anything is read, so the view has had draws in which to build
    // its region renders.
    drawFrames(*mesh, 3);
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    ASSERT_NE(grid, nullptr);
    // The project's picture yields three regions, and the view keeps one render per region, so
    // both counts must be 3.
    ASSERT_EQ(grid->getEntities().size(), 3u);
    EXPECT_EQ(mesh->getRegionRenderCount(), 3u);
    EXPECT_EQ(mesh->getMeshTextureFilename(), "character.png");

    // Pixel (90, 100) of the picture is turned into world and then screen coordinates, and
    // widgetPoint maps that to the widget point the click is sent to; this point is expected to
    // fall inside region 1.
    const glm::vec2 screen = mesh->getScreenPosFromWorld(worldOfPixel(90.f, 100.f));
    QTest::mouseClick(mesh, Qt::LeftButton, Qt::NoModifier, widgetPoint(*mesh, screen));
    // Two more frames are drawn after the click before the selection and the region's visibility
    // are read.
    drawFrames(*mesh, 2);
    EXPECT_EQ(mesh->getSelectedRegionIndex(), 1);
    EXPECT_TRUE(mesh->getRegionRender(1)->visible);
}

// Opening the texture grid window used to mesh the sample picture over the
// open project's grid and rename its regions, with no undo.
TEST_F(MeshWindowTest, TheTextureGridWindowShowsTheOpenGridWithoutChangingIt) {
    const std::string folder = makeProject();
    EngineAppUtilities::resetDocumentState();
    MainWindowController& window = launchWith(folder);
    auto* mesh = dynamic_cast<TextureGridRenderView*>(window.getTextureRenderView());
    drawFrames(*mesh, 2);
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    grid->getEntities()[0].setName("Body");
    // The undo size of stack 0 and the number of active triangles are taken before the second
    // window opens; the test then checks that neither they nor the new region name change.
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(0);
    const size_t activeBefore = static_cast<size_t>(
        std::count_if(grid->getTris().begin(), grid->getTris().end(), [](const meshGridTri& t) { return t.active; }));

    delegate->showWindowTextureGrid();
    TextureGridWindowController* gridWindow = delegate->getTextureGridController();
    ASSERT_NE(gridWindow, nullptr);
    auto* second = dynamic_cast<TextureGridRenderView*>(gridWindow->getRenderView());
    ASSERT_NE(second, nullptr);
    // The test waits until the window is exposed, and grabFramebuffer forces one draw of the
    // second view before the two frames.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    second->grabFramebuffer();
    drawFrames(*second, 2);

    EXPECT_EQ(second->size(), QSize(512, 512));
    // The same pointer means the second view shows the grid the main window already holds, not a
    // new one.
    EXPECT_EQ(EngineAppUtilities::getTextureMeshGrid(), grid);
    EXPECT_EQ(grid->getEntities()[0].getName(), "Body");
    EXPECT_EQ(grid->getEntities().size(), 3u);
    EXPECT_EQ(static_cast<size_t>(std::count_if(grid->getTris().begin(), grid->getTris().end(),
                                                [](const meshGridTri& t) { return t.active; })),
              activeBefore);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore);
    EXPECT_EQ(second->getRegionRenderCount(), 3u);
    EXPECT_EQ(grid->getTextureFilename(false), "character.png");
}

TEST_F(MeshWindowTest, TheAddRegionSheetMakesItsPickerThroughTheViewFactory) {
    const std::string folder = makeProject();
    EngineAppUtilities::resetDocumentState();
    MainWindowController& window = launchWith(folder);
    // The factory's widget is owned here by made; the cast checks that it implements
    // AddRegionViewInterface and that viewWidget hands back that same widget.
    std::unique_ptr<QWidget> made(ShellViewFactories::create("AddRegionRenderView", window));
    auto* picker = dynamic_cast<AddRegionViewInterface*>(made.get());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->viewWidget(), made.get());
}

// The user's first road: a project from a picture, meshed; a region picked in
// the view, grown and named; saved; opened again with the same regions.
TEST_F(MeshWindowTest, AGrownAndNamedRegionSurvivesSaveAndReopen) {
    const std::string folder = makeProject();
    EngineAppUtilities::resetDocumentState();
    MainWindowController& window = launchWith(folder);
    auto* mesh = dynamic_cast<TextureGridRenderView*>(window.getTextureRenderView());
    drawFrames(*mesh, 2);

    // Pixel (30, 100) is expected to fall inside region 0, the region that is grown and renamed
    // below.
    const glm::vec2 screen = mesh->getScreenPosFromWorld(worldOfPixel(30.f, 100.f));
    QTest::mouseClick(mesh, Qt::LeftButton, Qt::NoModifier, widgetPoint(*mesh, screen));
    drawFrames(*mesh, 2);
    ASSERT_EQ(mesh->getSelectedRegionIndex(), 0);
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    const size_t before = grid->getEntities()[0].getTris().size();
    // growSelectedRegion(2) must add triangles to region 0, and the name is set after the grow so
    // that both are saved together.
    window.getTextureRenderView()->growSelectedRegion(2);
    ASSERT_GT(grid->getEntities()[0].getTris().size(), before);
    grid->getEntities()[0].setName("Arm");
    // The name and triangle count of every region are kept in grid order, so the comparison after
    // the reload checks order, names and sizes at once.
    std::vector<std::pair<std::string, size_t>> regions;
    for (const meshGridEntity& region : grid->getEntities()) {
        regions.emplace_back(region.getName(), region.getTris().size());
    }
    ASSERT_TRUE(window.saveProjectFromPath(folder));

    ASSERT_TRUE(window.loadProjectFromPath(folder, false));
    drawFrames(*mesh, 2);
    // The grid is fetched again after the reload rather than reusing the earlier pointer.
    meshGrid* reopened = EngineAppUtilities::getTextureMeshGrid();
    ASSERT_NE(reopened, nullptr);
    std::vector<std::pair<std::string, size_t>> after;
    for (const meshGridEntity& region : reopened->getEntities()) {
        after.emplace_back(region.getName(), region.getTris().size());
    }
    EXPECT_EQ(after, regions);
    EXPECT_EQ(mesh->getRegionRenderCount(), regions.size());
}

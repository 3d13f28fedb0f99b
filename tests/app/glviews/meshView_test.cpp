// The mesh view on the test's X server: outlines of the selected region,
// picking, boundary drawing, sculpting and the grid operations, read back
// from the document and from the drawn pixels.
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "app/glviews/TextureGridRenderView.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/glviews/meshViewFixture.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>

#include <filesystem>
#include <memory>
#include <set>

using meshviewtest::worldOfPixel;

namespace {

// White outline lines: brighter than both the dark blue picture (red 0) and
// the grey background (red about 90).
int countOutlinePixels(const QImage& image, const QRect& box) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (image.pixelColor(x, y).red() > 140) {
                ++count;
            }
        }
    }
    return count;
}

struct GridSnapshot {
    std::vector<bool> active;
    std::vector<std::string> names;
    std::vector<std::set<int32_t>> keys;
};

GridSnapshot snapshotOf(const meshGrid& grid) {
    GridSnapshot shot;
    for (const meshGridTri& tri : grid.getTris()) {
        shot.active.push_back(tri.active);
    }
    for (const meshGridEntity& region : grid.getEntities()) {
        shot.names.push_back(region.getName());
        std::set<int32_t> keys;
        for (const auto& entry : region.getTris()) {
            keys.insert(entry.first);
        }
        shot.keys.push_back(keys);
    }
    return shot;
}

} // namespace

class MeshViewTest : public MeshViewTestBase {
protected:
    void TearDown() override {
        view.reset();
        MeshViewTestBase::TearDown();
    }

    TextureGridRenderView& showMeshView(int width = 256, int height = 256) {
        view = std::make_unique<TextureGridRenderView>();
        show(*view, width, height);
        return *view;
    }

    // The widget rectangle of a picture box and the margin around it, where
    // the region's triangles reach past the picture's opaque pixels: the
    // outlines lie under the picture (layer 1) and show there.
    QRect widgetBox(const meshviewtest::PixelBox& box) const {
        const QPoint a = widgetPoint(*view, view->getScreenPosFromWorld(worldOfPixel(box.x0, box.y0)));
        const QPoint b = widgetPoint(*view, view->getScreenPosFromWorld(worldOfPixel(box.x1, box.y1)));
        return QRect(a, b).normalized().adjusted(-8, -8, 8, 8);
    }

    void click(const glm::vec2& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view.get(), Qt::LeftButton, modifiers,
                          widgetPoint(*view, view->getScreenPosFromWorld(world)));
    }

    // A region list whose selection the test sets.
    void attachList() {
        MeshRegionListAccess list;
        list.selectedRows = [this] { return listRows; };
        list.selectRow = [this](int row, bool extend) { listCalls.emplace_back(row, extend); };
        list.reloadData = [this] { ++listReloads; };
        view->setRegionListAccess(list);
    }

    void selectListRow(int row) {
        listRows = row < 0 ? std::vector<int>{} : std::vector<int>{row};
        NotificationCenter::post(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE);
        drawFrames(*view, 2);
    }

    void selectListRowWithoutDrawing(int row) {
        listRows = std::vector<int>{row};
        NotificationCenter::post(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE);
    }

    std::unique_ptr<TextureGridRenderView> view;
    std::vector<int> listRows;
    std::vector<std::pair<int, bool>> listCalls;
    int listReloads = 0;
};

TEST_F(MeshViewTest, SelectingRowIShowsTheOutlineOfRegionIOnly) {
    makeProject();
    ASSERT_EQ(EngineAppUtilities::getTextureMeshGrid()->getEntities().size(), 3u);
    showMeshView();
    attachList();
    ASSERT_EQ(view->getRegionRenderCount(), 3u);
    const std::vector<meshviewtest::PixelBox> boxes = meshviewtest::threeBoxes();
    for (int row = 0; row < 3; ++row) {
        selectListRow(row);
        EXPECT_EQ(view->getSelectedRegionIndex(), row);
        const QImage image = view->grabFramebuffer();
        for (int other = 0; other < 3; ++other) {
            EXPECT_EQ(view->getRegionRender(other)->visible, other == row) << row << " " << other;
            const int lines = countOutlinePixels(image, widgetBox(boxes[static_cast<size_t>(other)]));
            if (other == row) {
                EXPECT_GT(lines, 20) << "row " << row;
            } else {
                EXPECT_EQ(lines, 0) << "row " << row << " shows region " << other;
            }
        }
    }
    // A selection change while drawing is off (a remesh, an image swap) is
    // dropped: the outline changes with the next change after drawing is on.
    view->setDrawActive(false);
    selectListRowWithoutDrawing(1);
    view->setDrawActive(true);
    drawFrames(*view, 2);
    EXPECT_EQ(view->getSelectedRegionIndex(), 2);

    selectListRow(-1);
    EXPECT_EQ(view->getSelectedRegionIndex(), -1);
    const QImage cleared = view->grabFramebuffer();
    for (const meshviewtest::PixelBox& box : boxes) {
        EXPECT_EQ(countOutlinePixels(cleared, widgetBox(box)), 0);
    }
}

TEST_F(MeshViewTest, TheOutlinePulsesBetween03And1InStepsOf001) {
    makeProject();
    showMeshView();
    attachList();
    selectListRow(0);
    float low = 2.f;
    float high = -1.f;
    float last = view->getRegionFadeValue();
    for (int i = 0; i < 160; ++i) {
        drawFrames(*view, 1);
        const float v = view->getRegionFadeValue();
        // 0.01 a frame; less at a turn, where the value stops at the bound.
        EXPECT_GT(std::abs(v - last), 0.f);
        EXPECT_LE(std::abs(v - last), 0.0101f);
        low = std::min(low, v);
        high = std::max(high, v);
        last = v;
    }
    EXPECT_NEAR(low, 0.3f, 0.011f);
    EXPECT_NEAR(high, 1.f, 0.011f);
}

TEST_F(MeshViewTest, AClickSelectsTheRegionUnderThePointAndOverlapsPickTheLowerIndex) {
    // Two regions by hand on one 5 x 5 grid, both holding triangle 0..7.
    auto* grid = new meshGrid(5, 5);
    EngineAppUtilities::setTextureMeshGrid(grid);
    for (meshGridTri& tri : grid->getTris()) {
        tri.active = true;
    }
    meshGridEntity first("First");
    meshGridEntity second("Second");
    for (int32_t t = 0; t < 8; ++t) {
        first.addTri(t, grid->getTris()[static_cast<size_t>(t)]);
    }
    for (int32_t t = 0; t < 16; ++t) {
        second.addTri(t, grid->getTris()[static_cast<size_t>(t)]);
    }
    ASSERT_TRUE(grid->addEntity(first));
    ASSERT_TRUE(grid->addEntity(second));
    showMeshView();
    drawFrames(*view, 1);

    const meshGridTri& shared = grid->getTris()[3];
    glm::vec2 centroid(0.f);
    for (int32_t k : shared.indices) {
        centroid += grid->getPts()[static_cast<size_t>(k)] / 3.f;
    }
    // Without a list the view's own selection follows the click.
    click(centroid);
    drawFrames(*view, 2);
    EXPECT_EQ(view->getSelectedRegionIndex(), 0);
    EXPECT_TRUE(view->getRegionRender(0)->visible);
    EXPECT_FALSE(view->getRegionRender(1)->visible);

    // With the list, the click selects its row (not extending) and the
    // list's notification shows it.
    attachList();
    click(centroid);
    ASSERT_EQ(listCalls.size(), 1u);
    EXPECT_EQ(listCalls[0], std::make_pair(0, false));
    // A point in the second region only picks it; a point in none changes nothing.
    const meshGridTri& onlySecond = grid->getTris()[12];
    glm::vec2 inSecond(0.f);
    for (int32_t k : onlySecond.indices) {
        inSecond += grid->getPts()[static_cast<size_t>(k)] / 3.f;
    }
    click(inSecond);
    click(glm::vec2(0.95f, 0.95f));
    ASSERT_EQ(listCalls.size(), 2u);
    EXPECT_EQ(listCalls[1], std::make_pair(1, false));
}

TEST_F(MeshViewTest, ABoundaryClickGreysItsTriangle) {
    makeProject();
    showMeshView();
    view->setMeshMode(1);
    drawFrames(*view, 1);
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    const glm::vec2 point = worldOfPixel(30.f, 100.f);
    const int32_t tri = grid->getTriAtPoint(point, 1.5f);
    ASSERT_GE(tri, 0);
    const QPoint pixel = widgetPoint(*view, view->getScreenPosFromWorld(point));
    const QColor before = view->grabFramebuffer().pixelColor(pixel);

    click(point);
    drawFrames(*view, 1);
    EXPECT_EQ(view->getRegionDefineTriangles(), std::set<int>{tri});
    const QColor after = view->grabFramebuffer().pixelColor(pixel);
    // White at half opacity over the dark blue: every channel about half
    // way to 255.
    EXPECT_NEAR(after.red(), before.red() / 2 + 128, 6);
    EXPECT_NEAR(after.blue(), before.blue() / 2 + 128, 6);
    // A triangle elsewhere stays as it was.
    const QPoint elsewhere = widgetPoint(*view, view->getScreenPosFromWorld(worldOfPixel(90.f, 100.f)));
    EXPECT_EQ(view->grabFramebuffer().pixelColor(elsewhere).red(), before.red());

    // Remesh: the picked triangle is switched off; leaving the mode drops the overlay.
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(0);
    view->remeshWithSelectedRegionTris();
    EXPECT_FALSE(grid->getTris()[static_cast<size_t>(tri)].active);
    EXPECT_TRUE(view->getRegionDefineTriangles().empty());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore + 1);
    view->setMeshMode(0);
    EXPECT_EQ(view->getBoundarySelectionRender(), nullptr);
}

TEST_F(MeshViewTest, SculptingARegionWithAPrivateGridEditsThatGrid) {
    makeProject();
    showMeshView();
    attachList();
    selectListRow(2);
    meshGrid* document = EngineAppUtilities::getTextureMeshGrid();
    view->remeshLocal(12, 12, 0.f, 0.f, 0.f, 0.15f);
    meshGridEntity& region = document->getEntities()[2];
    ASSERT_TRUE(region.hasPrivateGrid());
    meshGrid* privateGrid = region.getPrivateGrid();
    EXPECT_EQ(view->getSelectedRegionIndex(), 2);
    const std::vector<bool> documentActive = snapshotOf(*document).active;

    // Remove under the brush, then add back: the private grid's triangles.
    view->setTrackCircleRadius(0.05f);
    const glm::vec2 point = worldOfPixel(60.f, 30.f);
    const std::set<int32_t> near = privateGrid->getTrisNearPoint(point, 0.05f);
    ASSERT_FALSE(near.empty());
    view->setMeshMode(3);
    click(point);
    for (int32_t t : near) {
        EXPECT_FALSE(region.hasTri(t)) << t;
    }
    EXPECT_EQ(view->getRegionRender(2)->indices.size(), region.getTris().size() * 3);

    view->setMeshMode(2);
    click(point);
    for (int32_t t : near) {
        ASSERT_TRUE(region.hasTri(t)) << t;
        EXPECT_TRUE(region.getTris().at(t).sameCorners(privateGrid->getTris()[static_cast<size_t>(t)]));
    }
    EXPECT_EQ(view->getRegionRender(2)->indices.size(), region.getTris().size() * 3);
    EXPECT_EQ(snapshotOf(*document).active, documentActive);
    // The release asks the list for new triangle counts.
    EXPECT_GE(listReloads, 2);
}

// Preparing a view used to mesh the sample picture over whatever grid the
// document had and rename every region, with no undo.
TEST_F(MeshViewTest, OpeningASecondMeshViewLeavesAnExistingGridUnchanged) {
    makeProject();
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    grid->getEntities()[1].setName("Head");
    grid->getTris()[0].active = true;
    const GridSnapshot before = snapshotOf(*grid);
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(0);

    showMeshView();
    TextureGridRenderView second;
    show(second);
    drawFrames(second, 2);

    ASSERT_EQ(EngineAppUtilities::getTextureMeshGrid(), grid);
    const GridSnapshot after = snapshotOf(*grid);
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.keys, before.keys);
    EXPECT_EQ(after.active, before.active);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore);
    EXPECT_EQ(second.getRegionRenderCount(), 3u);
}

TEST_F(MeshViewTest, AnEmptyDocumentShowsTheMeshedSample) {
    showMeshView();
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getResX(), 50);
    ASSERT_GT(grid->getEntities().size(), 1u);
    for (size_t i = 0; i < grid->getEntities().size(); ++i) {
        EXPECT_EQ(grid->getEntities()[i].getName(), "TextureMesh" + std::to_string(i));
    }
    EXPECT_EQ(view->getRegionRenderCount(), grid->getEntities().size());
    EXPECT_FLOAT_EQ(view->getCore().getCameraHeight(), 1.f);
}

TEST_F(MeshViewTest, GrowRecordsOneCheckpointOnlyWhenTheRegionChanges) {
    makeProject();
    showMeshView();
    attachList();
    selectListRow(0);
    meshGridEntity& region = EngineAppUtilities::getTextureMeshGrid()->getEntities()[0];
    const size_t trisBefore = region.getTris().size();
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(0);

    view->growSelectedRegion(0);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore);
    view->growSelectedRegion(3);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore + 1);
    EXPECT_GT(region.getTris().size(), trisBefore);
    EXPECT_EQ(view->getSelectedRegionIndex(), 0);
    EXPECT_TRUE(view->getRegionRender(0)->visible);
    EXPECT_EQ(view->getRegionRender(0)->indices.size(), region.getTris().size() * 3);

    const size_t beforeSubdivide = region.getTris().size();
    view->subdivideSelectedRegion();
    EXPECT_EQ(region.getTris().size(), beforeSubdivide * 4);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore + 2);

    // No selection: nothing happens and nothing is recorded.
    selectListRow(-1);
    view->growSelectedRegion(2);
    view->subdivideSelectedRegion();
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore + 2);
}

TEST_F(MeshViewTest, AFullRemeshMakesTheRegionsAnewAndResetsTheCamera) {
    makeProject();
    showMeshView();
    meshGrid* old = EngineAppUtilities::getTextureMeshGrid();
    old->getEntities()[0].setName("Renamed");
    view->zoomCamera(2.f);
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(0);

    view->remesh(20, 20, 0.f, 0.f, 0.f, 0.15f);
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getResX(), 20);
    EXPECT_EQ(grid->getTextureFilename(false), "character.png");
    ASSERT_EQ(grid->getEntities().size(), 3u);
    EXPECT_NE(grid->getEntities()[0].getName(), "Renamed");
    EXPECT_EQ(view->getRegionRenderCount(), 3u);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore + 1);
    EXPECT_FLOAT_EQ(view->getCore().getCameraHeight(), 1.f);
    EXPECT_TRUE(view->getDrawActive());

    // A resolution the grid cannot have is refused before anything changes.
    view->remesh(1, 5000, 0.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(EngineAppUtilities::getTextureMeshGrid(), grid);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(0), undoBefore + 1);
}

TEST_F(MeshViewTest, TheWheelAndAPinchZoomAndSpaceDragPansLikeARightDrag) {
    makeProject();
    showMeshView();
    drawFrames(*view, 1);
    const float height = view->getCore().getCameraHeight();
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_NEAR(view->getCore().getCameraHeight(), height / 1.1f, 1e-5f);

    // A pinch: tiny magnifications are ignored, others zoom by 1.05 or 0.95.
    auto pinch = [&](double value) {
        QNativeGestureEvent gesture(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                    QPointF(100, 100), QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), value,
                                    QPointF(), 1);
        QCoreApplication::sendEvent(view.get(), &gesture);
    };
    const float beforePinch = view->getCore().getCameraHeight();
    pinch(0.001);
    EXPECT_FLOAT_EQ(view->getCore().getCameraHeight(), beforePinch);
    pinch(-0.1);
    EXPECT_NEAR(view->getCore().getCameraHeight(), beforePinch / 0.95f, 1e-5f);

    const glm::vec2 start = view->getCore().getCameraPos();
    QTest::keyPress(view.get(), Qt::Key_Space, Qt::NoModifier);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(view.get(), QPoint(150, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    // Key-up of any key ends panning.
    QTest::keyRelease(view.get(), Qt::Key_A, Qt::NoModifier);
    const glm::vec2 moved = view->getCore().getCameraPos();
    // The image follows the mouse: the camera moves left by the drag's world length.
    EXPECT_LT(moved.x, start.x - 0.05f);
    EXPECT_NEAR(moved.y, start.y, 1e-4f);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(view.get(), QPoint(150, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EXPECT_EQ(view->getCore().getCameraPos(), moved);
}

TEST_F(MeshViewTest, AnUnreadablePictureLeavesTheOutlinesOverTheCheckerboard) {
    const std::string folder = makeProject();
    std::filesystem::remove(folder + "/character.png");
    showMeshView();
    attachList();
    EXPECT_EQ(view->getRegionRenderCount(), 3u);
    ASSERT_NE(view->getCore().getBaseTexture(), nullptr);
    selectListRow(0);
    EXPECT_TRUE(view->getRegionRender(0)->visible);
    // The picture is gone: the outline's lines show over the background.
    const QImage image = view->grabFramebuffer();
    const meshviewtest::PixelBox box = meshviewtest::threeBoxes()[0];
    EXPECT_GT(countOutlinePixels(image, widgetBox(box)), 20);
}

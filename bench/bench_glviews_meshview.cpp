// The mesh view's editing costs on a shown view (512 x 512) on a real GL
// context, as the user meets them (undo checkpoints included).
//
// BM_SculptDragEvent: one left-drag event of the sculpt brush (radius 0.025,
// the slider's largest) on a 200 x 200 grid whose selected region holds
// 20,000 triangles; the events alternate remove (mode 3) and add (mode 2)
// at the same point, so the region keeps its size.
// BM_SculptRemoveRebuildPerTriangle: the same remove event with the outline
// rebuilt after every removed triangle (the per-triangle rebuild the view
// avoids), for comparison.
// BM_FullRemesh2048: a full remesh of a 2048 x 2048 picture at 100 x 100.
// BM_GrowTenAndSubdivide: grow 10 steps, then subdivide, of a region of a
// 100 x 100 grid (the grid is put back between iterations, untimed).
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/projectFiles.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "app/glviews/TextureGridRenderView.h"
#include "platform/image/appleImage.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

vxtest::TempDir& meshScratch() {
    static vxtest::TempDir dir;
    return dir;
}

// A square picture with an opaque disc of the given radius (fraction of the side) in the middle.
std::string writeDiscPicture(int side, float radius) {
    const std::string path = meshScratch().file("disc" + std::to_string(side) + ".png");
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4, 0);
    const float c = side / 2.f;
    const float r = radius * side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * side + x) * 4];
                p[0] = 200;
                p[1] = 120;
                p[3] = 255;
            }
        }
    }
    writeApplePNG(path, pixels.data(), side, side);
    return path;
}

// A project of that picture, open, in a shown mesh view.
std::unique_ptr<TextureGridRenderView> showProject(const std::string& picture) {
    EngineAppUtilities::resetDocumentState();
    const std::string folder = meshScratch().file("Mesh" + std::to_string(std::rand()) + ".vlxProj");
    std::filesystem::create_directories(folder);
    EngineAppUtilities::createProject(folder, picture);
    auto view = std::make_unique<TextureGridRenderView>();
    view->resize(512, 512);
    view->show();
    QTest::qWaitForWindowExposed(view.get());
    view->grabFramebuffer();
    return view;
}

void selectRegion(TextureGridRenderView& view, int index) {
    view.invisAllRegionRenders();
    view.setRegionRenderVisible(index, true);
}

void sendDrag(TextureGridRenderView& view, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
}

// A 200 x 200 grid with one region of the first 20,000 triangles.
std::unique_ptr<TextureGridRenderView> showSculptGrid() {
    auto view = showProject(writeDiscPicture(256, 0.3f));
    auto* grid = new meshGrid(200, 200);
    for (int32_t t = 0; t < 20000; ++t) {
        grid->getTris()[static_cast<size_t>(t)].active = true;
    }
    grid->setTextureFilename("character.png");
    grid->setTextureFolder(EngineAppUtilities::getProjectFolder());
    delete EngineAppUtilities::getTextureMeshGrid();
    EngineAppUtilities::setTextureMeshGrid(grid);
    grid->generateEntities();
    view->setShouldRefreshTexture(true);
    view->setDrawActive(true);
    view->update();
    QTest::qWait(50);
    selectRegion(*view, 0);
    view->setTrackCircleRadius(0.025f);
    return view;
}

// Inside the region, near its upper edge: the brush covers region and non-region triangles.
QPoint sculptPoint(const TextureGridRenderView& view) {
    const glm::vec2 screen = view.getScreenPosFromWorld(glm::vec2(0.5f, 0.5f * 100.f / 199.f));
    return QPoint(static_cast<int>(screen.x), static_cast<int>(view.height() - screen.y));
}

void BM_SculptDragEvent(benchmark::State& state) {
    auto view = showSculptGrid();
    const QPoint at = sculptPoint(*view);
    const meshGridEntity& region = EngineAppUtilities::getTextureMeshGrid()->getEntities()[0];
    state.counters["region_tris"] = static_cast<double>(region.getTris().size());
    state.counters["brush_tris"] = static_cast<double>(
        EngineAppUtilities::getTextureMeshGrid()
            ->getTrisNearPoint(view->getWorldPosFromScreen(glm::vec2(at.x(), view->height() - at.y())), 0.025f)
            .size());
    int mode = 3;
    for (auto _ : state) {
        view->setMeshMode(mode);
        sendDrag(*view, at);
        mode = mode == 3 ? 2 : 3;
    }
}
BENCHMARK(BM_SculptDragEvent)->Unit(benchmark::kMillisecond);

void BM_SculptRemoveRebuildPerTriangle(benchmark::State& state) {
    auto view = showSculptGrid();
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    meshGridEntity& region = grid->getEntities()[0];
    renderGeneralTrianglesEntity* outline = view->getRegionRender(0);
    const glm::vec2 world = view->getWorldPosFromScreen(
        glm::vec2(sculptPoint(*view).x(), view->height() - sculptPoint(*view).y()));
    for (auto _ : state) {
        const std::set<int32_t> near = grid->getTrisNearPoint(world, 0.025f);
        for (int32_t t : near) {
            if (region.removeTri(t)) {
                TextureImageViewCore::setOutlineTriangles(outline, region);
            }
        }
        state.PauseTiming();
        for (int32_t t : near) {
            if (grid->getTris()[static_cast<size_t>(t)].active) {
                region.addTri(t, grid->getTris()[static_cast<size_t>(t)]);
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SculptRemoveRebuildPerTriangle)->Unit(benchmark::kMillisecond);

void BM_FullRemesh2048(benchmark::State& state) {
    auto view = showProject(writeDiscPicture(2048, 0.4f));
    for (auto _ : state) {
        view->remesh(100, 100, 0.f, 0.f, 0.f, 0.15f);
    }
    state.counters["regions"] = static_cast<double>(EngineAppUtilities::getTextureMeshGrid()->getEntities().size());
}
BENCHMARK(BM_FullRemesh2048)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GrowTenAndSubdivide(benchmark::State& state) {
    auto view = showProject(writeDiscPicture(512, 0.2f));
    view->remesh(100, 100, 0.f, 0.f, 0.f, 0.15f);
    const meshGrid start = *EngineAppUtilities::getTextureMeshGrid();
    size_t tris = 0;
    for (auto _ : state) {
        state.PauseTiming();
        *EngineAppUtilities::getTextureMeshGrid() = start;
        selectRegion(*view, 0);
        state.ResumeTiming();
        view->growSelectedRegion(10);
        view->subdivideSelectedRegion();
        tris = EngineAppUtilities::getTextureMeshGrid()->getEntities()[0].getTris().size();
    }
    state.counters["start_tris"] = static_cast<double>(start.getEntities()[0].getTris().size());
    state.counters["end_tris"] = static_cast<double>(tris);
}
BENCHMARK(BM_GrowTenAndSubdivide)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

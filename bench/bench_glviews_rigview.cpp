// The rig view at 1280 x 800 on a real GL context (the program's main needs
// an X display).
//
// BM_RigViewFrame/n: one drawn frame of the rig view in bone rig mode
// showing n regions (copies of the two regions of the dragon picture, spread
// over the camera) and a chain of n bones, nothing changing; the GUI thread's
// time from the request to the drawn frame. n = 0 is the empty view, the cost
// of the cleared frame the view drew before it showed a rig. The second
// argument 1 turns the camera away from the rig: every region and bone is
// still updated and handed to GL, but nothing is rasterised, which on a
// software renderer (Mesa's llvmpipe under Xvfb) is most of a drawn frame.
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/document/projectFiles.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "app/glviews/BoneRenderView.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

vxtest::TempDir& rigScratch() {
    static vxtest::TempDir dir;
    return dir;
}

void drawRigFrame(BoneRenderView& view) {
    const int before = view.drawnFrameCount();
    view.update();
    while (view.drawnFrameCount() == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

std::unique_ptr<BoneRenderView> makeRigView(int count) {
    EngineAppUtilities::resetDocumentState();
    const std::string folder = rigScratch().file("Rig" + std::to_string(count) + ".vlxProj");
    std::filesystem::create_directories(folder);
    EngineAppUtilities::createProject(folder, std::string(VX_BENCH_RESOURCE_DIR) + "/character-dragon2.png");
    EngineAppUtilities::setBoneEditMode(2);
    auto view = std::make_unique<BoneRenderView>();
    view->resize(1280, 800);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        std::printf("bench_glviews: the rig view was not shown\n");
    }
    drawRigFrame(*view);
    std::vector<std::string> names;
    std::vector<std::pair<float, float>> positions;
    const std::vector<meshGridEntity>& regions = EngineAppUtilities::getTextureMeshGrid()->getEntities();
    for (int i = 0; i < count; ++i) {
        names.push_back(regions[static_cast<size_t>(i) % regions.size()].getName());
        positions.emplace_back(-12.f + 2.4f * static_cast<float>(i % 10), -12.f + 2.4f * static_cast<float>(i / 10));
    }
    view->setDelayAddMeshStringsAndPositions(names, positions);
    drawRigFrame(*view);
    if (count > 0) {
        std::lock_guard<std::timed_mutex> lock(*view->getDrawLock());
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        meshBoneUtil::addBoneChain(count, rig, nullptr);
    }
    view->setShouldUpdateWithNewData();
    view->showBoneRenders(true);
    for (int i = 0; i < 5; ++i) {
        drawRigFrame(*view);
    }
    return view;
}

void BM_RigViewFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<BoneRenderView> view = makeRigView(count);
    if (state.range(1) == 1) {
        std::lock_guard<std::timed_mutex> lock(*view->getDrawLock());
        view->setCameraPos(glm::vec2(400.f, 400.f));
    }
    for (auto _ : state) {
        drawRigFrame(*view);
    }
    state.counters["regions"] = static_cast<double>(view->getTriPackages().size());
    state.counters["bones"] = static_cast<double>(view->getBoneRenders().size());
}
BENCHMARK(BM_RigViewFrame)->Args({0, 0})->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);

} // namespace

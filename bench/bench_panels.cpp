// The animate mode's panels on large documents: the property inspector
// rebuilding and refreshing its rows (refreshed on every played frame), and
// the bone list of a large rig rebuilding, expanding and mirroring a
// selection. Run offscreen.
#include "app/panels/PartListView.h"
#include "app/shell/ShellPanels.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A motor of `count` keyed properties, four keys each.
std::unique_ptr<interpolatorManager> makeMotor(int count) {
    auto motor = std::make_unique<interpolatorManager>();
    for (int i = 0; i < count; ++i) {
        auto curve = std::make_unique<bezierPathSplineInterpolator>(0.f, float(i));
        for (int k = 1; k < 4; ++k) {
            curve->setKeyValue(float(10 * k), float(i + k));
        }
        curve->rebuildFrameTable();
        char name[32];
        std::snprintf(name, sizeof name, "prop_%03d", i);
        motor->setInterpolator(name, std::move(curve));
    }
    return motor;
}

// An inspector showing a motor of `count` properties in an empty document.
struct InspectorBench {
    explicit InspectorBench(int count) {
        EngineAppUtilities::resetDocumentState();
        EngineAppUtilities::setPlaybackRange(0, 100);
        motor = makeMotor(count);
        inspector.resize(400, 600);
        inspector.setInterpolateManager(motor.get());
    }
    std::unique_ptr<interpolatorManager> motor;
    PropertyInspectorView inspector{nullptr, {}};
};

void BM_InspectorResyncUI(benchmark::State& state) {
    InspectorBench bench(static_cast<int>(state.range(0)));
    PropertyInspectorView& inspector = bench.inspector;
    for (auto _ : state) {
        inspector.resyncUI();
    }
    state.counters["rows"] = inspector.rowCount();
}
BENCHMARK(BM_InspectorResyncUI)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_InspectorUpdateValues(benchmark::State& state) {
    InspectorBench bench(static_cast<int>(state.range(0)));
    PropertyInspectorView& inspector = bench.inspector;
    inspector.resyncUI();
    int frame = 0;
    for (auto _ : state) {
        // Alternates keyed and unkeyed frames, as playback does.
        EngineAppUtilities::setCurrentFrame(frame);
        frame = (frame + 5) % 40;
        inspector.updateValues();
    }
}
BENCHMARK(BM_InspectorUpdateValues)->Arg(200)->Unit(benchmark::kMillisecond);

// A rig of `bones` bones (bone i under bone (i - 1) / 2) with `motors` FK
// motors on the first bones, all in the document.
void fillLargeRig(int bones, int motors) {
    using namespace EngineAppUtilities;
    resetDocumentState();
    setTextureMeshGrid(new meshGrid(4, 4));
    std::vector<meshBone*> made;
    for (int i = 0; i < bones; ++i) {
        auto* bone = new meshBone("bone_" + std::to_string(i), glm::vec4(float(i), 0.f, 0.f, 1.f),
                                  glm::vec4(float(i), 1.f, 0.f, 1.f));
        bone->setTagId(i + 1);
        if (i > 0) {
            made[static_cast<size_t>((i - 1) / 2)]->addChild(bone);
        }
        made.push_back(bone);
    }
    made.front()->computeRestParentTransforms();
    auto* rig = new meshBoneComposition();
    rig->setRootBone(made.front());
    rig->initBoneTagIdCnter();
    setBoneComposition(rig);
    auto* manager = new meshBonesMotorManager();
    for (int m = 0; m < motors; ++m) {
        std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshFKMotor");
        motor->addBones({made[static_cast<size_t>(m)]});
        motor->setName("motor_" + std::to_string(m));
        manager->addMotor(std::move(motor));
    }
    setBonesMotorManager(manager);
    // Every fifth bone selected.
    std::vector<meshBone*>& selected = getSelectedBones();
    selected.clear();
    for (int i = 0; i < bones; i += 5) {
        selected.push_back(made[static_cast<size_t>(i)]);
    }
}

// 0 reload, 1 expand every row, 2 mirror the document's selection, 3 derive
// the motor selection and hand the selected bones' motors to the panes (the
// shell's plain timeline, whose panes keep nothing: the list's own cost).
void BM_BoneList(benchmark::State& state) {
    fillLargeRig(500, 300);
    TimelineView timeline;
    timeline.initUI();
    RigPartsView list(nullptr, [&timeline] { return static_cast<TimelineViewInterface*>(&timeline); });
    list.resize(400, 800);
    list.reloadData();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            list.reloadData();
            break;
        case 1:
            list.collapseAll();
            list.expandAll();
            break;
        case 2:
            list.updateBonesSelection();
            break;
        default:
            list.doMotorSelection();
            break;
        }
    }
    const char* labels[] = {"reload", "expand all", "selection mirror", "motor selection"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_BoneList)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The animate view at 1280 x 800 on a real GL context (run it on an X
// display; without one: xvfb-run -a -s "-screen 0 1600x1200x24" env
// QT_QPA_PLATFORM=xcb build/bench/bench_glviews).
//
// BM_IdleFrame: one drawn frame of the view showing a posed two-bone
// character and nothing changing; the CPU time is the GUI thread's.
// BM_FramesWhileBaking: the GUI thread's frames while the bake benchmark's
// character (61 bones, 10,000 points, 280 frames) bakes on a worker that
// holds the view's draw lock, as the view's own bake does; "max_ms" is the
// longest GUI frame, "frames" how many ran during the bake.
// BM_Playback5000: the real 60 Hz ticker playing a 5,041-point character
// for two seconds at frame-rate choice 0 (60 fps) and 1 (30 fps); "fps" is
// the frames the playback advanced per second.
// BM_RegionPick5000: one press of the region mode on a 5,000-triangle
// character (a 51 x 51 lattice), at its joint (arg 0) and beside it (arg 1,
// every triangle tested); the GUI thread's time of the whole press.
// BM_ReplayRecord500: the drawn frame that replays a handle record of 500
// points over the 280-frame range (record speed 0.56), keying the FK motor
// and recomputing its pose into the caches at every point.
// BM_HandleDragEvent: one drag event on the FK handle of the 5,000-triangle
// character (move the handle, key the motor at the current frame, ask for the
// single-frame recompute); arg 1 adds the drawn frame that poses the
// character from it.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/render/renderManager.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "app/glviews/GLViewTicker.h"
#include "app/glviews/RigRenderView.h"
#include "platform/ui/alertService.h"
#include "platform/ui/userDefaults.h"
#include "tests/EngineCore/document/bakeTestRig.h"
#include "tests/app/glviews/animateProject.h"
#include "tests/support/testSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>
#include <thread>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

vxtest::TempDir& scratch() {
    static vxtest::TempDir dir;
    return dir;
}

// Replaces the rig's one region by an n x n lattice of the same place and size.
void useLatticeRegion(int side) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    const meshTriPackage* old = rig->getTriPackages().front();
    const std::string name = old->getName();
    std::vector<glm::vec2> pts;
    std::vector<int32_t> indices;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            pts.emplace_back(0.35f * x / (side - 1), 0.9f * y / (side - 1));
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x;
            indices.insert(indices.end(), {a, a + 1, a + side, a + 1, a + side + 1, a + side});
        }
    }
    auto* lattice = new meshTriPackage(name, pts, indices, glm::vec2(1.f), true);
    lattice->setScale(20.f, 20.f);
    lattice->computeFinalPts();
    rig->clearTriPackages(true);
    rig->addTriPackage(lattice);
    meshBoneUtil::ensureBoneWeights(rig);
    std::vector<float>& root = lattice->getWeights("root");
    std::vector<float>& tip = lattice->getWeights("tip");
    for (size_t i = 0; i < pts.size(); ++i) {
        const bool upper = lattice->getPts()[i].y > 0.f;
        root[i] = upper ? 0.f : 1.f;
        tip[i] = upper ? 1.f : 0.f;
    }
}

// A shown view with the character built and baked.
std::unique_ptr<RigRenderView> makeView(int latticeSide) {
    EngineAppUtilities::resetDocumentState();
    const std::string folder = scratch().file("Bench" + std::to_string(latticeSide) + ".vlxProj");
    animateproject::makeAnimateProject(folder, scratch().file("source.png"));
    if (latticeSide > 0) {
        useLatticeRegion(latticeSide);
    }
    auto view = std::make_unique<RigRenderView>();
    view->resize(kWidth, kHeight);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        std::printf("bench_glviews: the view was not shown\n");
    }
    view->setDrawActive(true);
    view->tryInstantCreatePose();
    for (int i = 0; i < 12; ++i) {
        view->repaint();
        view->waitForBake();
        QCoreApplication::processEvents();
    }
    return view;
}

// Asks for one frame and runs the event loop until it is drawn.
void drawOneFrame(RigRenderView& view) {
    const int before = view.drawnFrameCount();
    view.update();
    while (view.drawnFrameCount() == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void BM_IdleFrame(benchmark::State& state) {
    std::unique_ptr<RigRenderView> view = makeView(0);
    for (auto _ : state) {
        drawOneFrame(*view);
    }
    state.counters["drawn"] = view->drawnFrameCount();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

void BM_FramesWhileBaking(benchmark::State& state) {
    std::unique_ptr<RigRenderView> view = makeView(0);
    baketest::character reference(baketest::referenceShape());
    std::vector<double> frameMs;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread bake([&] {
            std::lock_guard<std::timed_mutex> lock(*view->getDrawLock());
            reference.bake(0, 279);
            done = true;
        });
        // The GUI's refreshes during the bake: each asks for a frame (skipped,
        // the worker holds the lock) and runs the event loop once.
        QElapsedTimer frame;
        while (!done) {
            frame.start();
            GLViewTicker::shared().tick();
            QCoreApplication::processEvents();
            frameMs.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        bake.join();
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["frames"] = static_cast<double>(frameMs.size());
    state.counters["median_ms"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
    state.counters["max_ms"] = frameMs.empty() ? 0.0 : frameMs.back();
}
BENCHMARK(BM_FramesWhileBaking)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Playback5000(benchmark::State& state) {
    std::unique_ptr<RigRenderView> view = makeView(71);
    EngineAppUtilities::setPlaybackSpeed(static_cast<int>(state.range(0)));
    double fps = 0.0;
    for (auto _ : state) {
        EngineAppUtilities::setCurrentFrame(0);
        view->setShouldRepeatPlayback(true);
        view->setShouldPlayback(true);
        GLViewTicker::shared().setTimerEnabled(true);
        int advanced = 0;
        const unsigned long long ticksBefore = GLViewTicker::shared().tickCount();
        int last = EngineAppUtilities::getCurrentFrame();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const int now = EngineAppUtilities::getCurrentFrame();
            if (now != last) {
                advanced += (now - last + 281) % 281;
                last = now;
            }
        }
        GLViewTicker::shared().setTimerEnabled(false);
        view->setShouldPlayback(false);
        fps = advanced * 1000.0 / static_cast<double>(clock.elapsed());
        state.counters["ticks_per_s"] = static_cast<double>(GLViewTicker::shared().tickCount() - ticksBefore) * 1000.0 /
                                        static_cast<double>(clock.elapsed());
    }
    state.counters["fps"] = fps;
    state.counters["points"] = view->getPoseAnimRender() ? view->getPoseAnimRender()->getNumPoints() : 0;
    EngineAppUtilities::setPlaybackSpeed(0);
}
BENCHMARK(BM_Playback5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The widget point (top-left origin) over a world point.
QPointF widgetPoint(RigRenderView& view, const glm::vec2& world) {
    const glm::vec2 screen = view.getRenderManager()->worldToScreen(world);
    return QPointF(screen.x, view.height() - screen.y);
}

void sendMouse(RigRenderView& view, QEvent::Type type, const QPointF& at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

meshBone* tipBone() { return EngineAppUtilities::getBoneComposition()->getRootBone()->getChildByName("tip"); }

// The tip's FK motor selected, its handle shown on the tip's end.
void selectTipMotor(RigRenderView& view) {
    EngineAppUtilities::setCurrentFrame(10);
    view.updateToTime(10.f);
    EngineAppUtilities::getSelectedBones() = {tipBone()};
    EngineAppUtilities::setSelectedBoneMotor(EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1"));
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    drawOneFrame(view);
    drawOneFrame(view);
}

glm::vec2 tipEnd() {
    const glm::vec4 end = tipBone()->getWorldEndPt();
    return glm::vec2(end.x, end.y);
}

void BM_RegionPick5000(benchmark::State& state) {
    std::unique_ptr<RigRenderView> view = makeView(51);
    view->setRigMode(102);
    // On the character at the joint of its two bones (half its triangles
    // are tested before the hit), or beside it (every triangle is tested).
    const glm::vec4 joint = tipBone()->getWorldStartPt();
    const glm::vec2 target = glm::vec2(joint.x, joint.y) + glm::vec2(state.range(0) == 0 ? 0.f : 15.f, 0.f);
    const QPointF at = widgetPoint(*view, target);
    size_t picked = 0;
    for (auto _ : state) {
        sendMouse(*view, QEvent::MouseButtonPress, at);
        picked += EngineAppUtilities::getSelectedRegions().size();
        state.PauseTiming();
        sendMouse(*view, QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(
        EngineAppUtilities::getBoneComposition()->getTriPackages().front()->getIndices().size() / 3);
    state.counters["picked"] = static_cast<double>(picked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RegionPick5000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReplayRecord500(benchmark::State& state) {
    std::unique_ptr<RigRenderView> view = makeView(0);
    int keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineAppUtilities::setCurrentFrame(0);
        view->updateToTime(0.f);
        selectTipMotor(*view);
        EngineAppUtilities::setCurrentFrame(0);
        view->setTransformRecordSpeed(280.f / 500.f);
        view->startTransformRecord();
        const glm::vec2 from = tipEnd();
        sendMouse(*view, QEvent::MouseButtonPress, widgetPoint(*view, from));
        for (int i = 1; i <= 500; ++i) {
            const float turn = 0.01f * static_cast<float>(i);
            sendMouse(*view, QEvent::MouseMove, widgetPoint(*view, from + glm::vec2(-3.f * std::sin(turn), 0.5f * turn)));
        }
        sendMouse(*view, QEvent::MouseButtonRelease, widgetPoint(*view, from));
        state.ResumeTiming();
        drawOneFrame(*view);
        state.PauseTiming();
        if (auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(
                EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1")->getInterpolator("angle"))) {
            keys = angle->getKeyCount();
        }
        drawOneFrame(*view);
        view->waitForBake();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["angle_keys"] = keys;
}
BENCHMARK(BM_ReplayRecord500)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandleDragEvent(benchmark::State& state) {
    std::unique_ptr<RigRenderView> view = makeView(51);
    selectTipMotor(*view);
    const glm::vec2 from = tipEnd();
    sendMouse(*view, QEvent::MouseButtonPress, widgetPoint(*view, from));
    int i = 0;
    for (auto _ : state) {
        const float turn = 0.02f * static_cast<float>(i++ % 100);
        sendMouse(*view, QEvent::MouseMove, widgetPoint(*view, from + glm::vec2(-2.f * std::sin(turn), 0.f)));
        if (state.range(0) == 1) {
            drawOneFrame(*view);
        }
    }
    state.counters["submode"] = view->getTransformSubmode();
    sendMouse(*view, QEvent::MouseButtonRelease, widgetPoint(*view, from));
    drawOneFrame(*view);
    view->waitForBake();
}
BENCHMARK(BM_HandleDragEvent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("bench_glviews: skipped, it needs an X display (run it under xvfb-run)\n");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    qputenv("VX_RESOURCE_DIR", VX_BENCH_RESOURCE_DIR);
    QApplication app(argc, argv);
    UserDefaults::setStoreFile(scratch().file("defaults.ini"));
    ScopedScriptedAlerts alerts;
    GLViewTicker::shared().setTimerEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

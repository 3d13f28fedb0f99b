// The bake's motor loop: every frame steps each bone motor of the clip once.
// A rig with an FK motor on every bone, each with keyed angle, position and
// scale channels, stepped over 280 frames (the default playback range).
//
// Two rig shapes: limbs of at most ten bones hanging off the root (a
// character: depth stays bounded as bones are added), and one straight
// chain (depth grows with the bone count). After a motor runs, the bones
// below its bone follow it, so the work per motor grows with the depth of the
// tree below it.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kFrames = 280;

glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

struct fkRig {
    meshBone* root = nullptr;
    meshBonesMotorManager manager;

    // limbLength 0: one chain of boneCount bones.
    fkRig(int boneCount, int limbLength)
    {
        root = new meshBone("root", pt(0, 0), pt(10, 0));
        root->computeRestParentTransforms();
        int made = 1;
        for (int limb = 0; made < boneCount; ++limb) {
            meshBone* parent = root;
            const float a = 0.6f * limb;
            const glm::vec2 dir(std::cos(a), std::sin(a));
            glm::vec2 start(10.f, 0.f);
            for (int k = 0; (limbLength == 0 || k < limbLength) && made < boneCount; ++k, ++made) {
                const glm::vec2 end = start + 5.f * dir;
                auto* bone = new meshBone("bone" + std::to_string(made), pt(start.x, start.y), pt(end.x, end.y),
                                          parent->getRestWorldMat());
                bone->setTagId(made);
                parent->addChild(bone);
                parent = bone;
                start = end;
            }
        }
        root->computeRestParentTransforms();
        root->resetToWorldRestPts();
        root->computeParentTransforms();

        int index = 0;
        for (meshBone* bone : root->getAllChildren()) {
            auto motor = std::make_unique<meshFKMotor>();
            motor->addBones({bone});
            motor->setInterpolator("angle", keyed(0.f, 20.f + index % 7));
            motor->setInterpolator("scale", keyed(1.f, 0.f));
            motor->setInterpolator("posX", keyed(0.f, 0.5f));
            motor->setInterpolator("posY", keyed(0.f, -0.5f));
            manager.addMotor(std::move(motor));
            ++index;
        }
        manager.sortMotorsByBoneDepth(root);
    }

    ~fkRig()
    {
        manager.deleteAllMotors();
        root->deleteChildren();
        delete root;
    }

    // Keys every 40 frames over the range, swinging by amplitude.
    static bezierPathSplineInterpolator* keyed(float base, float amplitude)
    {
        auto* curve = new bezierPathSplineInterpolator(0.f, base);
        for (int f = 40; f <= kFrames; f += 40)
            curve->setKeyValue(static_cast<float>(f), base + ((f / 40) % 2 ? amplitude : -amplitude));
        curve->rebuildFrameTable();
        return curve;
    }

    // eager: every motor's writeBones carries and rebuilds its whole subtree
    // right after it runs, as stepping did before the deferred pass.
    void bake(bool eager = false)
    {
        manager.resetAllMotors(0.f);
        manager.setTime(0.f);
        manager.setTimeStep(1.f / 24.f);
        for (int f = 0; f < kFrames; ++f) {
            if (!eager) {
                manager.step();
                continue;
            }
            for (auto& motor : manager.getMotors()) {
                if (motor->getNeedsReset()) {
                    motor->setNeedsReset(false);
                    motor->resetAllToTime(0.f);
                    motor->setupFromBones();
                }
                motor->updateInterpolators();
                motor->run();
                motor->writeBones();
            }
            manager.setTime(manager.getTime() + manager.getTimeStep());
        }
    }
};

// Seconds per frame and per bone and frame (shown with SI prefixes).
void report(benchmark::State& state, int boneCount)
{
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["bones"] = boneCount;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_bone_frame"] =
        benchmark::Counter(frames * boneCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 280 frames of a rig of limbs of ten bones, and of one chain; args: bones,
// after (0: the eager writes stepping used before).
void BM_FKMotorBakeLimbs(benchmark::State& state)
{
    const int boneCount = static_cast<int>(state.range(0));
    fkRig rig(boneCount, 10);
    for (auto _ : state) {
        rig.bake(state.range(1) == 0);
        benchmark::DoNotOptimize(rig.root->getWorldEndPt());
    }
    report(state, boneCount);
}
BENCHMARK(BM_FKMotorBakeLimbs)
    ->ArgNames({"bones", "after"})
    ->ArgsProduct({{10, 25, 50, 100, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FKMotorBakeChain(benchmark::State& state)
{
    const int boneCount = static_cast<int>(state.range(0));
    fkRig rig(boneCount, 0);
    for (auto _ : state) {
        rig.bake(state.range(1) == 0);
        benchmark::DoNotOptimize(rig.root->getWorldEndPt());
    }
    report(state, boneCount);
}
BENCHMARK(BM_FKMotorBakeChain)
    ->ArgNames({"bones", "after"})
    ->ArgsProduct({{10, 25, 50, 100, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

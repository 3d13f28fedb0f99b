// The IK family over a clip of 280 frames, stepped by the motor manager as a
// bake does (interpolators, run, writeBones). "frame_time" is the time of one
// frame.
//
// IKChain20Forbidden: the worst case of the coordinate descent, a 20-bone
// Positive chain whose target lies where its limits keep the tip from
// arriving, so every frame runs all 500 sweeps of 19 joint visits.
// Leg3: the installed leg motor (smart ground on: arc table, two-bone solve,
// foot on the ground) and the same leg with smart ground off.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 280;

// A chain of bones of length 1 along +x from the origin; the first is the root.
struct chainRig {
    std::vector<meshBone*> bones;

    chainRig(int n, glm::vec2 start, glm::vec2 step)
    {
        for (int i = 0; i < n; ++i) {
            const glm::vec2 s = start + step * float(i);
            const glm::vec2 e = s + step;
            auto* bone = new meshBone("b" + std::to_string(i), glm::vec4(s, 0.f, 1.f), glm::vec4(e, 0.f, 1.f),
                                      i == 0 ? glm::mat4(1.f) : bones.back()->getRestWorldMat());
            bone->setTagId(i + 1);
            if (i > 0)
                bones.back()->addChild(bone);
            bones.push_back(bone);
            bones.front()->computeRestParentTransforms();
        }
        bones.front()->resetToWorldRestPts();
        bones.front()->computeParentTransforms();
    }
    ~chainRig()
    {
        bones.front()->deleteChildren();
        delete bones.front();
    }
};

void setKey(meshBonesMotor* motor, const std::string& property, float value)
{
    auto* track = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(property));
    if (track)
        track->setKeyValue(0.f, value);
}

bool install(meshBonesMotorManager& manager, const std::vector<meshBone*>& bones, const std::string& type)
{
    std::string error;
    vxtest::StdoutCapture quiet;  // the installer reports on standard output
    return meshBoneUtil::installBoneMotor(&manager, bones, type, error, 0.f);
}

void runClip(benchmark::State& state, meshBonesMotorManager& manager)
{
    for (auto _ : state) {
        manager.resetAllMotors(0.f);
        manager.setTime(0.f);
        for (int frame = 0; frame < kFrames; ++frame)
            manager.step();
        benchmark::ClobberMemory();
    }
    state.counters["frame_time"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IKChain20Forbidden(benchmark::State& state)
{
    chainRig rig(20, {0.f, 0.f}, {1.f, 0.f});
    meshBonesMotorManager manager;
    if (!install(manager, rig.bones, "meshIKMotor")) {
        state.SkipWithError("install failed");
        return;
    }
    meshBonesMotor* motor = manager.getMotors().front().get();
    setKey(motor, "targetX", 19.5f);
    setKey(motor, "targetY", -1.f);

    manager.resetAllMotors(0.f);
    manager.step();
    const glm::vec2 tip(rig.bones.back()->getWorldEndPt());
    if (glm::distance(tip, glm::vec2(19.5f, -1.f)) < 0.01f) {
        state.SkipWithError("the target was reached: not the worst case");
        return;
    }
    runClip(state, manager);
}
BENCHMARK(BM_IKChain20Forbidden)->Unit(benchmark::kMillisecond);

void BM_Leg3(benchmark::State& state)
{
    // Thigh, shin and foot hanging down from the hip, foot along +x.
    chainRig rig(2, {0.f, 0.5f}, {0.f, -1.f});
    auto* foot = new meshBone("foot", glm::vec4(0.f, -1.5f, 0.f, 1.f), glm::vec4(0.6f, -1.5f, 0.f, 1.f),
                              rig.bones.back()->getRestWorldMat());
    rig.bones.back()->addChild(foot);
    rig.bones.front()->computeRestParentTransforms();
    rig.bones.front()->resetToWorldRestPts();
    rig.bones.front()->computeParentTransforms();
    std::vector<meshBone*> leg = {rig.bones[0], rig.bones[1], foot};

    meshBonesMotorManager manager;
    if (!install(manager, leg, "meshLegMotor")) {
        state.SkipWithError("install failed");
        return;
    }
    meshBonesMotor* motor = manager.getMotors().front().get();
    setKey(motor, "targetX", 0.3f);
    setKey(motor, "targetY", -0.6f);
    setKey(motor, "smartGroundActive", state.range(0) ? 1.f : 0.f);
    runClip(state, manager);
}
BENCHMARK(BM_Leg3)->Arg(1)->Arg(0)->ArgName("smartGround")->Unit(benchmark::kMicrosecond);

} // namespace

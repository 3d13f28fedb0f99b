// Bend physics over a bake: a 20-bone chain in Motion mode listing 3 direction
// force fields, 280 frames from a reset. One iteration is the whole range.
//   BM_BendPhysicsBake:      per frame the force-field manager steps, then
//                            the bone-motor manager steps the bend motor.
//                            after:0 builds each field's whole 100 x 100 grid
//                            every frame (reading it, as stepping used to
//                            build it); after:1 computes only the cells the
//                            bend motor's samples touch.
//   BM_BendPhysicsMotorOnly: the bend motor alone, the fields built once.
//   BM_ForceFieldsOnly:      the three fields alone, whole grids.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"
#include "EngineCore/motors/bone/meshBoneUtil_forceFields.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kBones = 20;
constexpr int kFrames = 280;

struct bakeScene {
    meshBone* root = nullptr;
    meshBonesMotorManager bones;
    forceFieldMotorManager fields;
    meshBendPhysicsMotor* motor = nullptr;

    bakeScene()
    {
        std::vector<meshBone*> chain;
        meshBone* parent = nullptr;
        for (int i = 0; i < kBones; ++i) {
            auto* bone = new meshBone("b" + std::to_string(i), glm::vec4(2.f * i, 0.f, 0.f, 1.f),
                                      glm::vec4(2.f * (i + 1), 0.f, 0.f, 1.f),
                                      parent ? parent->getRestWorldMat() : glm::mat4(1.f));
            bone->setTagId(i + 1);
            if (parent) {
                parent->addChild(bone);
            } else {
                root = bone;
            }
            root->computeRestParentTransforms();
            root->resetToWorldRestPts();
            root->computeParentTransforms();
            parent = bone;
            chain.push_back(bone);
        }

        // the install lines are printed once, outside the timing
        std::string error;
        meshBoneUtil::createBoneMotor(&bones, "meshBendPhysicsMotor", chain, error, 0.f);
        motor = static_cast<meshBendPhysicsMotor*>(bones.getMotors().back().get());
        motor->setInterpolator("gravityFactor", new bezierPathSplineInterpolator(0.f, 1.f));
        for (int f = 0; f < 3; ++f) {
            meshBoneUtil::installForceFieldMotor(&fields, "forceFieldDirectionMotor", error, 0.f);
            forceFieldMotor* field = fields.getMotors().back().get();
            field->setInterpolator("posX", new bezierPathSplineInterpolator(0.f, 10.f + 10.f * f));
            field->setInterpolator("radius", new bezierPathSplineInterpolator(0.f, 25.f));
            motor->addForceField(field->getUniqueId());
        }
        bones.setForceFieldMotorManager(&fields);
    }
    ~bakeScene()
    {
        root->deleteChildren();
        delete root;
    }

    void restart()
    {
        fields.resetMotors(0.f);
        fields.setTime(0.f);
        fields.setTimeStep(1.f / 24.f);
        bones.resetAllMotors(0.f);
        bones.setTime(0.f);
        bones.setTimeStep(1.f / 24.f);
    }
};

void BM_BendPhysicsBake(benchmark::State& state)
{
    bakeScene scene;
    const bool wholeGrids = state.range(0) == 0;
    for (auto _ : state) {
        scene.restart();
        for (int frame = 0; frame < kFrames; ++frame) {
            scene.fields.step();
            if (wholeGrids) {
                for (const auto& field : scene.fields.getMotors())
                    benchmark::DoNotOptimize(field->getSolver().get());
            }
            scene.bones.step();
        }
        benchmark::DoNotOptimize(scene.motor->getJointPoints().back());
    }
}
BENCHMARK(BM_BendPhysicsBake)->ArgName("after")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BendPhysicsMotorOnly(benchmark::State& state)
{
    bakeScene scene;
    scene.restart();
    scene.fields.step();
    for (auto _ : state) {
        scene.bones.resetAllMotors(0.f);
        scene.bones.setTime(0.f);
        for (int frame = 0; frame < kFrames; ++frame) {
            scene.bones.step();
        }
        benchmark::DoNotOptimize(scene.motor->getJointPoints().back());
    }
}
BENCHMARK(BM_BendPhysicsMotorOnly)->Unit(benchmark::kMillisecond);

void BM_ForceFieldsOnly(benchmark::State& state)
{
    bakeScene scene;
    for (auto _ : state) {
        scene.fields.resetMotors(0.f);
        for (int frame = 0; frame < kFrames; ++frame) {
            scene.fields.step();
            for (const auto& field : scene.fields.getMotors())
                benchmark::DoNotOptimize(field->getSolver().get());
        }
    }
}
BENCHMARK(BM_ForceFieldsOnly)->Unit(benchmark::kMillisecond);

} // namespace

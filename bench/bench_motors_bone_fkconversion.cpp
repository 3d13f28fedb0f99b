// Converting every motor of a clip to FK keys: 30 procedural motors, one per
// bone of a 30-bone chain, baked over 280 frames, then converted at the
// default detail (50) and the finest (100). Only the conversion is timed.

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBoneUtil_fkConversion.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBones = 30;
constexpr int kFrames = 280;

// Swings its bone about its carried start; the "frame" channel reads the frame.
class swingMotor : public meshBonesMotor {
public:
    // The "frame" curve is keyed at 0 and at 10000, so it spans the whole 0–279 bake, and the
    // setter copies its value into frame each time the channel is applied, which is what run
    // reads.
    explicit swingMotor(int indexIn) : index(indexIn)
    {
        setTypeName("swingMotor");
        auto* clock = new bezierPathSplineInterpolator(0.f, 0.f);
        clock->setKeyValue(10000.f, 10000.f);
        setInterpolator("frame", clock);
        addSetter("frame", [this](basicInterpolator* interp) { frame = interp->getValue(); });
    }
    void run() override
    {
        // Only the first bone is moved, so each motor needs at least one bone; addMotors gives
        // each exactly one.
        meshBone* bone = bones.front();
        // The rest start is carried by the parent's current world matrix, so a bone swings from
        // wherever its parent was left earlier in the same step.
        const glm::vec2 start(bone->getParentWorldMat() * bone->getLocalRestStartPt());
        // Example: at frame 0, index 0 gives 0 radians, while index 1 gives 0.4 * sin(1), about
        // 0.34; the index offsets each bone's phase.
        const float angle = 0.4f * std::sin(frame * 0.05f + index) + 0.1f * std::sin(frame * 0.31f);
        // The parent's direction is taken from the x column of its world matrix, so the swing
        // angle is relative to the parent.
        const float parentAngle = std::atan2(bone->getParentWorldMat()[0].y, bone->getParentWorldMat()[0].x);
        // The end lies one rest length (20 units here) from the start, so bone length never
        // changes during the bake.
        const glm::vec2 end =
            start + bone->getRestLength() * glm::vec2(std::cos(parentAngle + angle), std::sin(parentAngle + angle));
        bone->setWorldStartPt(glm::vec4(start, 0.f, 1.f));
        bone->setWorldEndPt(glm::vec4(end, 0.f, 1.f));
    }
    void dataPrepareWrite(rapidjson::Document&) override { setType("swingMotor"); }

    int index;
    float frame = 0.f;
};

// The constructor builds the chain and bakes it into the cache once; each benchmark iteration then
// reads that cache.
struct chainRig {
    std::vector<meshBone*> bones;
    meshRenderBoneComposition composition;
    meshBoneCacheManager cache;

    chainRig()
    {
        meshBone* parent = nullptr;
        for (int i = 0; i < kBones; ++i) {
            auto* bone = new meshBone("b" + std::to_string(i), glm::vec4(20.f * i, 0.f, 0.f, 1.f),
                                      glm::vec4(20.f * (i + 1), 0.f, 0.f, 1.f),
                                      parent ? parent->getRestWorldMat() : glm::mat4(1.f));
            bone->setTagId(i + 1);
            if (parent)
                parent->addChild(bone);
            bones.push_back(bone);
            parent = bone;
        }
        bones[0]->computeRestParentTransforms();
        composition.setRootBone(bones[0]);
        composition.initBonesMap();
        // The baking manager is local, since only the cached frames outlive the constructor.
        meshBonesMotorManager manager;
        addMotors(manager);
        bake(manager);
    }
    ~chainRig()
    {
        bones[0]->deleteChildren();
        delete bones[0];
    }

    void addMotors(meshBonesMotorManager& manager)
    {
        for (int i = 0; i < kBones; ++i) {
            auto motor = std::make_unique<swingMotor>(i);
            motor->addBones({bones[i]});
            manager.addMotor(std::move(motor));
        }
    }

    void bake(meshBonesMotorManager& manager)
    {
        // The cache spans frames 0 to 279, the same range the conversion source reads.
        cache.init(0, kFrames - 1);
        bones[0]->resetToWorldRestPts();
        bones[0]->computeParentTransforms();
        manager.resetAllMotors(0.f);
        manager.setTime(0.f);
        for (int f = 0; f < kFrames; ++f) {
            manager.step();
            cache.makeCacheAtTime(f, composition.getBonesMap());
        }
    }
};

void BM_ConvertAllMotorsToFK(benchmark::State& state)
{
    chainRig rig;
    const float detail = static_cast<float>(state.range(0));
    // This source tells the conversion where the baked bones are: the composition's bone map and
    // the cache, over frames 0 to 279.
    const meshBoneUtil::fkConversionSource source{&rig.composition, &rig.cache, 0, kFrames - 1};
    size_t keys = 0;
    for (auto _ : state) {
        // Fresh swing motors are built untimed, so each iteration converts 30 unconverted motors.
        state.PauseTiming();
        auto manager = std::make_unique<meshBonesMotorManager>();
        rig.addMotors(*manager);
        state.ResumeTiming();
        {
            // The installers print a few lines per motor.
            vxtest::StdoutCapture quiet;
            benchmark::DoNotOptimize(meshBoneUtil::convertAllMotorsToFK(manager.get(), detail, source));
        }
        state.PauseTiming();
        // Keys are counted untimed; a motor without a bezier "angle" curve adds nothing.
        keys = 0;
        for (const auto& motor : manager->getMotors()) {
            if (auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle")))
                keys += static_cast<size_t>(angle->getKeyCount());
        }
        // The manager is freed while paused, so its teardown is not timed.
        manager.reset();
        state.ResumeTiming();
    }
    // This is the count from the last iteration only.
    state.counters["angleKeys"] = static_cast<double>(keys);
}
BENCHMARK(BM_ConvertAllMotorsToFK)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

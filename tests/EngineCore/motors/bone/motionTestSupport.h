#pragma once
// Procedural stand-in motors and a small bake for the conversion and
// follower tests: a motor is stepped frame by frame by its manager and the
// posed bones are stored in a bone cache, as the animation bake does.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include <glm/glm.hpp>

#include <cmath>
#include <functional>
#include <memory>

namespace motiontest {

// A motor whose "frame" channel reads the current frame; run() poses the
// chain with a function of that frame.
class scriptedMotor : public meshBonesMotor {
public:
    using poseFunction = std::function<void(const std::vector<meshBone*>&, float frame)>;

    scriptedMotor(const std::string& type, poseFunction poseIn) : pose(std::move(poseIn))
    {
        setTypeName(type);
        auto* clock = new bezierPathSplineInterpolator(0.f, 0.f);
        clock->setKeyValue(10000.f, 10000.f);
        setInterpolator("frame", clock);
        addSetter("frame", [this](basicInterpolator* interp) { frame = interp->getValue(); });
    }
    void run() override { pose(bones, frame); }
    void dataPrepareWrite(rapidjson::Document&) override { setType(getTypeName()); }

    poseFunction pose;
    float frame = 0.f;
};

// Puts a bone on start + rest length along the world angle (radians). Its
// children's frames are left to the motor's writeBones, which carries them.
inline glm::vec2 placeBone(meshBone* bone, const glm::vec2& start, float angle)
{
    const glm::vec2 end = start + bone->getRestLength() * glm::vec2(std::cos(angle), std::sin(angle));
    bone->setWorldStartPt(glm::vec4(start, 0.f, 1.f));
    bone->setWorldEndPt(glm::vec4(end, 0.f, 1.f));
    return end;
}

// Where the bone's parent frame puts its rest start.
inline glm::vec2 carriedStart(meshBone* bone)
{
    return glm::vec2(bone->getParentWorldMat() * bone->getLocalRestStartPt());
}

// A two-bone IK reaching for a target circling around the chain's start.
inline scriptedMotor::poseFunction twoBoneIKPose(const glm::vec2& centreOffset, float radius)
{
    return [centreOffset, radius](const std::vector<meshBone*>& chain, float frame) {
        const glm::vec2 start = carriedStart(chain[0]);
        const float a = frame * 0.09f;
        const glm::vec2 target = centreOffset + radius * glm::vec2(std::cos(a), std::sin(a));
        float a1 = 0.f, a2 = 0.f;
        solveTwoBoneIK(a1, a2, true, target, chain[0]->getRestLength(), chain[1]->getRestLength());
        const glm::vec2 end = placeBone(chain[0], start, a1);
        placeBone(chain[1], end, a1 + a2);
    };
}

struct bakedRig {
    meshRenderBoneComposition composition;
    meshBonesMotorManager manager;
    meshBoneCacheManager cache;

    explicit bakedRig(meshBone* root)
    {
        composition.setRootBone(root);
        composition.initBonesMap();
    }

    // Frames start..end, as the animation bake steps and stores them.
    void bake(int start, int end)
    {
        meshBone* root = composition.getRootBone();
        cache.init(start, end);
        root->resetToWorldRestPts();
        root->computeParentTransforms();
        manager.resetAllMotors(static_cast<float>(start));
        manager.setTime(static_cast<float>(start));
        manager.setTimeStep(1.f / 24.f);
        for (int f = start; f <= end; ++f) {
            manager.step();
            root->computeParentTransforms();
            cache.makeCacheAtTime(f, composition.getBonesMap());
        }
    }

    meshBonesMotor* addScripted(const std::vector<meshBone*>& chain, scriptedMotor::poseFunction pose,
                                const std::string& type = "scriptedMotor")
    {
        auto motor = std::make_unique<scriptedMotor>(type, std::move(pose));
        motor->addBones(chain);
        return manager.addMotor(std::move(motor));
    }
};

// Largest distance between the two caches' points of every bone over the frames.
inline float largestDifference(meshBoneCacheManager& a, meshBoneCacheManager& b, const meshBoneMap& bones,
                               int start, int end)
{
    float worst = 0.f;
    for (int f = start; f <= end; ++f) {
        for (const auto& entry : bones) {
            const auto pa = a.retrieveSingleBoneValueAtTime(entry.first, static_cast<float>(f));
            const auto pb = b.retrieveSingleBoneValueAtTime(entry.first, static_cast<float>(f));
            worst = std::max(worst, glm::length(glm::vec2(pa.first) - glm::vec2(pb.first)));
            worst = std::max(worst, glm::length(glm::vec2(pa.second) - glm::vec2(pb.second)));
        }
    }
    return worst;
}

} // namespace motiontest

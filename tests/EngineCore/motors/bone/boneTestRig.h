#pragma once
// Small rigs for the bone-motor tests: bones added parents first from world
// rest points, posed at rest with their parent frames computed.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "tests/support/testSupport.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bonetest {

struct rig {
    meshBone* root = nullptr;
    int nextId = 1;

    rig() = default;
    rig(const rig&) = delete;
    rig& operator=(const rig&) = delete;
    ~rig()
    {
        if (root) {
            root->deleteChildren();
            delete root;
        }
    }

    meshBone* add(meshBone* parent, const std::string& name, glm::vec2 start, glm::vec2 end)
    {
        auto* bone = new meshBone(name, glm::vec4(start, 0.f, 1.f), glm::vec4(end, 0.f, 1.f),
                                  parent ? parent->getRestWorldMat() : glm::mat4(1.f));
        bone->setTagId(nextId++);
        if (parent)
            parent->addChild(bone);
        else
            root = bone;
        pose();
        return bone;
    }

    // Rest transforms, posed at rest, parent frames.
    void pose()
    {
        root->computeRestParentTransforms();
        root->resetToWorldRestPts();
        root->computeParentTransforms();
    }

    std::vector<meshBone*> all() { return root->getAllChildren(); }
};

// root (0,0)-(1,0), then each next bone continues along +x by 1: a straight
// chain of n bones "b0" ... "b<n-1>".
inline std::vector<meshBone*> buildChain(rig& r, int n)
{
    std::vector<meshBone*> out;
    meshBone* parent = nullptr;
    for (int i = 0; i < n; ++i) {
        parent = r.add(parent, "b" + std::to_string(i), {float(i), 0.f}, {float(i + 1), 0.f});
        out.push_back(parent);
    }
    return out;
}

// A motor that records its runs and copies its "value" channel.
class recordingMotor : public meshBonesMotor {
public:
    explicit recordingMotor(std::vector<std::string>* logIn = nullptr, bool physics = false)
        : log(logIn), physicsMotor(physics)
    {
        setTypeName("recordingMotor");
        addSetter("value", [this](basicInterpolator* interp) { value = interp->getValue(); });
    }
    void run() override
    {
        ++runs;
        if (log)
            log->push_back(getName());
    }
    void setupFromBones() override
    {
        meshBonesMotor::setupFromBones();
        ++setups;
    }
    bool isPhysicsMotor() const override { return physicsMotor; }
    void dataPrepareWrite(rapidjson::Document& doc) override { setType("recordingMotor"); }

    std::vector<std::string>* log;
    bool physicsMotor;
    int runs = 0;
    int setups = 0;
    float value = 0.f;
};

inline void expectPoint(const glm::vec4& p, float x, float y, const char* what = "")
{
    EXPECT_NEAR(p.x, x, 1e-4f) << what;
    EXPECT_NEAR(p.y, y, 1e-4f) << what;
}

// Installs a motor of the type with its starting keys at frame 0; the last
// motor of the manager (null when it has none).
inline meshBonesMotor* install(meshBonesMotorManager& manager, const std::string& type,
                               const std::vector<meshBone*>& bones)
{
    std::string error;
    vxtest::StdoutCapture quiet;
    EXPECT_TRUE(meshBoneUtil::createBoneMotor(&manager, type, bones, error, 0.f)) << error;
    return manager.getMotors().empty() ? nullptr : manager.getMotors().back().get();
}

// Resets every motor to frame and steps at 24 frames per second from there.
inline void startBake(meshBonesMotorManager& manager, float frame)
{
    manager.resetAllMotors(frame);
    manager.setTime(frame);
    manager.setTimeStep(1.f / 24.f);
}

// Replaces the channel by one key at frame 0.
inline void key(meshBonesMotor* motor, const std::string& channel, float value)
{
    ASSERT_NE(motor->getInterpolator(channel), nullptr) << channel;
    motor->setInterpolator(channel, std::make_unique<bezierPathSplineInterpolator>(0.f, value));
}

} // namespace bonetest

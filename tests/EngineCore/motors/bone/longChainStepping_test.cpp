// Stepping a manager against stepping its motors one by one with the eager
// writeBones (every motor carries and rebuilds its whole subtree at once): the
// same poses, frame after frame, on long chains, limbs and mixed rigs.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// Turns its chain: bone i by `value` * (i + 1) degrees against +x, each bone
// starting where the one before ends (the first from its rest start in its
// parent's frame). Writes every chain bone itself, as chain motors do.
class bendChainMotor : public meshBonesMotor {
public:
    bendChainMotor()
    {
        setTypeName("bendChainMotor");
        addSetter("value", [this](basicInterpolator* interp) { value = interp->getValue(); });
    }
    void run() override
    {
        glm::vec4 start = bones.front()->getParentWorldMat() * bones.front()->getLocalRestStartPt();
        for (size_t i = 0; i < bones.size(); ++i) {
            const float a = glm::radians(value * static_cast<float>(i + 1));
            const float len = glm::length(bones[i]->getLocalRestEndPt() - bones[i]->getLocalRestStartPt());
            const glm::vec4 end = start + glm::vec4(len * std::cos(a), len * std::sin(a), 0.f, 0.f);
            bones[i]->setWorldStartPt(start);
            bones[i]->setWorldEndPt(end);
            start = end;
        }
    }
    void dataPrepareWrite(rapidjson::Document& doc) override { setType("bendChainMotor"); }
    float value = 0.f;
};

// Reads its bone as the motors above left it and turns it a little further
// about its start, as a physics motor does with the pose it finds.
class driftMotor : public meshBonesMotor {
public:
    driftMotor() { setTypeName("driftMotor"); }
    void run() override
    {
        meshBone* bone = bones.front();
        const glm::vec4 s = bone->getWorldStartPt();
        const glm::vec4 d = bone->getWorldEndPt() - s;
        const float c = std::cos(0.05f), n = std::sin(0.05f);
        bone->setWorldEndPt(s + glm::vec4(c * d.x - n * d.y, n * d.x + c * d.y, 0.f, 0.f));
    }
    void dataPrepareWrite(rapidjson::Document& doc) override { setType("driftMotor"); }
};

bezierPathSplineInterpolator* keyed(float base, float amplitude)
{
    auto* curve = new bezierPathSplineInterpolator(0.f, base);
    for (int f = 10; f <= 60; f += 10)
        curve->setKeyValue(static_cast<float>(f), base + ((f / 10) % 2 ? amplitude : -amplitude));
    curve->rebuildFrameTable();
    return curve;
}

enum class rigKind { chain, limbs, mixed };

struct steppedRig {
    meshBone* root = nullptr;
    std::vector<meshBone*> chain;
    meshBonesMotorManager manager;

    steppedRig(rigKind kind, int boneCount)
    {
        root = new meshBone("root", pt(0, 0), pt(3, 0));
        root->computeRestParentTransforms();
        const int limbLength = kind == rigKind::limbs ? 6 : boneCount;
        int made = 1;
        for (int limb = 0; made < boneCount; ++limb) {
            meshBone* parent = root;
            const float a = 0.5f * limb;
            glm::vec2 start(3.f, 0.f);
            for (int k = 0; k < limbLength && made < boneCount; ++k, ++made) {
                const glm::vec2 end = start + 2.f * glm::vec2(std::cos(a + 0.1f * k), std::sin(a + 0.1f * k));
                auto* bone = new meshBone("b" + std::to_string(made), pt(start.x, start.y), pt(end.x, end.y),
                                          parent->getRestWorldMat());
                parent->addChild(bone);
                if (kind == rigKind::mixed && k % 4 == 2) {
                    // A side bone without a motor hanging off the chain.
                    const glm::vec2 side = end + glm::vec2(0.f, 1.5f);
                    parent->addChild(new meshBone("s" + std::to_string(made), pt(end.x, end.y), pt(side.x, side.y),
                                                  parent->getRestWorldMat()));
                }
                chain.push_back(bone);
                parent = bone;
                start = end;
            }
        }
        root->computeRestParentTransforms();
        root->resetToWorldRestPts();
        root->computeParentTransforms();

        int index = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            if (kind == rigKind::mixed && i >= 10 && i <= 12) {
                if (i == 10) {
                    auto motor = std::make_unique<bendChainMotor>();
                    motor->addBones({chain[10], chain[11], chain[12]});
                    motor->setInterpolator("value", keyed(5.f, 20.f));
                    manager.addMotor(std::move(motor));
                }
                continue;
            }
            if (kind == rigKind::mixed && i % 5 == 4) {
                auto motor = std::make_unique<driftMotor>();
                motor->addBones({chain[i]});
                manager.addMotor(std::move(motor));
                continue;
            }
            if (kind == rigKind::mixed && i % 3 == 1)
                continue;
            auto motor = std::make_unique<meshFKMotor>();
            motor->addBones({chain[i]});
            motor->setInterpolator("angle", keyed(0.f, 15.f + index % 7));
            motor->setInterpolator("scale", keyed(1.f, 0.1f));
            motor->setInterpolator("posX", keyed(0.f, 0.3f));
            motor->setInterpolator("posY", keyed(0.f, -0.3f));
            manager.addMotor(std::move(motor));
            ++index;
        }
        manager.sortMotorsByBoneDepth(root);
        manager.resetAllMotors(0.f);
        manager.setTime(0.f);
        manager.setTimeStep(1.f / 24.f);
    }
    ~steppedRig()
    {
        manager.deleteAllMotors();
        root->deleteChildren();
        delete root;
    }

    // The manager's stepping written out with the eager writeBones.
    void stepEagerly(bool first)
    {
        for (auto& motor : manager.getMotors()) {
            if (first) {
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
};

// Largest difference over every bone's points and parent frame; `exact`
// fails at the first value that differs in any bit.
float compare(steppedRig& a, steppedRig& b, bool exact, int frame)
{
    const std::vector<meshBone*> x = a.root->getAllChildren();
    const std::vector<meshBone*> y = b.root->getAllChildren();
    EXPECT_EQ(x.size(), y.size());
    float worst = 0.f;
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const float va[12] = {x[i]->getWorldStartPt().x, x[i]->getWorldStartPt().y, x[i]->getWorldEndPt().x,
                              x[i]->getWorldEndPt().y, x[i]->getParentWorldMat()[0].x, x[i]->getParentWorldMat()[0].y,
                              x[i]->getParentWorldMat()[3].x, x[i]->getParentWorldMat()[3].y,
                              x[i]->getParentWorldInvMat()[0].x, x[i]->getParentWorldInvMat()[0].y,
                              x[i]->getParentWorldInvMat()[3].x, x[i]->getParentWorldInvMat()[3].y};
        const float vb[12] = {y[i]->getWorldStartPt().x, y[i]->getWorldStartPt().y, y[i]->getWorldEndPt().x,
                              y[i]->getWorldEndPt().y, y[i]->getParentWorldMat()[0].x, y[i]->getParentWorldMat()[0].y,
                              y[i]->getParentWorldMat()[3].x, y[i]->getParentWorldMat()[3].y,
                              y[i]->getParentWorldInvMat()[0].x, y[i]->getParentWorldInvMat()[0].y,
                              y[i]->getParentWorldInvMat()[3].x, y[i]->getParentWorldInvMat()[3].y};
        for (int k = 0; k < 12; ++k) {
            if (exact) {
                EXPECT_EQ(va[k], vb[k]) << "frame " << frame << " bone " << x[i]->getName() << " value " << k;
            }
            worst = std::max(worst, std::fabs(va[k] - vb[k]));
        }
        if (exact && ::testing::Test::HasFailure())
            return worst;
    }
    return worst;
}

} // namespace

TEST(meshBonesMotorManager, SteppingMatchesEagerWritesBitForBitWhenEveryBoneHasAForwardMotor)
{
    for (rigKind kind : {rigKind::chain, rigKind::limbs}) {
        for (int bones : {10, 60}) {
            steppedRig stepped(kind, bones), eager(kind, bones);
            for (int frame = 0; frame < 40; ++frame) {
                stepped.manager.step();
                eager.stepEagerly(frame == 0);
                compare(stepped, eager, true, frame);
                if (::testing::Test::HasFailure()) {
                    FAIL() << (kind == rigKind::chain ? "chain of " : "limbs, ") << bones << " bones";
                }
            }
        }
    }
}

// Bones without motors, side bones, a chain motor and motors that read the
// pose they find: the subtree below a motor is carried once where the eager
// writes carried it once per motor above, so values differ by rounding.
TEST(meshBonesMotorManager, SteppingMatchesEagerWritesOnMixedRigs)
{
    steppedRig stepped(rigKind::mixed, 14), eager(rigKind::mixed, 14);
    float worst = 0.f;
    for (int frame = 0; frame < 60; ++frame) {
        stepped.manager.step();
        eager.stepEagerly(frame == 0);
        worst = std::max(worst, compare(stepped, eager, false, frame));
    }
    // Coordinates reach about 50, bones are 2 long. A bone without a motor is
    // carried up to six times a frame by the eager writes, once here: some
    // ulps apart at 40, and a difference in a bone's angle grows down the
    // chain with the distance it swings (measured: 3e-3 at worst). A bone
    // left behind is off by tens.
    EXPECT_LT(worst, 1e-2f);
}

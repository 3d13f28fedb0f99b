#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshAnimDataCapture.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"
#include "EngineCore/motors/bone/meshPathBoneMotor.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using bonetest::expectPoint;
using bonetest::install;
using bonetest::key;
using bonetest::startBake;

glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// root (id 1) from the origin to (10, 0), then a chain of `count` bones
// (ids 2..) along x from (10, 0), each `length` long; posed at rest.
struct rigWithChain {
    bonetest::rig r;
    meshBone* root = nullptr;
    std::vector<meshBone*> chain;
    std::vector<meshBone*> all;
    rigWithChain(int count, float length)
    {
        root = r.add(nullptr, "root", {0.f, 0.f}, {10.f, 0.f});
        meshBone* parent = root;
        float x = 10.f;
        for (int i = 0; i < count; ++i) {
            parent = r.add(parent, "c" + std::to_string(i), {x, 0.f}, {x + length, 0.f});
            chain.push_back(parent);
            x += length;
        }
        all = r.all();
    }
};

// Captures the two chain bones over frames 0..8: at frame f the first bone
// runs from (f, 0) to (f, 4) and the second from (f, 4) to (f + 2, 4).
void recordCapture(rigWithChain& rig, meshAnimCaptureManager& captures, const std::string& name)
{
    meshBoneCacheManager cache;
    cache.init(0, 8);
    meshBoneMap map;
    for (meshBone* b : rig.all) {
        map[b->getName()] = b;
    }
    for (int f = 0; f <= 8; ++f) {
        const float x = static_cast<float>(f);
        rig.chain[0]->setWorldStartPt(pt(x, 0));
        rig.chain[0]->setWorldEndPt(pt(x, 4));
        rig.chain[1]->setWorldStartPt(pt(x, 4));
        rig.chain[1]->setWorldEndPt(pt(x + 2, 4));
        ASSERT_TRUE(cache.makeCacheAtTime(f, map));
    }
    meshAnimDataCapture cap(name);
    cap.captureFrameRange(cache, {rig.chain[0], rig.chain[1]}, 0, 8);
    captures.addCapture(cap);
    captures.setRootBone(rig.root);
    for (meshBone* b : rig.all) {
        b->resetToWorldRestPts();
    }
}

// A straight path keyed at frames 0 and 100 on (0, 0) and (100, 0), its
// handles at a third and two thirds of the way: the position at frame f is
// (f, 0).
meshPathMotor* straightPath(meshPathMotorManager& paths)
{
    auto path = std::make_unique<meshPathMotor>();
    path->addKeyPoint(0, glm::vec2(0.f, 0.f));
    path->addKeyPoint(100, glm::vec2(100.f, 0.f));
    path->getPathPoints()[25] = glm::vec2(100.f / 3.f, 0.f);
    path->getPathPoints()[75] = glm::vec2(200.f / 3.f, 0.f);
    return paths.addMotor(std::move(path));
}

// A chain of `count` bones 5 long, the capture "wave" of its first two bones
// (recordCapture) and a custom cycle motor on the first `motorBones` chain
// bones playing captureName.
struct cycleScene {
    rigWithChain rig;
    meshAnimCaptureManager captures;
    meshBonesMotorManager manager;
    std::vector<meshBone*> bones;
    meshCustomCycleMotor* motor = nullptr;
    explicit cycleScene(int count = 2, int motorBones = 2, const std::string& captureName = "wave") : rig(count, 5.f)
    {
        recordCapture(rig, captures, "wave");
        manager.setAnimCaptureManager(&captures);
        bones.assign(rig.chain.begin(), rig.chain.begin() + motorBones);
        motor = static_cast<meshCustomCycleMotor*>(install(manager, "meshCustomCycleMotor", bones));
        motor->setCaptureName(captureName);
    }
};

// A chain of `count` bones 10 long, `pathCount` straight paths (path_1, ...)
// and a path bone motor on the chain, no path chosen yet.
struct pathScene {
    rigWithChain rig;
    meshPathMotorManager paths;
    meshPathMotor* firstPath = nullptr;
    meshBonesMotorManager manager;
    meshPathBoneMotor* motor = nullptr;
    explicit pathScene(int count, int pathCount = 1) : rig(count, 10.f)
    {
        for (int i = 0; i < pathCount; ++i) {
            meshPathMotor* path = straightPath(paths);
            if (!firstPath) {
                firstPath = path;
            }
        }
        manager.setPathMotorManager(&paths);
        motor = static_cast<meshPathBoneMotor*>(install(manager, "meshPathBoneMotor", rig.chain));
    }
};

} // namespace

TEST(meshCustomCycleMotor, ReplaysTheCaptureFromTheFirstBonesRestStart)
{
    cycleScene s;
    key(s.motor, "speed", 24.f * 9.f);
    startBake(s.manager, 0.f);
    s.manager.step();
    ASSERT_TRUE(s.motor->isReady());
    // mean midpoint of the first bone over 100 samples of the cycle; the
    // samples at t = 0 and t = 1 both fall on frame 0, so x is 8 * 49 / 100
    EXPECT_NEAR(s.motor->getCaptureCentre().x, 3.92f, 1e-4f);
    EXPECT_NEAR(s.motor->getCaptureCentre().y, 2.f, 1e-4f);
    // first step samples t = 0: captured frame 0, moved so the centre sits on
    // the first bone's rest start (10, 0)
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 10.f - 3.92f, -2.f, "first start");
    expectPoint(s.rig.chain[0]->getWorldEndPt(), 10.f - 3.92f, 2.f, "first end");
    expectPoint(s.rig.chain[1]->getWorldEndPt(), 12.f - 3.92f, 2.f, "second end");
    // speed 216 over 9 frames with dt 1/24: t grows by 1 / 9 * 216 / 24 = 1 per
    // step, so every step lands on the capture's first frame again
    s.manager.step();
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 6.08f, -2.f, "second step");
}

TEST(meshCustomCycleMotor, PhaseOneEqualsPhaseZeroAndHalfStartsMidway)
{
    struct phaseCase {
        float phase;
        float startX;  // first bone's start x after the first step
    };
    // t = 0.5 maps onto captured frame 4: x = 4 - 3.92 + 10
    const phaseCase cases[] = {{0.f, 6.08f}, {1.f, 6.08f}, {0.5f, 10.08f}, {2.f, 6.08f}};
    for (const auto& c : cases) {
        cycleScene s;
        key(s.motor, "phase", c.phase);
        startBake(s.manager, 0.f);
        s.manager.step();
        ASSERT_TRUE(s.motor->isReady());
        EXPECT_NEAR(s.rig.chain[0]->getWorldStartPt().x, c.startX, 1e-4f) << "phase " << c.phase;
    }
}

TEST(meshCustomCycleMotor, ParentTurnTurnsTheWholeReplay)
{
    cycleScene s;
    // the root turned by 90 degrees: the first bone's start is carried to (0, 10)
    s.rig.root->setWorldEndPt(pt(0, 10));
    s.rig.root->computeParentTransforms();
    startBake(s.manager, 0.f);
    s.manager.step();
    ASSERT_TRUE(s.motor->isReady());
    // captured (0, 0) - centre (3.92, 2) = (-3.92, -2), turned by 90 degrees:
    // (2, -3.92), from the first bone's carried start (0, 10)
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 2.f, 10.f - 3.92f, "turned start");
}

TEST(meshCustomCycleMotor, MismatchedOrMissingCaptureMovesNothing)
{
    struct notReadyCase {
        const char* what;
        int motorBones;
        const char* captureName;
    };
    const notReadyCase cases[] = {
        {"capture of two bones on a one-bone motor", 1, "wave"},
        {"capture of two bones on a three-bone motor", 3, "wave"},
        {"no capture of that name", 2, "other"},
    };
    for (const auto& c : cases) {
        cycleScene s(3, c.motorBones, c.captureName);
        for (meshBone* b : s.bones) {
            b->setWorldStartPt(pt(-7, -7));
            b->setWorldEndPt(pt(-8, -8));
        }
        startBake(s.manager, 0.f);
        s.manager.step();
        EXPECT_FALSE(s.motor->isReady()) << c.what;
        for (meshBone* b : s.bones) {
            expectPoint(b->getWorldStartPt(), -7.f, -7.f, c.what);
            expectPoint(b->getWorldEndPt(), -8.f, -8.f, c.what);
        }
    }
}

TEST(meshCustomCycleMotor, InstalledSpeedAdvancesTwentyFiveTwentyFourthsOfACyclePerFramePerN)
{
    cycleScene s;
    startBake(s.manager, 0.f);
    for (int step = 0; step < 3; ++step) {
        s.manager.step();
        // t = step * 25 / (24 * 9); one cycle spans the 8 captured frames 0..8
        const float capturedX = 8.f * static_cast<float>(step) * 25.f / (24.f * 9.f);
        EXPECT_NEAR(s.rig.chain[0]->getWorldStartPt().x, capturedX - 3.92f + 10.f, 1e-4f) << step;
    }
}

TEST(meshCustomCycleMotor, CaptureRemovedAfterSetUpIsNotReadAgain)
{
    cycleScene s;
    startBake(s.manager, 0.f);
    s.manager.step();
    ASSERT_TRUE(s.motor->isReady());
    const glm::vec4 placed = s.rig.chain[0]->getWorldStartPt();
    s.captures.removeCapture("wave");
    for (int i = 0; i < 40; ++i) {
        s.captures.addCapture(meshAnimDataCapture("other_" + std::to_string(i)));
    }
    s.manager.step();
    EXPECT_FALSE(s.motor->isReady());
    EXPECT_EQ(s.rig.chain[0]->getWorldStartPt(), placed);
}

TEST(meshCustomCycleMotor, CaptureNameIsSavedAndReadBack)
{
    rigWithChain rig(2, 5.f);
    meshBonesMotorManager manager;
    auto* motor = static_cast<meshCustomCycleMotor*>(install(manager, "meshCustomCycleMotor", rig.chain));
    motor->setCaptureName("wave");
    dataExSerialize::baseNode doc(1, "test");
    doc.addNode("m", &manager);
    doc.prepareWrite(false, {});
    ASSERT_TRUE(doc.writeNodes());
    const std::string text = doc.getJsonString();
    EXPECT_NE(text.find("\"type\":\"meshCustomCycleMotor\""), std::string::npos);
    EXPECT_NE(text.find("\"capture_animation_name\":\"wave\""), std::string::npos);

    dataExSerialize::baseNode in(1, "test");
    ASSERT_TRUE(in.readFromString(text));
    meshBonesMotorManager back;
    back.dataReadBack(in.getDocument(), in.getDocument()["m"], rig.all);
    ASSERT_EQ(back.getMotors().size(), 1u);
    auto* read = dynamic_cast<meshCustomCycleMotor*>(back.getMotors()[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getCaptureName(), "wave");
    EXPECT_EQ(read->getBones(), rig.chain);
}

TEST(meshPathBoneMotor, JointsSitAtPathFramesOneToTwoAndAHalf)
{
    pathScene s(3);
    const meshPathMotor* path = s.firstPath;
    s.motor->setPathByName(path->getName());
    EXPECT_EQ(s.motor->getPathId(), path->getId());
    startBake(s.manager, 0.f);
    s.manager.step();
    // the first bone keeps its rest length; with keepLength 0 the others span
    // their joints
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 1.f, 0.f, "joint 0");
    expectPoint(s.rig.chain[0]->getWorldEndPt(), 11.f, 0.f, "bone 0 end");
    expectPoint(s.rig.chain[1]->getWorldStartPt(), 1.5f, 0.f, "joint 1");
    expectPoint(s.rig.chain[1]->getWorldEndPt(), 2.f, 0.f, "joint 2");
    expectPoint(s.rig.chain[2]->getWorldStartPt(), 2.f, 0.f, "joint 2");
    expectPoint(s.rig.chain[2]->getWorldEndPt(), 2.5f, 0.f, "joint 3");
    EXPECT_FLOAT_EQ(s.motor->getPathTime(), 1.f);
    EXPECT_FLOAT_EQ(s.motor->getJointPathTime(0), 2.f);
}

TEST(meshPathBoneMotor, ChainStopsOncePastTheEndOfThePath)
{
    pathScene s(3);
    s.motor->setPathByName("path_1");
    startBake(s.manager, 97.f);
    s.manager.step();  // joints 98 .. 99.5
    expectPoint(s.rig.chain[2]->getWorldEndPt(), 99.5f, 0.f, "last placed");
    s.manager.step();  // joints 99 .. 100.5: not placed
    expectPoint(s.rig.chain[2]->getWorldEndPt(), 99.5f, 0.f, "held");
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 98.f, 0.f, "held");
    EXPECT_FLOAT_EQ(s.motor->getPathTime(), 99.f);
}

TEST(meshPathBoneMotor, KeepLengthIsHeldBetweenZeroAndOne)
{
    struct keepCase {
        float keyed;
        float held;
    };
    const keepCase cases[] = {{250.f, 1.f}, {-10.f, 0.f}, {50.f, 0.5f}};
    for (const auto& c : cases) {
        pathScene s(2);
        s.motor->setPathByName("path_1");
        key(s.motor, "keepLength", c.keyed);
        startBake(s.manager, 0.f);
        s.manager.step();
        EXPECT_FLOAT_EQ(s.motor->getKeepLength(), c.held) << c.keyed;
        if (c.held == 1.f) {
            // a connected chain of rest-length bones
            expectPoint(s.rig.chain[1]->getWorldStartPt(), 11.f, 0.f, "connected");
            expectPoint(s.rig.chain[1]->getWorldEndPt(), 21.f, 0.f, "rest length");
        }
    }
}

TEST(meshPathBoneMotor, ManualTimeAngleAndOffsets)
{
    pathScene s(1);
    s.motor->setPathByName("path_1");
    key(s.motor, "manualPathTime", 50.f);
    key(s.motor, "timeOffset", 0.f);
    key(s.motor, "scale", 4.f);  // joints 2 path frames apart
    key(s.motor, "angle", 90.f);
    key(s.motor, "offsetX", 1.f);
    startBake(s.manager, 30.f);
    s.manager.step();
    // joints at path frames 50 and 52 whatever the current frame; turned by 90
    // degrees about their midpoint (51, 0): a = (51, -1), b = (51, 1); then moved
    // 1 along the new direction
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 51.f, 0.f, "manual start");
    expectPoint(s.rig.chain[0]->getWorldEndPt(), 51.f, 10.f, "manual end");
}

TEST(meshPathBoneMotor, MissingPathGivesTheRestPose)
{
    pathScene s(2);
    s.motor->setPathId(42);
    s.motor->setPathByName("no such path");
    EXPECT_EQ(s.motor->getPathId(), 42);
    EXPECT_EQ(s.motor->getPath(), nullptr);
    for (meshBone* b : s.rig.chain) {
        b->setWorldStartPt(pt(-5, -5));
        b->setWorldEndPt(pt(-6, -6));
    }
    startBake(s.manager, 0.f);
    s.manager.step();
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 10.f, 0.f, "rest start");
    expectPoint(s.rig.chain[1]->getWorldEndPt(), 30.f, 0.f, "rest end");
}

TEST(meshPathBoneMotor, PathLinkSurvivesDeleteSaveReload)
{
    pathScene s(2, 3);
    s.motor->setPathByName("path_3");
    s.paths.findMotor("path_3")->translate(0.f, 5.f);
    s.paths.removeMotor("path_1");

    dataExSerialize::baseNode doc(1, "test");
    doc.addNode("MeshPathMotorManager", &s.paths);
    doc.addNode("BonesMotorManager.default", &s.manager);
    doc.prepareWrite(false, {});
    ASSERT_TRUE(doc.writeNodes());
    const std::string text = doc.getJsonString();

    dataExSerialize::baseNode in(1, "test");
    ASSERT_TRUE(in.readFromString(text));
    meshPathMotorManager pathsBack;
    pathsBack.dataReadBack(in.getDocument(), in.getDocument()["MeshPathMotorManager"]);
    meshBonesMotorManager back;
    back.setPathMotorManager(&pathsBack);
    back.dataReadBack(in.getDocument(), in.getDocument()["BonesMotorManager.default"], s.rig.all);
    ASSERT_EQ(back.getMotors().size(), 1u);
    auto* read = dynamic_cast<meshPathBoneMotor*>(back.getMotors()[0].get());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getPath(), nullptr);
    EXPECT_EQ(read->getPath()->getName(), "path_3");
    startBake(back, 0.f);
    back.step();
    expectPoint(s.rig.chain[0]->getWorldStartPt(), 1.f, 5.f, "on path_3");
}

/*
 * Tests the IK motor that bends a chain of bones so its tip moves towards the point given by the
 * targetX and targetY tracks. Most tests build a straight chain through ikChain, set the target as
 * constants, step the motor, and check the posed bone points or the solver's chain elements.
 * plainDescent is a reference coordinate-descent solver; solveChain must match it bit for bit when
 * both start from the same chain seeded by resetChain. Other tests cover the tip handle, key
 * editing through it, and saving the angle mode as ik_flip. They also check that saved modes
 * outside a motor type's choices read as Positive.
 */
#include "EngineCore/motors/bone/meshIKMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/ikTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace bonetest;
using namespace iktest;

namespace {

// A chain of n unit bones laid along +x from the origin by buildChain, so bone i runs from (i, 0)
// to (i + 1, 0) and the rest tip is (n, 0). It owns its own rig and motor.
struct ikChain {
    rig r;
    std::vector<meshBone*> bones;
    meshIKMotor motor;

    // mode is the valid-angle setting: 0 lets joints bend either way, 1 keeps each joint turn at
    // or above zero, 2 keeps it at or below zero.
    ikChain(int n, int32_t mode)
    {
        bones = buildChain(r, n);
        motor.addBones(bones);
        motor.setValidIKAngles(mode);
        motor.setupFromBones();
    }

    void stepTo(float x, float y)
    {
        // Both target tracks become constants before one motor step. Each step solves from the
        // rest pose, so the resulting pose depends only on this target.
        setConstants(motor, {{"targetX", x}, {"targetY", y}});
        stepMotor(motor);
    }

    // The world end of the last bone, dropped to 2D, is the chain's tip.
    glm::vec2 tip() const { return glm::vec2(bones.back()->getWorldEndPt()); }
};

// The solver exactly as described: every visit takes acos and turns the rest
// of the chain with freshly computed cosine and sine.
std::vector<ikChainElement> plainDescent(std::vector<ikChainElement> chain, glm::vec3 target, float chainLength,
                                         int32_t mode)
{
    const int n = static_cast<int>(chain.size());
    // Turns every element after k about element k by angle a, leaving k and the elements before it
    // in place. Cosine and sine are computed once per call and reused for the whole tail.
    auto rotateAfter = [&chain, n](int k, float a) {
        const float c = std::cos(a);
        const float s = std::sin(a);
        for (int i = k + 1; i < n; ++i) {
            const float dx = chain[i].x - chain[k].x;
            const float dy = chain[i].y - chain[k].y;
            chain[i].x = chain[k].x + (dx * c - dy * s);
            chain[i].y = chain[k].y + (dx * s + dy * c);
        }
    };
    // rise is measured from the chain's last element to the target. In mode 2 a rising target, or
    // in mode 1 a falling one, starts the root a half turn round so the chain points along -x. For
    // example, mode 1 with target (-5, -10) and last element at (3, 0) gives rise -10, so start is
    // pi.
    const float rise = target.y - chain[n - 1].y;
    float start = 0.f;
    if ((mode == 2 && rise > 0.f) || (mode == 1 && rise < 0.f))
        start = degreesToRadians(180.f);
    chain[0].angle = start;
    rotateAfter(0, start);
    // The root is read after the start turn, which never moves element 0 itself.
    const glm::vec3 root(chain[0].x, chain[0].y, chain[0].z);
    const glm::vec3 toTarget = target - root;
    // A target beyond reach is pulled in along the same line to exactly chainLength from the root.
    // With root (0, 0), length 3 and target (0, 10), 100 > 9, so the target becomes (0, 3).
    if (glm::dot(toTarget, toTarget) > chainLength * chainLength)
        target = root + (toTarget / std::sqrt(glm::dot(toTarget, toTarget))) * chainLength;
    // Each visit turns a joint by at most 2 degrees, even when acos reports a larger gap.
    const float m = degreesToRadians(2.f);
    // Up to 500 sweeps, each visiting joints from the one nearest the tip back to the root.
    for (int sweep = 0; sweep < 500; ++sweep) {
        for (int k = n - 2; k >= 0; --k) {
            // The tip is re-read before every visit, so the solve can stop in the middle of a
            // sweep once the tip is within 1e-3 of the target (1e-6 squared).
            const glm::vec3 e(chain[n - 1].x, chain[n - 1].y, chain[n - 1].z);
            if (glm::dot(target - e, target - e) < 1.0e-6f)
                return chain;
            const glm::vec3 p(chain[k].x, chain[k].y, chain[k].z);
            glm::vec3 u = e - p;
            glm::vec3 v = target - p;
            u /= std::sqrt(glm::dot(u, u));
            v /= std::sqrt(glm::dot(v, v));
            // The clamp keeps acos defined when rounding pushes the dot product of two unit
            // vectors just past plus or minus one.
            const float c = clampFloat(glm::dot(u, v), -1.f, 1.f);
            const float step = std::min(m, std::acos(c));
            // side is the negated z of u cross v. A positive value means the turn from tip to
            // target is clockwise, so the angle decreases. Zero, when the joint, tip and target
            // are collinear, turns nothing.
            const float side = u.y * v.x - u.x * v.y;
            const float before = chain[k].angle;
            float delta = 0.f;
            if (side > 0.f) {
                chain[k].angle -= step;
                delta = -step;
            } else if (side < 0.f) {
                chain[k].angle += step;
                delta = step;
            }
            // Limits apply only to joints after the root, and only in modes 1 and 2. delta is
            // recomputed so the rest of the chain turns by the clamped amount. For example, angle
            // 0.01 with minimum 0 and a step of -0.0349 clamps to 0, giving delta -0.01.
            if (k > 0 && mode != 0) {
                if (chain[k].angle < chain[k].minAngle) {
                    chain[k].angle = chain[k].minAngle;
                    delta = chain[k].minAngle - before;
                } else if (chain[k].angle > chain[k].maxAngle) {
                    chain[k].angle = chain[k].maxAngle;
                    delta = chain[k].maxAngle - before;
                }
            }
            rotateAfter(k, delta);
        }
    }
    return chain;
}

} // namespace

TEST(meshIKMotor, TargetAtRestTipKeepsRestPose)
{
    // With the target equal to the rest tip (3, 0), no mode has any gap to close.
    for (int32_t mode : {0, 1, 2}) {
        ikChain c(3, mode);
        c.stepTo(3.f, 0.f);
        for (int i = 0; i < 3; ++i) {
            expectPoint(c.bones[i]->getWorldStartPt(), float(i), 0.f, "start");
            expectPoint(c.bones[i]->getWorldEndPt(), float(i + 1), 0.f, "end");
        }
    }
}

TEST(meshIKMotor, OutOfReachTargetStraightensChainTowardsIt)
{
    struct target {
        glm::vec2 p;
        int32_t mode;
    };
    // Above, below (a Positive chain then starts along -x) and behind the root.
    for (const target t : {target{{0.f, 10.f}, 1}, target{{-5.f, -10.f}, 1}, target{{-8.f, 1.f}, 2},
                           target{{4.f, -30.f}, 0}}) {
        ikChain c(3, t.mode);
        c.stepTo(t.p.x, t.p.y);
        // The solver aims at the point at full reach on the line to the target.
        // Coordinate descent closes in on full extension slowly (near it the
        // angle between tip and target falls below what acos of a float dot
        // product resolves), so the tip stops about 1% short, on the line, with
        // the joints within 15 degrees of straight.
        const glm::vec2 dir = glm::normalize(t.p);
        const glm::vec2 tip = c.tip();
        // The root sits at the origin, so the tip's own direction must lie within half a degree of
        // the target's direction.
        EXPECT_GT(glm::dot(glm::normalize(tip), dir), std::cos(degreesToRadians(0.5f)));
        EXPECT_GT(glm::length(tip), 0.99f * 3.f);
        // The tip never passes full reach, apart from float rounding.
        EXPECT_LE(glm::length(tip), 3.f + 1e-4f);
        for (size_t i = 1; i < c.bones.size(); ++i)
            EXPECT_LT(std::fabs(turnBetween(c.bones[i - 1], c.bones[i])), degreesToRadians(15.f));
    }
}

TEST(meshIKMotor, ValidIKAnglesHoldOnEveryJoint)
{
    const float halfTurn = degreesToRadians(180.f);
    const glm::vec2 targets[] = {{1.f, 1.f}, {2.f, -1.5f}, {-1.f, 0.5f}, {0.5f, -0.2f}, {3.f, 2.f}, {0.f, -4.f}};
    // Mode 0 is left out because it has no sign rule to check.
    for (int32_t mode : {1, 2}) {
        for (const glm::vec2& t : targets) {
            ikChain c(5, mode);
            c.stepTo(t.x, t.y);
            for (size_t i = 1; i < c.bones.size(); ++i) {
                // turnBetween gives the signed turn from one bone to the next. The 1e-4 slack
                // allows for float rounding at a joint that lands on its limit.
                const float turn = turnBetween(c.bones[i - 1], c.bones[i]);
                if (mode == 1)
                    EXPECT_GE(turn, -1e-4f) << "Positive, joint " << i << " target " << t.x << "," << t.y;
                else
                    EXPECT_LE(turn, 1e-4f) << "Negative, joint " << i << " target " << t.x << "," << t.y;
            }

            // The solver's own angles stay inside the joint limits; the root
            // has none.
            c.motor.resetChain(c.motor.getJointPoints());
            // Re-seeding from the posed joints and solving again exposes the solver's own angles
            // through getChain.
            c.motor.solveChain();
            const auto& chain = c.motor.getChain();
            for (size_t k = 1; k < chain.size(); ++k) {
                // Mode 1 keeps angles in [0, pi] and mode 2 in [-pi, 0]. Index 0 is the root and
                // is skipped.
                EXPECT_GE(chain[k].angle, mode == 1 ? 0.f : -halfTurn);
                EXPECT_LE(chain[k].angle, mode == 1 ? halfTurn : 0.f);
            }
        }
    }
}

TEST(meshIKMotor, PositiveChainReachesBelowItsRootWithTheRootUnclamped)
{
    ikChain c(4, meshIKMotor::kAnglesPositive);
    // The target lies below the root, so Positive mode starts the chain along -x.
    c.stepTo(0.5f, -2.f);
    EXPECT_NEAR(glm::distance(c.tip(), glm::vec2(0.5f, -2.f)), 0.f, 2e-3f);
    c.motor.resetChain(c.motor.getJointPoints());
    c.motor.solveChain();
    // Started along -x (pi) and turned on past the half turn: no limit applied.
    EXPECT_GT(c.motor.getChain()[0].angle, degreesToRadians(180.f));
}

TEST(meshIKMotor, AllModeBendsBothWays)
{
    ikChain c(4, meshIKMotor::kAnglesAll);
    // With no limits, the same chain reaches a point and then its mirror below the x axis. Each
    // step is solved from rest.
    c.stepTo(1.f, 1.5f);
    EXPECT_NEAR(glm::distance(c.tip(), glm::vec2(1.f, 1.5f)), 0.f, 2e-3f);
    c.stepTo(1.f, -1.5f);
    EXPECT_NEAR(glm::distance(c.tip(), glm::vec2(1.f, -1.5f)), 0.f, 2e-3f);
}

TEST(meshIKMotor, RunsAreDeterministicBitForBit)
{
    // The last target, (9, 9), is out of reach of six unit bones.
    const glm::vec2 targets[] = {{1.5f, 2.f}, {-2.f, -1.f}, {0.3f, 0.2f}, {9.f, 9.f}};
    ikChain a(6, meshIKMotor::kAnglesPositive);
    ikChain b(6, meshIKMotor::kAnglesPositive);
    for (const glm::vec2& t : targets) {
        a.stepTo(t.x, t.y);
        b.stepTo(t.x, t.y);
        // sameBits demands identical floats for every posed point, not merely close ones.
        EXPECT_TRUE(sameBits(posedPoints(a.bones), posedPoints(b.bones)));
    }
    // No memory between frames: the first target again gives the first pose.
    ikChain fresh(6, meshIKMotor::kAnglesPositive);
    fresh.stepTo(targets[0].x, targets[0].y);
    a.stepTo(targets[0].x, targets[0].y);
    EXPECT_TRUE(sameBits(posedPoints(a.bones), posedPoints(fresh.bones)));
}

TEST(meshIKMotor, SolverMatchesPlainCoordinateDescentBitForBit)
{
    struct caseData {
        int bones;
        int32_t mode;
        glm::vec2 target;
    };
    // The cases cover every mode, long and short chains, and both in-reach and out-of-reach
    // targets. For example, (10, 10) is out of reach of 3 bones.
    const caseData cases[] = {{20, 1, {2.f, -0.5f}}, {20, 2, {5.f, 1.f}}, {20, 0, {-3.f, 4.f}},
                              {4, 1, {1.f, 2.f}},    {3, 2, {10.f, 10.f}}, {7, 1, {0.f, -3.f}}};
    for (const caseData& cd : cases) {
        ikChain c(cd.bones, cd.mode);
        setConstants(c.motor, {{"targetX", cd.target.x}, {"targetY", cd.target.y}});
        // updateInterpolators loads the new constants before resetChain seeds the chain.
        // plainDescent then works on a copy of that same chain, target and length.
        c.motor.updateInterpolators();
        c.motor.resetChain(c.motor.getJointPoints());
        const std::vector<ikChainElement> expected =
            plainDescent(c.motor.getChain(), glm::vec3(cd.target, 0.f), c.motor.getChainLength(), cd.mode);
        c.motor.solveChain();
        const auto& got = c.motor.getChain();
        ASSERT_EQ(got.size(), expected.size());
        // Comparing raw bytes demands the same float results as the reference, down to the last
        // bit.
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(ikChainElement)), 0)
            << cd.bones << " bones, mode " << cd.mode;
    }
}

TEST(meshIKMotor, FollowsAMovedParentFromWhereItsFirstBoneStarts)
{
    rig r;
    // The parent points along +y, from (0, 0) to (0, 2). Bones a and b continue along +x at height
    // 2.
    meshBone* parent = r.add(nullptr, "parent", {0.f, 0.f}, {0.f, 2.f});
    meshBone* a = r.add(parent, "a", {0.f, 2.f}, {1.f, 2.f});
    meshBone* b = r.add(a, "b", {1.f, 2.f}, {2.f, 2.f});
    meshIKMotor motor;
    motor.addBones({a, b});
    motor.setupFromBones();
    // The parent swings to point along +x: a now starts at (2, 0).
    parent->setWorldEndPt(glm::vec4(2.f, 0.f, 0.f, 1.f));
    // Recomputing the transforms carries a to start at the parent's new end (2, 0).
    parent->computeParentTransforms();
    setConstants(motor, {{"targetX", 4.f}, {"targetY", 0.f}});
    // The target (4, 0) is exactly full reach from (2, 0) along +x. The chain solves from where a
    // starts now, not from where it started at setup.
    stepMotor(motor);
    expectPoint(a->getWorldStartPt(), 2.f, 0.f);
    expectPoint(b->getWorldEndPt(), 4.f, 0.f);
}

TEST(meshIKMotor, ChainOfOneBoneIsLeftAlone)
{
    rig r;
    std::vector<meshBone*> bones = buildChain(r, 1);
    meshIKMotor motor;
    motor.addBones(bones);
    motor.setupFromBones();
    // One bone gives no joint to turn, so the step leaves it at rest even though the target is (0,
    // 5).
    EXPECT_FALSE(motor.hasEnoughBones());
    setConstants(motor, {{"targetX", 0.f}, {"targetY", 5.f}});
    stepMotor(motor);
    expectPoint(bones[0]->getWorldEndPt(), 1.f, 0.f);
}

TEST(meshIKMotor, HandleSitsOnTheTipAndKeysTheTarget)
{
    ikChain c(3, meshIKMotor::kAnglesPositive);
    ASSERT_EQ(c.motor.getGuiNodes().size(), 1u);
    const meshBoneGuiNode* handle = c.motor.getGuiNodes()[0].get();
    EXPECT_NE(dynamic_cast<const meshBoneGuiTranslateNode*>(handle), nullptr);
    // The handle is joint 3, the tip after three bones, and carries the last bone's name.
    EXPECT_EQ(handle->index, 3);
    EXPECT_EQ(handle->name, "b2");
    EXPECT_EQ(handle->position, glm::vec3(3.f, 0.f, 0.f));

    c.stepTo(1.f, 2.f);
    // updateGuiNodes moves the handle onto the posed tip.
    c.motor.updateGuiNodes(0.f);
    EXPECT_NEAR(c.motor.getGuiNodes()[0]->position.x, c.tip().x, 1e-6f);
    EXPECT_NEAR(c.motor.getGuiNodes()[0]->position.y, c.tip().y, 1e-6f);

    // A keyframe track gets a key at the frame, a constant takes the value.
    c.motor.setInterpolator("targetX", new bezierPathSplineInterpolator(0.f, 0.f));
    c.motor.getGuiNodes()[0]->position = glm::vec3(7.f, -3.f, 0.f);
    // storeGuiNode writes the handle position into the target tracks at frame 12. The keyframe
    // track gains a key there, and the constant takes the value as it is.
    c.motor.storeGuiNode(0, 12.f);
    auto* xTrack = static_cast<bezierPathSplineInterpolator*>(c.motor.getInterpolator("targetX"));
    EXPECT_TRUE(xTrack->findKeyAtFrame(12.f));
    EXPECT_FLOAT_EQ(xTrack->getPointValueAtFrame(12.f), 7.f);
    EXPECT_FLOAT_EQ(static_cast<constantInterpolator*>(c.motor.getInterpolator("targetY"))->constValue, -3.f);
    // Index 5 is past the single handle.
    c.motor.storeGuiNode(5, 12.f);  // no such handle: nothing happens
}

TEST(meshIKMotor, TransformNodeKeysNudgesTheTargetByAQuarter)
{
    struct caseData {
        bool left, right, up, down;
        float x, y;
    };
    // The first set flag in the order left, right, up, down decides.
    const caseData cases[] = {{true, true, false, false, 9.f, 20.f}, {false, true, true, false, 11.f, 20.f},
                              {false, false, true, true, 10.f, 21.f}, {false, false, false, true, 10.f, 19.f},
                              {false, false, false, false, 10.f, 20.f}};
    for (const caseData& cd : cases) {
        meshIKMotor motor;
        motor.setInterpolator("targetX", new bezierPathSplineInterpolator(0.f, 10.f));
        motor.setInterpolator("targetY", new bezierPathSplineInterpolator(0.f, 20.f));
        // An amount of 4 moves a target by 1 unit: left is -x, right +x, up +y, down -y. For
        // example, left with right set starts from (10, 20) and gives (9, 20).
        motor.transformNodeKeys(cd.left, cd.right, cd.up, cd.down, 0.f, 4.f);
        EXPECT_FLOAT_EQ(motor.getInterpolator("targetX")->getValueAt(0.f), cd.x);
        EXPECT_FLOAT_EQ(motor.getInterpolator("targetY")->getValueAt(0.f), cd.y);
    }
    // Constant tracks are left alone.
    meshIKMotor motor;
    setConstants(motor, {{"targetX", 10.f}, {"targetY", 20.f}});
    motor.transformNodeKeys(true, false, false, false, 0.f, 4.f);
    EXPECT_FLOAT_EQ(static_cast<constantInterpolator*>(motor.getInterpolator("targetX"))->constValue, 10.f);
}

TEST(meshIKMotor, CollectNodeKeysKeysBothTargetTracks)
{
    meshIKMotor motor;
    // A fresh motor already reports target nodes.
    EXPECT_TRUE(motor.hasTargetNodes());
    motor.setInterpolator("targetX", new bezierPathSplineInterpolator(0.f, 0.f));
    motor.setInterpolator("targetY", new bezierPathSplineInterpolator(0.f, 0.f));
    // The first list keys targetX and the second keys targetY, as (frame, value) pairs. A key at
    // frame 10 is read back at time 10 * dt.
    motor.collectNodeKeys({{0.f, 1.f}, {10.f, 3.f}}, {{0.f, -1.f}, {10.f, -5.f}});
    auto* x = static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("targetX"));
    auto* y = static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("targetY"));
    EXPECT_EQ(x->getKeyCount(), 2);
    EXPECT_FLOAT_EQ(x->getValueAt(10.f * x->dt), 3.f);
    EXPECT_FLOAT_EQ(y->getValueAt(10.f * y->dt), -5.f);
    // An empty list keys nothing.
    motor.collectNodeKeys({}, {{20.f, 9.f}});
    EXPECT_EQ(y->getKeyCount(), 2);
}

TEST(meshIKMotor, WritesAndReadsItsAngleModeAsIkFlip)
{
    rig r;
    std::vector<meshBone*> bones = buildChain(r, 3);
    meshIKMotor motor;
    motor.setName("arm");
    motor.addBones(bones);
    motor.setValidIKAngles(meshIKMotor::kAnglesNegative);
    motor.setInterpolator("targetX", new bezierPathSplineInterpolator(0.f, 2.5f));
    motor.setInterpolator("targetY", new bezierPathSplineInterpolator(0.f, 1.5f));

    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::prepareNodeWrite(&motor, doc);
    // prepareNodeWrite runs before dataWrite; getJsonValue then holds the written node.
    motor.dataWrite(doc);
    const rapidjson::Value& json = motor.getJsonValue();
    EXPECT_STREQ(json["type"].GetString(), "meshIKMotor");
    // kAnglesNegative is saved as 2.
    EXPECT_EQ(json["ik_flip"].GetInt(), 2);

    std::unique_ptr<meshBonesMotor> read = meshBoneUtil::createBoneMotorByType("meshIKMotor");
    ASSERT_NE(read, nullptr);
    // Bone references in the node are resolved against the rig's bones.
    read->dataReadBack(doc, json, r.all());
    auto* ik = dynamic_cast<meshIKMotor*>(read.get());
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(ik->getValidIKAngles(), 2);
    EXPECT_EQ(ik->getName(), "arm");
    EXPECT_EQ(ik->getBones(), bones);
    EXPECT_FLOAT_EQ(ik->getInterpolator("targetX")->getValueAt(0.f), 2.5f);

    // A document without the member reads All, with the reader's warning.
    rapidjson::Value copy(json, doc.GetAllocator());
    copy.RemoveMember("ik_flip");
    meshIKMotor second;
    vxtest::StdoutCapture out;
    second.dataReadBack(doc, copy, r.all());
    // The missing member makes the reader print a warning to stdout.
    EXPECT_FALSE(out.text().empty());
    EXPECT_EQ(second.getValidIKAngles(), 0);
}

TEST(meshIKMotor, TargetOnTheLineOfTheStraightChainTurnsNoJoint)
{
    // Every joint sees the tip and the target in the same direction (no side
    // to turn to), so the chain stays straight, short of or past the target.
    for (float x : {1.5f, 2.5f}) {
        ikChain c(3, meshIKMotor::kAnglesAll);
        c.stepTo(x, 0.f);
        for (int i = 0; i < 3; ++i)
            expectPoint(c.bones[i]->getWorldEndPt(), float(i + 1), 0.f, "end");
    }
}

TEST(meshIKMotor, SavedSidesOutsideTheDescriptorsChoicesReadAsPositive)
{
    struct sideCase {
        const char* type;
        int saved;
        int read;
    } cases[] = {
        {"meshIKMotor", 7, meshIKMotor::kAnglesPositive},
        {"meshIKMotor", -1, meshIKMotor::kAnglesPositive},
        {"meshIKMotor", 0, meshIKMotor::kAnglesAll},
        {"meshLegMotor", 3, meshIKMotor::kAnglesPositive},
        {"meshSmoothIKMotor", 0, meshIKMotor::kAnglesPositive},
        {"meshSmoothIKRotateMotor", 2, meshIKMotor::kAnglesNegative},
    };
    rig r;
    std::vector<meshBone*> bones = buildChain(r, 3);
    for (const sideCase& c : cases) {
        rapidjson::Document doc;
        // The parsed document is itself the node handed to dataReadBack.
        doc.Parse(std::string("{\"name\":\"m\",\"type\":\"") + c.type + "\",\"ik_flip\":" + std::to_string(c.saved) +
                  "}");
        std::unique_ptr<meshBonesMotor> read = meshBoneUtil::createBoneMotorByType(c.type);
        ASSERT_NE(read, nullptr) << c.type;
        std::string printed;
        {
            vxtest::StdoutCapture out;
            read->dataReadBack(doc, doc, r.all());
            printed = out.text();
        }
        EXPECT_EQ(dynamic_cast<meshIKMotor*>(read.get())->getValidIKAngles(), c.read) << c.type << " " << c.saved;
        // The "using 1" warning must appear exactly when the saved side was replaced.
        EXPECT_EQ(printed.find("ik_flip " + std::to_string(c.saved) + " is not one of its choices, using 1") !=
                      std::string::npos,
                  c.saved != c.read)
            << printed;
    }
}

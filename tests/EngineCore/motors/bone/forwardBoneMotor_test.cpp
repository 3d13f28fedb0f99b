/*
 * Tests the forward bone followers: a physics follower and two amplifiers that rewrite FK channel
 * keys. Helpers install FK motors on rig bones, set follower options by name and read curve
 * values. swingRig bakes a two-bone chain whose root swings, giving the physics follower motion to
 * act on. Each follower is first prepared with a cache, a manager, its bones and a frame range,
 * then process() or compute() runs. The tests then inspect the rewritten curves or the follower's
 * result cache, including the case where a chain solver error must end only that pass.
 */
#include "EngineCore/motors/bone/forwardBoneMotor.h"

#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/physics/SpringParticles.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/motionTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;
using namespace motiontest;

namespace {

bezierPathSplineInterpolator* channel(meshBonesMotorManager& manager, meshBone* bone, const char* name)
{
    // Takes the first motor on the bone; the dynamic_cast gives null if that channel is not a
    // bezier curve.
    return dynamic_cast<bezierPathSplineInterpolator*>(manager.getMotorsWithBone(bone).front()->getInterpolator(name));
}

void installFK(meshBonesMotorManager& manager, const std::vector<meshBone*>& bones)
{
    std::string errorText;
    vxtest::StdoutCapture out;
    // Time 0 puts the starting keys at frame 0; stdout is captured to hide the install message.
    ASSERT_TRUE(meshBoneUtil::installBoneMotor(&manager, bones, "meshFKMotor", errorText, 0.f));
}

std::vector<float> values(const bezierPathSplineInterpolator* curve)
{
    std::vector<float> out;
    // Collects the y of every point, so handles are included as well as keys.
    for (const glm::vec2& p : curve->getPoints())
        out.push_back(p.y);
    return out;
}

void setOption(forwardBoneMotor& follower, const std::string& name, float number, bool flag = false)
{
    // Every option with that name is set. The flag defaults to false, so setting only a number
    // also clears the flag.
    for (dataExchangeField& field : follower.getOptions()) {
        if (field.name == name) {
            field.numberValue = number;
            field.flagValue = flag;
        }
    }
}

// Two bones of 40 along +x with FK motors; the root's angle swings between
// 0 and 60 degrees every 10 frames, so the child is whipped around.
struct swingRig {
    rig r;
    meshBone* b0;
    meshBone* b1;
    std::unique_ptr<bakedRig> baked;

    swingRig()
    {
        b0 = r.add(nullptr, "b0", {0.f, 0.f}, {40.f, 0.f});
        b1 = r.add(b0, "b1", {40.f, 0.f}, {80.f, 0.f});
        baked = std::make_unique<bakedRig>(r.root);
        installFK(baked->manager, {b0, b1});
        bezierPathSplineInterpolator* angle = channel(baked->manager, b0, "angle");
        // Keys at frames 10, 20, 30 and 40 alternate 60, 0, 60, 0. With the installer's key at
        // frame 0, the root's angle curve has five keys.
        for (int k = 1; k <= 4; ++k)
            angle->setKeyValue(10.f * k, k % 2 ? 60.f : 0.f);
        // Bakes frames 0 to 40 into the cache that the followers read.
        baked->bake(0, 40);
    }
};

// The child's angle against the root at a frame, in degrees.
float relativeAngle(meshBoneCacheManager& cache, float frame)
{
    const auto a = cache.retrieveSingleBoneValueAtTime("b0", frame);
    const auto b = cache.retrieveSingleBoneValueAtTime("b1", frame);
    // Each bone's vector is its end minus its start.
    const glm::vec2 da = glm::vec2(a.second - a.first), db = glm::vec2(b.second - b.first);
    // atan2 of cross and dot gives the signed turn from root to child; a root along +x and a child
    // along +y gives +90.
    return std::atan2(da.x * db.y - da.y * db.x, glm::dot(da, db)) * 57.29578f;
}

// A physics follower whose pass fails the way the chain solver reports.
class failingFollower : public physicsForwardBoneMotor {
public:
    // The flag says whether the thrower has already printed the message, which decides whether
    // process() prints it.
    explicit failingFollower(bool printed) : printedByThrower(printed) {}
    void compute() override
    {
        throw SpringParticles::chainError("SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0",
                                          printedByThrower);
    }
    bool printedByThrower;
};

} // namespace

TEST(forwardBoneMotor, FollowersAreMadeOnceInMenuOrder)
{
    const auto first = meshBoneUtil::getForwardBoneMotors();
    const auto second = meshBoneUtil::getForwardBoneMotors();
    ASSERT_EQ(first.size(), 3u);
    // Both calls return the same objects, so the followers are built once.
    EXPECT_EQ(first, second);
    EXPECT_NE(dynamic_cast<physicsForwardBoneMotor*>(first[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<deltaAmpForwardBoneMotor*>(first[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<averageAmpForwardBoneMotor*>(first[2].get()), nullptr);
    EXPECT_EQ(first[0]->getName(), "Physics Motion");
    EXPECT_EQ(first[1]->getName(), "Amplify Delta Motion");
    EXPECT_EQ(first[2]->getName(), "Amplify Average Motion");
    EXPECT_EQ(first[0]->getDescription(), "Enhances motion using Physics-based simulation");
    EXPECT_EQ(first[1]->getDescription(), "Amplify or Shrink motion based on velocity");
    EXPECT_EQ(first[2]->getDescription(), "Amplify or Shrink motion based on the average energy state");
    // Physics needs two bones and delta one. Only physics bakes into FK keys.
    EXPECT_EQ(first[0]->getRequiredBoneCount(), 2);
    EXPECT_EQ(first[1]->getRequiredBoneCount(), 1);
    EXPECT_TRUE(first[0]->bakesToFKKeys());
    EXPECT_FALSE(first[1]->bakesToFKKeys());
    EXPECT_FALSE(first[2]->bakesToFKKeys());

    struct option {
        const char* name;
        // In this table, flags are kind 0 and numbers kind 2.
        int32_t kind;
        float number;
        bool flag;
    };
    const std::vector<std::vector<option>> expected{
        {{"Stable End", 0, 0.f, true}, {"Stiffness", 2, 100.f, false}, {"Stretch Stiffness", 2, 100.f, false},
         {"Damping", 2, 10.f, false}},
        {{"Factor", 2, 2.f, false}, {"Affect Angle", 0, 0.f, true}, {"Affect Position", 0, 0.f, true}},
        {{"Factor", 2, 2.f, false}, {"Blend In", 2, 0.1f, false}, {"Affect Angle", 0, 0.f, true},
         {"Affect Position", 0, 0.f, true}}};
    for (size_t m = 0; m < 3; ++m) {
        const std::vector<dataExchangeField>& options = first[m]->getOptions();
        ASSERT_EQ(options.size(), expected[m].size());
        for (size_t i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].name, expected[m][i].name);
            EXPECT_EQ(options[i].kind, expected[m][i].kind);
            EXPECT_FLOAT_EQ(options[i].numberValue, expected[m][i].number);
            EXPECT_EQ(options[i].flagValue, expected[m][i].flag);
        }
    }
}

TEST(forwardBoneMotor, DeltaScalesTheRangeFromItsFirstValue)
{
    rig r;
    const std::vector<meshBone*> chain = buildChain(r, 1);
    meshBonesMotorManager manager;
    installFK(manager, chain);
    bezierPathSplineInterpolator* angle = channel(manager, chain[0], "angle");
    bezierPathSplineInterpolator* posX = channel(manager, chain[0], "posX");
    struct row {
        float factor;
        bool affectAngle;
        std::vector<float> expected;
    };
    // Inside [0, 2] each value v becomes 10 + factor × (v − 10): with factor 2, 12 → 14 and 9 → 8.
    // Factor 0 flattens the curve to 10. The key at frame 5 keeps 7.
    for (const row& c : {row{2.f, true, {10.f, 14.f, 8.f, 7.f}}, row{0.f, true, {10.f, 10.f, 10.f, 7.f}},
                         row{2.f, false, {10.f, 12.f, 9.f, 7.f}}}) {
        // Key, handle, handle in the range [0, 2]; the key at frame 5 is outside.
        angle->getPoints() = {{0.f, 10.f}, {1.f, 12.f}, {2.f, 9.f}, {5.f, 7.f}};
        // Rebuilt because the points were replaced directly.
        angle->rebuildFrameTable();
        posX->getPoints() = {{0.f, 1.f}, {1.f, 2.f}, {2.f, 3.f}, {5.f, 4.f}};
        deltaAmpForwardBoneMotor delta;
        setOption(delta, "Factor", c.factor);
        setOption(delta, "Affect Angle", 0.f, c.affectAngle);
        setOption(delta, "Affect Position", 0.f, true);
        delta.prepare(nullptr, &manager, chain, 0.f, 2.f, 0.f, 50.f);
        EXPECT_TRUE(delta.process());
        EXPECT_EQ(values(angle), c.expected) << "factor " << c.factor;
        // posX is always affected: 2 → 1 + factor and 3 → 1 + 2 × factor, while 4 at frame 5
        // stays.
        EXPECT_EQ(values(posX), (std::vector<float>{1.f, 1.f + c.factor, 1.f + 2.f * c.factor, 4.f}));
    }
}

TEST(forwardBoneMotor, AverageAmplifiesAboutTheMeanAndRampsInALaterRange)
{
    rig r;
    const std::vector<meshBone*> chain = buildChain(r, 1);
    meshBonesMotorManager manager;
    installFK(manager, chain);
    bezierPathSplineInterpolator* angle = channel(manager, chain[0], "angle");

    averageAmpForwardBoneMotor average;
    setOption(average, "Affect Position", 0.f, false);
    // Inside [0, 2] the mean of 1, 3 and 2 is 2. With the default factor 2, v → 2 + 2 × (v − 2)
    // gives 0, 4, 2, and the key at frame 5 stays 7.
    angle->getPoints() = {{0.f, 1.f}, {1.f, 3.f}, {2.f, 2.f}, {5.f, 7.f}};
    average.prepare(nullptr, &manager, chain, 0.f, 2.f, 0.f, 50.f);
    EXPECT_TRUE(average.process());
    EXPECT_EQ(values(angle), (std::vector<float>{0.f, 4.f, 2.f, 7.f}));

    // From frame 10 with blend 0.5 the knots before frame 20 are ramped in by
    // their place in the range: 0, then a half, then all of the change.
    setOption(average, "Blend In", 0.5f);
    angle->getPoints() = {{10.f, 1.f}, {15.f, 3.f}, {20.f, 2.f}, {25.f, 7.f}};
    average.prepare(nullptr, &manager, chain, 10.f, 20.f, 0.f, 50.f);
    EXPECT_TRUE(average.process());
    // Fully amplified, the values would be 0, 4, 2. Weights 0, a half and all give 1, 3 + 0.5 × (4
    // − 3) = 3.5, and 2.
    EXPECT_EQ(values(angle), (std::vector<float>{1.f, 3.5f, 2.f, 7.f}));
}

TEST(forwardBoneMotor, HandlesSharingAFrameKeepTheirOwnValues)
{
    rig r;
    const std::vector<meshBone*> chain = buildChain(r, 1);
    meshBonesMotorManager manager;
    installFK(manager, chain);
    bezierPathSplineInterpolator* angle = channel(manager, chain[0], "angle");
    // Two handles at frame 5 hold different values. Each is scaled from the first value 0 by its
    // own value, so 2 → 4 and 6 → 12.
    angle->getPoints() = {{0.f, 0.f}, {5.f, 2.f}, {5.f, 6.f}, {10.f, 8.f}};
    deltaAmpForwardBoneMotor delta;
    delta.prepare(nullptr, &manager, chain, 0.f, 10.f, 0.f, 50.f);
    delta.process();
    EXPECT_EQ(values(angle), (std::vector<float>{0.f, 4.f, 12.f, 16.f}));
}

TEST(forwardBoneMotor, BonesWithoutAnFKMotorGetNoChannels)
{
    rig r;
    const std::vector<meshBone*> chain = buildChain(r, 3);
    meshBonesMotorManager manager;
    installFK(manager, {chain[0]});
    installFK(manager, {chain[2]});
    deltaAmpForwardBoneMotor delta;
    // The bones are passed child first, but getBones returns them root first, in chain order.
    delta.prepare(nullptr, &manager, {chain[2], chain[1], chain[0]}, 0.f, 10.f, 0.f, 50.f);
    EXPECT_EQ(delta.getBones(), chain);
    const auto channels = delta.getFKChannels();
    EXPECT_EQ(channels.size(), 2u);
    // b1 has no FK motor, so only b0 and b2 get channels, yet process() still succeeds.
    EXPECT_EQ(channels.count("b1"), 0u);
    EXPECT_NE(channels.at("b0").angle, nullptr);
    EXPECT_TRUE(delta.process());
}

TEST(forwardBoneMotor, PhysicsWithStableEndFollowsTheAnimation)
{
    swingRig s;
    physicsForwardBoneMotor physics;
    // Stable End is on by default here; the bones are given child first.
    physics.prepare(&s.baked->cache, &s.baked->manager, {s.b1, s.b0}, 0.f, 40.f, 0.f, 100.f);
    physics.compute();
    // Both joints after the root are held on the animation; a frame shows the
    // chain as the step before it left it, so frame f holds frame f - 1.
    meshBoneCacheManager& result = physics.getResultCache();
    const meshBoneMap& bones = s.baked->composition.getBonesMap();
    // Frame 0 must equal the animation.
    EXPECT_LT(largestDifference(s.baked->cache, result, bones, 0, 0), 1e-3f);
    for (int f = 1; f <= 40; ++f) {
        for (const char* name : {"b0", "b1"}) {
            const auto held = result.retrieveSingleBoneValueAtTime(name, static_cast<float>(f));
            // Each frame f is compared with the animation at f − 1.
            const auto animated = s.baked->cache.retrieveSingleBoneValueAtTime(name, static_cast<float>(f - 1));
            EXPECT_LT(glm::length(held.second - animated.second), 1e-3f) << name << " frame " << f;
        }
    }
}

TEST(forwardBoneMotor, PhysicsWithoutStableEndLagsAndBakesIntoFKKeys)
{
    swingRig s;
    // Copied before process() rewrites the FK keys and the cache is baked again below.
    meshBoneCacheManager animated = s.baked->cache;
    physicsForwardBoneMotor physics;
    setOption(physics, "Stable End", 0.f, false);
    physics.prepare(&s.baked->cache, &s.baked->manager, {s.b0, s.b1}, 0.f, 40.f, 0.f, 100.f);
    {
        vxtest::StdoutCapture out;
        // Captured to keep the follower's output quiet.
        ASSERT_TRUE(physics.process());
    }

    // The first frame is the animated pose; then the child swings on its own.
    meshBoneCacheManager& result = physics.getResultCache();
    const meshBoneMap& bones = s.baked->composition.getBonesMap();
    EXPECT_LT(largestDifference(animated, result, bones, 0, 0), 1e-3f);
    float largestLag = 0.f;
    // Compares the child's angle against the root with the animation one frame earlier; a lag
    // above 5 degrees shows it swings on its own.
    for (int f = 1; f <= 40; ++f)
        largestLag = std::max(largestLag, std::fabs(relativeAngle(result, f) - relativeAngle(animated, f - 1)));
    EXPECT_GT(largestLag, 5.f);
    // The root is the reference and keeps its keys.
    EXPECT_EQ(channel(s.baked->manager, s.b0, "angle")->getKeyCount(), 5);

    // Re-baked, the child's new FK keys turn it against the root as the
    // simulated chain does (the fit's error is a distance in (frame, degree)
    // space, so where the child turns fast its value error is larger).
    s.baked->bake(0, 40);
    // After re-baking, the cache comes from the new FK keys, within 1 degree of the simulated
    // chain.
    for (int f = 1; f <= 40; ++f)
        EXPECT_NEAR(relativeAngle(s.baked->cache, f), relativeAngle(result, f), 1.f) << "frame " << f;
}

TEST(forwardBoneMotor, PhysicsOverOneFrameStoresTheAnimatedPose)
{
    swingRig s;
    physicsForwardBoneMotor physics;
    setOption(physics, "Stable End", 0.f, false);
    // A range of one frame, 15 to 15.
    physics.prepare(&s.baked->cache, &s.baked->manager, {s.b0, s.b1}, 15.f, 15.f, 0.f, 50.f);
    physics.compute();
    meshBoneCacheManager& result = physics.getResultCache();
    EXPECT_EQ(result.getStartTime(), 15);
    EXPECT_EQ(result.getEndTime(), 15);
    // That single frame is filled, and it matches the animated pose.
    EXPECT_TRUE(result.allReady());
    EXPECT_LT(largestDifference(s.baked->cache, result, s.baked->composition.getBonesMap(), 15, 15), 1e-3f);
}

TEST(forwardBoneMotor, SolverErrorsAreReportedAndEndOnlyThePass)
{
    swingRig s;
    // The child's key values before either failing pass.
    const std::vector<float> before = values(channel(s.baked->manager, s.b1, "angle"));
    for (bool printedByThrower : {false, true}) {
        failingFollower follower(printedByThrower);
        follower.prepare(&s.baked->cache, &s.baked->manager, {s.b0, s.b1}, 0.f, 40.f, 0.f, 50.f);
        vxtest::StdoutCapture out;
        EXPECT_FALSE(follower.process());
        const std::string text = out.text();
        // When the thrower has not printed the message, process() prints it once with a newline;
        // otherwise nothing is printed.
        EXPECT_EQ(text, printedByThrower
                            ? ""
                            : "SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0\n");
        // The failed pass leaves the child's keys exactly as they were.
        EXPECT_EQ(values(channel(s.baked->manager, s.b1, "angle")), before);
    }
}

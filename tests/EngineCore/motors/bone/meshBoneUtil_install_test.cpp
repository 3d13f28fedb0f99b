/*
 * Exercises meshBoneUtil's bone motor install path: ordering picked bones into a parent-first
 * chain, refusing bad picks, and resolving overlaps with motors already on those bones by
 * replacing, trimming or splitting them. registerTestTypes adds two chain motor types to the
 * shared type table once, and the boneInstall fixture sets them up before each test. The fixture's
 * install helper calls installBoneMotor at frame 0 and keeps that call's stdout in log, so log
 * assertions see only the latest install. expectEachBoneDrivenOnce is the invariant most overlap
 * tests end on: no rig bone belongs to more than one motor.
 */
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;

namespace {

// Compared with operator== against the error string, so it must match installBoneMotor's text
// character for character.
const char* const kChainMessage =
    "Cannot install, input bones are not a chain sequence! Make sure every bone is a direct child of every other "
    "bone.";

// Two chain motor types standing in for the multi-bone families: a type that
// needs at least two bones and one that needs exactly three.
class chainMotor : public recordingMotor {
public:
    // The type name is set here so getTypeName reports the registered name, which the replacement
    // and factory checks compare against.
    explicit chainMotor(int required, const char* type) : needed(required)
    {
        setTypeName(type);
    }
    // The manager's invalid-motor check relies on this count; InvalidMotorsAreReplacedByFKMotors
    // makes a pair motor invalid by leaving it one bone.
    int getRequiredBoneCount() const override { return needed; }
    int needed;
};

void registerTestTypes()
{
    // The type table outlives each test while SetUp runs before every one, so this guard makes the
    // two types get added only once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    meshBoneUtil::boneMotorType pair;
    pair.typeName = "testPairMotor";
    pair.make = [] { return std::make_unique<chainMotor>(2, "testPairMotor"); };
    pair.minBones = 2;
    pair.shortChainMessage = "You need at least 2 bones to install this motor!";
    // Runs on the freshly made motor during install; BonesGivenChildFirstInstallAsTheChain reads
    // value back as 1 to prove it ran.
    pair.setOption = [](meshBonesMotor* m) { static_cast<chainMotor*>(m)->value = 1.f; };
    // Index 0 and 1 take the x and y of the last bone's rest end. buildChain lays unit bones along
    // +x, so a three-bone chain gives targetX 3 and targetY 0, with speed fixed at 2.
    pair.channels = {meshBoneUtil::lastBoneRestEndChannel("targetX", 0),
                     meshBoneUtil::lastBoneRestEndChannel("targetY", 1), meshBoneUtil::constantChannel("speed", 2.f)};
    meshBoneUtil::addBoneMotorType(pair);

    meshBoneUtil::boneMotorType three;
    three.typeName = "testThreeMotor";
    three.make = [] { return std::make_unique<chainMotor>(3, "testThreeMotor"); };
    // Unlike minBones on the pair type, this asks for an exact count, so both four and two bones
    // are refused.
    three.exactBones = 3;
    three.shortChainMessage = "You need 3 bones to install this motor!";
    meshBoneUtil::addBoneMotorType(three);
}

class boneInstall : public ::testing::Test {
protected:
    void SetUp() override { registerTestTypes(); }

    // The capture object restores stdout when it goes out of scope, after its text has been copied
    // into log.
    bool install(const std::vector<meshBone*>& bones, const std::string& type, std::string& error)
    {
        vxtest::StdoutCapture out;
        const bool ok = meshBoneUtil::installBoneMotor(&manager, bones, type, error, 0.f);
        log = out.text();
        return ok;
    }

    // No bone may be driven by two motors.
    void expectEachBoneDrivenOnce()
    {
        for (meshBone* bone : r.all())
            EXPECT_LE(manager.getMotorsWithBone(bone).size(), 1u) << bone->getName();
    }

    std::vector<std::string> bonesOf(const meshBonesMotor* motor)
    {
        std::vector<std::string> names;
        for (const meshBone* b : motor->getBones())
            names.push_back(b->getName());
        return names;
    }

    rig r;
    meshBonesMotorManager manager;
    std::string log;
};

} // namespace

// Three outcomes are checked: a shuffled chain comes back root first, a missing middle bone cuts
// the result off at the gap, and bones on separate branches are each kept as a top bone in their
// given order.
TEST(meshBoneUtil, SortBonesAsChainOrdersParentFirst)
{
    rig r;
    auto c = buildChain(r, 4);
    meshBone* side = r.add(c[0], "side", {1.f, 0.f}, {1.f, 1.f});
    EXPECT_EQ(meshBoneUtil::sortBonesAsChain({c[2], c[0], c[3], c[1]}), (std::vector<meshBone*>{c[0], c[1], c[2], c[3]}));
    // A gap drops the bones below it.
    EXPECT_EQ(meshBoneUtil::sortBonesAsChain({c[0], c[2]}), (std::vector<meshBone*>{c[0]}));
    // Separate branches: both are top bones.
    EXPECT_EQ(meshBoneUtil::sortBonesAsChain({side, c[1]}), (std::vector<meshBone*>{side, c[1]}));
    // collectChainBones keeps the picked bones that hang below c[0]; side comes first here even
    // though it was passed second.
    EXPECT_EQ(meshBoneUtil::collectChainBones(c[0], {c[3], side, c[1], c[2]}),
              (std::vector<meshBone*>{side, c[1], c[2], c[3]}));
}

// Bones are given child first; install must sort them before building the chain, and the sorted
// order is what the log lists.
TEST_F(boneInstall, BonesGivenChildFirstInstallAsTheChain)
{
    auto c = buildChain(r, 3);
    std::string error;
    ASSERT_TRUE(install({c[2], c[0], c[1]}, "testPairMotor", error));
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(manager.getMotors().size(), 1u);
    const meshBonesMotor* motor = manager.getMotors()[0].get();
    EXPECT_EQ(bonesOf(motor), (std::vector<std::string>{"b0", "b1", "b2"}));
    EXPECT_EQ(motor->getName(), "motor_1");
    EXPECT_NE(log.find("Start sorted bones:\nBone: b0\nBone: b1\nBone: b2\nEnd sorted bones.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Installing new motor of type: testPairMotor with name: motor_1"), std::string::npos);
    // Starting channels: one key at the install frame; the target at the chain's end.
    auto* x = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("targetX"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->getKeyCount(), 1);
    // The point is (frame, value): the one key sits at the install frame 0 with the chain end's x,
    // 3, for three unit bones.
    EXPECT_EQ(x->getPoint(0), glm::vec2(0.f, 3.f));
    EXPECT_EQ(motor->getInterpolator("speed")->getValueAt(0.f), 2.f);
    EXPECT_EQ(static_cast<const chainMotor*>(motor)->value, 1.f) << "option set";
    // Four joint points for three bones shows the motor's setup ran during install.
    EXPECT_EQ(motor->getJointPoints().size(), 4u) << "set up";
}

// A bare FK motor on b3 is installed first; each refused install must leave it as the only motor,
// still on b3 alone.
TEST_F(boneInstall, RefusalsLeaveEverythingAsItWas)
{
    auto c = buildChain(r, 4);
    meshBone* side = r.add(c[0], "side", {1.f, 0.f}, {1.f, 1.f});
    std::string error;
    ASSERT_TRUE(install({c[3]}, "meshFKMotor", error));

    struct Case {
        std::vector<meshBone*> bones;
        std::string type;
        std::string message;
        // Only the separate-branch case gets as far as addBones and prints its complaint; the gap
        // case is refused without it.
        bool printsNotChild;
    } cases[] = {
        {{side, c[1]}, "testPairMotor", kChainMessage, true},
        {{c[0], c[2]}, "testPairMotor", kChainMessage, false},
        {{c[1]}, "testPairMotor", "You need at least 2 bones to install this motor!", false},
        {{c[0], c[1], c[2], c[3]}, "testThreeMotor", "You need 3 bones to install this motor!", false},
        {{c[0], c[1]}, "testThreeMotor", "You need 3 bones to install this motor!", false},
        {{c[0]}, "meshTeleportMotor", "Unknown motor type: meshTeleportMotor", false},
    };
    // error is cleared each time because the expected message is compared exactly and a stale
    // message would hide a refusal that set nothing.
    for (const Case& k : cases) {
        error.clear();
        EXPECT_FALSE(install(k.bones, k.type, error)) << k.message;
        EXPECT_EQ(error, k.message);
        EXPECT_EQ(log.find("meshBonesMotor::addBones() - ERROR! Not child of sequence!") != std::string::npos,
                  k.printsNotChild)
            << k.message;
        ASSERT_EQ(manager.getMotors().size(), 1u) << k.message;
        EXPECT_EQ(manager.getMotors()[0]->getBones(), (std::vector<meshBone*>{c[3]}));
    }
}

// The new chain b0..b2 covers every bone of motor_1 (b1, b2), which is logged as condition 1 and
// removes motor_1 outright.
TEST_F(boneInstall, SameBonesReplaceTheMotor)
{
    auto c = buildChain(r, 3);
    std::string error;
    ASSERT_TRUE(install({c[1], c[2]}, "testPairMotor", error));
    ASSERT_TRUE(install({c[0], c[1], c[2]}, "testThreeMotor", error));
    EXPECT_NE(log.find("Affected motor: motor_1 with condition: 1"), std::string::npos) << log;
    EXPECT_NE(log.find("Removing motor: motor_1"), std::string::npos);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotors()[0]->getTypeName(), "testThreeMotor");
}

// The new pair takes b2 and b3 off the end of motor_1 (b0..b3), logged as condition 2; motor_1 is
// trimmed to b0 and b1 rather than removed.
TEST_F(boneInstall, SharedEndBonesAreTakenFromTheOldMotor)
{
    auto c = buildChain(r, 4);
    std::string error;
    ASSERT_TRUE(install(c, "testPairMotor", error));
    ASSERT_TRUE(install({c[2], c[3]}, "testPairMotor", error));
    EXPECT_NE(log.find("Affected motor: motor_1 with condition: 2"), std::string::npos) << log;
    EXPECT_EQ(bonesOf(manager.findMotor("motor_1")), (std::vector<std::string>{"b0", "b1"}));
    EXPECT_EQ(bonesOf(manager.findMotor("motor_2")), (std::vector<std::string>{"b2", "b3"}));
    expectEachBoneDrivenOnce();
}

// Taking b1 out of the middle of b0..b2 is logged as condition 3; the leftover b0 and b2 each get
// an FK motor before motor_1 is removed.
TEST_F(boneInstall, AMiddleBoneSplitsTheOldMotorIntoFKMotors)
{
    auto c = buildChain(r, 3);
    std::string error;
    ASSERT_TRUE(install(c, "testThreeMotor", error));
    ASSERT_TRUE(install({c[1]}, "meshFKMotor", error));
    EXPECT_NE(log.find("Affected motor: motor_1 with condition: 3"), std::string::npos) << log;
    EXPECT_NE(log.find("Putting fk motor onto bone: b0\nPutting fk motor onto bone: b2\nRemoving motor: motor_1"),
              std::string::npos)
        << log;
    ASSERT_EQ(manager.getMotors().size(), 3u);
    for (const auto& motor : manager.getMotors())
        EXPECT_EQ(motor->getTypeName(), "meshFKMotor");
    // The newly installed motor sits ahead of the FK motors made from the split.
    EXPECT_EQ(bonesOf(manager.getMotors()[0].get()), (std::vector<std::string>{"b1"})) << "new motor first";
    expectEachBoneDrivenOnce();
}

// Picking the child before its parent must still be handled against the sorted chain b0, b1; if it
// were classified by the unsorted first bone, b1 could end up in both motors.
TEST_F(boneInstall, BoneAndParentGivenChildFirstLeaveNoBoneWithTwoMotors)
{
    auto c = buildChain(r, 4);
    std::string error;
    ASSERT_TRUE(install({c[1], c[2], c[3]}, "testThreeMotor", error));
    // The child (b1) starts the old motor; the new chain starts with its parent.
    ASSERT_TRUE(install({c[1], c[0]}, "testPairMotor", error));
    expectEachBoneDrivenOnce();
    EXPECT_EQ(bonesOf(manager.findMotor("motor_2")), (std::vector<std::string>{"b0", "b1"}));
    for (meshBone* bone : {c[2], c[3]})
        EXPECT_EQ(manager.getMotorsWithBone(bone).size(), 1u) << bone->getName() << " keeps a motor";
}

// StdoutCapture only keeps the classification's printing out of the test output. Both picks are
// given child first, and the expected codes are those for the sorted chains b0, b1 and b2, b3.
TEST_F(boneInstall, ConditionsAreClassifiedAgainstTheSortedChain)
{
    auto c = buildChain(r, 4);
    std::string error;
    ASSERT_TRUE(install({c[1], c[2], c[3]}, "testThreeMotor", error));
    vxtest::StdoutCapture out;
    auto conditions = meshBoneUtil::getInstallConditions(&manager, {c[1], c[0]});
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0].first, 3);
    conditions = meshBoneUtil::getInstallConditions(&manager, {c[3], c[2]});
    EXPECT_EQ(conditions[0].first, 2);
}

// An FK install on three bones makes one single-bone motor per bone, named in chain order, each
// keyed with angle 0, scale 1 and posX 0 at frame 0 and one GUI node.
TEST_F(boneInstall, FKOnThreeBonesMakesThreeMotorsWithStartingChannels)
{
    auto c = buildChain(r, 3);
    std::string error;
    ASSERT_TRUE(install(c, "meshFKMotor", error));
    ASSERT_EQ(manager.getMotors().size(), 3u);
    const char* names[] = {"motor_1", "motor_2", "motor_3"};
    for (int i = 0; i < 3; ++i) {
        const meshBonesMotor* motor = manager.getMotors()[i].get();
        EXPECT_EQ(motor->getName(), names[i]);
        EXPECT_EQ(motor->getBones(), (std::vector<meshBone*>{c[i]}));
        EXPECT_EQ(motor->getInterpolator("angle")->getValueAt(0.f), 0.f);
        EXPECT_EQ(motor->getInterpolator("scale")->getValueAt(0.f), 1.f);
        EXPECT_EQ(motor->getInterpolator("posX")->getValueAt(0.f), 0.f);
        EXPECT_EQ(motor->getGuiNodes().size(), 1u);
    }
    EXPECT_EQ(log.find("Installing new motor"), std::string::npos) << "FK installs print nothing";
}

// The bone is moved to (4, 5) before installing; the free FK position channels start from that
// posed start point.
TEST_F(boneInstall, FreeFKStartsAtTheBonesPosedStart)
{
    auto c = buildChain(r, 2);
    c[1]->setWorldStartPt(glm::vec4(4.f, 5.f, 0.f, 1.f));
    std::string error;
    ASSERT_TRUE(install({c[1]}, "meshFreeFKMotor", error));
    const meshBonesMotor* motor = manager.getMotors()[0].get();
    EXPECT_EQ(motor->getTypeName(), "meshFreeFKMotor");
    EXPECT_EQ(motor->getInterpolator("posX")->getValueAt(0.f), 4.f);
    EXPECT_EQ(motor->getInterpolator("posY")->getValueAt(0.f), 5.f);
}

// removeBones leaves motor_1 with one bone, below its required two, so the manager lists it as
// invalid; replacement at frame 7 puts an FK motor on the remaining bone and keys its angle curve
// at x 7.
TEST_F(boneInstall, InvalidMotorsAreReplacedByFKMotors)
{
    auto c = buildChain(r, 3);
    std::string error;
    ASSERT_TRUE(install(c, "testPairMotor", error));
    meshBonesMotor* pair = manager.findMotor("motor_1");
    pair->removeBones({c[1], c[2]});  // one bone left: not enough for its type
    ASSERT_EQ(manager.getInvalidMotors().size(), 1u);
    meshBoneUtil::replaceInvalidBoneMotors(&manager, 7.f);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    const meshBonesMotor* fk = manager.getMotors()[0].get();
    EXPECT_EQ(fk->getTypeName(), "meshFKMotor");
    EXPECT_EQ(fk->getBones(), (std::vector<meshBone*>{c[0]}));
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(fk->getInterpolator("angle"))->getPoint(0).x, 7.f);
}

// A motor straight from the factory has no bones and no interpolators; the lookup is
// case-sensitive, so the lower-case name yields null.
TEST(meshBoneUtil, FactoryKnowsTheFKTypes)
{
    auto fk = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    ASSERT_NE(fk, nullptr);
    EXPECT_NE(dynamic_cast<meshFKMotor*>(fk.get()), nullptr);
    EXPECT_TRUE(fk->getBones().empty());
    EXPECT_TRUE(fk->getInterpolators().empty());
    auto freeFk = meshBoneUtil::createBoneMotorByType("meshFreeFKMotor");
    EXPECT_NE(dynamic_cast<meshFreeFKMotor*>(freeFk.get()), nullptr);
    EXPECT_EQ(meshBoneUtil::createBoneMotorByType("meshfkmotor"), nullptr);
}

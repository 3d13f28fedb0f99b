/*
 * Checks meshBonesMotorManager directly with recording motors: time stepping, unique naming,
 * resets that set motors up on the next step, skipping physics motors, stable ordering of motors
 * by bone depth, bone lookups and invalid motors, stepping a subtree, and JSON writing and
 * reading. The addRecording helper hands each motor to the manager, which may rename it and then
 * owns it; the returned pointer stays valid only while the motor stays in the manager. Reading
 * resolves saved bone ids against the bones passed in, so the round-trip tests reuse one rig for
 * both sides.
 */
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;

namespace {

// log and physics are forwarded to recordingMotor; the tests use log to see run order and physics
// to see skipping.
recordingMotor* addRecording(meshBonesMotorManager& manager, const std::string& name,
                             const std::vector<meshBone*>& bones, std::vector<std::string>* log = nullptr,
                             bool physics = false)
{
    auto motor = std::make_unique<recordingMotor>(log, physics);
    motor->setName(name);
    motor->addBones(bones);
    return static_cast<recordingMotor*>(manager.addMotor(std::move(motor)));
}

std::vector<std::string> namesOf(const meshBonesMotorManager& manager)
{
    std::vector<std::string> out;
    for (const auto& motor : manager.getMotors())
        out.push_back(motor->getName());
    return out;
}

} // namespace

// With no motors a step only moves time: 3 becomes 3 + 1/24, about 3.0417.
TEST(meshBonesMotorManager, EmptyStepOnlyAdvancesTimeByOneTwentyFourth)
{
    meshBonesMotorManager manager;
    EXPECT_EQ(manager.getName(), "default");
    EXPECT_EQ(manager.getGravity(), glm::vec2(0.f, -980.f));
    manager.setTime(3.f);
    manager.step();
    EXPECT_FLOAT_EQ(manager.getTime(), 3.f + 1.f / 24.f);
}

// motor_1 and motor_3 are taken, so the first free number, 2, is picked rather than one past the
// highest.
TEST(meshBonesMotorManager, UniqueNameFillsTheFirstGap)
{
    meshBonesMotorManager manager;
    EXPECT_EQ(manager.getUniqueMotorName(), "motor_1");
    addRecording(manager, "motor_1", {});
    addRecording(manager, "motor_3", {});
    EXPECT_EQ(manager.getUniqueMotorName(), "motor_2");
}

// A taken name is replaced by the next free motor_N and announced; an empty name gets one the same
// way. Adding also sets each motor's manager pointer.
TEST(meshBonesMotorManager, AddingATakenOrEmptyNameRenamesTheMotor)
{
    meshBonesMotorManager manager;
    addRecording(manager, "arm", {});
    vxtest::StdoutCapture out;
    meshBonesMotor* second = addRecording(manager, "arm", {});
    meshBonesMotor* third = addRecording(manager, "", {});
    EXPECT_TRUE(out.contains("Motor name arm is taken, renamed to motor_1"));
    EXPECT_EQ(namesOf(manager), (std::vector<std::string>{"arm", "motor_1", "motor_2"}));
    EXPECT_EQ(second->getManager(), &manager);
    EXPECT_EQ(manager.findMotor("motor_2"), third);
}

// The curve runs from (0, 0) to (20, 20), so the motor's value roughly equals the frame it ran at.
// After resetting to frame 10, the first step must rewind, set up once and run at about 10; the
// second runs at about 11 with no further setup.
TEST(meshBonesMotorManager, ResetMakesTheNextStepRewindAndSetUpBeforeRunning)
{
    rig r;
    auto chain = buildChain(r, 1);
    meshBonesMotorManager manager;
    recordingMotor* motor = addRecording(manager, "m", chain);
    auto* curve = new bezierPathSplineInterpolator(0.f, 0.f);
    curve->setKeyValue(20.f, 20.f);
    curve->dt = 1.f;
    motor->setInterpolator("value", curve);

    manager.resetAllMotors(10.f);
    EXPECT_TRUE(motor->getNeedsReset());
    manager.step();
    EXPECT_FALSE(motor->getNeedsReset());
    EXPECT_EQ(motor->setups, 1);
    EXPECT_EQ(motor->runs, 1);
    EXPECT_NEAR(motor->value, 10.f, 0.5f) << "stepped from frame 10";
    manager.step();
    EXPECT_EQ(motor->setups, 1);
    EXPECT_NEAR(motor->value, 11.f, 0.5f);
}

// With physics motors skipped, the physics motor does not run, yet its setup still happens and its
// reset flag is cleared, so it is not left pending.
TEST(meshBonesMotorManager, SkippedPhysicsMotorsStillConsumeTheirReset)
{
    rig r;
    auto chain = buildChain(r, 2);
    meshBonesMotorManager manager;
    recordingMotor* physics = addRecording(manager, "p", {chain[0]}, nullptr, true);
    recordingMotor* plain = addRecording(manager, "k", {chain[1]});
    manager.setSkipPhysicsMotors(true);
    manager.resetAllMotors(0.f);
    manager.step();
    EXPECT_EQ(physics->runs, 0);
    EXPECT_FALSE(physics->getNeedsReset());
    EXPECT_EQ(physics->setups, 1);
    EXPECT_EQ(plain->runs, 1);
}

// Motors with no bones come first, then motors by their bone's depth below the root; child_a and
// child_b share a depth and keep the order they were added in.
TEST(meshBonesMotorManager, DepthSortPutsRootMotorsFirstAndKeepsEqualDepthsInOrder)
{
    rig r;
    auto c = buildChain(r, 3);
    meshBone* side = r.add(c[0], "side", {1.f, 0.f}, {1.f, 1.f});
    meshBonesMotorManager manager;
    std::vector<std::string> log;
    addRecording(manager, "grandchild", {c[2]}, &log);
    addRecording(manager, "child_a", {c[1]}, &log);
    addRecording(manager, "root", {c[0]}, &log);
    addRecording(manager, "child_b", {side}, &log);
    addRecording(manager, "none", {}, &log);

    manager.sortMotorsByBoneDepth(r.root);
    const std::vector<std::string> expected{"none", "root", "child_a", "child_b", "grandchild"};
    EXPECT_EQ(namesOf(manager), expected);
    // Sorting again changes nothing: equal depths keep their order.
    manager.sortMotorsByBoneDepth(r.root);
    EXPECT_EQ(namesOf(manager), expected);

    // The step log shows motors run in the sorted order.
    manager.step();
    EXPECT_EQ(log, (std::vector<std::string>{"none", "root", "child_a", "child_b", "grandchild"}));
}

// needsTwo keeps the recording motor's type name but asks for two bones, so with one bone it
// counts as invalid.
TEST(meshBonesMotorManager, BoneQueriesAndInvalidMotors)
{
    rig r;
    auto c = buildChain(r, 3);
    meshBonesMotorManager manager;
    class needsTwo : public recordingMotor {
    public:
        int getRequiredBoneCount() const override { return 2; }
    };
    recordingMotor* a = addRecording(manager, "a", {c[0], c[1]});
    auto shortMotor = std::make_unique<needsTwo>();
    shortMotor->addBones({c[2]});
    meshBonesMotor* b = manager.addMotor(std::move(shortMotor));

    // A motor is returned if it holds any of the given bones, in the manager's order.
    EXPECT_EQ(manager.getMotorsWithBones({c[1], c[2]}), (std::vector<meshBonesMotor*>{a, b}));
    EXPECT_EQ(manager.getMotorsWithBone(c[0]), (std::vector<meshBonesMotor*>{a}));
    EXPECT_EQ(manager.getInvalidMotors(), (std::vector<meshBonesMotor*>{b}));
    EXPECT_EQ(manager.countInvalidMotors(), 1);
    EXPECT_EQ(manager.getInvalidMotorBoneIds(), (std::set<int32_t>{c[2]->getTagId()}));
    auto byType = manager.getBonesByMotorType();
    // Both motors report the recording type name, so the three bones of a and b are grouped under
    // it.
    EXPECT_EQ(byType["recordingMotor"].size(), 3u);

    manager.removeMotor(a);
    EXPECT_EQ(manager.findMotorByPointer(a), nullptr);
    EXPECT_EQ(manager.getMotors().size(), 1u);
    // Removing a motor the manager does not hold changes nothing.
    recordingMotor stranger;
    manager.removeMotor(&stranger);  // not ours: left alone
    EXPECT_EQ(manager.getMotors().size(), 1u);
}

// top drives the parent of mid's bone, so it lies outside the subtree started at mid and must
// never be touched.
TEST(meshBonesMotorManager, MotorChainStepsOnlyMotorsOnTheSubtree)
{
    rig r;
    auto c = buildChain(r, 3);
    meshBonesMotorManager manager;
    recordingMotor* top = addRecording(manager, "top", {c[0]});
    recordingMotor* mid = addRecording(manager, "mid", {c[1]});
    recordingMotor* low = addRecording(manager, "low", {c[2]}, nullptr, true);

    // With these flags the chain reset sets up only mid; low, a physics motor, is left without
    // setup.
    manager.resetMotorChain(mid, true, 4.f);
    EXPECT_EQ(top->setups, 0);
    EXPECT_EQ(mid->setups, 1);
    EXPECT_EQ(low->setups, 0) << "physics skipped";
    // With these flags the chain step runs mid and low, physics included, and leaves the manager's
    // clock at 0.
    manager.stepMotorChain(mid, false, true);
    EXPECT_EQ(top->runs, 0);
    EXPECT_EQ(mid->runs, 1);
    EXPECT_EQ(low->runs, 1);
    EXPECT_EQ(manager.getTime(), 0.f);
}

// The file has a motors member, so reading replaces the current motors: old is gone even though
// both motors read in are skipped.
TEST(meshBonesMotorManager, ReadingSkipsUnknownTypesWithAWarning)
{
    rig r;
    buildChain(r, 1);
    meshBonesMotorManager manager;
    addRecording(manager, "old", {r.root});

    rapidjson::Document doc;
    doc.Parse(R"({"name":"default","type":"meshBonesMotorManager","motors":{
        "motor_1":{"name":"motor_1","type":"meshTeleportMotor","bone_ids":[1],"force_field_ids":[]},
        "motor_2":{"name":"motor_2","type":"","bone_ids":[1],"force_field_ids":[]}}})");
    ASSERT_FALSE(doc.HasParseError());
    vxtest::StdoutCapture out;
    manager.dataReadBack(doc, doc, r.all());
    const std::string text = out.text();
    EXPECT_NE(text.find("Unknown motor type \"meshTeleportMotor\" of motor motor_1, skipped."), std::string::npos)
        << text;
    // An empty type is skipped with the same warning as an unknown one.
    EXPECT_NE(text.find("Unknown motor type \"\" of motor motor_2, skipped."), std::string::npos);
    EXPECT_TRUE(manager.getMotors().empty());
}

// No motors member at all leaves the current motors in place.
TEST(meshBonesMotorManager, ReadingWithoutMotorsKeepsTheCurrentOnes)
{
    meshBonesMotorManager manager;
    addRecording(manager, "kept", {});
    rapidjson::Document doc;
    doc.Parse(R"({"name":"default"})");
    manager.dataReadBack(doc, doc, {});
    EXPECT_EQ(namesOf(manager), (std::vector<std::string>{"kept"}));
}

// The second m is renamed motor_1 on add, so the written motors object has two distinct keys, and
// bone_ids holds bone tag ids.
TEST(meshBonesMotorManager, WritingKeysEveryMotorByItsName)
{
    rig r;
    auto c = buildChain(r, 2);
    meshBonesMotorManager manager;
    manager.setName("walk");
    addRecording(manager, "m", {c[0]});
    addRecording(manager, "m", {c[1]});  // renamed on add

    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::writeNode(doc, doc, "BonesMotorManager.walk", &manager);
    const rapidjson::Value& value = doc["BonesMotorManager.walk"];
    EXPECT_STREQ(value["name"].GetString(), "walk");
    EXPECT_STREQ(value["type"].GetString(), "meshBonesMotorManager");
    ASSERT_TRUE(value["motors"].IsObject());
    EXPECT_EQ(value["motors"].MemberCount(), 2u);
    EXPECT_TRUE(value["motors"].HasMember("m"));
    EXPECT_TRUE(value["motors"].HasMember("motor_1"));
    EXPECT_EQ(value["motors"]["motor_1"]["bone_ids"][0].GetInt(), c[1]->getTagId());
}

#include "EngineCore/motors/bone/meshFKMotor.h"

namespace {

// The angle curve built with (0, 30) reads 30 at frame 0, which the round trip checks after
// reading back.
meshFKMotor* addFK(meshBonesMotorManager& manager, const std::string& name, meshBone* bone)
{
    auto motor = std::make_unique<meshFKMotor>();
    motor->setName(name);
    motor->addBones({bone});
    motor->setInterpolator("angle", new bezierPathSplineInterpolator(0.f, 30.f));
    return static_cast<meshFKMotor*>(manager.addMotor(std::move(motor)));
}

// Only the node under key m is serialized, so the string is the manager's own JSON object.
std::string writeManager(meshBonesMotorManager& manager)
{
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::writeNode(doc, doc, "m", &manager);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc["m"].Accept(writer);
    return buffer.GetString();
}

} // namespace

// Reading must keep the written motor order, type, force field ids and curves, find bones by tag
// id among r.all(), and point each motor back at the reading manager.
TEST(meshBonesMotorManager, RoundTripRestoresEveryMotor)
{
    rig r;
    auto c = buildChain(r, 3);
    meshBonesMotorManager out;
    addFK(out, "motor_1", c[0])->addForceField(4);
    addFK(out, "arm", c[2]);
    const std::string text = writeManager(out);

    rapidjson::Document doc;
    doc.Parse(text.c_str());
    meshBonesMotorManager in;
    in.dataReadBack(doc, doc, r.all());
    ASSERT_EQ(namesOf(in), (std::vector<std::string>{"motor_1", "arm"}));
    EXPECT_EQ(in.getMotors()[0]->getTypeName(), "meshFKMotor");
    EXPECT_EQ(in.getMotors()[0]->getForceFieldIds(), (std::vector<int32_t>{4}));
    EXPECT_EQ(in.getMotors()[1]->getBones(), (std::vector<meshBone*>{c[2]}));
    EXPECT_EQ(in.getMotors()[1]->getManager(), &in);
    EXPECT_EQ(in.getMotors()[1]->getInterpolator("angle")->getValueAt(0.f), 30.f);
}

// Id 99 matches no rig bone, so motor_1 ends up with no bones and is dropped with a message; id 2
// resolves to c[1].
TEST(meshBonesMotorManager, MotorsWithStaleBonesAreDroppedAndTheOthersLoad)
{
    rig r;
    auto c = buildChain(r, 2);
    rapidjson::Document doc;
    doc.Parse(R"({"motors":{
        "motor_1":{"name":"motor_1","type":"meshFKMotor","bone_ids":[99],"force_field_ids":[]},
        "motor_2":{"name":"motor_2","type":"meshFKMotor","bone_ids":[2],"force_field_ids":[]}}})");
    meshBonesMotorManager manager;
    vxtest::StdoutCapture out;
    manager.dataReadBack(doc, doc, r.all());
    EXPECT_TRUE(out.contains("Motor motor_1 has no bones left, dropped."));
    ASSERT_EQ(namesOf(manager), (std::vector<std::string>{"motor_2"}));
    EXPECT_EQ(manager.getMotors()[0]->getBones(), (std::vector<meshBone*>{c[1]}));
}

// The parser keeps both members with the same key; the second motor_1 is renamed motor_2 on add,
// and writing again gives each motor its own key.
TEST(meshBonesMotorManager, RepeatedMotorKeysInAFileAreAllKept)
{
    rig r;
    auto c = buildChain(r, 2);
    rapidjson::Document doc;
    doc.Parse(R"({"motors":{
        "motor_1":{"name":"motor_1","type":"meshFKMotor","bone_ids":[1],"force_field_ids":[]},
        "motor_1":{"name":"motor_1","type":"meshFKMotor","bone_ids":[2],"force_field_ids":[]}}})");
    meshBonesMotorManager manager;
    vxtest::StdoutCapture out;
    manager.dataReadBack(doc, doc, r.all());
    ASSERT_EQ(namesOf(manager), (std::vector<std::string>{"motor_1", "motor_2"}));
    EXPECT_EQ(manager.getMotors()[1]->getBones(), (std::vector<meshBone*>{c[1]}));
    // Saved again, each motor has its own member.
    EXPECT_NE(writeManager(manager).find("\"motor_2\":{"), std::string::npos);
}

// Forty arms share depth 1 under the root; a root motor is added on every eighth iteration (i = 0,
// 8, 16, 24, 32), interleaved with the arm motors.
TEST(meshBonesMotorManager, DepthSortKeepsTheOrderOfManyEqualDepths)
{
    // Enough motors that an unstable sort would reorder equal keys.
    rig r;
    r.add(nullptr, "root", {0.f, 0.f}, {1.f, 0.f});
    std::vector<meshBone*> arms;
    for (int i = 0; i < 40; ++i)
        arms.push_back(r.add(r.root, "arm" + std::to_string(i), {1.f, 0.f}, {1.f, float(i + 1)}));
    meshBonesMotorManager manager;
    std::vector<std::string> armOrder, rootOrder;
    for (int i = 0; i < 40; ++i) {
        // 17 and 40 share no factor, so i * 17 % 40 visits each arm index 0 to 39 exactly once.
        const int arm = (i * 17) % 40;  // a scrambled but fixed order
        addRecording(manager, "arm_motor_" + std::to_string(arm), {arms[arm]});
        armOrder.push_back("arm_motor_" + std::to_string(arm));
        if (i % 8 == 0) {
            addRecording(manager, "root_motor_" + std::to_string(i), {r.root});
            rootOrder.push_back("root_motor_" + std::to_string(i));
        }
    }
    manager.sortMotorsByBoneDepth(r.root);
    // Expected: the five root motors in the order added, then all arm motors in the order added.
    std::vector<std::string> expected = rootOrder;
    expected.insert(expected.end(), armOrder.begin(), armOrder.end());
    EXPECT_EQ(namesOf(manager), expected);
}

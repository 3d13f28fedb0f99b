/*
 * Tests the deform motor manager using a test wave motor. It covers naming, adding, removing and
 * finding motors, stepping time, reading and saving motors and the per-region DQ disable map,
 * installing and replacing a region's motor, previewing a motor to a frame and binding read motors
 * to a composition. The global operator new and delete are replaced so a test can count the
 * allocations made on its own thread. twinSteps builds two copies of one character with the same
 * motors and checks that the manager's parallel step writes the same bits as the serial update,
 * also after motors are added, moved or removed between frames.
 */
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "tests/EngineCore/motors/deform/deformTestRig.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace deformtest;

// Every plain operator new made on a thread that asks for it is counted, so a
// test can show that a stretch of its own work allocates nothing. Threads the
// test does not run on (TBB's workers starting late on a loaded machine) are
// not counted, and TBB's own task memory does not come from operator new.
namespace {
// Atomic because any thread may add to it; relaxed order is enough because only the total is read,
// after the counted work has returned.
std::atomic<long> newCalls{0};
// Per thread, so only the thread that sets it has its allocations counted.
thread_local bool countThisThread = false;

void* countedAllocation(std::size_t size)
{
    if (countThisThread)
        newCalls.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte: operator new must return a non-null pointer
    // for size 0, and a null from malloc(0) would be taken as failure by the callers.
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size)
{
    // The throwing forms turn a null result into std::bad_alloc; the nothrow forms return the
    // null.
    if (void* p = countedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = countedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
// Every form of delete releases with free, to match the malloc behind every form of new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::unique_ptr<waveMotor> namedMotor(const std::string& name)
{
    auto motor = std::make_unique<waveMotor>();
    motor->setName(name);
    return motor;
}

// A manager with one wave motor per region of the character, each keyed
// with its own ramp of "amount" from frame 0 to frame 40.
void installWaves(meshDeformMotorManager& manager, character& c, int count)
{
    // Registering the wave type first lets installDeformMotor create it from its type name.
    registerWaveMotorType();
    std::string error;
    for (int r = 0; r < count; ++r) {
        ASSERT_TRUE(meshBoneUtil::installDeformMotor(&manager, c.region(r), &c.composition.getBonesMap(),
                                                     waveMotor::kTypeName, error, 0.f));
        // The motor just installed is taken as the manager's last motor.
        auto* track = static_cast<bezierPathSplineInterpolator*>(
            manager.getMotors().back()->getInterpolator("amount"));
        // Region r's amount ramps to 3 + r at frame 40, so each region deforms differently.
        track->setKeyValue(40.f, 3.f + static_cast<float>(r));
        track->rebuildFrameTable();
    }
    // No install may write an error.
    EXPECT_TRUE(error.empty());
}

std::vector<std::vector<glm::vec2>> displacementsOf(const character& c)
{
    // Two lists per region, local then post, so list k belongs to region k / 2.
    std::vector<std::vector<glm::vec2>> out;
    for (meshRenderRegion* region : c.regions()) {
        out.push_back(region->getLocalDisplacements());
        out.push_back(region->getPostDisplacements());
    }
    return out;
}

// Two copies of one character with the same wave motors: the manager's
// parallel step runs on one, the serial step on the other.
struct twinSteps {
    // Twelve regions of 300 points each.
    character parallel{12, 300};
    character serial{12, 300};
    meshDeformMotorManager parallelMotors;
    meshDeformMotorManager serialMotors;

    explicit twinSteps(int waves)
    {
        installWaves(parallelMotors, parallel, waves);
        installWaves(serialMotors, serial, waves);
        // Both copies start from time 0 before any step.
        parallelMotors.resetMotorsToTime(0.f);
        serialMotors.resetMotorsToTime(0.f);
    }

    // One more wave motor on region r of each copy, its amount held at amount.
    void addWave(int r, float amount)
    {
        for (meshDeformMotorManager* m : {&parallelMotors, &serialMotors}) {
            // Each manager's extra motor goes to its own copy of the character.
            character& target = m == &parallelMotors ? parallel : serial;
            auto extra = std::make_unique<waveMotor>();
            // Set up with no bone map and added with addMotor instead of being installed, so it
            // becomes a second motor on a region that already has one.
            extra->setupForRegion(target.region(r), nullptr);
            extra->makeInterpolators(0.f);
            auto* track = static_cast<bezierPathSplineInterpolator*>(extra->getInterpolator("amount"));
            track->setKeyValue(0.f, amount);
            // Equal keys at frames 0 and 40 hold the amount constant.
            track->setKeyValue(40.f, amount);
            track->rebuildFrameTable();
            m->addMotor(std::move(extra));
        }
    }

    // Steps both copies the frames, then compares every displacement list
    // bit for bit.
    void stepAndCompare(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            // The parallel copy steps through the manager; the serial copy runs the same motors
            // one after another.
            parallelMotors.step();
            updateDeformMotorsSerial(serialMotors.getMotors(), false);
        }
        const auto a = displacementsOf(parallel);
        const auto b = displacementsOf(serial);
        ASSERT_EQ(a.size(), b.size());
        // Compared with memcmp, so the results must match bit for bit, not just within a
        // tolerance.
        for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(a[k].size(), b[k].size());
            // (an empty list may have no storage, which memcmp must not get)
            ASSERT_TRUE(a[k].empty() || std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(glm::vec2)) == 0)
                << "list " << k << " at time " << parallelMotors.getTime();
        }
    }
};

} // namespace

TEST(meshDeformMotorManager, NewMotorNamesFillTheFirstGap)
{
    meshDeformMotorManager manager;
    // Names count from 1.
    EXPECT_EQ(manager.getNewMotorName(), "mesh_motor_1");
    manager.addMotor(namedMotor("mesh_motor_1"));
    manager.addMotor(namedMotor("mesh_motor_3"));
    // mesh_motor_2 is the first unused number, not one past the highest.
    EXPECT_EQ(manager.getNewMotorName(), "mesh_motor_2");

    meshDeformMotorManager other;
    other.addMotor(namedMotor("mesh_motor_2"));
    // A list holding only mesh_motor_2 still gives mesh_motor_1.
    EXPECT_EQ(other.getNewMotorName(), "mesh_motor_1");
}

TEST(meshDeformMotorManager, RemoveHandsTheMotorBackAndLookupsFindByRegionAndName)
{
    character c(2, 4);
    meshDeformMotorManager manager;
    meshDeformMotor* first = manager.addMotor(namedMotor("a"));
    meshDeformMotor* second = manager.addMotor(namedMotor("b"));
    // The motor knows its manager from addMotor; lookup by region needs its region set.
    first->setRegion(c.region(1));
    EXPECT_EQ(first->getManager(), &manager);
    EXPECT_EQ(manager.getMotorForRegion(c.region(1)), first);
    EXPECT_EQ(manager.getMotorForRegion(c.region(0)), nullptr);
    // A null region matches no motor, even though the second motor has no region.
    EXPECT_EQ(manager.getMotorForRegion(nullptr), nullptr);
    EXPECT_EQ(manager.getMotorByName("b"), second);

    std::unique_ptr<meshDeformMotor> taken = manager.removeMotor(first);
    // Removal hands ownership back to the caller; a second removal finds nothing and returns null.
    EXPECT_EQ(taken.get(), first);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.findMotor(first), nullptr);
    EXPECT_EQ(manager.removeMotor(first), nullptr);
}

TEST(meshDeformMotorManager, EmptyManagerStepOnlyAdvancesTime)
{
    meshDeformMotorManager manager;
    manager.setTime(5.f);
    manager.step();
    // Each step adds 1/24 s, and 0.041666668 is 1/24 as a float; the default gravity points down
    // at 980.
    EXPECT_FLOAT_EQ(manager.getTime(), 5.f + 1.f / 24.f);
    EXPECT_FLOAT_EQ(manager.getTimeDelta(), 0.041666668f);
    EXPECT_EQ(manager.getGravity(), glm::vec2(0.f, -980.f));
}

TEST(meshDeformMotor, SetRegionSwitchesOnTheListTheKindWrites)
{
    character c(1, 5);
    meshRenderRegion* region = c.region(0);
    // The post list starts out in use, to show that setRegion switches it off.
    region->setUsePostDisplacements(true);
    waveMotor local;
    local.setRegion(region);
    EXPECT_TRUE(region->getUseLocalDisplacements());
    EXPECT_FALSE(region->getUsePostDisplacements());
    EXPECT_EQ(region->getLocalDisplacements().size(), 5u);
    // Region 0 of the character has id 10.
    EXPECT_EQ(local.getRegionId(), 10);
    EXPECT_EQ(local.getRegionName(), "region0");

    // Built with true, the motor writes the post list, so setRegion turns post on and local off.
    waveMotor post(true);
    post.setRegion(region);
    EXPECT_FALSE(region->getUseLocalDisplacements());
    EXPECT_TRUE(region->getUsePostDisplacements());
}

TEST(meshDeformMotor, DetachedMotorIsSkippedByTheStep)
{
    meshDeformMotorManager manager;
    auto* motor = static_cast<waveMotor*>(manager.addMotor(std::make_unique<waveMotor>()));
    motor->makeInterpolators(0.f);
    motor->setRegion(nullptr);  // a region id with no region in the character
    manager.step();
    updateDeformMotorsSerial(manager.getMotors(), false);
    EXPECT_EQ(motor->runs, 0);
    EXPECT_EQ(motor->getRegion(), nullptr);
    // A motor with no region never runs and cannot preview.
    EXPECT_FALSE(motor->previewToFrame(0, 3));
}

TEST(meshDeformMotorManager, SkipSimulationClearsTheRegionButLeavesTheMotorAlone)
{
    character c(1, 4);
    meshDeformMotorManager manager;
    auto* motor = static_cast<waveMotor*>(manager.addMotor(std::make_unique<waveMotor>(false, true)));
    motor->setupForRegion(c.region(0), nullptr);
    motor->makeInterpolators(0.f);
    c.region(0)->getLocalDisplacements()[2] = glm::vec2(4.f, 4.f);
    // With skipping on, the step does not run the motor but zeroes the region's local
    // displacements, which clears the (4, 4) set on point 2.
    manager.setSkipSimulation(true);
    manager.step();
    EXPECT_EQ(motor->runs, 0);
    EXPECT_EQ(c.region(0)->getLocalDisplacements()[2], glm::vec2(0.f));
}

TEST(meshDeformMotorManager, ParallelStepEqualsSerialStepBitForBit)
{
    twinSteps twin(12);
    // A second motor on region 3, as an old document may hold: it runs after
    // the first in the same task, never beside it.
    twin.addWave(3, 1.5f);
    for (int frame = 0; frame < 48; ++frame)
        twin.stepAndCompare(1);
    // A nonzero value on region 5 shows that the comparison covered real displacements and not
    // only zeros.
    EXPECT_NE(twin.parallel.region(5)->getLocalDisplacements()[7], glm::vec2(0.f));
}

// The step keeps its grouping of motors into region tasks between frames: a
// steady step allocates nothing, and a motor added, moved to another region
// or removed after some frames is regrouped at the next step.
TEST(meshDeformMotorManager, SteadyStepsAllocateNothingAndChangesRegroupTheMotors)
{
    twinSteps twin(10);
    twin.stepAndCompare(1); // the first step groups the motors
    // One thread runs every region task, so the counted steps meet no worker
    // that first joins and sizes its own buffers: what remains is the step's
    // own per-frame work.
    tbb::task_arena oneThread(1);
    // A first step in the arena runs before counting starts, so one-time work there is not
    // counted.
    oneThread.execute([&] { twin.parallelMotors.step(); });
    const long before = newCalls.load();
    oneThread.execute([&] {
        // Counting is switched on only on the arena's thread, and only for these 19 steps.
        countThisThread = true;
        for (int frame = 0; frame < 19; ++frame)
            twin.parallelMotors.step();
        countThisThread = false;
    });
    EXPECT_EQ(newCalls.load() - before, 0) << "allocations in 19 steady steps";
    // One uncounted step plus 19 counted steps make 20, so the serial copy runs 20 to catch up
    // before the next comparison.
    for (int frame = 0; frame < 20; ++frame)
        updateDeformMotorsSerial(twin.serialMotors.getMotors(), false);
    twin.stepAndCompare(1);

    // A motor for region 10, added after the tasks were kept.
    twin.addWave(10, 2.f);
    twin.stepAndCompare(3);
    EXPECT_NE(twin.parallel.region(10)->getLocalDisplacements()[7], glm::vec2(0.f));

    // Region 2's motor moves to region 11; region 2 keeps what it last had.
    twin.parallelMotors.getMotors()[2]->setRegion(twin.parallel.region(11));
    twin.serialMotors.getMotors()[2]->setRegion(twin.serial.region(11));
    twin.stepAndCompare(3);
    EXPECT_NE(twin.parallel.region(11)->getLocalDisplacements()[7], glm::vec2(0.f));

    // A removed motor is no longer run.
    auto removed = twin.parallelMotors.removeMotor(twin.parallelMotors.getMotors()[0].get());
    twin.serialMotors.removeMotor(twin.serialMotors.getMotors()[0].get());
    // The removed motor stays alive in removed, so its run count can still be read after more
    // steps.
    const int runsBefore = static_cast<waveMotor*>(removed.get())->runs;
    twin.stepAndCompare(2);
    EXPECT_EQ(static_cast<waveMotor*>(removed.get())->runs, runsBefore);
}

TEST(meshDeformMotorManager, DisableMapRoundTripsAndSelectsTheSkinning)
{
    character c(3, 2);
    meshDeformMotorManager manager;
    manager.setRegionDisableDQ(c.region(0), true);   // tag 10
    manager.setRegionDisableDQ(c.region(1), false);  // tag 11
    const std::string json = vxtest::saveNode(manager);
    // The map is saved as two parallel arrays, tags and flags, in the map's key order.
    EXPECT_NE(vxtest::memberText(json).find(
                  R"("disable_dq_map":{"tag_values":[10,11],"flag_values":[1,0]})"),
              std::string::npos)
        << json;

    meshDeformMotorManager read;
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(json));
    read.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
    EXPECT_EQ(read.getDisableDQMap(), (std::map<int32_t, bool>{{10, true}, {11, false}}));
    // A true flag turns DQ off for that region; false or no entry leaves it on.
    read.applyDisableDQToRegions(c.regions());
    EXPECT_FALSE(c.region(0)->getUseDq());
    EXPECT_TRUE(c.region(1)->getUseDq());
    EXPECT_TRUE(c.region(2)->getUseDq());
}

TEST(meshDeformMotorManager, MismatchedDisableArraysWarnAndLeaveTheMapEmpty)
{
    meshDeformMotorManager manager;
    manager.addMotor(namedMotor("kept"));
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(R"({"m":{"disable_dq_map":{"tag_values":[3,5],"flag_values":[1]}}})"));
    vxtest::StdoutCapture out;
    // Two tags against one flag: the warning is printed and no entry is read.
    manager.dataReadBack(doc.getDocument(), doc.getDocument()["m"]);
    const std::string text = out.text();
    EXPECT_NE(text.find("meshDeformMotorManager::dataReadBack() - WARNING! read_tag_array.size() == "
                        "read_flag_array.size()!\nread_tag_array.size(): 2 and read_flag_array.size(): 1"),
              std::string::npos)
        << text;
    EXPECT_TRUE(manager.getDisableDQMap().empty());
    // Without "motors" the motors stay.
    EXPECT_EQ(manager.getMotors().size(), 1u);
}

TEST(meshDeformMotorManager, MotorsRoundTripWithTheirRegionIdsAndChannels)
{
    registerWaveMotorType();
    character c(2, 3);
    meshDeformMotorManager manager;
    installWaves(manager, c, 2);
    // A force field id on the second motor checks that this channel round-trips too.
    manager.getMotors()[1]->addForceFieldId(4);
    const std::string json = vxtest::saveNode(manager);

    meshDeformMotorManager read;
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(json));
    read.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
    ASSERT_EQ(read.getMotors().size(), 2u);
    const meshDeformMotor* second = read.getMotors()[1].get();
    EXPECT_EQ(second->getName(), "mesh_motor_2");
    EXPECT_EQ(second->getRegionId(), 11);
    // Reading restores the region id but not the region, which bindToComposition attaches later.
    EXPECT_EQ(second->getRegion(), nullptr);
    EXPECT_EQ(second->getManager(), &read);
    EXPECT_EQ(second->getForceFieldIds(), std::vector<int32_t>{4});
    EXPECT_EQ(second->getTypeName(), waveMotor::kTypeName);
    ASSERT_NE(second->getInterpolator("amount"), nullptr);
    // Saving the read manager gives exactly the same text.
    EXPECT_EQ(vxtest::saveNode(read), json);
}

TEST(meshDeformMotorManager, ReadSkipsUnknownTypesAndSecondMotorsOfARegion)
{
    registerWaveMotorType();
    meshDeformMotorManager manager;
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(R"({"m":{"motors":{
        "mesh_motor_1":{"name":"mesh_motor_1","type":"testWaveMotor","region_id":12},
        "mesh_motor_2":{"name":"mesh_motor_2","type":"noSuchMotor","region_id":13},
        "mesh_motor_3":{"name":"mesh_motor_3","type":"testWaveMotor","region_id":12},
        "mesh_motor_4":{"name":"mesh_motor_4","type":"testWaveMotor"}}}})"));
    vxtest::StdoutCapture out;
    // Reading keeps motors 1 and 4: motor 2 has an unknown type, and motor 3 names region 12,
    // which motor 1 already holds.
    manager.dataReadBack(doc.getDocument(), doc.getDocument()["m"]);
    const std::string text = out.text();
    EXPECT_NE(text.find("Unknown motor type \"noSuchMotor\" of motor mesh_motor_2, skipped."), std::string::npos)
        << text;
    EXPECT_NE(text.find("Motor mesh_motor_3 is on region 12 of motor mesh_motor_1, skipped."), std::string::npos)
        << text;
    ASSERT_EQ(manager.getMotors().size(), 2u);
    EXPECT_EQ(manager.getMotors()[0]->getName(), "mesh_motor_1");
    // A missing "region_id" reads 0 with the reader's warning.
    EXPECT_EQ(manager.getMotors()[1]->getRegionId(), 0);
}

TEST(installDeformMotor, ReplacesTheRegionsMotorAndRefusesUnknownTypes)
{
    registerWaveMotorType();
    character c(2, 4);
    meshDeformMotorManager manager;
    // Filled with text to show that neither a successful install nor a refused type writes an
    // error.
    std::string error = "untouched";
    vxtest::StdoutCapture out;
    ASSERT_TRUE(meshBoneUtil::installDeformMotor(&manager, c.region(1), &c.composition.getBonesMap(),
                                                 waveMotor::kTypeName, error, 7.f));
    // A second install on region 1 replaces the first motor instead of adding another.
    ASSERT_TRUE(meshBoneUtil::installDeformMotor(&manager, c.region(1), &c.composition.getBonesMap(),
                                                 waveMotor::kTypeName, error, 7.f));
    // An unknown type is refused with false.
    EXPECT_FALSE(meshBoneUtil::installDeformMotor(&manager, c.region(0), nullptr, "noSuchMotor", error, 0.f));
    EXPECT_NE(out.text().find("Installing new motor of type: testWaveMotor with name: mesh_motor_1"),
              std::string::npos);
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(manager.getMotors().size(), 1u);
    auto* motor = static_cast<waveMotor*>(manager.getMotors()[0].get());
    EXPECT_EQ(motor->getRegion(), c.region(1));
    EXPECT_EQ(motor->getBoneMap(), &c.composition.getBonesMap());
    // The replacing motor was reset once by its install.
    EXPECT_EQ(motor->resets, 1);
    motor->resetAllToTime(7.f);
    // Sampled at the install time 7, the amount reads 1.
    motor->updateInterpolators();
    EXPECT_FLOAT_EQ(motor->amount, 1.f);
}

TEST(installDeformMotor, ReplacedMotorIsDeletedAndNoDescriptorKeepsIt)
{
    registerWaveMotorType();
    character c(1, 4);
    meshDeformMotorManager manager;
    std::string error;
    vxtest::StdoutCapture out;
    // Counts live wave motors, to show that replacing a motor destroys it.
    const int before = waveMotor::alive;
    ASSERT_TRUE(meshBoneUtil::installDeformMotor(&manager, c.region(0), &c.composition.getBonesMap(),
                                                 waveMotor::kTypeName, error, 0.f));
    meshDeformMotor* replaced = manager.getMotors()[0].get();
    // The motor edit panel has it attached.
    dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorkerForNode(replaced);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->getAttachedNode(), replaced);

    ASSERT_TRUE(meshBoneUtil::installDeformMotor(&manager, c.region(0), &c.composition.getBonesMap(),
                                                 waveMotor::kTypeName, error, 0.f));
    // Two installs leave one more motor alive, so the replaced one was destroyed.
    EXPECT_EQ(waveMotor::alive, before + 1);
    // Replacing the motor detaches the worker from it.
    EXPECT_EQ(worker->getAttachedNode(), nullptr);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotorForRegion(c.region(0)), manager.getMotors()[0].get());
}

TEST(meshDeformMotor, PreviewToFrameMatchesTheBakedFrame)
{
    registerWaveMotorType();
    character baked(1, 6);
    character previewed(1, 6);
    meshDeformMotorManager bakeManager;
    meshDeformMotorManager previewManager;
    installWaves(bakeManager, baked, 1);
    installWaves(previewManager, previewed, 1);

    // Bakes from frame 2; eight steps follow, one for each frame from 2 to 9.
    bakeManager.resetMotorsToTime(2.f);
    for (int frame = 2; frame <= 9; ++frame)
        bakeManager.step();
    ASSERT_TRUE(previewManager.getMotors()[0]->previewToFrame(2, 9));
    EXPECT_EQ(previewed.region(0)->getLocalDisplacements(), baked.region(0)->getLocalDisplacements());

    waveMotor simulation(false, true);
    simulation.setRegion(previewed.region(0));
    // A motor built with (false, true) refuses to preview.
    EXPECT_FALSE(simulation.previewToFrame(2, 9));

    // Through the single-motor cache: only the previewed frame is stored.
    meshDisplacementCacheManager cache;
    // The cache covers frames 2 to 12.
    cache.init(2, 12);
    meshBoneUtil::computeSingleMotorCache(2, 9, nullptr, nullptr, &cache, nullptr, nullptr,
                                          previewManager.getMotors()[0].get(), previewed.composition.getBonesMap(),
                                          previewed.composition.getRegionsMap());
    // Only frame 9, the previewed frame, is stored.
    for (int frame = 2; frame <= 12; ++frame)
        EXPECT_EQ(cache.isFrameReady(frame), frame == 9) << frame;
    std::vector<glm::vec2> local, post;
    ASSERT_TRUE(cache.retrieveSingleDisplacementsToVectors("region0", local, post, 9.f));
    EXPECT_EQ(local, baked.region(0)->getLocalDisplacements());
}

TEST(deformMotorDataWorker, DeformKindsJoinTheRegistryUnderTheirCategory)
{
    registerWaveMotorType();
    dataWorkerRegistry& registry = dataWorkerRegistry::getInstance();
    const std::vector<std::string> names = registry.getClassNamesOfCategory("deformMotor");
    // Once registered, the test wave type is listed in the deformMotor category.
    EXPECT_NE(std::find(names.begin(), names.end(), waveMotor::kTypeName), names.end());
    waveMotor motor;
    motor.setName("mesh_motor_9");
    dataExchangeWorker* worker = registry.findWorkerForNode(&motor);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->getNodeName(), "mesh_motor_9");
    // The worker names the node after the motor and reports MOTOR_EDIT as NO.
    EXPECT_EQ(worker->getProperty("MOTOR_EDIT"), "NO");
}

TEST(meshDeformMotorManager, BindingLeavesAMotorWithoutItsRegionDetached)
{
    registerWaveMotorType();
    character c(2, 4);
    meshDeformMotorManager manager;
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(R"({"m":{"motors":{
        "mesh_motor_1":{"name":"mesh_motor_1","type":"testWaveMotor","region_id":11,
          "interpolators":{"amount":{"times":[0],"values":[2],"type":"bezierPathSplineInterpolator"}}},
        "mesh_motor_2":{"name":"mesh_motor_2","type":"testWaveMotor"}}}})"));
    manager.dataReadBack(doc.getDocument(), doc.getDocument()["m"]);
    ASSERT_EQ(manager.getMotors().size(), 2u);

    // Binding gives each motor the region carrying its id and the composition's bone map; region
    // id 11 is region 1.
    manager.bindToComposition(c.composition);
    auto* bound = static_cast<waveMotor*>(manager.getMotors()[0].get());
    auto* missing = static_cast<waveMotor*>(manager.getMotors()[1].get());
    EXPECT_EQ(bound->getRegion(), c.region(1));
    EXPECT_EQ(bound->getBoneMap(), &c.composition.getBonesMap());
    // Motor 2 had no region_id and reads 0, which no region carries, so it stays detached.
    EXPECT_EQ(missing->getRegion(), nullptr);
    EXPECT_EQ(missing->getRegionId(), 0);

    manager.resetMotorsToTime(0.f);
    manager.step();
    EXPECT_EQ(bound->runs, 1);
    EXPECT_EQ(missing->runs, 0);
    // Motor 1's amount of 2 moves region 1's points after one step.
    EXPECT_NE(c.region(1)->getLocalDisplacements()[1], glm::vec2(0.f));
}

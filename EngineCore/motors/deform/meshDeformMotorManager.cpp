/*
 * Owns the deform motors of a composition and steps them each frame. addMotor and dataReadBack
 * fill the list, and bindToComposition attaches each motor to the region with its saved id and to
 * the composition's bone map. step groups the motors by region into tasks that run in parallel,
 * and reuses that grouping until the list or any motor's region changes. The manager also keeps
 * per-region dual-quaternion overrides by tag id and saves them after the motors. Reading refuses
 * a second motor on a region that is already claimed.
 */
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/regionMotorList.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <unordered_map>

using namespace dataExSerialize;

meshDeformMotorManager::meshDeformMotorManager()
{
    setName("default");
    // The motor-type descriptors of the deform kinds join the registry with
    // the first manager, before any panel lists them.
    meshBoneUtil::registerDeformMotorDescriptors();
}

meshDeformMotorManager::~meshDeformMotorManager() = default;

// ---- Motors ------------------------------------------------------------------------

meshDeformMotor* meshDeformMotorManager::addMotor(std::unique_ptr<meshDeformMotor> motor)
{
    // A null motor is refused and null is returned. Otherwise the manager takes ownership and the
    // motor gets a back-pointer.
    if (!motor)
        return nullptr;
    motor->setManager(this);
    motors.push_back(std::move(motor));
    return motors.back().get();
}

std::unique_ptr<meshDeformMotor> meshDeformMotorManager::removeMotor(meshDeformMotor* motor)
{
    // Every entry holding the pointer is erased. The caller owns the returned motor, which is null
    // when nothing matched.
    std::unique_ptr<meshDeformMotor> taken;
    for (auto it = motors.begin(); it != motors.end();) {
        if (it->get() == motor) {
            if (!taken)
                taken = std::move(*it);
            else
                it->release();  // the same object listed twice; taken owns it
            it = motors.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void meshDeformMotorManager::deleteAllMotors() { motors.clear(); }

meshDeformMotor* meshDeformMotorManager::getMotorForRegion(const meshRenderRegion* region) const
{
    return regionMotorList::findByRegion(motors, region);
}

meshDeformMotor* meshDeformMotorManager::findMotor(const meshDeformMotor* motor) const
{
    for (const auto& m : motors) {
        if (m.get() == motor)
            return m.get();
    }
    return nullptr;
}

meshDeformMotor* meshDeformMotorManager::getMotorByName(const std::string& motorName) const
{
    return regionMotorList::findByName(motors, motorName);
}

std::string meshDeformMotorManager::getNewMotorName() const { return regionMotorList::newName(motors, "mesh_motor_"); }

void meshDeformMotorManager::bindToComposition(meshRenderBoneComposition& composition)
{
    for (auto& motor : motors) {
        // A region id the composition lacks gives a null region, which detaches the motor; the
        // bone map is set either way.
        motor->setRegion(composition.getRegionWithId(motor->getRegionId()));
        motor->setBoneMap(&composition.getBonesMap());
    }
}

// ---- Dual quaternions ------------------------------------------------------------

void meshDeformMotorManager::setRegionDisableDQ(const meshRenderRegion* region, bool flag)
{
    if (region)
        disableDQMap[region->getTagId()] = flag;
}

void meshDeformMotorManager::applyDisableDQToRegions(const std::vector<meshRenderRegion*>& regions) const
{
    for (meshRenderRegion* region : regions) {
        if (!region)
            continue;
        auto it = disableDQMap.find(region->getTagId());
        // A region with no entry, or with false stored, gets dual quaternions on; only a stored
        // true turns them off. Every listed region is set, including those with no entry.
        region->setUseDq(!(it != disableDQMap.end() && it->second));
    }
}

// ---- Stepping ----------------------------------------------------------------------

void meshDeformMotorManager::resetMotorsToTime(float value)
{
    for (auto& motor : motors) {
        // Per motor, in list order: tracks are rewound to value, then reset rebuilds what the
        // motor derives from its region.
        motor->resetAllToTime(value);
        motor->reset();
    }
}

void meshDeformMotorManager::stepInterpolators(int count)
{
    // Runs count rounds, and each round advances every motor's tracks once, so all motors stay on
    // the same frame.
    for (int i = 0; i < count; ++i) {
        for (auto& motor : motors)
            motor->updateInterpolators();
    }
}

namespace {

void runDeformMotor(meshDeformMotor* motor, bool skip)
{
    meshRenderRegion* region = motor->getRegion();
    // Callers pass only motors that have a region. The list the motor writes is cleared first
    // because its run adds into it.
    if (motor->getUsePostDisplacements())
        region->clearPostDisplacements();
    else
        region->clearLocalDisplacements();
    // With skip set, a simulation motor's list stays cleared and the motor does not run this
    // frame.
    if (skip && motor->isSimulation())
        return;
    motor->update();
}

// The motors of one frame grouped by region, in list order: a task per
// region, its motors in list order. Detached motors are left out. Tasks with
// a simulation motor (a soft body costs as much as several other motors) come
// first, so the long task starts at once instead of being the tail the
// others wait for; tasks write only their own region, so the order changes
// no result.
void groupByRegion(const meshDeformMotorManager::motorList& motors, std::vector<std::vector<meshDeformMotor*>>& tasks)
{
    tasks.clear();
    tasks.reserve(motors.size());
    std::unordered_map<const meshRenderRegion*, size_t> taskOfRegion;
    for (const auto& motor : motors) {
        const meshRenderRegion* region = motor->getRegion();
        if (!region)
            continue;
        // emplace returns the existing task index when the region was already seen; a new region
        // opens a new task. Example: A on r1, B on r2 (a simulation), C on r1 and a detached D
        // give [[A, C], [B]], and the partition below turns this into [[B], [A, C]].
        auto found = taskOfRegion.emplace(region, tasks.size());
        if (found.second)
            tasks.emplace_back();
        tasks[found.first->second].push_back(motor.get());
    }
    // stable_partition keeps list order within each of the two groups.
    std::stable_partition(tasks.begin(), tasks.end(), [](const std::vector<meshDeformMotor*>& task) {
        return std::any_of(task.begin(), task.end(), [](const meshDeformMotor* motor) { return motor->isSimulation(); });
    });
}

void runTasks(const std::vector<std::vector<meshDeformMotor*>>& tasks, bool skip)
{
    // One region per chunk: tasks are few and coarse, and a thread that loses
    // its core must not hold several of them while the others wait.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, tasks.size(), 1),
        [&tasks, skip](const tbb::blocked_range<size_t>& range) {
            // Within a task the motors run one after another, in list order, on a single thread.
            for (size_t i = range.begin(); i != range.end(); ++i) {
                for (meshDeformMotor* motor : tasks[i])
                    runDeformMotor(motor, skip);
            }
        },
        tbb::simple_partitioner());
}

} // namespace

void updateDeformMotorsParallel(const meshDeformMotorManager::motorList& motors, bool skip)
{
    // Groups the motors afresh on every call, whereas step keeps its grouping between frames.
    std::vector<std::vector<meshDeformMotor*>> tasks;
    groupByRegion(motors, tasks);
    runTasks(tasks, skip);
}

bool meshDeformMotorManager::regionTasks::builtFor(const motorList& motors) const
{
    if (motors.size() != builtFrom.size())
        return false;
    for (size_t i = 0; i < motors.size(); ++i) {
        // An added, removed or reordered motor, or one rebound to another region, fails the match.
        if (builtFrom[i].first != motors[i].get() || builtFrom[i].second != motors[i]->getRegion())
            return false;
    }
    return true;
}

void meshDeformMotorManager::regionTasks::rebuild(const motorList& motors)
{
    builtFrom.clear();
    builtFrom.reserve(motors.size());
    // The snapshot is taken together with the grouping so that builtFor can compare the next frame
    // against it.
    for (const auto& motor : motors)
        builtFrom.emplace_back(motor.get(), motor->getRegion());
    groupByRegion(motors, tasks);
}

void meshDeformMotorManager::step()
{
    // The same work as updateDeformMotorsParallel, on tasks kept from the
    // last frame while the motors and their regions stay as they were.
    if (!stepTasks.builtFor(motors))
        stepTasks.rebuild(motors);
    runTasks(stepTasks.tasks, skipSimulation);
    // Time advances by timeDelta after the motors have run.
    time += timeDelta;
}

void updateDeformMotorsSerial(const meshDeformMotorManager::motorList& motors, bool skip)
{
    // Runs in list order on the caller's thread with no grouping; detached motors are skipped.
    for (const auto& motor : motors) {
        if (motor->getRegion())
            runDeformMotor(motor.get(), skip);
    }
}

// ---- JSON ---------------------------------------------------------------------------

void meshDeformMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformMotorManager");
    namedMotorsJson::prepareWrite(motors, doc);
}

void meshDeformMotorManager::dataWrite(rapidjson::Document& doc)
{
    namedMotorsJson::write(doc, jsonValue, motors);
    std::vector<int32_t> tags;
    std::vector<int32_t> flags;
    // Tags and flags go into two arrays at matching positions, with each flag written as 1 or 0.
    for (const auto& entry : disableDQMap) {
        tags.push_back(entry.first);
        flags.push_back(entry.second ? 1 : 0);
    }
    rapidjson::Value dqMap(rapidjson::kObjectType);
    writeIntArray(doc, dqMap, "tag_values", tags);
    writeIntArray(doc, dqMap, "flag_values", flags);
    writeValue(doc, jsonValue, "disable_dq_map", dqMap);
}

void meshDeformMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    // The step runs motors of different regions at once, so a document must
    // not put two motors on one region: the first one read keeps it.
    std::map<int32_t, std::string> regionOwners;
    auto readMotor = [&](const std::string& key, const rapidjson::Value& member) {
        // A member that is not an object is skipped with a warning.
        if (!member.IsObject()) {
            std::printf("meshDeformMotorManager::dataReadBack() - WARNING! Motor %s is not an object, skipped.\n",
                        key.c_str());
            return;
        }
        const std::string typeName = readString(member, "type");
        // A type name that no descriptor knows gives null, and the member is reported and skipped.
        std::unique_ptr<meshDeformMotor> motor = meshBoneUtil::createDeformMotorByType(typeName);
        if (!motor) {
            regionMotorList::reportUnknownType("meshDeformMotorManager", typeName, key);
            return;
        }
        motor->dataReadBack(doc, member);
        // regionOwners maps each region id to the first motor read on it. A later motor with the
        // same id is dropped here and freed when motor goes out of scope.
        auto owner = regionOwners.emplace(motor->getRegionId(), motor->getName());
        if (!owner.second) {
            std::printf("meshDeformMotorManager::dataReadBack() - WARNING! Motor %s is on region %d of motor %s, "
                        "skipped.\n",
                        motor->getName().c_str(), motor->getRegionId(), owner.first->second.c_str());
            return;
        }
        addMotor(std::move(motor));
    };
    // read receives one callback that deletes every motor and another that reads each member.
    namedMotorsJson::read(value, "meshDeformMotorManager", [this] { deleteAllMotors(); }, readMotor);

    // The map is cleared after the motors are read. A missing or non-object value leaves it empty.
    disableDQMap.clear();
    if (!value.IsObject())
        return;
    auto dqIt = value.FindMember("disable_dq_map");
    if (dqIt == value.MemberEnd())
        return;
    const std::vector<int32_t> tags = readIntArray(dqIt->value, "tag_values");
    const std::vector<int32_t> flags = readIntArray(dqIt->value, "flag_values");
    // Arrays of different lengths are rejected as a whole, which leaves the map empty.
    if (tags.size() != flags.size()) {
        std::cout << "meshDeformMotorManager::dataReadBack() - WARNING! read_tag_array.size() == "
                     "read_flag_array.size()!"
                  << std::endl;
        std::cout << "read_tag_array.size(): " << tags.size() << " and read_flag_array.size(): " << flags.size()
                  << std::endl;
        return;
    }
    for (size_t i = 0; i < tags.size(); ++i)
        disableDQMap[tags[i]] = flags[i] != 0;
}

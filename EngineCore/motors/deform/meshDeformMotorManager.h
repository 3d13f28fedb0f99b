#pragma once
// The deform motors of one animation clip, stepped once per frame after the
// bone pose: every motor's region list is cleared and the motor updated, the
// motors of different regions in parallel, one task per region; then the time
// advances by timeDelta. Tasks share the posed bones, the manager's timeDelta
// and the force fields read-only and write only their own motor and region,
// so no lock is taken. Motors that share a region run in one task, in list
// order, so two of them never write one list at once.
//
// Owns its motors. Saved in the character document as "DeformMotorManager."
// followed by the clip name:
// {"name", "type": "meshDeformMotorManager", "motors": {<motor name>: {...}},
//  "disable_dq_map": {"tag_values": [...], "flag_values": [1 or 0, ...]}}.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class forceFieldMotorManager;
class meshRenderBoneComposition;
class meshRenderRegion;

class meshDeformMotorManager : public dataExSerialize::dataNode {
public:
    using motorList = std::vector<std::unique_ptr<meshDeformMotor>>;

    meshDeformMotorManager();
    ~meshDeformMotorManager() override;
    meshDeformMotorManager(const meshDeformMotorManager&) = delete;
    meshDeformMotorManager& operator=(const meshDeformMotorManager&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // The character document member of a clip's manager.
    static std::string documentKey(const std::string& clipName) { return "DeformMotorManager." + clipName; }

    // ---- Motors ----
    // Takes the motor, sets its manager and appends it. Returns the motor.
    meshDeformMotor* addMotor(std::unique_ptr<meshDeformMotor> motor);
    // Takes every entry of the pointer out of the list, keeping the order of
    // the others, and hands the motor back (null when it was not listed).
    std::unique_ptr<meshDeformMotor> removeMotor(meshDeformMotor* motor);
    void deleteAllMotors();
    const motorList& getMotors() const { return motors; }
    // The first motor whose region is the region; null for none (or a null
    // region: detached motors belong to no region).
    meshDeformMotor* getMotorForRegion(const meshRenderRegion* region) const;
    meshDeformMotor* findMotor(const meshDeformMotor* motor) const;
    meshDeformMotor* getMotorByName(const std::string& motorName) const;
    // "mesh_motor_<n>" for the first n from 1 that no motor bears.
    std::string getNewMotorName() const;

    // Binds every motor to the composition after the character is built or
    // the managers are attached: setRegion with the region of the motor's
    // region id (none leaves the motor detached, skipped by the step), then
    // the composition's bone map. The motors reset at the next
    // resetMotorsToTime.
    void bindToComposition(meshRenderBoneComposition& composition);

    // ---- Settings ----
    void setTime(float value) { time = value; }
    float getTime() const { return time; }
    void setTimeDelta(float value) { timeDelta = value; }
    float getTimeDelta() const { return timeDelta; }
    // Held for callers; no motor reads it.
    void setGravity(const glm::vec2& value) { gravity = value; }
    const glm::vec2& getGravity() const { return gravity; }
    // On: the step clears the regions of simulation motors but neither updates
    // nor runs them.
    void setSkipSimulation(bool flag) { skipSimulation = flag; }
    bool getSkipSimulation() const { return skipSimulation; }
    void setForceFieldMotorManager(forceFieldMotorManager* value) { forceFields = value; }
    forceFieldMotorManager* getForceFieldMotorManager() const { return forceFields; }

    // ---- Dual-quaternion switch per region tag id ----
    // disableDQMap[region's tag id] = flag (true: blended matrices).
    void setRegionDisableDQ(const meshRenderRegion* region, bool flag);
    const std::map<int32_t, bool>& getDisableDQMap() const { return disableDQMap; }
    // Each region: blended matrices when its tag id maps to true, dual
    // quaternions otherwise.
    void applyDisableDQToRegions(const std::vector<meshRenderRegion*>& regions) const;

    // ---- Stepping ----
    // For each motor in order: its tracks reset and set to time, then its
    // reset (which rebuilds what it derives from its region).
    void resetMotorsToTime(float value);
    // count times: updateInterpolators on every motor (no motor runs).
    void stepInterpolators(int count);
    // One animation frame: the work of updateDeformMotorsParallel (on region
    // tasks kept from the last frame), then time += timeDelta.
    virtual void step();

    // ---- JSON ----
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": the held motors are deleted and every member read back
    // through the deform motor factory. A member of an unknown type, or a
    // second motor on a region id already taken, is skipped with a warning.
    // The disable map is emptied in every case and refilled from
    // "disable_dq_map" when present.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    // The step's grouping of the motors into one task per region, kept
    // between frames so that a steady step allocates nothing. It is checked
    // against the motors (and each one's region) at every step and rebuilt
    // when a motor was added, removed, reordered or moved to another region.
    struct regionTasks {
        std::vector<std::pair<const meshDeformMotor*, const meshRenderRegion*>> builtFrom;
        std::vector<std::vector<meshDeformMotor*>> tasks;
        bool builtFor(const motorList& motors) const;
        void rebuild(const motorList& motors);
    };

    motorList motors;
    regionTasks stepTasks;
    std::map<int32_t, bool> disableDQMap;
    float time = 0.f;
    float timeDelta = 1.f / 24.f;
    glm::vec2 gravity{0.f, -980.f};
    bool skipSimulation = false;
    forceFieldMotorManager* forceFields = nullptr;  // not owned
};

// One frame of the motors: each motor with a region clears the displacement
// list its kind writes and, unless skip is set and it is a simulation, is
// updated. Detached motors are left alone. Motors of different regions run
// in parallel; the call returns when all have finished.
void updateDeformMotorsParallel(const meshDeformMotorManager::motorList& motors, bool skip);
// The same work one motor after another on the calling thread; the result is
// the parallel step's, bit for bit.
void updateDeformMotorsSerial(const meshDeformMotorManager::motorList& motors, bool skip);

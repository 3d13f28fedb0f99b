#pragma once
// The bone motors of one animation clip, in run order, stepped once per
// frame: motors marked for reset are reset to the restart time and set up
// again, then each advances its interpolators, runs and writes its bones;
// then the time advances by one step. Motors nearer the root run first
// (sortMotorsByBoneDepth), so a child's motor sees its parent already posed.
//
// Owns its motors. Names are kept unique: a motor added (or read back) under
// a name another motor holds gets the next free "motor_<n>" name, so every
// motor keeps its own member in the saved "motors" object.
//
// JSON: {"name", "type": "meshBonesMotorManager", "motors": {<motor name>:
// {"name", "type", "bone_ids", "force_field_ids", "interpolators", ...}}}.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class meshBone;
class meshRenderBoneComposition;
class meshAnimCaptureManager;
class forceFieldMotorManager;
class meshPathMotorManager;

class meshBonesMotorManager : public dataExSerialize::dataNode {
public:
    using motorList = std::vector<std::unique_ptr<meshBonesMotor>>;

    meshBonesMotorManager();
    ~meshBonesMotorManager() override;
    meshBonesMotorManager(const meshBonesMotorManager&) = delete;
    meshBonesMotorManager& operator=(const meshBonesMotorManager&) = delete;

    const motorList& getMotors() const { return motors; }
    float getTime() const { return time; }
    void setTime(float t) { time = t; }
    float getTimeStep() const { return timeStep; }
    void setTimeStep(float dt) { timeStep = dt; }
    float getRestartTime() const { return restartTime; }
    const glm::vec2& getGravity() const { return gravity; }
    void setGravity(const glm::vec2& g) { gravity = g; }
    bool getSkipPhysicsMotors() const { return skipPhysicsMotors; }
    void setSkipPhysicsMotors(bool flag) { skipPhysicsMotors = flag; }
    meshAnimCaptureManager* getAnimCaptureManager() const { return animCaptureManager; }
    void setAnimCaptureManager(meshAnimCaptureManager* m) { animCaptureManager = m; }
    forceFieldMotorManager* getForceFieldMotorManager() const { return forceFieldManager; }
    void setForceFieldMotorManager(forceFieldMotorManager* m) { forceFieldManager = m; }
    meshPathMotorManager* getPathMotorManager() const { return pathMotorManager; }
    void setPathMotorManager(meshPathMotorManager* m) { pathMotorManager = m; }

    // Takes the motor, sets its manager and appends it; a name that is empty
    // or held by another motor is replaced by getUniqueMotorName. Returns the
    // motor (null for a null motor).
    meshBonesMotor* addMotor(std::unique_ptr<meshBonesMotor> motor);
    // Removes and deletes the motor; a motor not in the list is left alone.
    void removeMotor(meshBonesMotor* motor);
    void deleteAllMotors();
    meshBonesMotor* findMotor(const std::string& motorName) const;
    meshBonesMotor* findMotorByPointer(const meshBonesMotor* motor) const;

    // Motors whose chain holds any of the bones, each once, in run order.
    std::vector<meshBonesMotor*> getMotorsWithBones(const std::vector<meshBone*>& boneList) const;
    std::vector<meshBonesMotor*> getMotorsWithBone(const meshBone* bone) const;
    // Motor type name -> (bone id -> bone) of the bones motors of that type use.
    std::map<std::string, std::map<int32_t, meshBone*>> getBonesByMotorType() const;
    // Motors lacking bones for their type, in run order.
    std::vector<meshBonesMotor*> getInvalidMotors() const;
    int countInvalidMotors() const;
    std::set<int32_t> getInvalidMotorBoneIds() const;
    // "motor_1", else "motor_<n>" for the first n from 2 that no motor uses.
    std::string getUniqueMotorName() const;

    void resetAllMotors(float t);
    // One animation frame.
    virtual void step();
    // Re-simulation of the motors on the subtree of motor's first bone.
    void resetMotorChain(meshBonesMotor* motor, bool skipPhysics, float t);
    void stepMotorChain(meshBonesMotor* motor, bool skipPhysics, bool noAdvance);
    void advanceInterpolators(int count);
    void updateGuiNodes(float t);
    // Stable sort by the least depth of each motor's bones below the root
    // (a motor without bones, or on bones outside the tree, counts as -1).
    void sortMotorsByBoneDepth(meshRenderBoneComposition* composition);
    void sortMotorsByBoneDepth(meshBone* root);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Without "motors" nothing changes. Otherwise every stored motor is read
    // back; one of an unknown type, or whose bones are all gone, is skipped
    // with a warning line.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                              const std::vector<meshBone*>& allBones);

private:
    std::vector<meshBonesMotor*> motorsOnSubtree(meshBonesMotor* motor) const;
    bool nameInUse(const std::string& motorName, const meshBonesMotor* except) const;

    motorList motors;
    float time = 0.f;
    float timeStep = 1.f / 24.f;  // added to time after every step
    float restartTime = 0.f;
    bool skipPhysicsMotors = false;
    glm::vec2 gravity{0.f, -980.f};
    meshAnimCaptureManager* animCaptureManager = nullptr;  // not owned
    forceFieldMotorManager* forceFieldManager = nullptr;   // not owned
    meshPathMotorManager* pathMotorManager = nullptr;      // not owned
};

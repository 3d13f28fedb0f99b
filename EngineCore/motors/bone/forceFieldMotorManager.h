#pragma once
// The force fields of one animation clip: owns them in insertion order, steps
// them once per frame (before the bone motors, so physics motors read the
// current frame's fields), numbers them with unique ids and answers the summed
// force of a list of ids at a point. Saved in the character document as
// "ForceFieldMotorManager." followed by the clip name.
//
// Time is kept as the bake sets it: setTime(start frame), setTimeStep(1/24),
// and step adds the time step; the direction field reads its frame as
// time / time step.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class forceFieldMotor;

class forceFieldMotorManager : public dataExSerialize::dataNode {
public:
    forceFieldMotorManager();
    ~forceFieldMotorManager() override;
    forceFieldMotorManager(const forceFieldMotorManager&) = delete;
    forceFieldMotorManager& operator=(const forceFieldMotorManager&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    void setTime(float value) { time = value; }
    float getTime() const { return time; }
    void setTimeStep(float value) { timeStep = value; }
    float getTimeStep() const { return timeStep; }

    // The fields in insertion order; the manager owns them.
    const std::vector<std::unique_ptr<forceFieldMotor>>& getMotors() const { return motors; }

    // "force_motor_" followed by the smallest number from 0 that no field uses.
    std::string getUniqueName() const;
    forceFieldMotor* findMotor(const std::string& motorName) const;
    forceFieldMotor* findMotorById(int32_t id) const;
    // 1 + the largest unique id held, 1 when empty.
    int32_t getNextId() const;
    // Takes the field unless one of the same name is held (then the field is
    // deleted and false returned): sets its manager and its unique id.
    bool addMotor(std::unique_ptr<forceFieldMotor> motor);
    bool addMotor(forceFieldMotor* motor);
    // Takes the field out of the list and deletes it; false when not held.
    bool removeMotor(forceFieldMotor* motor);
    void clearMotors();
    // Every field's interpolators reset to the time, then the field reset;
    // then the manager's time = time.
    void resetMotors(float resetTime);

    // Sum of each listed id's first field with that id, in list order (an id
    // listed twice adds twice; ids without a field add nothing).
    glm::vec2 getForceAt(const glm::vec2& point, const std::vector<int32_t>& ids) const;
    // The same for a manager that may be missing: (0, 0) without a manager or
    // ids, and the manager is not read for an empty list.
    static glm::vec2 getForceAt(const forceFieldMotorManager* manager, const glm::vec2& point,
                                const std::vector<int32_t>& ids);

    // Every field: interpolators, then run; then time += time step.
    virtual void step();
    // One field: interpolators, then run.
    void stepMotor(forceFieldMotor* motor);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "motors": one member per field, keyed by its name.
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": replaces every field by the stored ones (types the
    // factory does not know are skipped with a warning); without it nothing
    // changes.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    std::vector<std::unique_ptr<forceFieldMotor>> motors;
    float time = 0.f;
    float timeStep = 1.f / 24.f;
};

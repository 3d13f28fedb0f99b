/*
 * Owns a clip's force fields, finds them by name or unique id, and sums their forces at a point.
 * step drives every field in turn from the shared manager time. Loading rebuilds the list through
 * the direction-field factory.
 */
#include "EngineCore/motors/bone/forceFieldMotorManager.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"

#include <algorithm>
#include <iostream>

forceFieldMotorManager::forceFieldMotorManager() { setName("default"); }

forceFieldMotorManager::~forceFieldMotorManager() = default;

std::string forceFieldMotorManager::getUniqueName() const
{
    std::vector<std::string> names;
    names.reserve(motors.size());
    for (const auto& motor : motors) {
        names.push_back(motor->getName());
    }
    return makeUniqueName("force_motor_", names);
}

// Linear scan returning the first match; addMotor refuses a second field with a name already held.
forceFieldMotor* forceFieldMotorManager::findMotor(const std::string& motorName) const
{
    for (const auto& motor : motors) {
        if (motor->getName() == motorName) {
            return motor.get();
        }
    }
    return nullptr;
}

// Returns the first match only: dataReadBack replaces the id addMotor gave with the stored
// "unique_id", so loaded ids can repeat.
forceFieldMotor* forceFieldMotorManager::findMotorById(int32_t id) const
{
    for (const auto& motor : motors) {
        if (motor->getUniqueId() == id) {
            return motor.get();
        }
    }
    return nullptr;
}

int32_t forceFieldMotorManager::getNextId() const
{
    if (motors.empty()) {
        return 1;
    }
    // Starting from the first id rather than 0 keeps negative ids right: ids 3, 7 and -1 give 8,
    // and a lone -1 gives 0.
    int32_t largest = motors.front()->getUniqueId();
    for (const auto& motor : motors) {
        largest = std::max(largest, motor->getUniqueId());
    }
    return largest + 1;
}

bool forceFieldMotorManager::addMotor(std::unique_ptr<forceFieldMotor> motor)
{
    // On refusal the unique_ptr goes out of scope here, which deletes the field.
    if (!motor || findMotor(motor->getName())) {
        return false;
    }
    motor->setManager(this);
    // The id is taken before push_back, so the new field's own -1 is not counted.
    motor->setUniqueId(getNextId());
    motors.push_back(std::move(motor));
    return true;
}

// Ownership passes even on failure: a refused raw pointer is deleted.
bool forceFieldMotorManager::addMotor(forceFieldMotor* motor) { return addMotor(std::unique_ptr<forceFieldMotor>(motor)); }

bool forceFieldMotorManager::removeMotor(forceFieldMotor* motor)
{
    auto it = std::find_if(motors.begin(), motors.end(),
                           [motor](const std::unique_ptr<forceFieldMotor>& held) { return held.get() == motor; });
    if (it == motors.end()) {
        return false;
    }
    // Erasing the unique_ptr deletes the field; any pointer held elsewhere dangles from here on.
    motors.erase(it);
    return true;
}

void forceFieldMotorManager::clearMotors() { motors.clear(); }

void forceFieldMotorManager::resetMotors(float resetTime)
{
    for (const auto& motor : motors) {
        motor->resetAllToTime(resetTime);
        motor->reset();
    }
    time = resetTime;
}

glm::vec2 forceFieldMotorManager::getForceAt(const glm::vec2& point, const std::vector<int32_t>& ids) const
{
    glm::vec2 sum(0.f);
    // Each id costs a linear findMotorById, so the sum costs ids times fields.
    for (int32_t id : ids) {
        if (const forceFieldMotor* motor = findMotorById(id)) {
            sum += motor->getForceAt(point);
        }
    }
    return sum;
}

glm::vec2 forceFieldMotorManager::getForceAt(const forceFieldMotorManager* manager, const glm::vec2& point,
                                             const std::vector<int32_t>& ids)
{
    if (ids.empty() || !manager) {
        return glm::vec2(0.f);
    }
    return manager->getForceAt(point, ids);
}

void forceFieldMotorManager::step()
{
    for (const auto& motor : motors) {
        motor->updateInterpolators();
        motor->run();
    }
    // Time advances only after every field has run, so all fields in one step read the same time:
    // at time 1 with step 1/24 the direction field sees frame 24.
    time += timeStep;
}

void forceFieldMotorManager::stepMotor(forceFieldMotor* motor)
{
    // The manager time does not move, so repeated calls rebuild the same frame with the current
    // property values.
    motor->updateInterpolators();
    motor->run();
}

void forceFieldMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("forceFieldMotorManager");
    namedMotorsJson::prepareWrite(motors, doc);
}

void forceFieldMotorManager::dataWrite(rapidjson::Document& doc)
{
    namedMotorsJson::write(doc, jsonValue, motors);
}

void forceFieldMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    auto readMotor = [this, &doc](const std::string& key, const rapidjson::Value& member) {
        const std::string type = dataExSerialize::readString(member, "type");
        std::unique_ptr<forceFieldDirectionMotor> motor =
            meshBoneUtil::createForceFieldDirectionMotor(type);
        // An unknown type leaves the factory result null; the field is skipped and the load
        // carries on.
        if (!motor) {
            std::cout << "forceFieldMotorManager::dataReadBack() - Warning, skipping " << key
                      << ": unknown force field type " << type << std::endl;
            return;
        }
        // The member key is the field's name (its "name" member may repeat
        // another field's); a repeated key, or no key, gets a new name.
        std::string name = key;
        if (name.empty() || findMotor(name)) {
            name = getUniqueName();
            if (!key.empty()) {
                std::cout << "forceFieldMotorManager::dataReadBack() - Warning, field name " << key
                          << " is taken, renamed to " << name << std::endl;
            }
        }
        // The name is set before addMotor because addMotor refuses names already held.
        motor->setName(name);
        forceFieldDirectionMotor* added = motor.get();
        if (addMotor(std::move(motor))) {
            added->dataReadBack(doc, member);
            // Set again because the field's dataReadBack reads the stored "name", which may clash.
            added->setName(name);
        }
    };
    namedMotorsJson::read(value, "forceFieldMotorManager", [this] { clearMotors(); }, readMotor);
}

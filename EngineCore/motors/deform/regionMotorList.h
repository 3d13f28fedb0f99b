#pragma once
// What the managers of region motors (deform, sprite swap, opacity) share:
// each owns its motors in a list of unique pointers, finds them by name and by
// region, names new ones with a fixed prefix and the first free number
// counting from 1, and saves them as the named members of a "motors" object.
// regionMotorManager is the common base of the sprite-swap and opacity
// managers, whose motors step with their manager as argument.

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class meshRenderRegion;

namespace regionMotorList {

template <class Motor>
using list = std::vector<std::unique_ptr<Motor>>;

// The first motor of that name, or null.
template <class Motor>
Motor* findByName(const list<Motor>& motors, const std::string& name)
{
    for (const auto& motor : motors) {
        if (motor->getName() == name)
            return motor.get();
    }
    return nullptr;
}

// The first motor bound to the region, or null (always null for no region:
// detached motors belong to none).
template <class Motor>
Motor* findByRegion(const list<Motor>& motors, const meshRenderRegion* region)
{
    if (!region)
        return nullptr;
    for (const auto& motor : motors) {
        if (motor->getRegion() == region)
            return motor.get();
    }
    return nullptr;
}

// prefix + n for the first n from 1 that no motor bears; the list is searched
// again for every candidate.
template <class Motor>
std::string newName(const list<Motor>& motors, const std::string& prefix)
{
    int counter = 1;
    std::string candidate = prefix + "1";
    while (findByName(motors, candidate)) {
        ++counter;
        candidate = prefix + intToString(counter);
    }
    return candidate;
}

// "<owner>::dataReadBack() - WARNING! Unknown motor type "<type>" of motor
// <key>, skipped."
void reportUnknownType(const std::string& owner, const std::string& typeName, const std::string& key);

// The members of a sprite-swap or opacity motor after "name" and "type":
// "region_id", then "interpolators".
void writeRegionAndChannels(rapidjson::Document& doc, dataExSerialize::dataNode& node, int32_t regionId,
                            const interpolatorManager& tracks);
// Reads "name" into the node and the channels into the tracks; returns
// "region_id".
int32_t readNameRegionAndChannels(rapidjson::Document& doc, const rapidjson::Value& value,
                                  dataExSerialize::dataNode& node, interpolatorManager& tracks);

} // namespace regionMotorList

// Owns region motors of one kind in stepping order, with the manager's time
// and time step (1/24 at construction). Motor must offer getName, setName,
// getRegion, setRegion, dataReadBack(doc, value) and update(manager).
template <class Motor>
class regionMotorManager : public dataExSerialize::dataNode {
public:
    using motorList = regionMotorList::list<Motor>;

    explicit regionMotorManager(const std::string& namePrefixIn) : namePrefix(namePrefixIn) { setName("default"); }
    ~regionMotorManager() override = default;
    regionMotorManager(const regionMotorManager&) = delete;
    regionMotorManager& operator=(const regionMotorManager&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // Appends the motor; the manager holds it. Returns it.
    Motor* addMotor(std::unique_ptr<Motor> motor)
    {
        if (!motor)
            return nullptr;
        motors.push_back(std::move(motor));
        return motors.back().get();
    }
    // A new motor bound to the region and named with the next free name,
    // appended; null (nothing added) for no region or a region that already
    // has a motor.
    Motor* addMotorForRegion(meshRenderRegion* region)
    {
        if (!region || getMotorForRegion(region))
            return nullptr;
        auto motor = std::make_unique<Motor>();
        motor->setRegion(region);
        motor->setName(getNewMotorName());
        return addMotor(std::move(motor));
    }
    // Takes the motor out of the list, keeping the others' order, and hands
    // it back; null when it is not listed.
    std::unique_ptr<Motor> removeMotor(const Motor* motor)
    {
        auto it = std::find_if(motors.begin(), motors.end(), [motor](const auto& m) { return m.get() == motor; });
        if (it == motors.end())
            return nullptr;
        std::unique_ptr<Motor> taken = std::move(*it);
        motors.erase(it);
        return taken;
    }
    void deleteAllMotors() { motors.clear(); }
    const motorList& getMotors() const { return motors; }
    Motor* getMotorByName(const std::string& motorName) const { return regionMotorList::findByName(motors, motorName); }
    Motor* getMotorForRegion(const meshRenderRegion* region) const
    {
        return regionMotorList::findByRegion(motors, region);
    }
    std::string getNewMotorName() const { return regionMotorList::newName(motors, namePrefix); }

    void setTime(float value) { time = value; }
    float getTime() const { return time; }
    void setTimeDelta(float value) { timeDelta = value; }
    float getTimeDelta() const { return timeDelta; }

protected:
    // Every motor, in list order, updated with the owning manager; then
    // time += timeDelta.
    template <class Manager>
    void stepMotors(Manager* owner)
    {
        for (auto& motor : motors)
            motor->update(owner);
        time += timeDelta;
    }
    // With "motors": the held motors are deleted and each member read by a
    // motor that make gives for its "type"; a type make refuses is skipped
    // with a warning.
    void readMotors(rapidjson::Document& doc, const rapidjson::Value& value, const std::string& owner,
                    const std::function<std::unique_ptr<Motor>(const std::string& typeName)>& make)
    {
        auto readMotor = [&](const std::string& key, const rapidjson::Value& member) {
            const std::string typeName = dataExSerialize::readString(member, "type");
            std::unique_ptr<Motor> motor = make(typeName);
            if (!motor) {
                regionMotorList::reportUnknownType(owner, typeName, key);
                return;
            }
            motor->dataReadBack(doc, member);
            addMotor(std::move(motor));
        };
        namedMotorsJson::read(value, owner, [this] { deleteAllMotors(); }, readMotor);
    }

    motorList motors;
    float time = 0.f;
    float timeDelta = 1.f / 24.f;

private:
    std::string namePrefix;
};

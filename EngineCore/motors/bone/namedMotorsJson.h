#pragma once
// The "motors" object of the force field and sound managers: one member per
// motor, keyed by the motor's name.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace namedMotorsJson {

template <typename Motor>
void prepareWrite(const std::vector<std::unique_ptr<Motor>>& motors, rapidjson::Document& doc)
{
    for (const auto& motor : motors) {
        dataExSerialize::prepareNodeWrite(motor.get(), doc);
    }
}

template <typename Motor>
void write(rapidjson::Document& doc, rapidjson::Value& target, const std::vector<std::unique_ptr<Motor>>& motors)
{
    rapidjson::Value list(rapidjson::kObjectType);
    for (const auto& motor : motors) {
        dataExSerialize::writeNode(doc, list, motor->getName(), motor.get());
    }
    dataExSerialize::writeValue(doc, target, "motors", list);
}

// Nothing happens when value is not an object or has no "motors". Otherwise
// clear() runs; a "motors" that is not an object then prints
// "<owner>::dataReadBack() - Warning, motors has the wrong type!", and an
// object has readMember(key, member value) called for each member in order.
void read(const rapidjson::Value& value, const std::string& owner, const std::function<void()>& clear,
          const std::function<void(const std::string& key, const rapidjson::Value& member)>& readMember);

} // namespace namedMotorsJson

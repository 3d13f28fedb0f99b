/*
 * Reads the "motors" object for an owner through two callbacks. clear empties the owner's list,
 * then readMember receives each member's key and value in document order.
 */
#include "EngineCore/motors/bone/namedMotorsJson.h"

#include <iostream>

namespace namedMotorsJson {

void read(const rapidjson::Value& value, const std::string& owner, const std::function<void()>& clear,
          const std::function<void(const std::string& key, const rapidjson::Value& member)>& readMember)
{
    if (!value.IsObject()) {
        return;
    }
    auto found = value.FindMember("motors");
    if (found == value.MemberEnd()) {
        return;
    }
    // clear runs before the type check, so a malformed "motors" still empties the owner's motors.
    clear();
    if (!found->value.IsObject()) {
        std::cout << owner << "::dataReadBack() - Warning, motors has the wrong type!" << std::endl;
        return;
    }
    for (const auto& member : found->value.GetObject()) {
        readMember(std::string(member.name.GetString(), member.name.GetStringLength()), member.value);
    }
}

} // namespace namedMotorsJson

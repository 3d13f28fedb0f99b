// The motor types of the cycle, bounce, custom cycle and path bone motors:
// factory entries and starting channels. All four accept any chain. The scale
// bounce motor is deliberately not listed: nothing in the program makes one.

#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"
#include "EngineCore/motors/bone/meshMoveBounceMotor.h"
#include "EngineCore/motors/bone/meshPathBoneMotor.h"
#include "EngineCore/motors/bone/meshRotateCycleMotor.h"

namespace {

using meshBoneUtil::boneMotorChannel;
using meshBoneUtil::boneMotorType;
using meshBoneUtil::constantChannel;

// Builds one registry entry: a factory that makes a default-constructed Motor, plus the channels a
// new motor starts with; no chain restriction is set, so any chain is accepted.
template <typename Motor>
boneMotorType anyChainType(const std::string& typeName, std::vector<boneMotorChannel> channels)
{
    boneMotorType type;
    type.typeName = typeName;
    // The lambda captures nothing, so every call makes a fresh, independent motor.
    type.make = [] { return std::make_unique<Motor>(); };
    type.channels = std::move(channels);
    return type;
}

} // namespace

// Each entry's channel list gives the names and starting constant values in the order the motor
// receives them; renaming a channel here changes the key a motor of that type starts with.
void registerCycleAndPathMotorTypes(meshBoneUtil::boneMotorTypeTable& table)
{
    table.add(anyChainType<meshRotateCycleMotor>(
        "meshRotateCycleMotor", {constantChannel("startAngle", -90.f), constantChannel("endAngle", 90.f),
                                 constantChannel("phase", 0.f), constantChannel("speed", 1.f),
                                 constantChannel("pivotX", 0.f), constantChannel("pivotY", 0.f)}));
    // Registered under the same type name string its descriptor uses, since attachment and lookup
    // compare these names exactly.
    table.add(anyChainType<meshMoveBounceMotor>(
        "meshMoveBounceMotor", {constantChannel("ampX", 1.f), constantChannel("ampY", 2.f),
                                constantChannel("speedX", 10.f), constantChannel("speedY", 3.f),
                                constantChannel("phaseX", 0.5f), constantChannel("phaseY", 1.7f)}));
    table.add(anyChainType<meshCustomCycleMotor>(
        "meshCustomCycleMotor", {constantChannel("dispX", 0.f), constantChannel("dispY", 0.f),
                                 constantChannel("phase", 0.f), constantChannel("scale", 1.f),
                                 constantChannel("speed", 25.f), constantChannel("angle", 0.f)}));
    table.add(anyChainType<meshPathBoneMotor>(
        "meshPathBoneMotor", {constantChannel("speed", 1.f), constantChannel("angle", 0.f),
                              constantChannel("scale", 1.f), constantChannel("timeOffset", 1.f),
                              constantChannel("offsetX", 0.f), constantChannel("offsetY", 0.f),
                              constantChannel("keepLength", 0.f), constantChannel("manualPathTime", -1.f)}));
}

/*
 * Keeps the registry of bone motor types by name. The table is filled by registerBoneMotorFamilies
 * exactly once, on the first call that reaches typeTable, whether that is a lookup or an addition.
 * createBoneMotorByType finds a type and calls its make function. The channel helpers build the
 * value functions that types use. A direct creator for the force-field direction motor exists only
 * when its header is present.
 */
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include "EngineCore/mesh/meshBone.h"

#if __has_include("EngineCore/motors/bone/forceFieldDirectionMotor.h")
#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"
// This macro is defined only when the header exists, and it gates createForceFieldDirectionMotor
// below.
#define VX_HAS_FORCE_FIELD_DIRECTION_MOTOR 1
#endif

#include <mutex>

namespace meshBoneUtil {

boneMotorChannel constantChannel(const std::string& name, float value)
{
    // The chain is ignored, so every call gives the captured value.
    return boneMotorChannel{name, [value](const std::vector<meshBone*>&) { return value; }};
}

boneMotorChannel lastBoneRestEndChannel(const std::string& name, int axis)
{
    return boneMotorChannel{name, [axis](const std::vector<meshBone*>& chain) {
                                // An empty chain or a null last bone reads as 0.
                                if (chain.empty() || !chain.back())
                                    return 0.f;
                                const glm::vec4 p = chain.back()->getWorldRestEndPt();
                                // Axis 0 selects x, and any other axis selects y.
                                return axis == 0 ? p.x : p.y;
                            }};
}

void boneMotorTypeTable::add(boneMotorType type)
{
    // The name is copied before type is moved into the table. A second type with the same name
    // replaces the first.
    std::string key = type.typeName;
    types[key] = std::move(type);
}

const boneMotorType* boneMotorTypeTable::find(const std::string& typeName) const
{
    auto it = types.find(typeName);
    return it == types.end() ? nullptr : &it->second;
}

std::vector<std::string> boneMotorTypeTable::getTypeNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : types)
        names.push_back(entry.first);
    return names;
}

namespace {

boneMotorTypeTable& typeTable()
{
    static boneMotorTypeTable table;
    static std::once_flag filled;
    // call_once runs the family registration once, even when the first calls are concurrent. Types
    // added later through addBoneMotorType therefore land after the families.
    std::call_once(filled, [] { registerBoneMotorFamilies(table); });
    return table;
}

} // namespace

const boneMotorTypeTable& getBoneMotorTypes() { return typeTable(); }

void addBoneMotorType(boneMotorType type) { typeTable().add(std::move(type)); }

std::unique_ptr<meshBonesMotor> createBoneMotorByType(const std::string& typeName)
{
    const boneMotorType* type = getBoneMotorTypes().find(typeName);
    // An unknown name, or a type with no make function, gives no motor.
    if (!type || !type->make)
        return nullptr;
    return type->make();
}

#ifdef VX_HAS_FORCE_FIELD_DIRECTION_MOTOR
std::unique_ptr<forceFieldDirectionMotor> createForceFieldDirectionMotor(const std::string& typeName)
{
    // Only this exact name builds a motor.
    if (typeName == "forceFieldDirectionMotor")
        return std::make_unique<forceFieldDirectionMotor>();
    return nullptr;
}
#endif

} // namespace meshBoneUtil

// The central list of bone-motor families: each family's registration
// function (defined with its classes) adds its types to the motor-type table.
// A family joins with one declaration and one call below.

#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

void registerFKMotorTypes(meshBoneUtil::boneMotorTypeTable& table);
void registerIKMotorTypes(meshBoneUtil::boneMotorTypeTable& table);
void registerCycleAndPathMotorTypes(meshBoneUtil::boneMotorTypeTable& table);
void registerPhysicsMotorTypes(meshBoneUtil::boneMotorTypeTable& table);

void meshBoneUtil::registerBoneMotorFamilies(boneMotorTypeTable& table)
{
    registerFKMotorTypes(table);
    registerIKMotorTypes(table);
    registerCycleAndPathMotorTypes(table);
    registerPhysicsMotorTypes(table);
}

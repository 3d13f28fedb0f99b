// The central list of deform-motor families: each family's registration
// function (defined with its classes) adds its kinds, with their descriptors,
// to the deform motor-type table. A family joins with one declaration and one
// call below, in the order the registry makes the descriptors.

#include "EngineCore/motors/deform/meshBoneUtil_deform.h"

void registerFlapBlinkMotorTypes(meshBoneUtil::deformMotorTypeTable& table);
void registerCageMotorTypes(meshBoneUtil::deformMotorTypeTable& table);
void registerControlPtsMotorTypes(meshBoneUtil::deformMotorTypeTable& table);
void registerSoftBodyMotorTypes(meshBoneUtil::deformMotorTypeTable& table);
void registerXformMotorTypes(meshBoneUtil::deformMotorTypeTable& table);
void registerGridMotorTypes(meshBoneUtil::deformMotorTypeTable& table);

void meshBoneUtil::registerDeformMotorFamilies(deformMotorTypeTable& table)
{
    registerFlapBlinkMotorTypes(table);
    registerCageMotorTypes(table);
    registerControlPtsMotorTypes(table);
    registerSoftBodyMotorTypes(table);
    registerXformMotorTypes(table);
    registerGridMotorTypes(table);
}

// The central list of deform-motor families: each family's registration
// function (defined with its classes) adds its kinds, with their descriptors,
// to the deform motor-type table. A family joins with one declaration and one
// call below, in the order the registry makes the descriptors.

#include "EngineCore/motors/deform/meshBoneUtil_deform.h"

void meshBoneUtil::registerDeformMotorFamilies(deformMotorTypeTable& table)
{
}

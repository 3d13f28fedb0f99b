#pragma once
// Type descriptors of the deform motor kinds (category "deformMotor", no
// option fields). The class name is the kind's exchange type name, which
// differs from the saved JSON type for the cage ("meshDeformMeanValueMotor")
// and the soft body ("meshDeformSoftBodyMotor"). "MOTOR_EDIT" "YES" shows the
// edit panel's edit-motor button (the kind has a gizmo in the deform edit
// mode); "MOTOR_EDIT_COMPUTE" "NO" keeps the animate view from running the
// motor while its gizmo is used.

#include "EngineCore/motors/deform/meshBoneUtil_deform.h"

class meshDeformFlapDataWorker : public deformMotorDataWorker {
public:
    meshDeformFlapDataWorker();
};

class meshDeformCageDataWorker : public deformMotorDataWorker {
public:
    meshDeformCageDataWorker();
};

class meshDeformNodeDataWorker : public deformMotorDataWorker {
public:
    meshDeformNodeDataWorker();
};

class meshDeformPhysicsDataWorker : public deformMotorDataWorker {
public:
    meshDeformPhysicsDataWorker();
};

class meshDeformBlinkDataWorker : public deformMotorDataWorker {
public:
    meshDeformBlinkDataWorker();
};

class meshDeformXformDataWorker : public deformMotorDataWorker {
public:
    meshDeformXformDataWorker();
};

class meshDeformGridDataWorker : public deformMotorDataWorker {
public:
    meshDeformGridDataWorker();
};

namespace meshBoneUtil {

// The table entry of a kind whose motor class has a default constructor and
// whose descriptor is DataWorker.
template <typename Motor, typename DataWorker>
deformMotorType makeDeformMotorType(const std::string& typeName, const std::string& jsonTypeName = std::string())
{
    deformMotorType type;
    type.typeName = typeName;
    type.jsonTypeName = jsonTypeName;
    type.make = [] { return std::make_unique<Motor>(); };
    type.makeWorker = [] { return std::make_unique<DataWorker>(); };
    return type;
}

} // namespace meshBoneUtil

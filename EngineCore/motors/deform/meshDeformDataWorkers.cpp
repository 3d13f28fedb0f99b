/*
 * Gives each deform motor kind its descriptor by passing the exchange type name, display name,
 * description and flag map to the deformMotorDataWorker base. The flap and blink kinds use
 * kNotEditable. The cage, control-points, simple transform and grid kinds use kEditable. The
 * physics kind builds its own map.
 */
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"

namespace {

using flagMap = std::map<std::string, std::string>;

// The two shared maps differ only in the value of the single MOTOR_EDIT flag.
const flagMap kEditable{{"MOTOR_EDIT", "YES"}};
const flagMap kNotEditable{{"MOTOR_EDIT", "NO"}};

} // namespace

meshDeformFlapDataWorker::meshDeformFlapDataWorker()
    : deformMotorDataWorker("meshDeformFlapMotor", "Flap Motor", "Scales and shrinks the mesh like a flapping wing.",
                            kNotEditable)
{
}

meshDeformCageDataWorker::meshDeformCageDataWorker()
    : deformMotorDataWorker("meshDeformCageMotor", "Cage Motor", "Deform the mesh using points on a cage boundary.",
                            kEditable)
{
}

meshDeformNodeDataWorker::meshDeformNodeDataWorker()
    : deformMotorDataWorker("meshDeformControlPtsMotor", "Control Points Motor",
                            "Deform the mesh using specified control points.", kEditable)
{
}

// Physics is the only kind here with a second flag. It is editable, but the animate view does not
// run it while its gizmo is in use.
meshDeformPhysicsDataWorker::meshDeformPhysicsDataWorker()
    : deformMotorDataWorker("meshDeformPhysicsMotor", "Physics Motor", "Deform the mesh using soft body physics.",
                            flagMap{{"MOTOR_EDIT", "YES"}, {"MOTOR_EDIT_COMPUTE", "NO"}})
{
}

meshDeformBlinkDataWorker::meshDeformBlinkDataWorker()
    : deformMotorDataWorker("meshDeformBlinkMotor", "Blink Motor", "Scales the mesh up and down like an eye blink.",
                            kNotEditable)
{
}

meshDeformXformDataWorker::meshDeformXformDataWorker()
    : deformMotorDataWorker("meshDeformXformMotor", "Simple Transform Motor",
                            "Allows you to uniformly scale and translate the mesh region", kEditable)
{
}

meshDeformGridDataWorker::meshDeformGridDataWorker()
    : deformMotorDataWorker("meshDeformGridMotor", "Grid Motor", "Deforms the mesh via a set of Grid Points",
                            kEditable)
{
}

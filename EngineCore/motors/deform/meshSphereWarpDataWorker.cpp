/*
 * Fills in the sphere warp motor's descriptor fields at construction. The node name comes from the
 * attached node when that node is a meshWarpMotor.
 */
#include "EngineCore/motors/deform/meshSphereWarpDataWorker.h"

#include "EngineCore/motors/deform/meshWarpMotor.h"

meshSphereWarpDataWorker::meshSphereWarpDataWorker()
{
    setClassName("meshSphereWarpMotor");
    setDisplayName("Sphere Warp Motor");
    category = kWarpMotorCategory;
    description = "Warps a set of mesh regions using a 3D Sphere";
    properties["MOTOR_EDIT"] = "YES";
}

std::string meshSphereWarpDataWorker::getNodeName() const
{
    // Any other attached node, or none, gives an empty name.
    const auto* motor = dynamic_cast<const meshWarpMotor*>(attachedNode);
    return motor ? motor->getName() : std::string();
}

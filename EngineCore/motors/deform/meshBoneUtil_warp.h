#pragma once
// The warp-motor operations of the meshBoneUtil group: the factory the warp
// manager reads motors through, and the installer of a new warp motor.

#include <memory>
#include <string>

class meshWarpMotor;
class meshWarpMotorManager;

namespace meshBoneUtil {

// A new, empty meshSphereWarpMotor for "meshSphereWarpMotor"; null for any
// other name. The caller owns it.
std::unique_ptr<meshWarpMotor> createSphereWarpMotor(const std::string& typeName);

// Makes a meshSphereWarpMotor whatever the type name (callers pass
// "meshSphereWarpMotor"), names it with the manager's next "mesh_warp_" name,
// keys "TranslateX", "TranslateY", "TranslateZ", "RotateX", "RotateY",
// "RotateZ" at 0 and "ScaleX", "ScaleY", "ScaleZ" at 1 on installFrame,
// builds its display object and then its warp object, adds it and prints
// "Installing new motor of type: <type> with name: <name>". The error text is
// left untouched. False, with nothing made, only for a null manager.
bool installWarpMotor(meshWarpMotorManager* manager, const std::string& typeName, std::string& errorText,
                      float installFrame);

} // namespace meshBoneUtil

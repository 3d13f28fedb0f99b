#pragma once
// Installing a force field into a clip's force-field manager.

#include <string>

class forceFieldMotorManager;

namespace meshBoneUtil {

// Makes a forceFieldDirectionMotor with one key at installFrame on each
// channel (posX 0, posY 0, angle 0, angleDelta 30, turbulence 1, scale 0.5,
// freq 10, radius 20, falloff 0, scaleFreq 10), names it with the manager's
// next free "force_motor_" name, prints "Installing new motor of type: <type>
// with name: <name>" and adds it (which gives it the next unique id). The
// error text is left untouched. False, with nothing made, for any other type
// name or a null manager.
bool installForceFieldMotor(forceFieldMotorManager* manager, const std::string& typeName, std::string& errorText,
                            float installFrame);

} // namespace meshBoneUtil

/*
 * Makes sphere warp motors. A factory answers one type name, and an installer names a new sphere
 * warp motor, keys nine transform channels at the install frame, builds its display and warp
 * objects and adds it to the manager.
 */
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"

#include <iostream>
#include <utility>

std::unique_ptr<meshWarpMotor> meshBoneUtil::createSphereWarpMotor(const std::string& typeName)
{
    if (typeName == "meshSphereWarpMotor") {
        return std::make_unique<meshSphereWarpMotor>();
    }
    return nullptr;
}

bool meshBoneUtil::installWarpMotor(meshWarpMotorManager* manager, const std::string& typeName,
                                    std::string& errorText, float installFrame)
{
    if (!manager) {
        return false;
    }
    // typeName is not checked here. Every install makes a sphere warp motor, and the name is only
    // printed.
    auto motor = std::make_unique<meshSphereWarpMotor>();
    motor->setName(manager->getNewMotorName());
    static const std::pair<const char*, float> channels[] = {
        {"TranslateX", 0.f}, {"TranslateY", 0.f}, {"TranslateZ", 0.f}, {"RotateX", 0.f}, {"RotateY", 0.f},
        {"RotateZ", 0.f},    {"ScaleX", 1.f},     {"ScaleY", 1.f},     {"ScaleZ", 1.f},
    };
    for (const auto& channel : channels) {
        motor->setInterpolator(channel.first,
                               std::make_unique<bezierPathSplineInterpolator>(installFrame, channel.second));
    }
    motor->buildDisplayObject();
    motor->buildWarpObject();
    meshWarpMotor* added = manager->addMotor(std::move(motor));
    // The name is read through the pointer that addMotor returns, because motor was moved into the
    // manager.
    std::cout << "Installing new motor of type: " << typeName << " with name: " << added->getName() << std::endl;
    return true;
}

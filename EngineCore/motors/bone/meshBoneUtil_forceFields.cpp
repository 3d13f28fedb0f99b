/*
 * Installs a force-field direction motor in three steps. The factory makes it from the type name.
 * Each of ten channels gets a single Bezier key at installFrame holding its starting value. The
 * motor is then named by the manager and handed over to it.
 */
#include "EngineCore/motors/bone/meshBoneUtil_forceFields.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include <iostream>
#include <utility>

bool meshBoneUtil::installForceFieldMotor(forceFieldMotorManager* manager, const std::string& typeName,
                                          std::string& errorText, float installFrame)
{
    // The motor is built before the null checks, so with a null manager it is made and then
    // discarded.
    std::unique_ptr<forceFieldDirectionMotor> motor = createForceFieldDirectionMotor(typeName);
    if (!manager || !motor) {
        return false;
    }
    static const std::pair<const char*, float> channels[] = {
        {"posX", 0.f},       {"posY", 0.f}, {"angle", 0.f},   {"angleDelta", 30.f}, {"turbulence", 1.f},
        {"scale", 0.5f},     {"freq", 10.f}, {"radius", 20.f}, {"falloff", 0.f},     {"scaleFreq", 10.f},
    };
    for (const auto& channel : channels) {
        motor->setInterpolator(channel.first, std::make_unique<bezierPathSplineInterpolator>(installFrame, channel.second));
    }
    motor->setName(manager->getUniqueName());
    std::cout << "Installing new motor of type: " << typeName << " with name: " << motor->getName() << std::endl;
    // Ownership passes to the manager, and the result is whatever addMotor reports.
    return manager->addMotor(std::move(motor));
}

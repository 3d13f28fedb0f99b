/*
 * Builds the descriptors for the FK and free FK motors and adds one of each to the registry passed
 * in. Each descriptor names its motor's class, a display name and a one-line description.
 */
#include "EngineCore/motors/bone/meshFKDataWorkers.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"

#include <memory>

meshFKDataWorker::meshFKDataWorker()
    : boneMotorDataWorker("meshFKMotor", "FK Motor", "Set orientation of bone manually using FK.")
{
}

meshFreeFKDataWorker::meshFreeFKDataWorker()
    : boneMotorDataWorker("meshFreeFKMotor", "Free FK Motor",
                          "Set transform of bone manually using FK in World Space.")
{
}

void registerFKDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<meshFKDataWorker>());
    registry.addWorker(std::make_unique<meshFreeFKDataWorker>());
}

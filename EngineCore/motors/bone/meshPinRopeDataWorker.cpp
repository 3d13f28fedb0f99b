/*
 * Registers the pin rope motor's descriptor, with its type name, display name and description, in
 * the worker registry passed in.
 */
#include "EngineCore/motors/bone/meshPinRopeDataWorker.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"

#include <memory>

meshPinRopePhysicsDataWorker::meshPinRopePhysicsDataWorker()
    : boneMotorDataWorker("meshPinRopePhysicsMotor", "Pin Rope Motor", "A rope object with directible ends.")
{
}

void registerPinRopeDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<meshPinRopePhysicsDataWorker>());
}

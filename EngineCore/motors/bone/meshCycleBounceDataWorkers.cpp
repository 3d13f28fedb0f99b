/*
 * Builds the descriptors for the rotate cycle and move bounce motors and adds one of each to the
 * registry passed in. Each descriptor names its motor's class, a display name and a one-line
 * description.
 */
#include "EngineCore/motors/bone/meshCycleBounceDataWorkers.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"

#include <memory>

meshRotateCycleDataWorker::meshRotateCycleDataWorker()
    : boneMotorDataWorker("meshRotateCycleMotor", "Rotate Cycle Motor", "An oscillating bone rotating motor.")
{
}

meshMoveBounceDataWorker::meshMoveBounceDataWorker()
    : boneMotorDataWorker("meshMoveBounceMotor", "Move Bounce Motor", "Oscillates bones in x and y directions.")
{
}

void registerCycleBounceDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<meshRotateCycleDataWorker>());
    registry.addWorker(std::make_unique<meshMoveBounceDataWorker>());
}

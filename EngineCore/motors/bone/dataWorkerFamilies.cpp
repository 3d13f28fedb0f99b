// The central list of motor-type descriptor families: each family's
// registration function (defined with its descriptors) adds them to the
// registry. A family joins with one declaration and one call below. The
// deform-motor descriptors join later, from their own library, through
// dataWorkerRegistry::addWorker.

#include "EngineCore/motors/bone/dataWorkerRegistry.h"

void registerFKDataWorkers(dataWorkerRegistry& registry);
void registerCycleBounceDataWorkers(dataWorkerRegistry& registry);
void registerPinRopeDataWorkers(dataWorkerRegistry& registry);
void registerForceFieldDataWorkers(dataWorkerRegistry& registry);
void registerIKDataWorkers(dataWorkerRegistry& registry);
void registerCustomCycleDataWorkers(dataWorkerRegistry& registry);
void registerPathBoneDataWorkers(dataWorkerRegistry& registry);
void registerBendPhysicsDataWorkers(dataWorkerRegistry& registry);

void registerDataWorkerFamilies(dataWorkerRegistry& registry)
{
    registerFKDataWorkers(registry);
    registerCycleBounceDataWorkers(registry);
    registerPinRopeDataWorkers(registry);
    registerForceFieldDataWorkers(registry);
    registerIKDataWorkers(registry);
    registerCustomCycleDataWorkers(registry);
    registerPathBoneDataWorkers(registry);
    registerBendPhysicsDataWorkers(registry);
}

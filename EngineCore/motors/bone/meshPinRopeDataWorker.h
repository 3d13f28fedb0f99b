#pragma once
// Descriptor of the pin rope motor; it has no options.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class dataWorkerRegistry;

class meshPinRopePhysicsDataWorker : public boneMotorDataWorker {
public:
    meshPinRopePhysicsDataWorker();
};

void registerPinRopeDataWorkers(dataWorkerRegistry& registry);

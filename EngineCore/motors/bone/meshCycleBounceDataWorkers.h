#pragma once
// Descriptors of the rotate cycle and move bounce motors; neither has options.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class dataWorkerRegistry;

class meshRotateCycleDataWorker : public boneMotorDataWorker {
public:
    meshRotateCycleDataWorker();
};

class meshMoveBounceDataWorker : public boneMotorDataWorker {
public:
    meshMoveBounceDataWorker();
};

void registerCycleBounceDataWorkers(dataWorkerRegistry& registry);

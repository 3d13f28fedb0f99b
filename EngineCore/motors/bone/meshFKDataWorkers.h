#pragma once
// Descriptors of the FK and free FK motors; neither has options.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class dataWorkerRegistry;

class meshFKDataWorker : public boneMotorDataWorker {
public:
    meshFKDataWorker();
};

class meshFreeFKDataWorker : public boneMotorDataWorker {
public:
    meshFreeFKDataWorker();
};

void registerFKDataWorkers(dataWorkerRegistry& registry);

#pragma once
// Descriptor of the direction force field; it has no options. A force field
// is a data node named after the field, so the node name comes from there.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class dataWorkerRegistry;

class forceFieldDirectionDataWorker : public dataExchangeWorker {
public:
    forceFieldDirectionDataWorker();
    std::string getNodeName() const override;
};

void registerForceFieldDataWorkers(dataWorkerRegistry& registry);

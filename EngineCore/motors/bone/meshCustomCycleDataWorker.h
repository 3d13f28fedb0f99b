#pragma once
// Descriptor of the custom cycle motor. Its one option, "Animation Data",
// names the motion capture the motor replays; a new name takes effect at the
// motor's next set-up.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class dataWorkerRegistry;

class meshCustomCycleDataWorker : public namedItemFieldDataWorker {
public:
    static constexpr const char* kAnimationDataField = "Animation Data";

    meshCustomCycleDataWorker();
};

void registerCustomCycleDataWorkers(dataWorkerRegistry& registry);

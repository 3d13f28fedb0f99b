#pragma once
// Descriptors of the bend and smooth bend physics motors. Each has one
// option, "Physics Mode": 0 "Stability" (a spring per segment angle) or
// 1 "Motion" (particles on stretch springs).

#include "EngineCore/motors/bone/dataExchangeWorker.h"

#include <cstdint>
#include <map>
#include <string>

class dataWorkerRegistry;

// The "Physics Mode" option read and written through meshBendPhysicsMotor.
class bendPhysicsModeDataWorker : public choiceFieldDataWorker {
public:
    static constexpr const char* kPhysicsModeField = "Physics Mode";

    // 0 "Stability", 1 "Motion".
    static std::map<int32_t, std::string> physicsModeChoices();

    bendPhysicsModeDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                              const std::string& descriptionIn);
};

class meshBendPhysicsDataWorker : public bendPhysicsModeDataWorker {
public:
    meshBendPhysicsDataWorker();
};

class meshSmoothBendPhysicsDataWorker : public bendPhysicsModeDataWorker {
public:
    meshSmoothBendPhysicsDataWorker();
};

void registerBendPhysicsDataWorkers(dataWorkerRegistry& registry);

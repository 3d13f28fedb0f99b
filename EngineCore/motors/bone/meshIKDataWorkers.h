#pragma once
// Descriptors of the IK family (IK, IK rotate, leg, smooth IK, smooth IK
// rotate). Each has one option, "Valid IK Angles", the side to which the
// joints may bend (meshIKMotor::validIKAngles). The smooth motors bend the
// whole chain as one curve and must bend to one side, so they offer only
// Positive and Negative.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

#include <cstdint>
#include <map>
#include <string>

class dataWorkerRegistry;

// The "Valid IK Angles" option read and written through meshIKMotor.
class ikAnglesDataWorker : public choiceFieldDataWorker {
public:
    static constexpr const char* kValidIKAnglesField = "Valid IK Angles";

    // 0 "All", 1 "Positive", 2 "Negative".
    static std::map<int32_t, std::string> allAngleChoices();
    // 1 "Positive", 2 "Negative".
    static std::map<int32_t, std::string> sidedAngleChoices();

    ikAnglesDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                       const std::string& descriptionIn, std::map<int32_t, std::string> choicesIn);
};

class meshIKDataWorker : public ikAnglesDataWorker {
public:
    meshIKDataWorker();
};

class meshIKRotateDataWorker : public ikAnglesDataWorker {
public:
    meshIKRotateDataWorker();
};

class meshLegDataWorker : public ikAnglesDataWorker {
public:
    meshLegDataWorker();
};

class meshSmoothIKDataWorker : public ikAnglesDataWorker {
public:
    meshSmoothIKDataWorker();
};

class meshSmoothIKRotateDataWorker : public ikAnglesDataWorker {
public:
    meshSmoothIKRotateDataWorker();
};

void registerIKDataWorkers(dataWorkerRegistry& registry);

/*
 * Registers the custom cycle motor as a named-item field worker: a type name, title and
 * description, plus a field whose value is read from and written to the motor's capture name by
 * the two functions below.
 */
#include "EngineCore/motors/bone/meshCustomCycleDataWorker.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"

#include <memory>

namespace {

std::string readCaptureName(dataExchangeNode* node)
{
    // A node that is not a custom cycle motor reads as an empty name and ignores writes.
    const auto* motor = dynamic_cast<const meshCustomCycleMotor*>(node);
    return motor ? motor->getCaptureName() : std::string();
}

void writeCaptureName(dataExchangeNode* node, const std::string& captureName)
{
    if (auto* motor = dynamic_cast<meshCustomCycleMotor*>(node))
        motor->setCaptureName(captureName);
}

} // namespace

meshCustomCycleDataWorker::meshCustomCycleDataWorker()
    : namedItemFieldDataWorker("meshCustomCycleMotor", "Custom Cycle Motor",
                               "Generates Cycle Animation Custom Captured Animation", kAnimationDataField,
                               readCaptureName, writeCaptureName)
{
}

void registerCustomCycleDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<meshCustomCycleDataWorker>());
}

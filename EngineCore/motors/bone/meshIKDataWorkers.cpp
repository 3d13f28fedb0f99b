/*
 * Builds the five IK-family descriptors on one choice-field worker. Each worker's single option
 * reads and writes a motor's valid IK angles through a cast to meshIKMotor. The IK, IK rotate and
 * leg descriptors offer all three sides; the two smooth ones offer only Positive and Negative.
 * Registration order is IK, leg, smooth IK, IK rotate, smooth IK rotate.
 */
#include "EngineCore/motors/bone/meshIKDataWorkers.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshIKMotor.h"

#include <memory>
#include <utility>

namespace {

// The attached node is a motor of the descriptor's class name; the cast
// keeps a node that only carries the name from being edited as an IK motor.
meshIKMotor* asIKMotor(dataExchangeNode* node) { return dynamic_cast<meshIKMotor*>(node); }

// A node that is not an IK motor reads as 0.
int32_t readValidIKAngles(dataExchangeNode* node)
{
    const meshIKMotor* motor = asIKMotor(node);
    return motor ? motor->getValidIKAngles() : 0;
}

// A node that is not an IK motor is left alone; otherwise the mode is handed to setValidIKAngles
// as given.
void writeValidIKAngles(dataExchangeNode* node, int32_t mode)
{
    if (meshIKMotor* motor = asIKMotor(node))
        motor->setValidIKAngles(mode);
}

} // namespace

// The keys are the meshIKMotor constants themselves, so a choice's key is the motor's stored mode.
std::map<int32_t, std::string> ikAnglesDataWorker::allAngleChoices()
{
    return {{meshIKMotor::kAnglesAll, "All"},
            {meshIKMotor::kAnglesPositive, "Positive"},
            {meshIKMotor::kAnglesNegative, "Negative"}};
}

std::map<int32_t, std::string> ikAnglesDataWorker::sidedAngleChoices()
{
    return {{meshIKMotor::kAnglesPositive, "Positive"}, {meshIKMotor::kAnglesNegative, "Negative"}};
}

// The field name, the moved choices and the two accessors are passed to the choice-field base.
ikAnglesDataWorker::ikAnglesDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                                       const std::string& descriptionIn, std::map<int32_t, std::string> choicesIn)
    : choiceFieldDataWorker(classNameIn, displayNameIn, descriptionIn, kValidIKAnglesField, std::move(choicesIn),
                            readValidIKAngles, writeValidIKAngles)
{
}

// The IK, IK rotate and leg descriptors share the full choice list.
meshIKDataWorker::meshIKDataWorker()
    : ikAnglesDataWorker("meshIKMotor", "IK Motor", "Poses bones to a target point using IK.", allAngleChoices())
{
}

meshIKRotateDataWorker::meshIKRotateDataWorker()
    : ikAnglesDataWorker("meshIKRotateMotor", "IK Rotate Motor",
                         "Poses bones to a rotating target area based off IK.", allAngleChoices())
{
}

meshLegDataWorker::meshLegDataWorker()
    : ikAnglesDataWorker("meshLegMotor", "Leg Motor", "Simulates Leg Motion with 3 bones.", allAngleChoices())
{
}

// The smooth IK descriptors take the sided list.
meshSmoothIKDataWorker::meshSmoothIKDataWorker()
    : ikAnglesDataWorker("meshSmoothIKMotor", "Smooth IK Motor",
                         "Poses bones to a target point based off IK and a smooth curve.", sidedAngleChoices())
{
}

meshSmoothIKRotateDataWorker::meshSmoothIKRotateDataWorker()
    : ikAnglesDataWorker("meshSmoothIKRotateMotor", "Smooth IK Rotate Motor",
                         "Poses bones to a rotating target area based off IK and a smooth curve.",
                         sidedAngleChoices())
{
}

// Adds one of each IK-family descriptor to the registry.
void registerIKDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<meshIKDataWorker>());
    registry.addWorker(std::make_unique<meshLegDataWorker>());
    registry.addWorker(std::make_unique<meshSmoothIKDataWorker>());
    registry.addWorker(std::make_unique<meshIKRotateDataWorker>());
    registry.addWorker(std::make_unique<meshSmoothIKRotateDataWorker>());
}

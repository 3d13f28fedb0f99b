/*
 * Describes the single "Physics Mode" option of the two bend physics motor types to the
 * data-worker registry. Both workers share the same two choices and the read and write functions
 * below, which reach the motor through a dynamic_cast.
 */
#include "EngineCore/motors/bone/meshBendPhysicsDataWorkers.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"

#include <memory>

namespace {

// The attached node is a motor of the descriptor's class name; the cast
// keeps a node that only carries the name from being edited as a bend motor.
meshBendPhysicsMotor* asBendMotor(dataExchangeNode* node) { return dynamic_cast<meshBendPhysicsMotor*>(node); }

int32_t readPhysicsMode(dataExchangeNode* node)
{
    const meshBendPhysicsMotor* motor = asBendMotor(node);
    // A node that is not a bend motor reads as 0, the first choice.
    return motor ? motor->getPhysicsMode() : 0;
}

void writePhysicsMode(dataExchangeNode* node, int32_t mode)
{
    // A write to a node that is not a bend motor is ignored.
    if (meshBendPhysicsMotor* motor = asBendMotor(node))
        motor->setPhysicsMode(mode);
}

} // namespace

std::map<int32_t, std::string> bendPhysicsModeDataWorker::physicsModeChoices()
{
    // dataReadBack reads physics_mode against this same map, so the saved value and the option
    // offer the same choices.
    return {{0, "Stability"}, {1, "Motion"}};
}

bendPhysicsModeDataWorker::bendPhysicsModeDataWorker(const std::string& classNameIn,
                                                     const std::string& displayNameIn,
                                                     const std::string& descriptionIn)
    : choiceFieldDataWorker(classNameIn, displayNameIn, descriptionIn, kPhysicsModeField, physicsModeChoices(),
                            readPhysicsMode, writePhysicsMode)
{
}

meshBendPhysicsDataWorker::meshBendPhysicsDataWorker()
    : bendPhysicsModeDataWorker("meshBendPhysicsMotor", "Bend Physics Motor",
                                "Applies rope and bend physics to bones.")
{
}

meshSmoothBendPhysicsDataWorker::meshSmoothBendPhysicsDataWorker()
    : bendPhysicsModeDataWorker("meshSmoothBendPhysicsMotor", "Smooth Bend Physics Motor",
                                "Applies rope and bend physics to bones based off a smooth curve.")
{
}

void registerBendPhysicsDataWorkers(dataWorkerRegistry& registry)
{
    // Each registry entry owns its worker.
    registry.addWorker(std::make_unique<meshBendPhysicsDataWorker>());
    registry.addWorker(std::make_unique<meshSmoothBendPhysicsDataWorker>());
}

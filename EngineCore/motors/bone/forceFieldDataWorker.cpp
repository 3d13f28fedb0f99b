/*
 * Describes the direction force-field motor type under the force-field category and registers it
 * through registerForceFieldDataWorkers. Its node name is read through a dataExSerialize::dataNode
 * cast rather than a bone-motor cast.
 */
#include "EngineCore/motors/bone/forceFieldDataWorker.h"

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"

#include <memory>

forceFieldDirectionDataWorker::forceFieldDirectionDataWorker()
{
    setClassName("forceFieldDirectionMotor");
    setDisplayName("Direction Force Field Motor");
    category = kForceFieldMotorCategory;
    description = "Applies a directional force field to affected objects";
}

std::string forceFieldDirectionDataWorker::getNodeName() const
{
    // A node that is not a dataNode yields an empty name.
    const auto* node = dynamic_cast<const dataExSerialize::dataNode*>(attachedNode);
    return node ? node->getName() : std::string();
}

void registerForceFieldDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<forceFieldDirectionDataWorker>());
}

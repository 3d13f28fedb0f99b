#include "EngineCore/motors/bone/meshPathBoneDataWorker.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshPathBoneMotor.h"
#include "EngineCore/motors/bone/meshPathMotor.h"

#include <memory>

namespace {

std::string readPathName(dataExchangeNode* node)
{
    const auto* motor = dynamic_cast<const meshPathBoneMotor*>(node);
    const meshPathMotor* path = motor ? motor->getPath() : nullptr;
    return path ? path->getName() : std::string();
}

void choosePathByName(dataExchangeNode* node, const std::string& pathName)
{
    if (auto* motor = dynamic_cast<meshPathBoneMotor*>(node))
        motor->setPathByName(pathName);
}

} // namespace

// The option answers true for its name even when no path of that name
// exists; the motor then keeps its path.
meshPathBonesDataWorker::meshPathBonesDataWorker()
    : namedItemFieldDataWorker("meshPathBoneMotor", "Path Bone Motor", "Makes bones follow a user defined path",
                               kPathField, readPathName, choosePathByName)
{
}

void registerPathBoneDataWorkers(dataWorkerRegistry& registry)
{
    registry.addWorker(std::make_unique<meshPathBonesDataWorker>());
}

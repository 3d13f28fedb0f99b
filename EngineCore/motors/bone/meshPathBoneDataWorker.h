#pragma once
// Descriptor of the path bone motor. Its one option, "Path", shows the name
// of the motor's path (empty when it has none) and chooses a path by name
// among the paths of the motor manager's linked path manager; a name no path
// has leaves the motor's path as it was.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class dataWorkerRegistry;

class meshPathBonesDataWorker : public namedItemFieldDataWorker {
public:
    static constexpr const char* kPathField = "Path";

    meshPathBonesDataWorker();
};

void registerPathBoneDataWorkers(dataWorkerRegistry& registry);

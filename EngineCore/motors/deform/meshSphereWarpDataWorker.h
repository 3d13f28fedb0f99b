#pragma once
// Descriptor of the sphere warp motor: category "warpMotor", no option
// fields; the node name is the attached warp motor's name. The warp editors
// work on the motors directly, so nothing enters it in the motor-type
// registry.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

class meshSphereWarpDataWorker : public dataExchangeWorker {
public:
    meshSphereWarpDataWorker();
    std::string getNodeName() const override;
};

#pragma once
// The game runtime's particle system. Its core lives with the physics, whose
// particle bodies own and step one; the behaviours are in particleBehaviours.h.

#include "EngineCore/physics/particleSystem.h"

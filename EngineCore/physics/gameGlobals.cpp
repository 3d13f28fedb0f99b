/*
 * Keeps the contact-filter flag and the particle frame time in atomics, so any thread may read or
 * replace them, beside a fixed 0.025 step.
 */
#include "EngineCore/physics/gameGlobals.h"

#include <atomic>

namespace {
std::atomic<bool> gameBodiesReady{true};
std::atomic<float> physicsTimeStep{0.05f};
} // namespace

float getGameGlobalScale()
{
    return 0.025f;
}

void setGameBodiesReady(bool ready)
{
    gameBodiesReady.store(ready);
}

bool getGameBodiesReady()
{
    return gameBodiesReady.load();
}

float getPhysicsTimeStep()
{
    return physicsTimeStep.load();
}

void setPhysicsTimeStep(float dt)
{
    physicsTimeStep.store(dt);
}

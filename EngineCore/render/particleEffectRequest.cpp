/*
 * Keeps one process-wide effect factory behind a mutex. Each request copies the factory under the
 * lock and calls it outside the lock, so the factory may itself replace the registration without
 * deadlock.
 */
#include "EngineCore/render/particleEffectRequest.h"

#include <atomic>
#include <iostream>
#include <mutex>

namespace {

std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}

particleEffectFactory& registeredFactory()
{
    static particleEffectFactory factory;
    return factory;
}

} // namespace

void setParticleEffectFactory(particleEffectFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex());
    registeredFactory() = std::move(factory);
}

bool requestParticleEffect(const particleEffectRequest& request)
{
    particleEffectFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        factory = registeredFactory();
    }
    if (!factory) {
        static std::atomic<bool> reported{false};
        // exchange lets only the first caller without a factory print the notice, even across
        // threads.
        if (!reported.exchange(true))
            std::cout << "requestParticleEffect() - No particle effect factory registered; effects are skipped."
                      << std::endl;
        return false;
    }
    return factory(request);
}

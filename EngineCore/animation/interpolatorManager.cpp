/*
 * Keeps one owned interpolator and one setter per property name in two name-ordered maps. The
 * raw-pointer overload of setInterpolator hands off to the unique_ptr overload, which either
 * replaces the stored object (deleting the old one) or inserts a new entry. Each update steps
 * every interpolator, then runs the setters, then calls onInterpolatorUpdated.
 */
#include "EngineCore/animation/interpolatorManager.h"

void interpolatorManager::setInterpolator(const std::string& name, basicInterpolator* interp)
{
    auto it = interpolators.find(name);
    // Returning here before wrapping means no second unique_ptr is ever built around an object the
    // table already owns.
    if (it != interpolators.end() && it->second.get() == interp) return;
    setInterpolator(name, std::unique_ptr<basicInterpolator>(interp));
}

void interpolatorManager::setInterpolator(const std::string& name, std::unique_ptr<basicInterpolator> interp)
{
    auto it = interpolators.find(name);
    if (it != interpolators.end()) {
        if (it->second.get() == interp.get()) {
            (void)interp.release(); // already held: never own one object twice
            return;
        }
        it->second = std::move(interp); // deletes the old one
    } else {
        interpolators.emplace(name, std::move(interp));
    }
}

size_t interpolatorManager::removeInterpolator(const std::string& name)
{
    return interpolators.erase(name);
}

basicInterpolator* interpolatorManager::getInterpolator(const std::string& name) const
{
    auto it = interpolators.find(name);
    return it == interpolators.end() ? nullptr : it->second.get();
}

float interpolatorManager::getInterpolatorValue(const std::string& name) const
{
    const basicInterpolator* interp = getInterpolator(name);
    return interp ? interp->value : 0.f;
}

std::vector<std::string> interpolatorManager::getInterpolatorNames() const
{
    std::vector<std::string> names;
    if (!setters.empty()) {
        names.reserve(setters.size());
        for (const auto& entry : setters) names.push_back(entry.first);
    } else {
        names.reserve(interpolators.size());
        for (const auto& entry : interpolators) names.push_back(entry.first);
    }
    return names;
}

void interpolatorManager::addSetter(const std::string& name, setterFunction setter)
{
    setters[name] = std::move(setter);
}

void interpolatorManager::resetAllToTime(float time)
{
    for (auto& entry : interpolators) {
        // A nullptr passed to setInterpolator is stored as an empty entry, so every loop over the
        // table skips null entries.
        if (!entry.second) continue;
        entry.second->reset();
        entry.second->setTime(time);
    }
}

void interpolatorManager::setAllTimes(float time)
{
    for (auto& entry : interpolators) {
        if (entry.second) entry.second->t = time;
    }
}

void interpolatorManager::updateInterpolators()
{
    for (auto& entry : interpolators) {
        if (entry.second) entry.second->step();
    }
    // Setters run only after all interpolators have stepped, so a setter that reads another
    // property's interpolator sees the value from this same update.
    for (auto& entry : setters) {
        // A setter whose name has no interpolator, for example after removeInterpolator, is
        // skipped rather than called with null.
        basicInterpolator* interp = getInterpolator(entry.first);
        if (interp && entry.second) entry.second(interp);
    }
    for (auto& entry : interpolators) {
        if (entry.second) onInterpolatorUpdated(entry.second.get(), entry.first);
    }
}

void interpolatorManager::clearInterpolators()
{
    interpolators.clear();
    setters.clear();
}

/*
 * Holds named float properties, each driven by an owned interpolator, and each update copies their
 * values into subclass fields through setters registered by name. Setting a plain value installs a
 * constant interpolator in place of any other under that name. A parent link is kept with the
 * parent's id, so getValidParent can drop it once the game no longer holds that object.
 */
#include "EngineCore/game/directibleGameProcessInterface.h"

#include "EngineCore/animation/basicInterpolator.h"
#include "EngineCore/game/basicGame.h"

directibleGameProcessInterface::directibleGameProcessInterface(const std::string& nameIn) : name(nameIn)
{
    propertyInterpolators.max_load_factor(1.f);
    propertySetters.max_load_factor(1.f);
}

directibleGameProcessInterface::~directibleGameProcessInterface() = default;

void directibleGameProcessInterface::update()
{
    // All interpolators step before any setter runs, so each setter copies the value of this
    // update; an interpolator without a setter still steps and stays readable through
    // getPropertyValue.
    for (auto& entry : propertyInterpolators)
        entry.second->step();
    for (auto& entry : propertySetters) {
        auto found = propertyInterpolators.find(entry.first);
        // A setter whose name has no interpolator, for example after removeProperty, is skipped,
        // and its field keeps its last value.
        if (found != propertyInterpolators.end() && entry.second)
            entry.second(found->second.get());
    }
}

void directibleGameProcessInterface::setPropertyInterpolator(const std::string& propertyName,
                                                             basicInterpolator* interpolator)
{
    propertyInterpolators[propertyName].reset(interpolator);
}

void directibleGameProcessInterface::setPropertyValue(const std::string& propertyName, float value)
{
    // Any running animation under the name is replaced, so the property holds value from the next
    // update on.
    setPropertyInterpolator(propertyName, new constantInterpolator(value));
}

float directibleGameProcessInterface::getPropertyValue(const std::string& propertyName) const
{
    basicInterpolator* interpolator = getPropertyInterpolator(propertyName);
    return interpolator ? interpolator->getValue() : 0.f;
}

basicInterpolator* directibleGameProcessInterface::getPropertyInterpolator(const std::string& propertyName) const
{
    auto found = propertyInterpolators.find(propertyName);
    return found == propertyInterpolators.end() ? nullptr : found->second.get();
}

size_t directibleGameProcessInterface::removeProperty(const std::string& propertyName)
{
    return propertyInterpolators.erase(propertyName);
}

void directibleGameProcessInterface::resetProperties()
{
    for (auto& entry : propertyInterpolators)
        entry.second->reset();
}

std::vector<std::string> directibleGameProcessInterface::getPropertyNames() const
{
    std::vector<std::string> names;
    names.reserve(propertyInterpolators.size());
    for (const auto& entry : propertyInterpolators)
        names.push_back(entry.first);
    return names;
}

void directibleGameProcessInterface::setParent(directibleGameProcessInterface* parentIn)
{
    parent = parentIn;
    parentId = parentIn ? parentIn->id : -1;
}

directibleGameProcessInterface* directibleGameProcessInterface::getValidParent()
{
    if (parent && game && game->hasGameProcessObject(parentId, parent))
        return parent;
    // Clearing both makes later calls answer null at once, and getWorldPosition no longer follows
    // the dropped link.
    parent = nullptr;
    parentId = -1;
    return nullptr;
}

glm::vec2 directibleGameProcessInterface::getWorldPosition() const
{
    return parent ? position + parent->getWorldPosition() : position;
}

void directibleGameProcessInterface::addFloatProperty(const std::string& propertyName, float* field)
{
    // The field pointer is captured as is, so it must stay valid for as long as update can run.
    propertySetters[propertyName] = [field](basicInterpolator* interpolator) { *field = interpolator->getValue(); };
}

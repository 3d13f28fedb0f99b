#pragma once
// The list operations shared by the managers of region motors (deform,
// sprite-swap, opacity): each owns its motors in a list of unique pointers,
// finds them by name and by region, and names new ones with a fixed prefix
// and the first free number counting from 1.

#include "EngineCore/animation/engineUtil.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class meshRenderRegion;

namespace regionMotorList {

template <class Motor>
using list = std::vector<std::unique_ptr<Motor>>;

// The first motor of that name, or null.
template <class Motor>
Motor* findByName(const list<Motor>& motors, const std::string& name)
{
    for (const auto& motor : motors) {
        if (motor->getName() == name)
            return motor.get();
    }
    return nullptr;
}

// The first motor bound to the region, or null (always null for no region:
// detached motors belong to none).
template <class Motor>
Motor* findByRegion(const list<Motor>& motors, const meshRenderRegion* region)
{
    if (!region)
        return nullptr;
    for (const auto& motor : motors) {
        if (motor->getRegion() == region)
            return motor.get();
    }
    return nullptr;
}

// prefix + n for the first n from 1 that no motor bears; the list is searched
// again for every candidate.
template <class Motor>
std::string newName(const list<Motor>& motors, const std::string& prefix)
{
    int counter = 1;
    std::string candidate = prefix + "1";
    while (findByName(motors, candidate)) {
        ++counter;
        candidate = prefix + intToString(counter);
    }
    return candidate;
}

// Takes the motor out of the list, keeping the others' order, and hands it
// back; null when it is not listed.
template <class Motor>
std::unique_ptr<Motor> take(list<Motor>& motors, const Motor* motor)
{
    auto it = std::find_if(motors.begin(), motors.end(), [motor](const auto& m) { return m.get() == motor; });
    if (it == motors.end())
        return nullptr;
    std::unique_ptr<Motor> taken = std::move(*it);
    motors.erase(it);
    return taken;
}

// A new motor bound to the region and named prefix + n, appended; null
// (nothing added) for no region or a region that already has a motor.
template <class Motor>
Motor* addForRegion(list<Motor>& motors, meshRenderRegion* region, const std::string& prefix)
{
    if (!region || findByRegion(motors, region))
        return nullptr;
    auto motor = std::make_unique<Motor>();
    motor->setRegion(region);
    motor->setName(newName(motors, prefix));
    motors.push_back(std::move(motor));
    return motors.back().get();
}

} // namespace regionMotorList

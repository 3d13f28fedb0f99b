#include "app/glviews/InterpUndoManager.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"

namespace AppSideUtil {

interpUndoManager::interpUndoManager() = default;
interpUndoManager::~interpUndoManager() = default;

void interpUndoManager::record(const interpolatorManager& motor) {
    snapshot taken;
    for (const std::string& name : motor.getInterpolatorNames()) {
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name))) {
            auto copy = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f);
            copy->copyFrom(*curve);
            taken.emplace(name, std::move(copy));
        }
    }
    snapshots.push_front(std::move(taken));
    while (snapshots.size() > kMaxRecords) {
        snapshots.pop_back();
    }
}

void interpUndoManager::restore(interpolatorManager& motor) {
    if (snapshots.empty()) {
        return;
    }
    for (const auto& [name, copy] : snapshots.front()) {
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name))) {
            curve->copyFrom(*copy);
        }
    }
    snapshots.pop_front();
}

} // namespace AppSideUtil

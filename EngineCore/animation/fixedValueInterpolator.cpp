/*
 * Implements the stepped key track: keys map whole frames to whole values, and reads turn time
 * back into a frame by dividing by dt, the inverse of setTime.
 */
#include "EngineCore/animation/fixedValueInterpolator.h"

#include <cmath>
#include <limits>

fixedValueInterpolator::fixedValueInterpolator()
{
    limit = false;
}

void fixedValueInterpolator::setTime(float frame)
{
    t = frame * dt;
}

float fixedValueInterpolator::getValueAt(float time) const
{
    const float f = time / dt;
    if (keys.empty() || std::isnan(f)) return 0.f;
    // Beyond the int range every key lies on one side of f.
    constexpr float kIntRange = 2147483520.f; // largest float below 2^31
    if (f >= kIntRange) return static_cast<float>(keys.rbegin()->second);
    if (f <= -kIntRange) return 0.f;

    // With keys {0: 5, 10: 7}: f = 9.6 rounds to 10 and gives 7; f = 9.4 finds no key 9, so the
    // key before 10 gives 5; f = -3 lies before every key and gives 0.
    const auto exact = keys.find(static_cast<int32_t>(std::round(f)));
    if (exact != keys.end()) return static_cast<float>(exact->second);
    // keys k < f are exactly the keys below ceil(f)
    auto it = keys.lower_bound(static_cast<int32_t>(std::ceil(f)));
    if (it == keys.begin()) return 0.f;
    --it;
    return static_cast<float>(it->second);
}

void fixedValueInterpolator::shiftKeys(int32_t firstFrame, int32_t lastFrame, int32_t delta)
{
    std::map<int32_t, int32_t> moved;
    for (const auto& key : keys) {
        const bool inRange = key.first >= firstFrame && key.first <= lastFrame;
        // Computed in 64 bits; a key pushed outside the int32 range is dropped.
        const int64_t frame = inRange ? static_cast<int64_t>(key.first) + delta : key.first;
        if (frame < std::numeric_limits<int32_t>::min() || frame > std::numeric_limits<int32_t>::max()) continue;
        moved[static_cast<int32_t>(frame)] = key.second;
    }
    keys.swap(moved);
}

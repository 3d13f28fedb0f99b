#pragma once
// A stepped track from whole frame to whole value (the image of a sprite-swap
// motor, the cues of a sound motor). Read by frame like the Bezier track:
// setTime(frame) sets t = frame * dt; limit is off.

#include "EngineCore/animation/basicInterpolator.h"

#include <cstdint>
#include <map>

class fixedValueInterpolator : public basicInterpolator {
public:
    fixedValueInterpolator();

    // With f = t / dt: the key at f rounded to the nearest frame (halves away
    // from zero) when there is one, else the latest key strictly before f,
    // else 0.
    float getValueAt(float time) const override;
    void setTime(float frame) override;
    bool isTimeIndexed() const override { return true; }

    void setKeyValue(int32_t frame, int32_t keyValue) { keys[frame] = keyValue; }
    bool removeKey(int32_t frame) { return keys.erase(frame) > 0; }
    bool hasKey(int32_t frame) const { return keys.count(frame) > 0; }
    // Moves every key in [firstFrame, lastFrame] by delta; keys are re-entered
    // in their old ascending order, so of two keys landing on one frame the
    // later one wins.
    void shiftKeys(int32_t firstFrame, int32_t lastFrame, int32_t delta);
    std::map<int32_t, int32_t>& getKeyMap() { return keys; }
    const std::map<int32_t, int32_t>& getKeyMap() const { return keys; }

private:
    std::map<int32_t, int32_t> keys;
};

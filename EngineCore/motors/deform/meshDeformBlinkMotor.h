#pragma once
// Keeps a region still and, at random idle steps, closes it onto its lowest
// rest point and opens it again, like an eyelid. The blink angle (degrees)
// runs from speed up to the first value above 360 in steps of speed; the
// region is drawn at height baseY + (y - baseY) * (cos(angle) + 1) / 2, fully
// closed at 180. Writes local displacements. Saved with the base members only.
//
// The chance of a blink comes from the motor's own linear congruential
// generator, restarted at the seed by every reset, so a bake from the same
// start frame repeats the same blinks on every machine.

#include "EngineCore/motors/deform/meshDeformMotor.h"

#include <cstdint>

// The blink generator: state = state * 214013 + 2531011 (mod 2^32), 15-bit
// result (state >> 16) & 0x7fff. Unsigned throughout, so wrapping is defined.
class blinkRandomState {
public:
    explicit blinkRandomState(uint32_t seedIn = 1000) : state(seedIn) {}

    // Mixes a phase in: the state (read as a signed 32-bit value) plus the
    // phase, summed as floats and truncated toward zero, taken modulo 2^32.
    // A sum that is not finite leaves the state as it was.
    void mixPhase(float phase);
    uint32_t next();
    uint32_t getState() const { return state; }

private:
    uint32_t state;
};

class meshDeformBlinkMotor : public meshDeformMotor {
public:
    static constexpr int32_t kDefaultSeed = 1000;

    meshDeformBlinkMotor();

    void run() override;
    void reset() override;
    // "speed" 30, "frequency" 50 and "phase" 0, one key each at the frame.
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // The seed of later resets.
    void setSeed(int32_t value) { seed = value; }
    int32_t getSeed() const { return seed; }
    // degrees; 0 or less while idle
    float getBlinkAngle() const { return blinkAngle; }
    float getBaseY() const { return baseY; }

private:
    void setSpeed(basicInterpolator* interp) { speed = interp->getValue(); }
    void setFrequency(basicInterpolator* interp) { frequency = interp->getValue(); }
    void setPhase(basicInterpolator* interp) { phase = interp->getValue(); }

    // degrees added to the blink angle per step
    float speed = 0.f;
    // thousandths: the chance per idle step of starting a blink
    float frequency = 0.f;
    float phase = 0.f;
    float lastPhase = 0.f;
    float baseY = 0.f;
    float blinkAngle = 0.f;
    blinkRandomState randomState;
    int32_t seed = kDefaultSeed;
};

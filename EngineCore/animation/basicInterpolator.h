#pragma once
// Animated values: an interpolator yields one float per step or per time. The
// base fixes the clock (t advanced by dt, held at or below 1 under limit,
// restarted at 0 under wrap), the last stepped value and a kind tag. The
// "pure" kinds compute their value from t alone (isTimeIndexed); the
// simulating kinds carry state from step to step and have no value at a time.
// All arithmetic is single precision.

#include "EngineCore/animation/luaWrapInterface.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class singleBounceValue;

class basicInterpolator {
public:
    basicInterpolator() = default;

    // The value at time t; 0 for the base and every simulating kind.
    virtual float getValueAt(float time) const;
    virtual void setTime(float x);
    // value = getValueAt(t), then t += dt, then the limit/wrap rule.
    virtual void step();
    virtual bool isTimeIndexed() const;
    // value = 0, t = 0 (the simulating kinds also restore their start state).
    virtual void reset();
    virtual ~basicInterpolator() = default;

    float getValue() const { return value; }

    // kindTag markers set by the creator of a stepped track; every other
    // interpolator keeps -1.
    static constexpr int32_t kSpriteSwapImageTag = 1123;
    static constexpr int32_t kSoundCueTag = 1125;

    float t = 0.f;
    // Length of one step in t; for the keyframe tracks one frame (frame = t / dt).
    float dt = 0.01f;
    bool wrap = false;
    bool limit = true;
    float value = 0.f;
    int32_t kindTag = -1;
};

class constantInterpolator : public basicInterpolator, public luaWrapInterface {
public:
    explicit constantInterpolator(float valueIn) : constValue(valueIn) {}
    float getValueAt(float time) const override { return constValue; }
    bool isTimeIndexed() const override { return true; }
    void setValue(float v) { constValue = v; }

    float constValue;
};

// One value drawn at construction from [min, max] in 101 steps.
class randomConstantInterpolator : public basicInterpolator {
public:
    randomConstantInterpolator(float minIn, float maxIn);
    float getValueAt(float time) const override { return chosen; }
    bool isTimeIndexed() const override { return true; }

    float minValue;
    float maxValue;
    float chosen;
};

class linearInterpolator : public basicInterpolator {
public:
    linearInterpolator(float startIn, float endIn) : start(startIn), end(endIn) {}
    float getValueAt(float time) const override;
    bool isTimeIndexed() const override { return true; }

    float start;
    float end;
};

// A walk that moves by maxStep towards a random target and picks a new,
// distant enough target on arrival.
class randomInterpolator : public basicInterpolator {
public:
    randomInterpolator(float minIn, float maxIn, float maxStepIn);
    void step() override;
    bool isTimeIndexed() const override { return false; }

    float minValue;
    float maxValue;
    float target;
    float maxStep;
    float current;
};

// Moves a fixed fraction (rate) of the remaining distance each step.
class gradualInterpolator : public basicInterpolator {
public:
    gradualInterpolator(float startIn, float targetIn, float rateIn)
        : start(startIn), current(startIn), target(targetIn), rate(rateIn)
    {
    }
    void step() override;
    void reset() override;
    bool isTimeIndexed() const override { return false; }

    float start;
    float current;
    float target;
    float rate;
};

// A damped spring towards target, semi-implicit Euler with dt.
class springInterpolator : public basicInterpolator {
public:
    springInterpolator(float startIn, float targetIn, float stiffnessIn, float dampingIn)
        : stiffness(stiffnessIn), damping(dampingIn), position(startIn), start(startIn), target(targetIn)
    {
    }
    void step() override;
    void reset() override;
    bool isTimeIndexed() const override { return false; }

    float stiffness;
    float damping;
    float position;
    float velocity = 0.f;
    float start;
    float target;
};

// A table of samples read over t in [0, 1]. Mode 0: the control points' y in
// order. Mode 1: the control points are cubic Bezier segments sharing end
// points (key, control, control, key, ...), resampled on the resolution + 1
// points k / resolution of [0, 1] (x meant to lie in [0, 1]).
class splineInterpolator : public basicInterpolator {
public:
    explicit splineInterpolator(int32_t resolutionIn) : resolution(resolutionIn) {}
    float getValueAt(float time) const override;
    bool isTimeIndexed() const override { return true; }

    void addPoint(float x, float y);
    // Replaces control point i (ignored outside the list), then rebuilds.
    void setPoint(int i, float x, float y);
    void rebuild();
    void setMode(int32_t modeIn) { mode = modeIn; }
    const std::vector<float>& getTable() const { return sampleTable; }

    int32_t mode = 0;
    int32_t resolution;
    std::vector<std::pair<float, float>> controlPoints;
    std::vector<float> sampleTable;

private:
    void rebuildBezier();
};

class bounceInterpolator : public basicInterpolator {
public:
    bounceInterpolator(float start, float end, float speed);
    ~bounceInterpolator() override;
    void step() override;
    void reset() override;
    bool isTimeIndexed() const override { return false; }

    std::unique_ptr<singleBounceValue> bounce;
};

class deltaInterpolator : public basicInterpolator {
public:
    explicit deltaInterpolator(float deltaIn) : delta(deltaIn) {}
    void step() override;
    void reset() override;
    bool isTimeIndexed() const override { return false; }

    float delta;
    float accumulated = 0.f;
};

// sin(frequency * t + phase) * amplitude * decay^(n+1) + offset after n steps;
// t is never limited.
class sinInterpolator : public basicInterpolator {
public:
    sinInterpolator(float amplitudeIn, float frequencyIn, float phaseIn, float decayIn, float offsetIn);
    void step() override;
    void reset() override;
    bool isTimeIndexed() const override { return false; }

    float amplitude;
    float frequency;
    float phase;
    float decay;
    float offset;
    float decayFactor;
};

// A body falling under gravity that bounces off a floor with restitution.
// reset leaves position and velocity as they are.
class gravityCollideInterpolator : public basicInterpolator {
public:
    gravityCollideInterpolator(float positionIn, float floorIn, float velocityIn, float gravityIn,
                               float restitutionIn)
        : floor(floorIn), gravity(gravityIn), position(positionIn), velocity(velocityIn), restitution(restitutionIn)
    {
    }
    void step() override;
    bool isTimeIndexed() const override { return false; }

    float floor;
    float gravity;
    float position;
    float velocity;
    float restitution;
};

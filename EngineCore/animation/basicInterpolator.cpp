/*
 * Implements the interpolator kinds: the base step reads the value at the current t and then
 * advances it, and the pure kinds answer getValueAt. Every simulating kind first calls the base
 * step to advance t, then overwrites value with its own state. Random draws go through
 * drawInRange. The spline kind rebuilds its sample table after each point change and reads it by
 * linear interpolation.
 */
#include "EngineCore/animation/basicInterpolator.h"

#include "EngineCore/animation/Spline_Object.h"
#include "EngineCore/animation/engineUtil.h"

#include <cmath>

namespace {

// min + (max - min) / 100 * k with k = rand() mod 101.
float drawInRange(float minValue, float maxValue)
{
    // Example: min 2, max 4 and k 50 give 2 + 0.02 * 50 = 3; k 0 gives min and k 100 gives max.
    const int k = stdRandomRange(0, 101);
    return minValue + (maxValue - minValue) / 100.f * static_cast<float>(k);
}

} // namespace

// ---- basicInterpolator ----------------------------------------------------------

float basicInterpolator::getValueAt(float time) const
{
    return 0.f;
}

void basicInterpolator::setTime(float x)
{
    t = x;
}

void basicInterpolator::step()
{
    // value comes from t before the advance: with dt 0.01 the first step reads t 0 and leaves t at
    // 0.01. Past 1, limit holds t at 1, or restarts it at 0 under wrap; without limit, t grows
    // freely.
    value = getValueAt(t);
    t += dt;
    if (t > 1.f && limit) {
        t = wrap ? 0.f : 1.f;
    }
}

bool basicInterpolator::isTimeIndexed() const
{
    return true;
}

void basicInterpolator::reset()
{
    value = 0.f;
    t = 0.f;
}

// ---- pure kinds -------------------------------------------------------------------

randomConstantInterpolator::randomConstantInterpolator(float minIn, float maxIn)
    : minValue(minIn), maxValue(maxIn), chosen(drawInRange(minIn, maxIn))
{
}

float linearInterpolator::getValueAt(float time) const
{
    // Clamped outside [0, 1]: start 2 and end 6 give 3 at time 0.25 and 6 at any time from 1 on.
    if (time <= 0.f) return start;
    if (time >= 1.f) return end;
    return start + (end - start) * time;
}

// ---- randomInterpolator -------------------------------------------------------------

randomInterpolator::randomInterpolator(float minIn, float maxIn, float maxStepIn)
    : minValue(minIn), maxValue(maxIn), target(0.f), maxStep(std::fabs(maxStepIn)), current(0.f)
{
    current = drawInRange(minValue, maxValue);
    target = drawInRange(minValue, maxValue);
}

void randomInterpolator::step()
{
    basicInterpolator::step();
    // Within maxStep of the target, current snaps onto it and a new target is drawn; otherwise
    // current moves maxStep towards the target. A maxStep of 0 therefore never moves current. With
    // min 0 and max 10, a new target must lie more than 2 away.
    if (maxStep > std::fabs(target - current)) {
        current = target;
        // A new target far enough away; the tenth draw stands regardless.
        const double minDistance = static_cast<double>(maxValue - minValue) * 0.2;
        for (int draws = 0; draws < 10; ++draws) {
            target = drawInRange(minValue, maxValue);
            if (std::fabs(static_cast<double>(target) - static_cast<double>(current)) > minDistance) {
                break;
            }
        }
    } else if (target - current < 0.f) {
        current -= maxStep;
    } else {
        current += maxStep;
    }
    value = current;
}

// ---- simulating kinds -----------------------------------------------------------------

void gradualInterpolator::step()
{
    basicInterpolator::step();
    // Example: start 0, target 10 and rate 0.5 yield 5, 7.5, 8.75; each step shrinks the gap by
    // the factor (1 - rate).
    current += (target - current) * rate;
    value = current;
}

void gradualInterpolator::reset()
{
    basicInterpolator::reset();
    current = start;
}

void springInterpolator::step()
{
    basicInterpolator::step();
    // Velocity is updated first and position moves with the new velocity. Position 0, target 1,
    // stiffness 100, damping 1 and dt 0.01 give velocity 1 and position 0.01.
    velocity = (velocity - (position - target) * stiffness * dt) * damping;
    position = position + velocity * dt;
    value = position;
}

void springInterpolator::reset()
{
    basicInterpolator::reset();
    velocity = 0.f;
    position = start;
}

bounceInterpolator::bounceInterpolator(float start, float end, float speed)
    : bounce(std::make_unique<singleBounceValue>(start, end, speed))
{
}

bounceInterpolator::~bounceInterpolator() = default;

void bounceInterpolator::step()
{
    basicInterpolator::step();
    // value is read after the bounce steps, unlike doubleValueCueAttribute::stepValue, which
    // returns the value before its step.
    bounce->step();
    value = bounce->getValue();
}

void bounceInterpolator::reset()
{
    basicInterpolator::reset();
    bounce->reset();
}

void deltaInterpolator::step()
{
    basicInterpolator::step();
    accumulated += delta;
    // After n steps value is n * delta; reset starts the sum again from 0.
    value = accumulated;
}

void deltaInterpolator::reset()
{
    basicInterpolator::reset();
    accumulated = 0.f;
}

sinInterpolator::sinInterpolator(float amplitudeIn, float frequencyIn, float phaseIn, float decayIn, float offsetIn)
    : amplitude(amplitudeIn), frequency(frequencyIn), phase(phaseIn), decay(decayIn), offset(offsetIn),
      decayFactor(decayIn)
{
    limit = false;
}

void sinInterpolator::step()
{
    // runs after the advance, so the sine sees the new t
    basicInterpolator::step();
    // decayFactor starts at decay and is multiplied before use, so the first step already scales
    // by decay squared: decay 0.5 gives 0.25, then 0.125.
    decayFactor *= decay;
    value = std::sin(frequency * t + phase) * (decayFactor * amplitude) + offset;
}

void sinInterpolator::reset()
{
    basicInterpolator::reset();
    decayFactor = decay;
}

void gravityCollideInterpolator::step()
{
    basicInterpolator::step();
    velocity = velocity - gravity * dt;
    position = position + dt * velocity;
    // Below the floor the body is put on it and sent upward: velocity -5 with restitution 0.5
    // becomes 2.5.
    if (position < floor) {
        position = floor;
        velocity = std::fabs(velocity) * restitution;
    }
    value = position;
}

// ---- splineInterpolator ---------------------------------------------------------------

void splineInterpolator::addPoint(float x, float y)
{
    controlPoints.emplace_back(x, y);
    rebuild();
}

void splineInterpolator::setPoint(int i, float x, float y)
{
    if (i < 0 || i >= static_cast<int>(controlPoints.size())) return;
    controlPoints[i] = {x, y};
    rebuild();
}

void splineInterpolator::rebuild()
{
    if (mode == 0) {
        // Fewer than two points leave the previous table in place rather than clearing it.
        if (controlPoints.size() < 2) return;
        sampleTable.clear();
        for (const auto& p : controlPoints) sampleTable.push_back(p.second);
    } else if (mode == 1) {
        rebuildBezier();
    }
}

void splineInterpolator::rebuildBezier()
{
    const size_t count = controlPoints.size();
    // A resolution below 1 would never advance the resampling grid.
    if (count < 4 || count % 4 != 0 || resolution < 1) return;
    sampleTable.clear();

    std::vector<std::pair<float, float>> curve;
    // Segments start at every third point while four points remain, so each segment shares its end
    // key with the next: 4 points make one segment, and 8 make two from points 0 to 6.
    for (size_t s = 0; s + 1 < count && s + 3 < count; s += 3) {
        float xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = controlPoints[s + k].first;
            ys[k] = controlPoints[s + k].second;
        }
        Spline_Object segment(xs, ys, 4);
        float u = 0.f;
        for (int k = 0; k < 30; ++k) {
            float x, y;
            segment.getPoint(x, y, u);
            curve.emplace_back(x, y);
            u += 0.0344827585f; // 1/29 in single precision: both ends are sampled
        }
    }

    // Grid point k is k / resolution, computed afresh: a running sum of
    // 1 / resolution stops advancing once the step is below half an ulp.
    for (int32_t k = 0; k <= resolution; ++k) {
        const float b = static_cast<float>(static_cast<double>(k) / static_cast<double>(resolution));
        float y = 0.f;
        // The first curve step whose x range holds b is interpolated linearly; a b outside every
        // step stays 0. Resolution 4 gives the grid 0, 0.25, 0.5, 0.75, 1, so the table has 5
        // entries.
        for (size_t i = 0; i + 1 < curve.size(); ++i) {
            const float x0 = curve[i].first, x1 = curve[i + 1].first;
            if (x0 <= b && b <= x1) {
                const float y0 = curve[i].second, y1 = curve[i + 1].second;
                y = x1 - x0 != 0.f ? y0 + (y1 - y0) * (b - x0) / (x1 - x0) : y0;
                break;
            }
        }
        sampleTable.push_back(y);
    }
}

float splineInterpolator::getValueAt(float time) const
{
    const size_t n = sampleTable.size();
    if (n == 0) return 0.f;
    if (time >= 1.f) return sampleTable.back();
    if (!(time > 0.f)) return sampleTable.front(); // NaN included
    // Each entry owns 1/n of the time; the last slot holds the last entry.
    const float p = time / (1.f / static_cast<float>(n));
    const size_t i = static_cast<size_t>(std::floor(p));
    if (i >= n - 1) return sampleTable[n - 1];
    return sampleTable[i] + (sampleTable[i + 1] - sampleTable[i]) * (p - static_cast<float>(i));
}

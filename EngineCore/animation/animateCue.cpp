/*
 * Moves the parameters of the two cue kinds to and from float attributes of a dataAttributeHolder,
 * and copies parameters from a cue of either kind into another. Each attribute key is the cue's
 * dataHoldObject name followed by a fixed suffix. doubleValueCue also animates: reset returns it
 * to pose 1, moving forward, and then runs startOffset steps, and each step moves the current pose
 * by a fixed fraction of the gap between the two poses. Reading attributes into a double cue, or
 * copying into one, ends with reset, and each copy ends by writing the new values back to the
 * holder.
 */
#include "EngineCore/animation/animateCue.h"

#include <iostream>

namespace {

// Adds a float attribute whose key is the prefix followed by the suffix; for a cue named arm and
// the suffix .angle, the key is arm.angle.
void putFloat(dataAttributeHolder* holder, const std::string& prefix, const char* suffix, float value)
{
    holder->addAttribute(new floatDataAttribute(prefix + suffix, value));
}

// Copies the float attribute of that name into the field when the holder has one.
void getFloat(dataAttributeHolder* holder, const std::string& prefix, const char* suffix, float& field)
{
    auto* a = dynamic_cast<floatDataAttribute*>(holder->findAttribute(prefix + suffix));
    // A missing key, or an attribute that is not a floatDataAttribute, leaves the field as it was,
    // so a partial set of attributes keeps the other current values.
    if (a) {
        field = a->value;
    }
}

void getInt(dataAttributeHolder* holder, const std::string& prefix, const char* suffix, int32_t& field)
{
    auto* a = dynamic_cast<floatDataAttribute*>(holder->findAttribute(prefix + suffix));
    if (a) {
        field = int32_t(a->value);
    }
}

// The source as a T when it reports T's kind; null otherwise.
template <class T>
T* asKind(dataHoldObject* source)
{
    return source && source->getKind() == T::kind ? dynamic_cast<T*>(source) : nullptr;
}

void invalidSource(const char* who)
{
    std::cout << who << "::doCopyFromObject() - Error! Invalid input copy source object!" << std::endl;
}

} // namespace

// ---- singleValueCue -----------------------------------------------------------

void singleValueCue::putAttributes(dataAttributeHolder* holder)
{
    if (!holder) {
        return;
    }
    const std::string& n = dataHoldObject::name;
    putFloat(holder, n, ".angle", angle);
    putFloat(holder, n, ".displacementX", displacement.x);
    putFloat(holder, n, ".displacementY", displacement.y);
    putFloat(holder, n, ".scaleX", scale.x);
    putFloat(holder, n, ".scaleY", scale.y);
    putFloat(holder, n, ".localPivotX", localPivot.x);
    putFloat(holder, n, ".localPivotY", localPivot.y);
}

void singleValueCue::getAttributes(dataAttributeHolder* holder)
{
    if (!holder) {
        return;
    }
    const std::string& n = dataHoldObject::name;
    getFloat(holder, n, ".angle", angle);
    getFloat(holder, n, ".displacementX", displacement.x);
    getFloat(holder, n, ".displacementY", displacement.y);
    getFloat(holder, n, ".scaleX", scale.x);
    getFloat(holder, n, ".scaleY", scale.y);
    getFloat(holder, n, ".localPivotX", localPivot.x);
    getFloat(holder, n, ".localPivotY", localPivot.y);
}

// A doubleValueCue source gives its current pose through the getters, not pose 1 or pose 2. The
// holder receives this cue's values on every path, including after a rejected source.
void singleValueCue::doCopyFromObject(dataHoldObject* source, dataAttributeHolder* holder)
{
    if (auto* single = asKind<singleValueCue>(source)) {
        angle = single->angle;
        displacement = single->displacement;
        scale = single->scale;
    } else if (auto* dbl = asKind<doubleValueCue>(source)) {
        angle = dbl->getAngle();
        displacement = dbl->getDisplacement();
        scale = dbl->getScale();
    } else {
        invalidSource("singleValueCue");
    }
    putAttributes(holder);
}

// ---- doubleValueCue -----------------------------------------------------------

void doubleValueCue::reset()
{
    // A zero or negative startOffset runs no steps, so the cue then sits at pose 1 with the
    // counter at zero.
    stepCounter = 0;
    currentAngle = angle1;
    currentDisplacement = displacement1;
    currentScale = scale1;
    forward = true;
    for (int32_t i = 0; i < startOffset; ++i) {
        step();
    }
}

void doubleValueCue::step()
{
    const int32_t old = stepCounter;
    stepCounter = old + 1;
    // Example with cycleSteps 2 and angles 0 to 10: the first two steps give 5 and 10, and the
    // third step finds old equal to 2, clears the counter and reverses. The following steps then
    // give 5, 0 and -5 before the direction turns forward again.
    if (old >= cycleSteps) {
        stepCounter = 0;
        forward = !forward;
    }
    // a cycle of no steps holds its pose instead of moving by x / 0
    const float inv = cycleSteps != 0 ? 1.f / float(cycleSteps) : 0.f;
    const float angleStep = (angle2 - angle1) * inv;
    const glm::vec2 displacementStep = (displacement2 - displacement1) * inv;
    const glm::vec2 scaleStep = (scale2 - scale1) * inv;
    const float sign = forward ? 1.f : -1.f;
    currentAngle += sign * angleStep;
    currentDisplacement += sign * displacementStep;
    currentScale += sign * scaleStep;
}

void doubleValueCue::putAttributes(dataAttributeHolder* holder)
{
    if (!holder) {
        return;
    }
    const std::string& n = dataHoldObject::name;
    putFloat(holder, n, ".angle1", angle1);
    putFloat(holder, n, ".angle2", angle2);
    // Step counts are written as floats and read back through getInt, which gives back whole
    // numbers exactly up to 16777216.
    putFloat(holder, n, ".cycleTime", float(cycleSteps));
    putFloat(holder, n, ".startTime", float(startOffset));
    putFloat(holder, n, ".displacement1X", displacement1.x);
    putFloat(holder, n, ".displacement1Y", displacement1.y);
    putFloat(holder, n, ".displacement2X", displacement2.x);
    putFloat(holder, n, ".displacement2Y", displacement2.y);
    putFloat(holder, n, ".scale1X", scale1.x);
    putFloat(holder, n, ".scale1Y", scale1.y);
    putFloat(holder, n, ".scale2X", scale2.x);
    putFloat(holder, n, ".scale2Y", scale2.y);
    putFloat(holder, n, ".localPivotX", localPivot.x);
    putFloat(holder, n, ".localPivotY", localPivot.y);
}

void doubleValueCue::getAttributes(dataAttributeHolder* holder)
{
    if (!holder) {
        return;
    }
    const std::string& n = dataHoldObject::name;
    getFloat(holder, n, ".angle1", angle1);
    getFloat(holder, n, ".angle2", angle2);
    getInt(holder, n, ".cycleTime", cycleSteps);
    getInt(holder, n, ".startTime", startOffset);
    getFloat(holder, n, ".displacement1X", displacement1.x);
    getFloat(holder, n, ".displacement1Y", displacement1.y);
    getFloat(holder, n, ".displacement2X", displacement2.x);
    getFloat(holder, n, ".displacement2Y", displacement2.y);
    getFloat(holder, n, ".scale1X", scale1.x);
    getFloat(holder, n, ".scale1Y", scale1.y);
    getFloat(holder, n, ".scale2X", scale2.x);
    getFloat(holder, n, ".scale2Y", scale2.y);
    getFloat(holder, n, ".localPivotX", localPivot.x);
    getFloat(holder, n, ".localPivotY", localPivot.y);
    // Reset runs last so the current pose, counter and direction are rebuilt from the values just
    // read, including any new startOffset.
    reset();
}

void doubleValueCue::doCopyFromObject(dataHoldObject* source, dataAttributeHolder* holder)
{
    // A single source gives both poses the same values, so every step adds zero and the pose stays
    // fixed. cycleSteps and startOffset keep their previous values in this branch.
    if (auto* single = asKind<singleValueCue>(source)) {
        angle1 = angle2 = single->angle;
        displacement1 = displacement2 = single->displacement;
        scale1 = scale2 = single->scale;
    } else if (auto* dbl = asKind<doubleValueCue>(source)) {
        angle1 = dbl->angle1;
        angle2 = dbl->angle2;
        cycleSteps = dbl->cycleSteps;
        startOffset = dbl->startOffset;
        displacement1 = dbl->displacement1;
        displacement2 = dbl->displacement2;
        scale1 = dbl->scale1;
        scale2 = dbl->scale2;
    } else {
        invalidSource("singleValueCue");
    }
    // Reset runs before publishing so the current pose matches the copied parameters. It also runs
    // when the source was rejected.
    reset();
    putAttributes(holder);
}

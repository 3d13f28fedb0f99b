/*
 * Runs the blink motor. While the motor is idle, each run draws one generator value and may start
 * a blink. Every run then squashes the region toward baseY by (cos(angle) + 1) / 2. reset restarts
 * the generator at the seed and re-reads baseY, so the same blinks repeat only when reset runs
 * before the first run.
 */
#include "EngineCore/motors/deform/meshDeformBlinkMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "EngineCore/motors/deform/meshDeformFlapMotor.h"

#include <cmath>
#include <memory>

void blinkRandomState::mixPhase(float phase)
{
    const float sum = static_cast<float>(static_cast<int32_t>(state)) + phase;
    if (!std::isfinite(sum))
        return;
    // Truncated in double, where every float is exact, then wrapped to 32 bits;
    // converting an out-of-range float to int directly would be undefined.
    double wrapped = std::fmod(std::trunc(static_cast<double>(sum)), 4294967296.0);
    // fmod keeps the sign of the dividend, so a sum of -1 stays -1 here and becomes 4294967295.
    if (wrapped < 0.0)
        wrapped += 4294967296.0;
    state = static_cast<uint32_t>(wrapped);
}

uint32_t blinkRandomState::next()
{
    // Starting from seed 1000: 1000 * 214013 + 2531011 = 216544011, and 216544011 >> 16 = 3304,
    // which is the first draw.
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7fffu;
}

meshDeformBlinkMotor::meshDeformBlinkMotor()
{
    setTypeName("meshDeformBlinkMotor");
    addSetter("speed", this, &meshDeformBlinkMotor::setSpeed);
    addSetter("frequency", this, &meshDeformBlinkMotor::setFrequency);
    addSetter("phase", this, &meshDeformBlinkMotor::setPhase);
    registerPropertyHelp("meshDeformBlinkMotor", "speed", "Determines how quickly the system blinks.",
                         "Any value, 1 for a slow blink, > 5 for fast blinks");
    registerPropertyHelp("meshDeformBlinkMotor", "frequency", "Determines how often the system blinks.",
                         "Any value, 1 for very few blinks, 100 for more blinks.");
    registerPropertyHelp("meshDeformBlinkMotor", "phase",
                         "Determines how the blink animation state is started. This is an offset value.",
                         "Any value, set different phases for different motors to get an overlapping effect. Try "
                         "0, 1 or 2.");
}

void meshDeformBlinkMotor::reset()
{
    // Any phase mixed in earlier is dropped. Because lastPhase is 0, a phase more than 0.1 away
    // from 0 is mixed in again on the first idle run.
    randomState = blinkRandomState(static_cast<uint32_t>(seed));
    blinkAngle = 0.f;
    lastPhase = 0.f;
    if (region && region->getNumPts() > 0)
        baseY = meshDeformFlapMotor::lowestRestY(*region);
}

void meshDeformBlinkMotor::run()
{
    if (!region)
        return;
    if (blinkAngle <= 0.f) {
        if (std::fabs(lastPhase - phase) > 0.1f) {
            randomState.mixPhase(phase);
            lastPhase = phase;
        }
        const uint32_t r = randomState.next();
        // r % 1000 lies in 0 to 999. Frequency 50 starts a blink in roughly 50 of 1000 idle steps,
        // 1000 or more starts one on every idle step, and 0 or less never does. The first draw,
        // 3304, gives 304, so frequency 50 does not blink there.
        if (frequency > static_cast<float>(r % 1000u))
            blinkAngle += speed;
    }

    const float open = (std::cos(blinkAngle * 0.017453292f) + 1.f) * 0.5f;
    meshDeformFlapMotor::squashToward(*region, baseY, open);

    // Traced with speed 30, the runs draw 30, 60, ..., 360 and then 390, which is drawn like 30.
    // After that the angle returns to 0 and the motor is idle again.
    if (blinkAngle > 360.f)
        blinkAngle = 0.f;
    else if (blinkAngle > 0.f)
        blinkAngle += speed;
}

void meshDeformBlinkMotor::makeInterpolators(float frame)
{
    setInterpolator("speed", std::make_unique<bezierPathSplineInterpolator>(frame, 30.f));
    setInterpolator("frequency", std::make_unique<bezierPathSplineInterpolator>(frame, 50.f));
    setInterpolator("phase", std::make_unique<bezierPathSplineInterpolator>(frame, 0.f));
}

void meshDeformBlinkMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformBlinkMotor");
}

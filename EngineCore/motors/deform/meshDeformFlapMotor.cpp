/*
 * Runs the flap motor and holds region helpers that the blink motor also calls. lowestRestY finds
 * the base line, squashToward adds the vertical move toward it, and stepLength supplies the time
 * step. Each run advances the accumulator by step times speed and squashes by sin(accumulator +
 * phase). reset re-reads minY and zeroes the accumulator. registerFlapBlinkMotorTypes adds both
 * the flap and blink kinds to the type table.
 */
#include "EngineCore/motors/deform/meshDeformFlapMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "EngineCore/motors/deform/meshDeformBlinkMotor.h"
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

meshDeformFlapMotor::meshDeformFlapMotor()
{
    setTypeName("meshDeformFlapMotor");
    addSetter("speed", this, &meshDeformFlapMotor::setSpeed);
    addSetter("phase", this, &meshDeformFlapMotor::setPhase);
    registerPropertyHelp("meshDeformFlapMotor", "speed", "Determines how quickly the system flaps.",
                         "Any value, 1 for a slow flap, > 5 for fast flaps");
    registerPropertyHelp("meshDeformFlapMotor", "phase",
                         "Determines how the flap animation state is started. This is an offset value.",
                         "Any value, set different phases for different motors to get an overlapping effect. Try "
                         "0, 1 or 2.");
}

float meshDeformFlapMotor::lowestRestY(const meshRenderRegion& region)
{
    float lowest = region.getRestPt(0).y;
    for (int32_t i = 1; i < region.getNumPts(); ++i)
        lowest = std::min(lowest, region.getRestPt(i).y);
    return lowest;
}

float meshDeformFlapMotor::stepLength(const meshDeformMotorManager* manager)
{
    // Without a manager, each run counts as 1 / 24 of a second, about 0.0417.
    return manager ? manager->getTimeDelta() : 1.f / 24.f;
}

void meshDeformFlapMotor::squashToward(meshRenderRegion& region, float baseY, float factor)
{
    std::vector<glm::vec2>& local = region.getLocalDisplacements();
    const int32_t count = std::min(region.getNumPts(), static_cast<int32_t>(local.size()));
    for (int32_t i = 0; i < count; ++i) {
        const float y = region.getRestPt(i).y;
        // Example: with baseY 0 and y 10, factor 0.5 adds -5 and draws the point at 5. Factor 1
        // adds 0, and factor 0 adds -10, flattening the point onto baseY.
        local[i].y += (baseY + (y - baseY) * factor) - y;
    }
}

void meshDeformFlapMotor::reset()
{
    // A region without points keeps the old minY.
    if (region && region->getNumPts() > 0)
        minY = lowestRestY(*region);
    accumulator = 0.f;
}

void meshDeformFlapMotor::run()
{
    if (!region)
        return;
    // With speed 2 at 1/24 per run, the accumulator grows by 1/12 rad per run, a full period about
    // every 75 runs. The phase is added fresh on each run rather than accumulated, so changing it
    // shifts the wave at once.
    accumulator += stepLength(manager) * speed;
    squashToward(*region, minY, std::sin(accumulator + phase));
}

void meshDeformFlapMotor::makeInterpolators(float frame)
{
    setInterpolator("speed", std::make_unique<bezierPathSplineInterpolator>(frame, 2.f));
    setInterpolator("phase", std::make_unique<bezierPathSplineInterpolator>(frame, 0.5f));
}

void meshDeformFlapMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformFlapMotor");
}

void registerFlapBlinkMotorTypes(meshBoneUtil::deformMotorTypeTable& table)
{
    table.add(meshBoneUtil::makeDeformMotorType<meshDeformFlapMotor, meshDeformFlapDataWorker>("meshDeformFlapMotor"));
    table.add(
        meshBoneUtil::makeDeformMotorType<meshDeformBlinkMotor, meshDeformBlinkDataWorker>("meshDeformBlinkMotor"));
}

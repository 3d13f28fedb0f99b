/*
 * Implements the IK rotate motor's two ways of placing its target, both writing targetPoint, which
 * getTargetPoint returns to the inherited solver. Angle mode (run, updateTarget) turns the orbit
 * angle by the step time each step and takes the ellipse point. Arc mode rebuilds a 50-sample
 * perimeter table per call and walks a growing distance along it.
 */
#include "EngineCore/motors/bone/meshIKRotateMotor.h"

#include "EngineCore/animation/geometryUtil.h"

#include <cmath>

meshIKRotateMotor::meshIKRotateMotor()
{
    setTypeName("meshIKRotateMotor");
    orbit.addSetters(*this, "meshIKRotateMotor");
}

meshIKRotateMotor::~meshIKRotateMotor() = default;

void meshIKRotateMotor::setupFromBones()
{
    meshIKMotor::setupFromBones();
    // Clearing the angle and the arc state makes a rebuilt motor start again from its phase point.
    orbit.rotationAngle = 0.f;
    arcDistance = 0.f;
    arcSamples.clear();
    arcLength = 0.f;
}

void meshIKRotateMotor::run()
{
    if (bones.size() < 2)
        return;
    // The target is moved before the base run, so this step's solve uses this step's point.
    updateTarget();
    meshIKMotor::run();
}

void meshIKRotateMotor::storeGuiNode(int index, float time)
{
    storeEllipseHandle(index, time);
}

void meshIKRotateMotor::updateGuiNodes(float time)
{
    updateEllipseHandle(time, getEllipse());
}

void meshIKRotateMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshIKMotor::dataPrepareWrite(doc);
    setType("meshIKRotateMotor");
}

void meshIKRotateMotor::buildChain(const std::vector<glm::vec3>& points)
{
    meshIKMotor::buildChain(points);
    makeEllipseHandle(points, orbit.width, orbit.height);
}

void meshIKRotateMotor::updateTarget()
{
    targetPoint = orbit.advance(getStepTime(), targetX, targetY);
}

void meshIKRotateMotor::getPhaseAngle(float& a, float& q) const
{
    orbit.getPhaseAngle(a, q);
}

void meshIKRotateMotor::computeEllipsePoint(float a, float q)
{
    targetPoint = computeIKEllipsePoint(getEllipse(), a, q);
}

void meshIKRotateMotor::buildArcTable()
{
    arcSamples.assign(kArcSampleCount, arcSample());
    for (int i = 0; i < kArcSampleCount; ++i) {
        // Samples run clockwise in 7.2-degree steps, 360 at i = 0 down to 7.2 at i = 49; q = 360
        // falls in the right-and-bottom quarter.
        const float d = 360.f - 7.2f * static_cast<float>(i);
        computeEllipsePoint(degreesToRadians(d), d);
        arcSamples[static_cast<size_t>(i)].position = targetPoint;
        if (i > 0) {
            const arcSample& prev = arcSamples[static_cast<size_t>(i - 1)];
            arcSamples[static_cast<size_t>(i)].distance = prev.distance + glm::distance(targetPoint, prev.position);
        }
    }
    const arcSample& last = arcSamples.back();
    // The closing segment from the last sample back to sample 0 completes the loop length.
    arcLength = last.distance + glm::distance(arcSamples.front().position, last.position);
}

glm::vec3 meshIKRotateMotor::getArcPointAt(float s) const
{
    if (arcSamples.size() != static_cast<size_t>(kArcSampleCount))
        return targetPoint;
    const int last = kArcSampleCount - 1;
    int k = last;
    // Scans back for the last sample whose distance is at most s; the negated test also rejects
    // NaN.
    while (k >= 0 && !(s >= arcSamples[static_cast<size_t>(k)].distance))
        --k;
    // Only a distance below 0 (or not a number) finds no sample.
    if (k < 0)
        return arcSamples.front().position;
    const arcSample& from = arcSamples[static_cast<size_t>(k)];
    // Beyond the last sample, s lies on the closing segment back to sample 0.
    if (k == last) {
        const glm::vec3& to = arcSamples.front().position;
        const float closing = glm::distance(to, from.position);
        if (!(closing > 0.f))
            return from.position;
        const float f = (s - from.distance) / closing;
        return to * f + from.position * (1.f - f);
    }
    const arcSample& to = arcSamples[static_cast<size_t>(k + 1)];
    const float span = to.distance - from.distance;
    if (!(span > 0.f))
        return from.position;
    const float f = (s - from.distance) / span;
    return to.position * f + from.position * (1.f - f);
}

float meshIKRotateMotor::wrapArcDistance(float b) const
{
    if (!(arcLength > 0.f))
        return 0.f;
    // The floor form also wraps negatives, e.g. b = -1 with arcLength 10 gives 9.
    float r = b - arcLength * std::floor(b / arcLength);
    // A negative speed runs the same distances the other way round the loop.
    if (orbit.speed < 0.f)
        r = arcLength - r;
    return r;
}

void meshIKRotateMotor::updateArcTarget()
{
    buildArcTable();
    if (arcLength > 0.f)
        targetPoint = getArcPointAt(wrapArcDistance(orbit.phase * arcLength + arcDistance));
    else
        targetPoint = glm::vec3(targetX, targetY, 0.f);
    advanceArcDistance();
}

void meshIKRotateMotor::advanceArcDistance()
{
    // The step ignores time step and sign: speed -2 adds 0.2 per call, with the direction left to
    // wrapArcDistance.
    arcDistance = static_cast<float>(static_cast<double>(arcDistance) + std::fabs(orbit.speed) * 0.1);
}

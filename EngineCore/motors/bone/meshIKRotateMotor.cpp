#include "EngineCore/motors/bone/meshIKRotateMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <cmath>

glm::vec3 computeIKEllipsePoint(const ikEllipse& ellipse, float a, float q)
{
    float w = ellipse.width;
    float h = ellipse.height;
    if (q >= 0.f && q <= 90.f) {
        w *= ellipse.scaleRight;
        h *= ellipse.scaleTop;
    } else if (q >= 90.f && q <= 180.f) {
        w *= ellipse.scaleLeft;
        h *= ellipse.scaleTop;
    } else if (q >= 180.f && q <= 270.f) {
        w *= ellipse.scaleLeft;
        h *= ellipse.scaleBottom;
    } else if (q >= 270.f && q <= 360.f) {
        w *= ellipse.scaleRight;
        h *= ellipse.scaleBottom;
    }
    const double angle = a;
    const double x = static_cast<double>(ellipse.centreX) + static_cast<double>(w) * std::cos(angle);
    const double y = static_cast<double>(ellipse.centreY) + static_cast<double>(h) * std::sin(angle);
    return glm::vec3(static_cast<float>(x), static_cast<float>(y), 0.f);
}

void registerIKEllipseHelp(const std::string& className)
{
    registerPropertyHelp(className, "speed", "Determines how quickly the target arc is traversed.",
                         "Any value, 1 for a slow rotation, > 5 for fast rotations");
    registerPropertyHelp(className, "phase",
                         "Determines how the arc rotation animation state is started. This is an offset value.",
                         "Any value, set different phases for different motors to get an overlapping effect. "
                         "Try 0, 1 or 2.");
    registerPropertyHelp(className, "width", "The width of the target arc.", "Any value.");
    registerPropertyHelp(className, "height", "The height of the target arc.", "Any value.");
    registerPropertyHelp(className, "scaleLeft", "A scaling factor on the left half of the arc.", "Any value > 0");
    registerPropertyHelp(className, "scaleRight", "A scaling factor on the right half of the arc.", "Any value > 0");
    registerPropertyHelp(className, "scaleTop", "A scaling factor on the top half of the arc.", "Any value > 0");
    registerPropertyHelp(className, "scaleBottom", "A scaling factor on the lower half of the arc.",
                         "Any value > 0");
}

meshIKRotateMotor::meshIKRotateMotor()
{
    setTypeName("meshIKRotateMotor");
    addSetter("speed", [this](basicInterpolator* interp) { speed = interp->value; });
    addSetter("phase", [this](basicInterpolator* interp) { phase = interp->value; });
    addSetter("width", [this](basicInterpolator* interp) { width = interp->value; });
    addSetter("height", [this](basicInterpolator* interp) { height = interp->value; });
    addSetter("scaleLeft", [this](basicInterpolator* interp) { scaleLeft = interp->value; });
    addSetter("scaleRight", [this](basicInterpolator* interp) { scaleRight = interp->value; });
    addSetter("scaleTop", [this](basicInterpolator* interp) { scaleTop = interp->value; });
    addSetter("scaleBottom", [this](basicInterpolator* interp) { scaleBottom = interp->value; });
    registerIKEllipseHelp("meshIKRotateMotor");
}

meshIKRotateMotor::~meshIKRotateMotor() = default;

void meshIKRotateMotor::setupFromBones()
{
    meshIKMotor::setupFromBones();
    rotationAngle = 0.f;
    arcDistance = 0.f;
    arcSamples.clear();
    arcLength = 0.f;
}

void meshIKRotateMotor::run()
{
    if (bones.size() < 2)
        return;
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
    makeEllipseHandle(points, width, height);
}

void meshIKRotateMotor::updateTarget()
{
    rotationAngle = rotationAngle - getStepTime() * speed;
    float a = 0.f;
    float q = 0.f;
    getPhaseAngle(a, q);
    computeEllipsePoint(a, q);
}

void meshIKRotateMotor::getPhaseAngle(float& a, float& q) const
{
    a = rotationAngle - phase * speed;
    q = wrapAngleDegrees(radiansToDegrees(a));
}

void meshIKRotateMotor::computeEllipsePoint(float a, float q)
{
    targetPoint = computeIKEllipsePoint(getEllipse(), a, q);
}

void meshIKRotateMotor::buildArcTable()
{
    arcSamples.assign(kArcSampleCount, arcSample());
    for (int i = 0; i < kArcSampleCount; ++i) {
        const float d = 360.f - 7.2f * static_cast<float>(i);
        computeEllipsePoint(degreesToRadians(d), d);
        arcSamples[static_cast<size_t>(i)].position = targetPoint;
        if (i > 0) {
            const arcSample& prev = arcSamples[static_cast<size_t>(i - 1)];
            arcSamples[static_cast<size_t>(i)].distance = prev.distance + glm::distance(targetPoint, prev.position);
        }
    }
    const arcSample& last = arcSamples.back();
    arcLength = last.distance + glm::distance(arcSamples.front().position, last.position);
}

glm::vec3 meshIKRotateMotor::getArcPointAt(float s) const
{
    if (arcSamples.size() != static_cast<size_t>(kArcSampleCount))
        return targetPoint;
    const int last = kArcSampleCount - 1;
    int k = last;
    while (k >= 0 && !(s >= arcSamples[static_cast<size_t>(k)].distance))
        --k;
    // Only a distance below 0 (or not a number) finds no sample.
    if (k < 0)
        return arcSamples.front().position;
    const arcSample& from = arcSamples[static_cast<size_t>(k)];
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
    float r = b - arcLength * std::floor(b / arcLength);
    if (speed < 0.f)
        r = arcLength - r;
    return r;
}

void meshIKRotateMotor::updateArcTarget()
{
    buildArcTable();
    if (arcLength > 0.f)
        targetPoint = getArcPointAt(wrapArcDistance(phase * arcLength + arcDistance));
    else
        targetPoint = glm::vec3(targetX, targetY, 0.f);
    advanceArcDistance();
}

void meshIKRotateMotor::advanceArcDistance()
{
    arcDistance = static_cast<float>(static_cast<double>(arcDistance) + std::fabs(speed) * 0.1);
}

ikEllipse meshIKRotateMotor::getEllipse() const
{
    ikEllipse e;
    e.centreX = targetX;
    e.centreY = targetY;
    e.width = width;
    e.height = height;
    e.scaleLeft = scaleLeft;
    e.scaleRight = scaleRight;
    e.scaleTop = scaleTop;
    e.scaleBottom = scaleBottom;
    return e;
}

float meshIKRotateMotor::getStepTime() const
{
    return manager ? manager->getTimeStep() : 1.f / 24.f;
}

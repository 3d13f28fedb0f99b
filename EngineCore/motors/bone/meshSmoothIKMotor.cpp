#include "EngineCore/motors/bone/meshSmoothIKMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshIKRotateMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <algorithm>

meshSmoothIKMotor::meshSmoothIKMotor()
{
    setTypeName("meshSmoothIKMotor");
    addSetter("bendRatio", [this](basicInterpolator* interp) { bendRatio = interp->value; });
    registerPropertyHelp("meshSmoothIKMotor", "bendRatio",
                         "Determines how far along the chain of bones bending occurs.", "0 to 1.");
}

meshSmoothIKMotor::~meshSmoothIKMotor() = default;

void meshSmoothIKMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    if (jointPoints.empty()) {
        chain.clear();
        segmentLengths.clear();
        curveControlPoints.clear();
        restJointCopy.clear();
        clearGuiNodes();
        return;
    }
    buildCurveParams();
    buildChain(curveControlPoints);
    resetChain(curveControlPoints);
    restJointCopy = jointPoints;
}

void meshSmoothIKMotor::run()
{
    runSmooth();
}

void meshSmoothIKMotor::runSmooth()
{
    if (bones.size() < 2 || chain.size() != 3 || restJointCopy.size() < 2)
        return;
    setCurveControlPoints(restJointCopy, bendRatio);
    computeSegmentLengths(curveControlPoints);
    resetChain(curveControlPoints);
    solveTwoBoneChain();
    writeChainToBones();
    resetChain(curveControlPoints);
}

void meshSmoothIKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshIKMotor::dataPrepareWrite(doc);
    setType("meshSmoothIKMotor");
}

void meshSmoothIKMotor::writeChainToBones()
{
    const size_t count = std::min(chain.size(), curveControlPoints.size());
    for (size_t i = 0; i < count; ++i)
        curveControlPoints[i] = glm::vec3(chain[i].x, chain[i].y, chain[i].z);
    fitJointsToCurve();
    placeBonesOnJoints();
}

void meshSmoothIKMotor::computeSegmentLengths(const std::vector<glm::vec3>& controlPoints)
{
    segmentLengths.assign(2, 0.f);
    if (controlPoints.size() < 3)
        return;
    segmentLengths[0] = glm::distance(controlPoints[1], controlPoints[0]);
    segmentLengths[1] = glm::distance(controlPoints[2], controlPoints[1]);
}

meshSmoothIKRotateMotor::meshSmoothIKRotateMotor()
{
    setTypeName("meshSmoothIKRotateMotor");
    addSetter("speed", [this](basicInterpolator* interp) { speed = interp->value; });
    addSetter("phase", [this](basicInterpolator* interp) { phase = interp->value; });
    addSetter("width", [this](basicInterpolator* interp) { width = interp->value; });
    addSetter("height", [this](basicInterpolator* interp) { height = interp->value; });
    addSetter("scaleLeft", [this](basicInterpolator* interp) { scaleLeft = interp->value; });
    addSetter("scaleRight", [this](basicInterpolator* interp) { scaleRight = interp->value; });
    addSetter("scaleTop", [this](basicInterpolator* interp) { scaleTop = interp->value; });
    addSetter("scaleBottom", [this](basicInterpolator* interp) { scaleBottom = interp->value; });
    registerIKEllipseHelp("meshSmoothIKRotateMotor");
}

meshSmoothIKRotateMotor::~meshSmoothIKRotateMotor() = default;

void meshSmoothIKRotateMotor::setupFromBones()
{
    meshSmoothIKMotor::setupFromBones();
    rotationAngle = 0.f;
}

void meshSmoothIKRotateMotor::run()
{
    if (bones.size() < 2)
        return;
    advanceTarget();
    runSmooth();
}

void meshSmoothIKRotateMotor::advanceTarget()
{
    const float stepTime = manager ? manager->getTimeStep() : 1.f / 24.f;
    rotationAngle = rotationAngle - stepTime * speed;
    const float a = rotationAngle - speed * phase;
    const float q = wrapAngleDegrees(radiansToDegrees(a));
    targetPoint = computeIKEllipsePoint(getEllipse(), a, q);
}

void meshSmoothIKRotateMotor::storeGuiNode(int index, float time)
{
    storeEllipseHandle(index, time);
}

void meshSmoothIKRotateMotor::updateGuiNodes(float time)
{
    updateEllipseHandle(time, getEllipse());
}

void meshSmoothIKRotateMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshSmoothIKMotor::dataPrepareWrite(doc);
    setType("meshSmoothIKRotateMotor");
}

void meshSmoothIKRotateMotor::buildChain(const std::vector<glm::vec3>& points)
{
    meshSmoothIKMotor::buildChain(points);
    makeEllipseHandle(points, width, height);
}

ikEllipse meshSmoothIKRotateMotor::getEllipse() const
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

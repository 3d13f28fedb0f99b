/*
 * Each run rebuilds three control points from the rest joints copied at set-up, at bendRatio. It
 * measures the two control segments and solves them as a two-bone limb. The solved points then
 * become the curve's control points, and the joints and bones are laid on it. The rotate variant
 * first moves the target along its orbit by the step time, then does the same smooth run.
 */
#include "EngineCore/motors/bone/meshSmoothIKMotor.h"
#include "EngineCore/motors/bone/meshIKDataWorkers.h"

#include "EngineCore/animation/geometryUtil.h"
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
    // With no joint points every derived list is emptied, so runSmooth's size checks make later
    // runs do nothing.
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
    // Runs take their control points from this copy made at set-up, not from the posed joints.
    restJointCopy = jointPoints;
}

std::map<int32_t, std::string> meshSmoothIKMotor::validIKAnglesChoices() const
{
    return ikAnglesDataWorker::sidedAngleChoices();
}

void meshSmoothIKMotor::run()
{
    runSmooth();
}

void meshSmoothIKMotor::runSmooth()
{
    // This needs two bones, the three-point chain built at set-up and two rest joints; otherwise
    // the bones keep their last pose.
    if (bones.size() < 2 || chain.size() != 3 || restJointCopy.size() < 2)
        return;
    setCurveControlPoints(restJointCopy, bendRatio);
    computeSegmentLengths(curveControlPoints);
    resetChain(curveControlPoints);
    solveTwoBoneChain();
    writeChainToBones();
    // After the bones have taken the solution, the chain is laid back on the unsolved control
    // points.
    resetChain(curveControlPoints);
}

void meshSmoothIKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshIKMotor::dataPrepareWrite(doc);
    // setType comes after the base call, so this name is the one that stays.
    setType("meshSmoothIKMotor");
}

void meshSmoothIKMotor::writeChainToBones()
{
    // The smaller size bounds the copy when the chain and the control points differ in length.
    const size_t count = std::min(chain.size(), curveControlPoints.size());
    for (size_t i = 0; i < count; ++i)
        curveControlPoints[i] = glm::vec3(chain[i].x, chain[i].y, chain[i].z);
    fitJointsToCurve();
    placeBonesOnJoints();
}

void meshSmoothIKMotor::computeSegmentLengths(const std::vector<glm::vec3>& controlPoints)
{
    // This always leaves two entries, both zero when fewer than three points are given. For
    // example, (0,0,0), (3,4,0) and (3,10,0) give lengths 5 and 6.
    segmentLengths.assign(2, 0.f);
    if (controlPoints.size() < 3)
        return;
    segmentLengths[0] = glm::distance(controlPoints[1], controlPoints[0]);
    segmentLengths[1] = glm::distance(controlPoints[2], controlPoints[1]);
}

meshSmoothIKRotateMotor::meshSmoothIKRotateMotor()
{
    setTypeName("meshSmoothIKRotateMotor");
    orbit.addSetters(*this, "meshSmoothIKRotateMotor");
}

meshSmoothIKRotateMotor::~meshSmoothIKRotateMotor() = default;

void meshSmoothIKRotateMotor::setupFromBones()
{
    meshSmoothIKMotor::setupFromBones();
    // The orbit restarts at angle 0 after every set-up.
    orbit.rotationAngle = 0.f;
}

void meshSmoothIKRotateMotor::run()
{
    if (bones.size() < 2)
        return;
    // The target moves before the solve, so the bones follow this step's orbit position about
    // targetX, targetY.
    targetPoint = orbit.advance(getStepTime(), targetX, targetY);
    runSmooth();
}

void meshSmoothIKRotateMotor::storeGuiNode(int index, float time)
{
    storeEllipseHandle(index, time);
}

void meshSmoothIKRotateMotor::updateGuiNodes(float time)
{
    updateEllipseHandle(time, orbit.around(targetX, targetY));
}

void meshSmoothIKRotateMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshSmoothIKMotor::dataPrepareWrite(doc);
    setType("meshSmoothIKRotateMotor");
}

void meshSmoothIKRotateMotor::buildChain(const std::vector<glm::vec3>& points)
{
    meshSmoothIKMotor::buildChain(points);
    makeEllipseHandle(points, orbit.width, orbit.height);
}

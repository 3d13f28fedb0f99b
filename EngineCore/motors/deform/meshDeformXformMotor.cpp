/*
 * Moves a region's points by scaling them about an origin and translating them. The origin is kept
 * as fractions of the region's rest bounds, so 0.5 and 0.5 is its centre. reset caches those
 * bounds and builds the binder, and run transforms every rest point before handing the result to
 * the binder, which writes the region's post displacements through the bone map. The constructor
 * ties each track to a field by name. getOriginAt and setOriginKey convert the origin between
 * fractions and points when it is keyed.
 */
#include "EngineCore/motors/deform/meshDeformXformMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "EngineCore/motors/deform/deformRegionPoints.h"
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"

#include <memory>

meshDeformXformMotor::meshDeformXformMotor()
{
    setTypeName("meshDeformXformMotor");
    // Each track's value reaches its field through the setter registered under the track's name;
    // run reads only these fields.
    addSetter("originX", this, &meshDeformXformMotor::setOriginX);
    addSetter("originY", this, &meshDeformXformMotor::setOriginY);
    addSetter("scaleX", this, &meshDeformXformMotor::setScaleX);
    addSetter("scaleY", this, &meshDeformXformMotor::setScaleY);
    addSetter("translateX", this, &meshDeformXformMotor::setTranslateX);
    addSetter("translateY", this, &meshDeformXformMotor::setTranslateY);

    const char* cls = "meshDeformXformMotor";
    const char* originValues = "A value from 0 to 1, 0.5 means it is at the center.";
    const char* scaleValues = "Any value, a value of 1 means it is the same scale as the original.";
    const char* translateValues = "Any value is possible, a value of 0 means it is at the original location.";
    registerPropertyHelp(cls, "originX", "Local X Origin of the transformation", originValues);
    registerPropertyHelp(cls, "originY", "Local Y Origin of the transformation", originValues);
    registerPropertyHelp(cls, "scaleX", "How much to scale in X relative to the origin", scaleValues);
    registerPropertyHelp(cls, "scaleY", "", scaleValues);
    registerPropertyHelp(cls, "translateX", "How much to translate in X relative to the origin", translateValues);
    registerPropertyHelp(cls, "translateY", "", translateValues);
}

std::pair<glm::vec2, glm::vec2> meshDeformXformMotor::getRegionBounds() const
{
    // The bounds are taken over the region's rest points, not the skinned ones, with first as the
    // low corner and second as the high corner.
    return getPointsBounds(regionRestPoints(region));
}

glm::vec2 meshDeformXformMotor::getOriginAt(const std::pair<glm::vec2, glm::vec2>& bounds, float t) const
{
    // The tracks are read at time t, not the current field values. A missing track counts as 0,
    // which puts the origin at the low corner.
    const basicInterpolator* x = getInterpolator("originX");
    const basicInterpolator* y = getInterpolator("originY");
    const glm::vec2 v(x ? x->getValueAt(t) : 0.f, y ? y->getValueAt(t) : 0.f);
    // With bounds (0,0)-(100,40) and fractions (0.5, 0.25), the origin is (50, 10).
    return bounds.first + v * (bounds.second - bounds.first);
}

void meshDeformXformMotor::setOriginKey(const glm::vec2& point, const std::pair<glm::vec2, glm::vec2>& bounds,
                                        float frame)
{
    // A flat region has no extent to measure the origin in; its centre is the
    // only place that does not key inf or NaN.
    auto fraction = [](float p, float lo, float hi) { return hi - lo != 0.f ? (p - lo) / (hi - lo) : 0.5f; };
    // Only bezier tracks are keyed, and any other track is left as it is. With bounds
    // (0,0)-(100,40), the point (25, 40) keys 0.25 and 1.
    if (auto* x = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("originX")))
        x->setKeyValue(frame, fraction(point.x, bounds.first.x, bounds.second.x));
    if (auto* y = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("originY")))
        y->setKeyValue(frame, fraction(point.y, bounds.first.y, bounds.second.y));
}

glm::vec2 meshDeformXformMotor::getSkinnedPt(int index) const
{
    return skinnedPointAt(skinnedPts, index);
}

void meshDeformXformMotor::reset()
{
    skinnedPts.assign(region ? 3 * static_cast<size_t>(std::max(region->getNumPts(), 0)) : 0, 0.f);
    const auto bounds = getRegionBounds();
    // The bounds are cached so that run does not rescan the rest points every frame.
    boundsMin = bounds.first;
    boundsMax = bounds.second;
    if (region)
        binder.build(*region);
    else
        binder.clear();
}

void meshDeformXformMotor::run()
{
    if (!region || !boneMap)
        return;
    const int32_t numPts = std::max(region->getNumPts(), 0);
    transformedPts.resize(numPts);
    // With bounds (0,0)-(100,40) and an origin of 0.5 and 0.5, the origin is (50, 20). With scaleX
    // 2 and no translation, rest point (60, 20) moves to (70, 20).
    const glm::vec2 origin(boundsMin.x + (boundsMax.x - boundsMin.x) * originX,
                           boundsMin.y + (boundsMax.y - boundsMin.y) * originY);
    for (int32_t i = 0; i < numPts; ++i) {
        const glm::vec2 r = region->getRestPt(i);
        transformedPts[i] = glm::vec2(origin.x + scaleX * (r.x - origin.x) + translateX,
                                      origin.y + scaleY * (r.y - origin.y) + translateY);
    }
    // skinnedPts, sized at reset, is passed to the binder along with the transformed points.
    binder.writePostDisplacements(*region, *boneMap, transformedPts, skinnedPts);
}

void meshDeformXformMotor::makeInterpolators(float frame)
{
    // Defaults leave the region unchanged: origin at the centre, scale 1, no translation.
    setInterpolator("originX", std::make_unique<bezierPathSplineInterpolator>(frame, 0.5f));
    setInterpolator("originY", std::make_unique<bezierPathSplineInterpolator>(frame, 0.5f));
    setInterpolator("scaleX", std::make_unique<bezierPathSplineInterpolator>(frame, 1.f));
    setInterpolator("scaleY", std::make_unique<bezierPathSplineInterpolator>(frame, 1.f));
    setInterpolator("translateX", std::make_unique<bezierPathSplineInterpolator>(frame, 0.f));
    setInterpolator("translateY", std::make_unique<bezierPathSplineInterpolator>(frame, 0.f));
}

void meshDeformXformMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformXformMotor");
}

void registerXformMotorTypes(meshBoneUtil::deformMotorTypeTable& table)
{
    // A single name is both installed and saved for this motor.
    table.add(
        meshBoneUtil::makeDeformMotorType<meshDeformXformMotor, meshDeformXformDataWorker>("meshDeformXformMotor"));
}

/*
 * Binds every rest point of the region to a 16-point rest cage around its bounds using mean-value
 * coordinates, then rebuilds the points each frame from the live cage with those weights. reset
 * lays out restCage, copies it into cage and computes the weights. Cage-point tracks write into
 * cage through onInterpolatorUpdated or sampleCagePoints, and run adds each weighted sum's offset
 * from its rest point to the local displacements. Until reset has run the cage is empty, so track
 * updates are dropped and makeInterpolators creates no tracks.
 */
#include "EngineCore/motors/deform/meshDeformMeanValueMotor.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/deformRegionPoints.h"
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"

#include <glm/geometric.hpp>

#include <memory>

meshDeformMeanValueMotor::meshDeformMeanValueMotor()
{
    setTypeName("meshDeformCageMotor");
    for (int i = 0; i < kCagePoints; ++i) {
        // 32 names in all, an X and a Y for each of the 16 cage points, each mapped to its index.
        cagePointByName[makePointPropertyName(i, true)] = i;
        cagePointByName[makePointPropertyName(i, false)] = i;
    }
}

std::string meshDeformMeanValueMotor::makePointPropertyName(int index, bool isX)
{
    // Example: index 3 and Y give "Point3Y".
    return "Point" + std::to_string(index) + (isX ? "X" : "Y");
}

void meshDeformMeanValueMotor::reset()
{
    const std::vector<glm::vec2> restPts = regionRestPoints(region);
    const auto box = getPointsBounds(restPts);
    const glm::vec2 lo = box.first, hi = box.second;
    // Example: bounds (0,0) to (40,20) give steps of 10 and 5, so point 0 is (40,20), 4 is (0,20),
    // 5 is (0,15), 8 is (0,0), 12 is (40,0) and 15 is (40,15).
    const float qx = (hi.x - lo.x) * 0.25f;
    const float qy = (hi.y - lo.y) * 0.25f;

    restCage.clear();
    for (int k = 4; k >= 0; --k)
        restCage.emplace_back(lo.x + k * qx, hi.y);
    for (int k = 3; k >= 1; --k)
        restCage.emplace_back(lo.x, lo.y + k * qy);
    for (int k = 0; k <= 4; ++k)
        restCage.emplace_back(lo.x + k * qx, lo.y);
    for (int k = 1; k <= 3; ++k)
        restCage.emplace_back(hi.x, lo.y + k * qy);
    // The live cage starts at rest; tracks move it only as they are updated afterward.
    cage = restCage;

    weights.assign(restPts.size(), {});
    for (size_t i = 0; i < restPts.size(); ++i) {
        // A box without width or height leaves some points on no edge the
        // coordinates can express; those follow the nearest cage point.
        if (!MeshCoords::genMeanValueCoords(restCage, restPts[i], weights[i])) {
            // The strict < keeps the lowest index on a tie.
            size_t nearest = 0;
            for (size_t k = 1; k < restCage.size(); ++k) {
                if (glm::length(restCage[k] - restPts[i]) < glm::length(restCage[nearest] - restPts[i]))
                    nearest = k;
            }
            weights[i].assign(restCage.size(), 0.f);
            weights[i][nearest] = 1.f;
        }
    }
}

void meshDeformMeanValueMotor::onInterpolatorUpdated(basicInterpolator* interp, const std::string& name)
{
    // Only the cage tracks move the cage: another track whose name ends in
    // X or Y is not a cage point.
    const auto it = cagePointByName.find(name);
    // Before reset the cage is empty, so every update is dropped here.
    if (it == cagePointByName.end() || it->second >= static_cast<int>(cage.size()))
        return;
    if (name.back() == 'X')
        cage[it->second].x = interp->getValue();
    else
        cage[it->second].y = interp->getValue();
}

void meshDeformMeanValueMotor::run()
{
    if (!region)
        return;
    std::vector<glm::vec2>& local = region->getLocalDisplacements();
    const size_t count = std::min({weights.size(), local.size(), static_cast<size_t>(region->getNumPts())});
    const size_t cageCount = cage.size();
    for (size_t i = 0; i < count; ++i) {
        // Each weights[i] is read once for every cage point.
        const float* w = weights[i].data();
        glm::vec2 p(0.f);
        for (size_t k = 0; k < cageCount; ++k)
            p += w[k] * cage[k];
        local[i] += p - region->getRestPt(static_cast<int>(i));
    }
}

const std::vector<glm::vec2>& meshDeformMeanValueMotor::sampleCagePoints(float frame)
{
    for (size_t i = 0; i < cage.size(); ++i) {
        const auto tracks = getPointInterpolators(static_cast<int>(i));
        if (tracks.first)
            cage[i].x = tracks.first->getValueAt(tracks.first->dt * frame);
        if (tracks.second)
            cage[i].y = tracks.second->getValueAt(tracks.second->dt * frame);
    }
    return cage;
}

std::pair<basicInterpolator*, basicInterpolator*> meshDeformMeanValueMotor::getPointInterpolators(int index) const
{
    return {getInterpolator(makePointPropertyName(index, true)), getInterpolator(makePointPropertyName(index, false))};
}

void meshDeformMeanValueMotor::makeInterpolators(float frame)
{
    // Sampling first makes each new single key hold the cage's shape at frame rather than the rest
    // cage; a point without tracks keys its current place.
    sampleCagePoints(frame);
    for (size_t i = 0; i < cage.size(); ++i) {
        setInterpolator(makePointPropertyName(static_cast<int>(i), true),
                        std::make_unique<bezierPathSplineInterpolator>(frame, cage[i].x));
        setInterpolator(makePointPropertyName(static_cast<int>(i), false),
                        std::make_unique<bezierPathSplineInterpolator>(frame, cage[i].y));
    }
}

void meshDeformMeanValueMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformMeanValueMotor");
}

void registerCageMotorTypes(meshBoneUtil::deformMotorTypeTable& table)
{
    // Registered under both names this class uses: the type name it is installed with and the JSON
    // type it writes.
    table.add(meshBoneUtil::makeDeformMotorType<meshDeformMeanValueMotor, meshDeformCageDataWorker>(
        "meshDeformCageMotor", "meshDeformMeanValueMotor"));
}

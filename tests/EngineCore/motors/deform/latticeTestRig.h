#pragma once
// A character of one triangulated lattice region on a one-bone skeleton, with
// a deform manager, for the tests and benchmarks of the deform motor kinds.
// Point (c, r) is region point r * cols + c at origin + (c * step.x, r *
// step.y); each cell is cut into two triangles. Every point weighs 1 on the
// bone "root", which runs from (0, 0) to (1, 0) at rest.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include <glm/glm.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace latticetest {

struct lattice {
    int cols;
    int rows;
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    meshBone root{"root", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f)};
    meshRenderBoneComposition composition;
    meshDeformMotorManager manager;

    lattice(int colsIn, int rowsIn, glm::vec2 origin = glm::vec2(0.f), glm::vec2 step = glm::vec2(1.f))
        : cols(colsIn), rows(rowsIn)
    {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                rest.insert(rest.end(), {origin.x + c * step.x, origin.y + r * step.y, 0.f});
                uvs.insert(uvs.end(), {static_cast<float>(c) / std::max(1, cols - 1),
                                       static_cast<float>(r) / std::max(1, rows - 1)});
            }
        }
        for (int r = 0; r + 1 < rows; ++r) {
            for (int c = 0; c + 1 < cols; ++c) {
                const uint32_t p = static_cast<uint32_t>(r * cols + c);
                const uint32_t up = p + static_cast<uint32_t>(cols);
                indices.insert(indices.end(), {p, p + 1, up + 1, p, up + 1, up});
            }
        }
        const int numPts = cols * rows;
        auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, numPts - 1, 0,
                                            static_cast<int>(indices.size()) - 1);
        region->setName("lattice");
        region->setTagId(7);
        region->getWeights()["root"] = std::vector<float>(numPts, 1.f);
        root.computeRestParentTransforms();
        composition.addRegion(region);
        composition.setRootBone(&root);
        composition.initBonesMap();
        composition.initRegionsMap();
        restPose();
    }

    meshRenderRegion* region() const { return composition.getRegions()[0].get(); }
    int numPts() const { return cols * rows; }
    glm::vec2 restPt(int i) const { return region()->getRestPt(i); }
    const glm::vec2& local(int i) const { return region()->getLocalDisplacements()[i]; }
    const glm::vec2& post(int i) const { return region()->getPostDisplacements()[i]; }

    void restPose()
    {
        root.resetToWorldRestPts();
        composition.updateAllTransforms(true);
    }
    // The bone turned by the angle (radians) about the origin.
    void turnBone(float angle)
    {
        root.setWorldStartPt(glm::vec4(0.f, 0.f, 0.f, 1.f));
        root.setWorldEndPt(glm::vec4(std::cos(angle), std::sin(angle), 0.f, 1.f));
        composition.updateAllTransforms(true);
    }

    // Installs a motor of the exchange type on the region at frame 0.
    template <typename Motor>
    Motor* install(const std::string& typeName)
    {
        std::string error;
        if (!meshBoneUtil::installDeformMotor(&manager, region(), &composition.getBonesMap(), typeName, error, 0.f))
            return nullptr;
        return dynamic_cast<Motor*>(manager.getMotorForRegion(region()));
    }
    // Reads a manager that vxtest::saveNode wrote into this lattice's manager
    // and binds its first motor to the region, as the document's owner does;
    // that motor as Motor, or null.
    template <typename Motor>
    Motor* readBound(const std::string& json)
    {
        dataExSerialize::baseNode doc(1, "test");
        if (!doc.readFromString(json) || !doc.getDocument().HasMember("node"))
            return nullptr;
        manager.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
        if (manager.getMotors().empty())
            return nullptr;
        meshDeformMotor* motor = manager.getMotors()[0].get();
        motor->setRegion(region());
        motor->setBoneMap(&composition.getBonesMap());
        return dynamic_cast<Motor*>(motor);
    }
    // What a bake does before its first frame.
    void startBake()
    {
        manager.resetMotorsToTime(0.f);
        manager.setTime(0.f);
        manager.setTimeDelta(1.f / 24.f);
    }
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            manager.step();
    }
    // The largest displacement length of the list.
    static float largest(const std::vector<glm::vec2>& list)
    {
        float out = 0.f;
        for (const glm::vec2& d : list)
            out = std::max(out, glm::length(d));
        return out;
    }
};

// Replaces the named track by a constant one keyed at frame 0.
inline void keyConstant(interpolatorManager& motor, const std::string& name, float value)
{
    motor.setInterpolator(name, std::make_unique<bezierPathSplineInterpolator>(0.f, value));
}

} // namespace latticetest

#pragma once
// Makes a region a soft body that trails its skinned pose: every region point
// is a particle of a position-based solver; one shape-matched body pulls the
// particles toward the region's current skinned shape, pinned points follow
// their skinned positions, gravity and the motor's force fields push the
// rest. Post displacement i = particle i - skinned point i.
//
// The only simulation motor: each run advances the state by one step, so
// single-frame evaluation skips it. Installed as "meshDeformPhysicsMotor",
// saved as "meshDeformSoftBodyMotor" with "deformable_resolution" and
// "constrained_indices" (ascending) after the base members.

#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/physics/pPhysicsSolver.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pPhysics {
class particleBody;
class posConstraint;
class springConstraint;
} // namespace pPhysics

class meshDeformPBDMotor : public meshDeformMotor {
public:
    struct spring {
        int32_t a = 0;
        int32_t b = 0;
        pPhysics::springConstraint* constraint = nullptr;  // owned by the solver
    };

    // Largest shape-matching grid read from a document.
    static constexpr int32_t kMaxDeformableResolution = 32;

    meshDeformPBDMotor();
    ~meshDeformPBDMotor() override;

    void onInterpolatorUpdated(basicInterpolator* interp, const std::string& name) override;
    void run() override;
    bool isSimulation() const override { return true; }
    // Rebuilds the whole simulation from the region's rest points; the next
    // run snaps every particle to the skinned pose.
    void reset() override;
    // "stiffness" 2000, "damping" 1, "gravity" 20, one key each at the frame.
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // Pins a region point; takes effect at the next reset. Pinning a point
    // that is already pinned keeps its current pin.
    void addConstrainedIndex(int32_t index);
    // Unpins at the next reset; until then the old pin holds its last target.
    void removeConstrainedIndex(int32_t index);
    bool hasConstrainedIndex(int32_t index) const { return pinnedPoints.count(index) != 0; }
    // ascending
    std::vector<int32_t> getConstrainedIndices() const;

    // Stretch springs along every triangle edge and bending springs across
    // every inner edge (a boundary edge gets no bending spring).
    void buildSpringConstraints();
    glm::vec2 getSkinnedPt(int index) const;

    float getStiffness() const { return stiffness; }
    float getDamping() const { return damping; }
    float getGravity() const { return gravity; }
    int32_t getDeformableResolution() const { return deformableResolution; }
    void setDeformableResolution(int32_t value) { deformableResolution = value; }
    pPhysics::solver& getSolver() { return solver; }
    const std::vector<spring>& getSprings() const { return springs; }
    const std::unordered_map<int32_t, std::vector<int32_t>>& getTriangleNeighbours() const
    {
        return triangleNeighbours;
    }

private:
    void addSpring(int32_t a, int32_t b);
    // region point numbers of triangle t, false when one is outside the region
    bool triangleLocal(int32_t t, int32_t local[3]) const;

    float stiffness = 100.f;
    // percent of velocity lost per step, kept within [1, 100]
    float damping = 1.f;
    // downward acceleration
    float gravity = 980.f;
    int32_t deformableResolution = 3;
    // region point index -> its pin (null until a reset makes it); ordered so
    // that saves list the indices the same way every time
    std::map<int32_t, pPhysics::posConstraint*> pinnedPoints;
    pPhysics::solver solver;
    pPhysics::particleBody* body = nullptr;  // owned by the solver
    // 3 floats per region point
    std::vector<float> skinnedPts;
    std::vector<glm::vec2> restShapePts;
    std::vector<spring> springs;
    std::set<std::pair<int32_t, int32_t>> springKeys;
    std::unordered_map<int32_t, std::vector<int32_t>> triangleNeighbours;
    bool firstRun = false;
};

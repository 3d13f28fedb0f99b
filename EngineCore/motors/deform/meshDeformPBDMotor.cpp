/*
 * Simulates a region as a soft body. reset rebuilds the solver from the region's rest points: one
 * particle per point, a neighbour list per triangle, a pin per listed index and one shape-matched
 * body over all particles. run skins the region, places the particles on the skinned pose the
 * first time, retargets the body and pins, adds force-field impulses, steps the solver and writes
 * particle minus skinned point into the post displacements. buildSpringConstraints adds springs on
 * top and needs a reset first, since it checks that the particle count matches the region. The
 * interpolator values are stored here and only read at the next run.
 */
#include "EngineCore/motors/deform/meshDeformPBDMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "EngineCore/motors/deform/deformRegionPoints.h"
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"
#include "EngineCore/motors/deform/meshDeformFlapMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/physics/pPhysicsParticleBody.h"

#include <algorithm>
#include <memory>
#include <numeric>

meshDeformPBDMotor::meshDeformPBDMotor()
{
    setTypeName("meshDeformPhysicsMotor");
    // The list this motor writes is the one the manager clears each step, so
    // a skipped simulation leaves no stale offsets behind.
    usePostDisplacements = true;
    const char* cls = "meshDeformPhysicsMotor";
    registerPropertyHelp(cls, "stiffness",
                         "Determines how stretchy the material is. Every increase in stiffness should also be "
                         "accompanied by an increasing in damping for stable results.",
                         "Any value > 0. Try 300 for loose material, 10000 for a very stiff result.");
    registerPropertyHelp(cls, "damping",
                         "Determines how quickly the system bleeds energy. Increase the damping value if you have an "
                         "unstable result or you want slower movement.",
                         "Any value > 0. Try small values of 10, 20 or 50 first.");
    registerPropertyHelp(cls, "gravity", "Determines how much gravity is affecting the system.",
                         "Any value >= 0. Set it to 0 to turn off gravity.");
}

meshDeformPBDMotor::~meshDeformPBDMotor() = default;

void meshDeformPBDMotor::onInterpolatorUpdated(basicInterpolator* interp, const std::string& name)
{
    if (name == "stiffness") {
        stiffness = interp->getValue();
    } else if (name == "damping") {
        // The solver keeps (100 - damping) / 100 of the velocity each step:
        // below 1 the motion would never settle, above 100 the factor turns
        // negative and the simulation flips back and forth and blows up.
        damping = clampFloat(interp->getValue(), 1.f, 100.f);
    } else if (name == "gravity") {
        gravity = interp->getValue();
    }
}

void meshDeformPBDMotor::addConstrainedIndex(int32_t index)
{
    // A second pin of the same point must not orphan the first one's solver
    // constraint, which would hold the point at its last target until the
    // next reset.
    pinnedPoints.emplace(index, nullptr);
}

void meshDeformPBDMotor::removeConstrainedIndex(int32_t index)
{
    pinnedPoints.erase(index);
}

// std::map iterates its keys in ascending order, so pins {7, 2, 5} come out as [2, 5, 7].
std::vector<int32_t> meshDeformPBDMotor::getConstrainedIndices() const
{
    std::vector<int32_t> out;
    out.reserve(pinnedPoints.size());
    for (const auto& entry : pinnedPoints)
        out.push_back(entry.first);
    return out;
}

glm::vec2 meshDeformPBDMotor::getSkinnedPt(int index) const
{
    return skinnedPointAt(skinnedPts, index);
}

// The index buffer holds mesh-wide point numbers, and the region's start index turns them into
// region point numbers: with start 100, entry 103 gives 3 and entry 99 gives -1, which fails. On
// failure the later entries of local are left unset.
bool meshDeformPBDMotor::triangleLocal(int32_t t, int32_t local[3]) const
{
    const int32_t first = region->getStartPtIndex();
    for (int k = 0; k < 3; ++k) {
        local[k] = static_cast<int32_t>(region->getLocalIndex(3 * t + k)) - first;
        if (local[k] < 0 || local[k] >= region->getNumPts())
            return false;
    }
    return true;
}

void meshDeformPBDMotor::reset()
{
    // The solver owns the springs, the body and the pins, so clearing it frees them all; the raw
    // pointers kept here must be nulled to match.
    solver.clear();
    body = nullptr;
    // The solver's clear deleted every pin.
    for (auto& entry : pinnedPoints)
        entry.second = nullptr;
    // A negative point count is treated as zero.
    const int32_t numPts = region ? std::max(region->getNumPts(), 0) : 0;
    skinnedPts.assign(3 * static_cast<size_t>(numPts), 0.f);
    springs.clear();
    springKeys.clear();

    triangleNeighbours.clear();
    const int32_t numTriangles = region ? region->getNumIndices() / 3 : 0;
    // Maps each index-buffer value to the triangles that use it, so neighbours are found without
    // comparing every pair of triangles.
    std::unordered_map<uint32_t, std::vector<int32_t>> trianglesOfPoint;
    for (int32_t t = 0; t < numTriangles; ++t)
        for (int k = 0; k < 3; ++k)
            trianglesOfPoint[region->getLocalIndex(3 * t + k)].push_back(t);
    // A neighbour is any triangle sharing at least one point, listed once: for triangles 0
    // (1,2,3), 1 (2,3,4) and 2 (4,5,6), triangle 1 gets {0, 2}.
    for (int32_t t = 0; t < numTriangles; ++t) {
        std::vector<int32_t>& neighbours = triangleNeighbours[t];
        for (int k = 0; k < 3; ++k) {
            for (int32_t other : trianglesOfPoint[region->getLocalIndex(3 * t + k)])
                if (other != t)
                    neighbours.push_back(other);
        }
        std::sort(neighbours.begin(), neighbours.end());
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    }

    std::vector<pPhysics::particle>& particles = solver.getParticles();
    // Particles start at the rest points; the first run moves them onto the skinned pose.
    particles.reserve(numPts);
    for (int32_t i = 0; i < numPts; ++i)
        particles.emplace_back(region->getRestPt(i));

    // Pins and the body are built only when the index count is a multiple of 3; otherwise the
    // particles exist but no body or pin pulls them.
    if (region && region->getNumIndices() % 3 == 0) {
        for (auto& entry : pinnedPoints) {
            // A pin outside the region keeps a null constraint, and run skips it.
            if (entry.first < 0 || entry.first >= numPts)
                continue;
            pPhysics::particle* p = &particles[entry.first];
            entry.second = new pPhysics::posConstraint(p, p->position);
            solver.addPosConstraint(entry.second);
        }
        std::vector<int> all(numPts);
        std::iota(all.begin(), all.end(), 0);
        body = new pPhysics::particleBody(all, &particles, deformableResolution);
        solver.addParticleBody(body);
    }
    // Sized here so that run fills it in place every frame.
    restShapePts.assign(numPts, glm::vec2(0.f));
    solver.prepare();
    firstRun = true;
}

void meshDeformPBDMotor::run()
{
    // A detached motor or one without a bone map writes nothing.
    if (!region || !boneMap)
        return;
    const int32_t numPts = std::max(region->getNumPts(), 0);
    std::vector<pPhysics::particle>& particles = solver.getParticles();
    // A region that changed since the last reset is not simulated until the
    // next one rebuilds the particles.
    if (static_cast<int32_t>(particles.size()) != numPts)
        return;

    // Damping 1 gives a kept-velocity factor of 0.99; gravity 20 gives an acceleration of (0,
    // -20).
    solver.damping = (100.f - damping) / 100.f;
    solver.gravity = glm::vec2(0.f, -gravity);

    // The region is skinned with both displacement lists off, so the skinned points hold no
    // offsets; the post list is then switched back on so that this motor's output is applied.
    region->setUseLocalDisplacements(false);
    region->setUsePostDisplacements(false);
    region->poseFinalPts(skinnedPts.data(), *boneMap);
    region->setUseLocalDisplacements(false);
    region->setUsePostDisplacements(true);

    // skinnedPts holds 3 floats per point; only the first two are read.
    auto skinned = [this](int32_t i) { return glm::vec2(skinnedPts[3 * i], skinnedPts[3 * i + 1]); };
    // Placing the particles on the skinned pose the first time stops the body from starting at the
    // rest pose and springing across to the skinned one.
    if (firstRun) {
        for (int32_t i = 0; i < numPts; ++i)
            particles[i].position = skinned(i);
        firstRun = false;
    }

    // The rest shapes follow the current skinned pose every run, so the body pulls toward the
    // animated shape, not the bind pose.
    for (int32_t i = 0; i < numPts; ++i)
        restShapePts[i] = skinned(i);
    if (body)
        body->computeRestShapes(restShapePts);
    // Springs get a hundredth of the stiffness (2000 gives 20), while the body weights take the
    // raw value.
    for (spring& s : springs)
        s.constraint->stiffness = stiffness / 100.f;
    if (body)
        body->setParticleWeights(stiffness);
    for (auto& entry : pinnedPoints) {
        if (entry.second)
            entry.second->target = skinned(entry.first);
    }

    // The step length comes from the manager through the flap motor's helper.
    const float timeDelta = meshDeformFlapMotor::stepLength(manager);
    // Impulses are added only when the motor lists force fields; without a manager the fields
    // pointer is null.
    if (!forceFieldIds.empty()) {
        const forceFieldMotorManager* fields = manager ? manager->getForceFieldMotorManager() : nullptr;
        for (int32_t i = 0; i < numPts; ++i) {
            const glm::vec2 force = forceFieldMotorManager::getForceAt(fields, particles[i].position, forceFieldIds);
            solver.addParticleImpulse(timeDelta, i, force);
        }
    }
    solver.step(timeDelta);

    // The shape-matched body pulls every particle after the pins were
    // applied; a pinned point is put back on its target so it follows its
    // skinned position exactly.
    for (const auto& entry : pinnedPoints) {
        if (entry.second) {
            particles[entry.first].position = entry.second->target;
            particles[entry.first].predicted = entry.second->target;
        }
    }

    // Only points referenced by a triangle and inside the post list are written, and the rest keep
    // their cleared value. A particle at (12, 5) over a skinned point at (10, 5) gives (2, 0).
    std::vector<glm::vec2>& post = region->getPostDisplacements();
    const int32_t numTriangles = region->getNumIndices() / 3;
    for (int32_t t = 0; t < numTriangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int32_t i = static_cast<int32_t>(region->getLocalIndex(3 * t + k)) - region->getStartPtIndex();
            if (i >= 0 && i < numPts && i < static_cast<int32_t>(post.size()))
                post[i] = particles[i].position - skinned(i);
        }
    }
}

void meshDeformPBDMotor::addSpring(int32_t a, int32_t b)
{
    // Both orders are checked, so an edge shared by two triangles gets one spring.
    if (springKeys.count({a, b}) || springKeys.count({b, a}))
        return;
    springKeys.insert({a, b});
    std::vector<pPhysics::particle>& particles = solver.getParticles();
    // The spring holds pointers into the particle vector, which reset filled to its reserved size.
    auto* constraint = new pPhysics::springConstraint(&particles[a], &particles[b]);
    solver.addConstraint(constraint);
    springs.push_back({a, b, constraint});
}

void meshDeformPBDMotor::buildSpringConstraints()
{
    // Without a reset matching the current region there are no particles to connect, and nothing
    // is added.
    if (!region || static_cast<int32_t>(solver.getParticles().size()) != region->getNumPts())
        return;
    const int32_t numTriangles = region->getNumIndices() / 3;
    int32_t p[3];
    // Calling this again adds no springs twice, because addSpring checks springKeys.
    for (int32_t t = 0; t < numTriangles; ++t) {
        if (!triangleLocal(t, p))
            continue;
        addSpring(p[0], p[1]);
        addSpring(p[0], p[2]);
        addSpring(p[1], p[2]);
    }
    int32_t q[3];
    // For each triangle, only the edge from its first to its second point is checked for a
    // triangle across it.
    for (int32_t t = 0; t < numTriangles; ++t) {
        if (!triangleLocal(t, p))
            continue;
        const int32_t a = p[0], b = p[1], c = p[2];
        for (int32_t other : triangleNeighbours[t]) {
            if (!triangleLocal(other, q))
                continue;
            const bool hasA = q[0] == a || q[1] == a || q[2] == a;
            const bool hasB = q[0] == b || q[1] == b || q[2] == b;
            if (!hasA || !hasB)
                continue;
            // The neighbour across the edge a-b: a bending spring from c to its
            // opposite point. A boundary edge has none and gets no spring.
            const int32_t d = q[0] != a && q[0] != b ? q[0] : (q[1] != a && q[1] != b ? q[1] : q[2]);
            // d equal to c means the neighbour repeats this triangle's points, so no spring is
            // added.
            if (d != c)
                addSpring(c, d);
            // Only the first neighbour across the edge is used.
            break;
        }
    }
    // The solver is prepared again so it takes in the springs just added.
    solver.prepare();
}

void meshDeformPBDMotor::makeInterpolators(float frame)
{
    setInterpolator("stiffness", std::make_unique<bezierPathSplineInterpolator>(frame, 2000.f));
    setInterpolator("damping", std::make_unique<bezierPathSplineInterpolator>(frame, 1.f));
    setInterpolator("gravity", std::make_unique<bezierPathSplineInterpolator>(frame, 20.f));
}

void meshDeformPBDMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    // The type is saved under a different name from the one the motor installs itself with; the
    // factory accepts both.
    setType("meshDeformSoftBodyMotor");
}

void meshDeformPBDMotor::dataWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataWrite(doc);
    // Written after the base members.
    dataExSerialize::writeInt(doc, getJsonValue(), "deformable_resolution", deformableResolution);
    dataExSerialize::writeIntArray(doc, getJsonValue(), "constrained_indices", getConstrainedIndices());
}

void meshDeformPBDMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    meshDeformMotor::dataReadBack(doc, value);
    // The body cuts its bounds into resolution x resolution regions: a count
    // from the file is kept to a size the solver can hold.
    deformableResolution =
        std::min(std::max(dataExSerialize::readInt(value, "deformable_resolution"), 1), kMaxDeformableResolution);
    // Loaded pins replace the held ones and stay null until the next reset builds them.
    pinnedPoints.clear();
    for (int32_t index : dataExSerialize::readIntArray(value, "constrained_indices"))
        pinnedPoints.emplace(index, nullptr);
}

void registerSoftBodyMotorTypes(meshBoneUtil::deformMotorTypeTable& table)
{
    table.add(meshBoneUtil::makeDeformMotorType<meshDeformPBDMotor, meshDeformPhysicsDataWorker>(
        "meshDeformPhysicsMotor", "meshDeformSoftBodyMotor"));
}

/*
 * Simulates a bone chain as planar bending physics in one of two modes. setupFromBones picks the
 * simulated points (the joint points for the plain motor, the curve control points for the smooth
 * one), and initPhysicsState derives rest lengths, rest-shape coordinates, segment states and
 * particles from them. run then steps the physics and places the bones on the joints. Stability
 * mode integrates one angle per segment, driven by gravity torque and a spring toward the rest
 * shape, and then restores segment lengths. Motion mode integrates particles under gravity,
 * stretch springs, a pull toward the rest shape and optional force fields.
 */
#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBendPhysicsDataWorkers.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshPinRopePhysicsMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// Unit vector of v, or zero for a (near) zero-length v: two coincident joint
// points then give no direction, no force and no rotation instead of NaN.
glm::vec3 safeUnit(const glm::vec3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 1e-12f ? v / len : glm::vec3(0.f);
}

// Rotates u by 90° counterclockwise in the XY plane and keeps z.
glm::vec3 perp(const glm::vec3& u) { return glm::vec3(-u.y, u.x, u.z); }

// Rotates v by a radians about the z axis.
glm::vec3 rotateXY(const glm::vec3& v, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return glm::vec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

float dot3(const glm::vec3& a, const glm::vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length3(const glm::vec3& v) { return std::sqrt(dot3(v, v)); }

} // namespace

// ---- meshBendPhysicsMotor ----------------------------------------------------------

meshBendPhysicsMotor::meshBendPhysicsMotor()
{
    setTypeName("meshBendPhysicsMotor");
    // The setters are keyed by the channel names that the motor-type table below declares.
    addSetter("stiffness", this, &meshBendPhysicsMotor::setStiffness);
    addSetter("stretchStiffness", this, &meshBendPhysicsMotor::setStretchStiffness);
    addSetter("damping", this, &meshBendPhysicsMotor::setDamping);
    addSetter("gravityFactor", this, &meshBendPhysicsMotor::setGravityFactor);
    addSetter("fadeStiffnessRatio", this, &meshBendPhysicsMotor::setFadeStiffnessRatio);

    registerBendPropertyHelp("meshBendPhysicsMotor");
}

void meshBendPhysicsMotor::registerBendPropertyHelp(const std::string& cls)
{
    registerPropertyHelp(cls, "stiffness",
                         "Determines how bendable the material is. Every increase in stiffness should also be "
                         "accompanied by an increasing in damping for stable results.",
                         "Any value > 0. Try 10 for loose material, 100 for a very stiff result.");
    registerPropertyHelp(cls, "stretchStiffness",
                         "Determines how stretchy the material is. Every increase in stiffness should also be "
                         "accompanied by an increasing in damping for stable results.",
                         "Any value > 0. Try 10 for loose material, 100 for a very stiff result.");
    registerPropertyHelp(cls, "damping",
                         "Determines how quickly the system bleeds energy. Increase the damping value if you have an "
                         "unstable result or you want slower movement.",
                         "Any value > 0. Try small values of 1, 2 or 5 first.");
    registerPropertyHelp(cls, "gravityFactor", "Determines how much gravity is affecting the system.",
                         "Any value >= 0. Set it to 0 to turn off gravity.");
}

void meshBendPhysicsMotor::setDamping(basicInterpolator* interp)
{
    // user damping in percent of velocity lost per step; 100 and above would
    // stop the chain dead, so the retention never reaches 0
    float retention = (100.f - interp->getValue()) / 100.f;
    if (retention < 0.f) {
        retention = 0.001f;
    } else if (retention > 1.f) {
        retention = 1.f;
    }
    dampingFactor = retention;
}

void meshBendPhysicsMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    // simulatedPoints must point at the filled point list before initPhysicsState dereferences it.
    simulatedPoints = &jointPoints;
    initPhysicsState();
}

void meshBendPhysicsMotor::run()
{
    if (bones.size() < 2) {
        return;
    }
    runPhysics();
    placeBonesOnJoints();
}

void meshBendPhysicsMotor::initPhysicsState()
{
    const std::vector<glm::vec3>& P = *simulatedPoints;
    const size_t n = P.size();

    restLengths.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
        restLengths.push_back(length3(P[i + 1] - P[i]));
    }
    segmentStates.assign(n > 0 ? n - 1 : 0, bendSegmentState());

    restShapeCoords.clear();
    if (n >= 2) {
        // Entry 0 is the first segment's length along its own axis. Entry k holds P[k+1] - P[k-1]
        // in the frame of segment k-1 (along u, then perp(u)). For points (0,0), (1,0), (3,0) this
        // gives (1,0) and (3,0), n - 1 entries in all, as runPhysics checks.
        restShapeCoords.emplace_back(restLengths[0], 0.f);
        for (size_t k = 1; k + 1 < n; ++k) {
            const glm::vec3 u = safeUnit(P[k] - P[k - 1]);
            const glm::vec3 d = P[k + 1] - P[k - 1];
            restShapeCoords.emplace_back(dot3(u, d), dot3(perp(u), d));
        }
    }

    particles.assign(n, bendParticle());
    particleRestLengths.assign(n, 0.f);
    for (size_t i = 0; i < n; ++i) {
        particles[i].previous = P[i];
        particles[i].position = P[i];
        // Only particle 0 is pinned; motionStep also re-anchors it each step.
        particles[i].pinned = (i == 0);
        if (i > 0) {
            particleRestLengths[i] = length3(P[i] - P[i - 1]);
        }
    }
    // The next motion step snaps points to their rest targets through settlePoint.
    firstRun = true;
}

glm::vec3 meshBendPhysicsMotor::anchorStart() const
{
    const meshBone* first = bones.front();
    // The anchors are the first bone's rest points in its parent's world space, so the chain's
    // root follows the parent.
    return glm::vec3(first->getParentWorldMat() * first->getLocalRestStartPt());
}

glm::vec3 meshBendPhysicsMotor::anchorEnd() const
{
    const meshBone* first = bones.front();
    return glm::vec3(first->getParentWorldMat() * first->getLocalRestEndPt());
}

glm::vec3 meshBendPhysicsMotor::scaledGravity() const
{
    // Without a manager, gravity is (0, -980), scaled by gravityScale.
    const glm::vec2 g = manager ? manager->getGravity() : glm::vec2(0.f, -980.f);
    return glm::vec3(g.x, g.y, 0.f) * gravityScale;
}

float meshBendPhysicsMotor::halfStepSquared() const
{
    // For a step of 1/24, half is 1/48 and the result is about 0.000434.
    const float step = manager ? manager->getTimeStep() : 1.f / 24.f;
    const float half = step * 0.5f;
    return half * half;
}

// Needs j >= 2: the target is built from points j-2 and j-1 and restShapeCoords[j - 1].
glm::vec3 meshBendPhysicsMotor::restShapeTarget(const std::vector<glm::vec3>& points, int j) const
{
    const glm::vec3 u = safeUnit(points[j - 1] - points[j - 2]);
    const glm::vec2& coords = restShapeCoords[j - 1];
    return points[j - 2] + u * coords.x + perp(u) * coords.y;
}

glm::vec2 meshBendPhysicsMotor::fieldForceAt(const glm::vec3& point) const
{
    const forceFieldMotorManager* fields = manager ? manager->getForceFieldMotorManager() : nullptr;
    // With no manager, no field manager or no field ids, the force is zero.
    if (!fields || forceFieldIds.empty()) {
        return glm::vec2(0.f);
    }
    return fields->getForceAt(glm::vec2(point.x, point.y), forceFieldIds);
}

void meshBendPhysicsMotor::runPhysics()
{
    // a step before any set-up, or state left from another chain, has nothing
    // consistent to move
    if (!simulatedPoints || bones.empty() || simulatedPoints->size() < 2 ||
        particles.size() != simulatedPoints->size() || restShapeCoords.size() + 1 != simulatedPoints->size()) {
        return;
    }
    // Any mode other than 0 or 1 leaves the points unmoved.
    if (physicsMode == 0) {
        stabilityStep();
    } else if (physicsMode == 1) {
        motionStep();
    }
}

void meshBendPhysicsMotor::stabilityStep()
{
    std::vector<glm::vec3>& P = *simulatedPoints;
    const int n = int(P.size());
    const glm::vec3 S = anchorStart();
    const glm::vec3 E = anchorEnd();
    const glm::vec3 G = scaledGravity();
    const float h = halfStepSquared();

    P[0] = S;
    // the first segment already carries one factor of the ratio
    float segmentStiffness = stiffness;
    // With stiffness 50 and a ratio of 0.5, three segments get 25, 12.5 and 6.25.
    for (bendSegmentState& state : segmentStates) {
        segmentStiffness *= fadeStiffnessRatio;
        state.stiffness = segmentStiffness;
        state.damping = dampingFactor;
    }

    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j + 1 < n; ++j) {
            bendSegmentState& state = segmentStates[j];
            state.torque = 0.f;
            const glm::vec3 a = safeUnit(P[j + 1] - P[j]);
            // Gravity's torque is its component perpendicular to the segment.
            state.torque += dot3(G, perp(a));

            glm::vec3 origin, target;
            // Segment 0 swings from anchor S toward anchor E, and its spring pulls the angle back
            // to 0. Later segments turn about P[j] toward the rest-shape target, with a torque
            // equal to the signed angle between the current and target directions times the
            // stiffness.
            if (j == 0) {
                origin = S;
                target = E;
                state.torque -= state.stiffness * state.angle;
            } else {
                origin = P[j];
                const glm::vec3 u = safeUnit(P[j] - P[j - 1]);
                target = P[j - 1] + u * restShapeCoords[j].x + perp(u) * restShapeCoords[j].y;
                const glm::vec3 d = safeUnit(target - origin);
                // Clamping keeps acos defined when rounding pushes the dot product past ±1.
                const float theta = std::acos(std::max(-1.f, std::min(1.f, dot3(a, d))));
                state.torque += (a.x * d.y - a.y * d.x) * theta * state.stiffness;
            }

            // The step adds the damped velocity and the torque's acceleration: for an angle of
            // 0.1, a previous angle of 0.08, damping 0.9 and no torque, the new angle is 0.1 + 0.9
            // * 0.02 = 0.118.
            const float newAngle =
                state.angle + state.damping * ((state.angle - state.previousAngle) + state.torque * h / state.inertia);
            state.previousAngle = state.angle;
            state.angle = newAngle;
            // The next point is the target rotated about the origin by the accumulated angle.
            P[j + 1] = origin + rotateXY(target - origin, state.angle);
        }
        // Walking from the root, each segment is scaled back to its rest length, so a correction
        // carries down the chain.
        for (int i = 0; i + 1 < n; ++i) {
            P[i + 1] = P[i] + safeUnit(P[i + 1] - P[i]) * restLengths[i];
        }
    }
}

void meshBendPhysicsMotor::motionStep()
{
    std::vector<glm::vec3>& P = *simulatedPoints;
    const int n = int(P.size());
    const glm::vec3 S = anchorStart();
    const glm::vec3 E = anchorEnd();
    const glm::vec3 G = scaledGravity();
    const float h = halfStepSquared();

    anchorFirstParticle(S);

    // Every processed j adds the fields' force at every particle. A particle
    // does not move until its own j integrates it, and forces added after that
    // are cleared by the next pass unused, so particle j integrates with j
    // copies of the force at its position: j - 1 added before its own terms
    // and one after them. The force is sampled once per particle and pass.
    const forceFieldMotorManager* fields = manager ? manager->getForceFieldMotorManager() : nullptr;
    const bool withFields = fields && !forceFieldIds.empty();
    std::vector<glm::vec2> fieldForce;

    // loaded once per step and shrinking through both passes
    float r = reactionFactor;
    for (int pass = 0; pass < 2; ++pass) {
        // Forces are rebuilt from zero on each pass.
        clearParticleForces();
        if (withFields) {
            fieldForce.assign(size_t(n), glm::vec2(0.f));
            // Particle 0 is anchored, so its force is never sampled; the others are sampled at
            // their positions at the start of the pass.
            for (int k = 1; k < n; ++k) {
                fieldForce[k] = fieldForceAt(particles[k].position);
            }
        }
        for (int j = 1; j < n; ++j) {
            bendParticle& pj = particles[j];
            pj.damping = dampingFactor;
            if (withFields) {
                for (int copy = 1; copy < j; ++copy) {
                    pj.force.x += fieldForce[j].x;
                    pj.force.y += fieldForce[j].y;
                }
            }
            pj.force += G;

            addStretchForce(j, r);

            // Particle 1 is pulled toward anchor E; later ones are pulled toward a target built
            // from points already updated earlier in this pass.
            const glm::vec3 target = (j == 1) ? E : restShapeTarget(P, j);
            pj.force -= (pj.position - target) * stiffness;
            if (withFields) {
                pj.force.x += fieldForce[j].x;
                pj.force.y += fieldForce[j].y;
            }

            pj.integrate(h);
            settlePoint(j, target);
            // With a reactionFactor of 0.5, the reactions over two passes of three points use 0.5,
            // 0.25, 0.125 and 0.0625.
            r *= reactionFactor;
        }
    }
    // Later steps copy particle positions into the points instead of snapping to targets.
    firstRun = false;
}

void meshBendPhysicsMotor::anchorFirstParticle(const glm::vec3& S)
{
    (*simulatedPoints)[0] = S;
    // Setting both previous and position places particle 0 at S on each step.
    particles[0].previous = S;
    particles[0].position = S;
}

void meshBendPhysicsMotor::clearParticleForces()
{
    for (bendParticle& p : particles) {
        p.force = glm::vec3(0.f);
    }
}

void meshBendPhysicsMotor::addStretchForce(int j, float r)
{
    bendParticle& pj = particles[j];
    bendParticle& prev = particles[j - 1];
    // With L = 12, a rest length of 10, stretchStiffness 50 and r = 0.5, pj gets -100 along u and
    // the previous particle gets +50.
    const glm::vec3 d = pj.position - prev.position;
    const float L = length3(d);
    // Coincident particles give no direction and so no stretch force.
    const glm::vec3 u = L > 1e-12f ? d / L : glm::vec3(0.f);
    const float e = L - particleRestLengths[j];
    pj.force -= u * stretchStiffness * e;
    prev.force += u * stretchStiffness * r * e;
}

void meshBendPhysicsMotor::settlePoint(int j, const glm::vec3& target)
{
    bendParticle& pj = particles[j];
    std::vector<glm::vec3>& P = *simulatedPoints;
    // On the first run the particle is reset to the current point, dropping its integration, and
    // the point snaps to its target; afterwards the point follows the particle.
    if (firstRun) {
        pj.previous = P[j];
        pj.position = P[j];
        P[j] = target;
    } else {
        P[j] = pj.position;
    }
}

void meshBendPhysicsMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshBendPhysicsMotor"); }

void meshBendPhysicsMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    // The mode is written after the base motor's data.
    dataExSerialize::writeInt(doc, jsonValue, "physics_mode", physicsMode);
}

void meshBendPhysicsMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                                        const std::vector<meshBone*>& allBones)
{
    meshBonesMotor::dataReadBack(doc, value, allBones);
    // The saved mode is read against the same two choices the option worker offers, with 0 given
    // as the default.
    physicsMode = readChoiceMember(value, "physics_mode", bendPhysicsModeDataWorker::physicsModeChoices(), 0,
                                   "meshBendPhysicsMotor::dataReadBack()");
}

// ---- meshSmoothBendPhysicsMotor --------------------------------------------------------

meshSmoothBendPhysicsMotor::meshSmoothBendPhysicsMotor() { setTypeName("meshSmoothBendPhysicsMotor"); }

// The curve parameters must be built before the control points are simulated and before
// initPhysicsState reads them.
void meshSmoothBendPhysicsMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    buildCurveParams();
    simulatedPoints = &curveControlPoints;
    initPhysicsState();
}

void meshSmoothBendPhysicsMotor::run()
{
    if (bones.size() < 2) {
        return;
    }
    runPhysics();
    // The joints are refitted to the simulated curve before the bones are placed on them.
    fitJointsToCurve();
    placeBonesOnJoints();
}

void meshSmoothBendPhysicsMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshSmoothBendPhysicsMotor"); }

// ---- Motor-type table ---------------------------------------------------------------------

void registerPhysicsMotorTypes(meshBoneUtil::boneMotorTypeTable& table)
{
    using namespace meshBoneUtil;
    const std::string twoBones = "You need at least 2 bones to install this motor!";

    // Each type gives its default channels: a fadeStiffnessRatio of 1 keeps every segment at full
    // stiffness, while 0.5 halves it per segment.
    boneMotorType bend;
    bend.typeName = "meshBendPhysicsMotor";
    bend.make = [] { return std::make_unique<meshBendPhysicsMotor>(); };
    bend.minBones = 2;
    bend.shortChainMessage = twoBones;
    // Only the plain bend type gets mode 1, "Motion", at install; the smooth type sets no mode
    // here.
    bend.setOption = [](meshBonesMotor* motor) { static_cast<meshBendPhysicsMotor*>(motor)->setPhysicsMode(1); };
    bend.channels = {constantChannel("stiffness", 50.f), constantChannel("stretchStiffness", 50.f),
                     constantChannel("damping", 10.f), constantChannel("gravityFactor", 0.01f),
                     constantChannel("fadeStiffnessRatio", 1.f)};
    table.add(std::move(bend));

    boneMotorType smooth;
    smooth.typeName = "meshSmoothBendPhysicsMotor";
    smooth.make = [] { return std::make_unique<meshSmoothBendPhysicsMotor>(); };
    smooth.minBones = 2;
    smooth.shortChainMessage = twoBones;
    smooth.channels = {constantChannel("stiffness", 50.f), constantChannel("damping", 10.f),
                       constantChannel("stretchStiffness", 50.f), constantChannel("gravityFactor", 0.01f),
                       constantChannel("fadeStiffnessRatio", 0.5f)};
    table.add(std::move(smooth));

    boneMotorType rope;
    rope.typeName = "meshPinRopePhysicsMotor";
    rope.make = [] { return std::make_unique<meshPinRopePhysicsMotor>(); };
    // The pin channels start from the last bone's rest end point, using components 0 and 1.
    rope.minBones = 3;
    rope.shortChainMessage = "You need at least 3 bones to install this motor!";
    rope.channels = {constantChannel("stiffness", 1.f),          constantChannel("damping", 10.f),
                     constantChannel("stretchStiffness", 50.f),  constantChannel("gravityFactor", 0.01f),
                     constantChannel("fadeStiffnessRatio", 0.5f), lastBoneRestEndChannel("pinX", 0),
                     lastBoneRestEndChannel("pinY", 1)};
    table.add(std::move(rope));
}

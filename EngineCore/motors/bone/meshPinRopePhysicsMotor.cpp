/*
 * Runs the pin rope motor. Set-up turns the bones into bend particles, pins both ends and puts one
 * translate handle on the last joint; each run then does two force passes and snaps the last two
 * joints onto the pin. Setters copy the pin from the pinX and pinY channels, and the GUI methods
 * read the handle from those channels or key it back into them. setupFromBones must come before
 * run: ropeStep does nothing unless particles, joint points and rest shape coordinates line up.
 */
#include "EngineCore/motors/bone/meshPinRopePhysicsMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <cmath>

meshPinRopePhysicsMotor::meshPinRopePhysicsMotor()
{
    setTypeName("meshPinRopePhysicsMotor");
    physicsMode = 1;
    // With a factor of 1, r in ropeStep stays 1 for every particle, so each stretch reaction is
    // passed back in full.
    reactionFactor = 1.f;
    addSetter("pinX", this, &meshPinRopePhysicsMotor::setPinX);
    addSetter("pinY", this, &meshPinRopePhysicsMotor::setPinY);

    const std::string cls = "meshPinRopePhysicsMotor";
    registerPropertyHelp(cls, "pinX", "Determines the target point in X", "Any value .");
    registerPropertyHelp(cls, "pinY", "Determines the target point in Y", "Any value .");
    registerBendPropertyHelp(cls);
}

void meshPinRopePhysicsMotor::collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                                              const std::vector<std::pair<float, float>>& yKeys)
{
    meshBoneUtil::setChannelKeys(this, "pinX", xKeys);
    meshBoneUtil::setChannelKeys(this, "pinY", yKeys);
    for (const char* name : {"pinX", "pinY"}) {
        // Only Bezier path curves get their frame table rebuilt; any other interpolator kind is
        // left as setChannelKeys set it.
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(name))) {
            curve->rebuildFrameTable();
        }
    }
}

void meshPinRopePhysicsMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    // The simulation works on jointPoints itself, so ropeStep's writes to P change the joint
    // points directly.
    simulatedPoints = &jointPoints;
    initPhysicsState();
    // The empty check keeps front() and back() off an empty particle list.
    if (!particles.empty()) {
        particles.front().pinned = true;
        particles.back().pinned = true;
    }
    clearGuiNodes();
    // Set-up makes only one handle. It is indexed to the last joint point, named after the last
    // bone and starts where that joint lies.
    if (!jointPoints.empty() && !bones.empty()) {
        auto node = std::make_unique<meshBoneGuiTranslateNode>();
        node->index = int32_t(jointPoints.size()) - 1;
        node->name = bones.back()->getName();
        node->position = jointPoints.back();
        guiNodes.push_back(std::move(node));
    }
}

void meshPinRopePhysicsMotor::run()
{
    // With fewer than two bones, the step and the bone placement are both skipped.
    if (bones.size() < 2) {
        return;
    }
    ropeStep();
    placeBonesOnJoints();
}

void meshPinRopePhysicsMotor::ropeStep()
{
    // Needs one particle per point and one rest shape coordinate per gap between points. For
    // example, 4 joints need 4 particles and 3 rest coordinates. Any mismatch skips the whole
    // step.
    if (!simulatedPoints || simulatedPoints->size() < 2 || particles.size() != simulatedPoints->size() ||
        restShapeCoords.size() + 1 != simulatedPoints->size()) {
        return;
    }
    std::vector<glm::vec3>& P = *simulatedPoints;
    const int n = int(particles.size());
    const glm::vec3 S = anchorStart();
    const glm::vec3 E = anchorEnd();
    const glm::vec3 G = scaledGravity();
    const float h = halfStepSquared();

    anchorFirstParticle(S);

    float r = reactionFactor;
    // Each pass clears forces, gathers them for particles 1 to n-1, and only then integrates those
    // particles in a second loop; particle 0 is only placed by anchorFirstParticle.
    for (int pass = 0; pass < 2; ++pass) {
        clearParticleForces();
        for (int j = 1; j < n; ++j) {
            bendParticle& pj = particles[j];
            pj.damping = dampingFactor;
            pj.force += G;

            addStretchForce(j, r);
            // r compounds across particles and both passes. With reactionFactor 0.5, the first
            // stretch would use 0.5, the next 0.25, and so on.
            r *= reactionFactor;

            // Particle 1 is pulled towards the end anchor and the others towards their rest shape
            // targets, by stiffness times their offset from the target.
            const glm::vec3 target = (j == 1) ? E : restShapeTarget(P, j);
            pj.force -= (pj.position - target) * stiffness;
            settlePoint(j, target);
        }
        for (int j = 1; j < n; ++j) {
            particles[j].integrate(h);
        }
    }
    firstRun = false;

    // Whatever the passes computed for the last joint is overridden by the pin.
    const glm::vec3 pin(pinX, pinY, 0.f);
    P[n - 1] = pin;
    particles[n - 1].position = pin;
    particles[n - 1].previous = pin;
    const glm::vec3 toPin = pin - particles[n - 2].position;
    const float dist = std::sqrt(toPin.x * toPin.x + toPin.y * toPin.y + toPin.z * toPin.z);
    // a particle exactly on the pin has no direction to keep; it stays there
    const glm::vec3 dir = dist > 1e-12f ? toPin / dist : glm::vec3(0.f);
    // Places the joint before the pin one rest length from it, along the line to where it was. For
    // example, pin (10,0), particle (7,4), rest length 2: dist is 5, dir is (0.6,-0.8), so before
    // is (8.8,1.6).
    const glm::vec3 before = pin - dir * particleRestLengths[n - 1];
    P[n - 2] = before;
    particles[n - 2].position = before;
    particles[n - 2].previous = before;
}

void meshPinRopePhysicsMotor::storeGuiNode(int index, float time)
{
    // A bad index or a handle that is not a translate node stores nothing.
    if (index < 0 || index >= int(guiNodes.size())) {
        return;
    }
    const auto* node = dynamic_cast<const meshBoneGuiTranslateNode*>(guiNodes[index].get());
    if (!node) {
        return;
    }
    const float values[2] = {node->position.x, node->position.y};
    const char* names[2] = {"pinX", "pinY"};
    for (int axis = 0; axis < 2; ++axis) {
        basicInterpolator* interp = getInterpolator(names[axis]);
        // A constant channel takes the value whatever the frame; a Bezier curve gets a key at the
        // frame; any other kind is left unchanged.
        if (auto* constant = dynamic_cast<constantInterpolator*>(interp)) {
            constant->setValue(values[axis]);
        } else if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(interp)) {
            curve->setKeyValue(time, values[axis]);
        }
    }
}

void meshPinRopePhysicsMotor::updateGuiNodes(float time)
{
    auto* curveX = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("pinX"));
    auto* curveY = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("pinY"));
    if (!curveX || !curveY || guiNodes.empty()) {
        return;
    }
    // Only the last handle moves. Each curve is sampled at the frame scaled by its own dt.
    guiNodes.back()->position =
        glm::vec3(curveX->getValueAt(time * curveX->dt), curveY->getValueAt(time * curveY->dt), 0.f);
}

void meshPinRopePhysicsMotor::transformNodeKeys(bool flag1, bool flag2, bool flag3, bool flag4, float time,
                                                float amount)
{
    auto* curveX = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("pinX"));
    auto* curveY = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("pinY"));
    if (!curveX || !curveY) {
        return;
    }
    const float x = curveX->getValueAt(time * curveX->dt);
    const float y = curveY->getValueAt(time * curveY->dt);
    // For example, amount 4 nudges by 1. The current value is read at time times dt, but the key
    // is written at time.
    const float nudge = 0.25f * amount;
    if (flag1) {
        curveX->setKeyValue(time, x - nudge);
    } else if (flag2) {
        curveX->setKeyValue(time, x + nudge);
    } else if (flag3) {
        curveY->setKeyValue(time, y + nudge);
    } else if (flag4) {
        curveY->setKeyValue(time, y - nudge);
    }
}

void meshPinRopePhysicsMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshPinRopePhysicsMotor"); }

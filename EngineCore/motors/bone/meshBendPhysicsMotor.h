#pragma once
// Bend physics: a chain of at least two bones hangs, swings and springs back
// like a bendable strip under gravity. meshBendPhysicsMotor simulates one
// point per joint; meshSmoothBendPhysicsMotor simulates the three control
// points of a curve through the chain and lays the joints along it.
//
// Physics mode 0 ("Stability") gives every segment an angle with its own
// spring towards the rest shape; mode 1 ("Motion") makes every point a
// particle pulled by stretch springs, a spring towards its rest-shape target,
// gravity and (bend motor only) the force fields the motor lists. Any other
// mode leaves the points where they are.
//
// Both steps run two damped Verlet passes per frame with h = (timeStep / 2)^2;
// damping is a velocity-retention factor. The first bone's parent anchors the
// chain: S and E are where the first bone would start and end if it kept its
// rest pose relative to its posed parent. Physics state is never saved; the
// rest shape is rebuilt at every set-up.

#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace meshBoneUtil {
class boneMotorTypeTable;
}

// Adds the bend, smooth bend and pin rope types to the motor-type table.
void registerPhysicsMotorTypes(meshBoneUtil::boneMotorTypeTable& table);

// Angular state of one segment (Stability mode).
struct bendSegmentState {
    // radians, rotation of the segment away from its rest-shape direction
    float angle = 0.f;
    float previousAngle = 0.f;
    float torque = 0.f;
    float inertia = 1.f;
    float stiffness = 0.f;
    float damping = 0.9f;
};

// One simulated point (Motion mode and the pin rope).
struct bendParticle {
    glm::vec3 previous{0.f};
    glm::vec3 position{0.f};
    glm::vec3 force{0.f};
    float damping = 0.9f;
    // never integrated
    bool pinned = false;

    // One damped Verlet step, h = (timeStep / 2)^2; a pinned particle stays.
    void integrate(float h)
    {
        if (!pinned) {
            const glm::vec3 next = position + (position - previous) * damping + force * h;
            previous = position;
            position = next;
        }
    }
};

class meshBendPhysicsMotor : public meshBonesMotor {
public:
    meshBendPhysicsMotor();
    ~meshBendPhysicsMotor() override = default;

    int getRequiredBoneCount() const override { return 2; }
    // Base set-up, then the physics state from the joint points.
    void setupFromBones() override;
    // runPhysics, then the bones are placed on the joints.
    void run() override;
    bool isPhysicsMotor() const override { return true; }
    bool usesGravity() const override { return true; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // Base write, then "physics_mode".
    void dataWrite(rapidjson::Document& doc) override;
    // Base read, then "physics_mode" (0 with the reader's warning when absent).
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                      const std::vector<meshBone*>& allBones) override;

    int getPhysicsMode() const { return physicsMode; }
    void setPhysicsMode(int mode) { physicsMode = mode; }

    float getStiffness() const { return stiffness; }
    float getDampingFactor() const { return dampingFactor; }
    float getGravityScale() const { return gravityScale; }
    float getFadeStiffnessRatio() const { return fadeStiffnessRatio; }
    float getStretchStiffness() const { return stretchStiffness; }
    float getReactionFactor() const { return reactionFactor; }
    bool isFirstRun() const { return firstRun; }
    const std::vector<float>& getRestLengths() const { return restLengths; }
    const std::vector<bendSegmentState>& getSegmentStates() const { return segmentStates; }
    const std::vector<bendParticle>& getParticles() const { return particles; }
    const std::vector<float>& getParticleRestLengths() const { return particleRestLengths; }
    // (along, across) per segment
    const std::vector<glm::vec2>& getRestShapeCoords() const { return restShapeCoords; }

protected:
    // The help of stiffness, stretchStiffness, damping and gravityFactor
    // under a class name.
    static void registerBendPropertyHelp(const std::string& cls);
    // Rest lengths, segment states, rest shape and particles from the
    // simulated points; the next Motion step snaps to the rest shape.
    void initPhysicsState();
    void runPhysics();
    void stabilityStep();
    void motionStep();

    // Where the first bone would start (S) and end (E) at rest under its
    // posed parent.
    glm::vec3 anchorStart() const;
    glm::vec3 anchorEnd() const;
    // Gravity of the manager times gravityScale, (0, -980) scaled without one.
    glm::vec3 scaledGravity() const;
    float halfStepSquared() const;
    // Rest-shape target of point j >= 2 from the two points before it.
    glm::vec3 restShapeTarget(const std::vector<glm::vec3>& points, int j) const;
    // Motion-mode pieces shared with the pin rope. Point and particle 0 onto
    // the anchor S.
    void anchorFirstParticle(const glm::vec3& S);
    void clearParticleForces();
    // The stretch spring between particles j - 1 and j: its full force on j
    // and r times the reaction on j - 1.
    void addStretchForce(int j, float r);
    // Point j after its forces: on the rest-shape target at the first step
    // (the particle restarting from the point's old place), else on the
    // particle.
    void settlePoint(int j, const glm::vec3& target);
    // Summed force of the listed fields at a point; zero without fields.
    glm::vec2 fieldForceAt(const glm::vec3& point) const;

    void setStiffness(basicInterpolator* interp) { stiffness = interp->getValue(); }
    void setStretchStiffness(basicInterpolator* interp) { stretchStiffness = interp->getValue(); }
    void setDamping(basicInterpolator* interp);
    void setGravityFactor(basicInterpolator* interp) { gravityScale = interp->getValue() * 0.5f; }
    void setFadeStiffnessRatio(basicInterpolator* interp) { fadeStiffnessRatio = interp->getValue(); }

    float stiffness = 0.f;
    float dampingFactor = 0.f;
    float gravityScale = 1.f;
    float fadeStiffnessRatio = 1.f;
    float stretchStiffness = 100.f;
    std::vector<float> restLengths;
    std::vector<bendSegmentState> segmentStates;
    std::vector<bendParticle> particles;
    std::vector<float> particleRestLengths;
    std::vector<glm::vec2> restShapeCoords;
    // jointPoints or curveControlPoints of the base; not owned
    std::vector<glm::vec3>* simulatedPoints = nullptr;
    int32_t physicsMode = 0;
    float reactionFactor = 0.1f;
    bool firstRun = false;
};

class meshSmoothBendPhysicsMotor : public meshBendPhysicsMotor {
public:
    meshSmoothBendPhysicsMotor();
    ~meshSmoothBendPhysicsMotor() override = default;

    // Base set-up, the curve through the chain; the physics runs on its three
    // control points.
    void setupFromBones() override;
    // runPhysics, joints fitted to the curve, bones placed on the joints.
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
};

#pragma once
// The IK motor and the base of the IK family: bends a chain of at least two
// bones so that the tip of its last bone reaches the target (targetX,
// targetY). Every step the solver chain is laid straight along +x from S (where
// the first bone starts when it keeps its rest pose relative to its posed
// parent), solved afresh towards the target, written into the bones and laid
// straight again; nothing of one frame's solution carries into the next.
//
// The solver is an angle-limited cyclic coordinate descent: one joint at a
// time from the joint before the tip to the root, at most 2 degrees per visit,
// at most 500 sweeps, ending as soon as the tip is within 0.001 of the target.
// "Valid IK Angles" (validIKAngles: 0 All, 1 Positive, 2 Negative) keeps every
// joint after the root to one side: Positive turns only counter-clockwise.

#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One point of the solver chain. Angles are radians; for element 0 the
// direction of the first segment from +x, for element i > 0 the turn of
// segment i relative to segment i - 1.
struct ikChainElement {
    float minAngle = 0.f;
    float maxAngle = 0.f;
    float angle = 0.f;
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
};

// The target ellipse of the IK rotate family (centre, half-axes, the
// factors of each half).
struct ikEllipse {
    float centreX = 0.f;
    float centreY = 0.f;
    float width = 0.f;
    float height = 0.f;
    float scaleLeft = 1.f;
    float scaleRight = 1.f;
    float scaleTop = 1.f;
    float scaleBottom = 1.f;
};

// The point at angle a (radians) whose wrapped angle in degrees is q: the
// half-axes take the scales of the first quarter (closed ranges) holding q,
// 0-90 right and top, 90-180 left and top, 180-270 left and bottom, 270-360
// right and bottom. Cosine, sine and products are taken in double precision.
glm::vec3 computeIKEllipsePoint(const ikEllipse& ellipse, float a, float q);

// Registers the help of the ellipse properties under a class name.
void registerIKEllipseHelp(const std::string& className);

// The ellipse channels of the rotate motors and the angle their target has
// turned through; the centre is the motor's target (targetX, targetY).
struct ikEllipseOrbit {
    float speed = 0.f;
    float phase = 0.f;
    float width = 0.f;
    float height = 0.f;
    float scaleLeft = 1.f;
    float scaleRight = 1.f;
    float scaleTop = 1.f;
    float scaleBottom = 1.f;
    float rotationAngle = 0.f;  // radians

    // Setters of the eight channels on motor, their help under className.
    void addSetters(interpolatorManager& motor, const std::string& className);
    ikEllipse around(float centreX, float centreY) const;
    // Angle mode's step: the angle falls by stepTime * speed; returns the
    // ellipse point at the phase angle.
    glm::vec3 advance(float stepTime, float centreX, float centreY);
    // a = rotationAngle - phase * speed (radians); q its wrapped degrees in
    // [0, 360).
    void getPhaseAngle(float& a, float& q) const;
};

class meshIKMotor : public meshBonesMotor {
public:
    meshIKMotor();
    ~meshIKMotor() override;

    static constexpr int32_t kAnglesAll = 0;
    static constexpr int32_t kAnglesPositive = 1;
    static constexpr int32_t kAnglesNegative = 2;

    int getRequiredBoneCount() const override { return 2; }
    bool hasTargetNodes() const override { return true; }
    // Keys targetX from the x pairs and targetY from the y pairs; both must be
    // keyframe tracks and both lists non-empty, else nothing is keyed.
    void collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                         const std::vector<std::pair<float, float>>& yKeys) override;
    void setupFromBones() override;
    void run() override;
    // Keys targetX and targetY from the position of the handle at index.
    void storeGuiNode(int index, float time) override;
    // Puts the last handle on the posed tip of the last bone.
    void updateGuiNodes(float time) override;
    // Nudges the target keys at the frame by a quarter of amount: the first
    // set flag of left, right, up, down decides the direction.
    void transformNodeKeys(bool left, bool right, bool up, bool down, float time, float amount) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // Base members, then "ik_flip" = validIKAngles.
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                      const std::vector<meshBone*>& allBones) override;

    // ---- IK family operations ----
    // Copies the chain positions into the joint points and places the bones.
    virtual void writeChainToBones();
    // Segment lengths from the points, a straight chain from the first point,
    // the angle limits, and the target handle at the last point.
    virtual void buildChain(const std::vector<glm::vec3>& points);
    virtual void solveChain();
    virtual void postSolve() {}
    virtual glm::vec3 getTargetPoint() const { return glm::vec3(targetX, targetY, 0.f); }

    // Lays the chain straight along +x from S with every angle 0 (limits kept).
    void resetChain(const std::vector<glm::vec3>& points);
    // Limits of every element after the first from validIKAngles: [0, 180]
    // degrees for Positive, [-180, 0] for Negative, none consulted for All.
    void applyAngleLimits();
    // Turns every element after k about element k by angle (radians).
    void rotateChainAfter(int k, float angle);

    int32_t getValidIKAngles() const { return validIKAngles; }
    // The sides this motor's descriptor offers (a saved "ik_flip" outside
    // them reads as Positive).
    virtual std::map<int32_t, std::string> validIKAnglesChoices() const;
    void setValidIKAngles(int32_t mode) { validIKAngles = mode; }
    float getTargetX() const { return targetX; }
    float getTargetY() const { return targetY; }
    const std::vector<ikChainElement>& getChain() const { return chain; }
    const std::vector<float>& getSegmentLengths() const { return segmentLengths; }

    // Where the first bone starts when it keeps its rest pose relative to its
    // posed parent.
    glm::vec3 getChainStart() const;

protected:
    // The manager's time step; 1/24 (a bake's) for a motor without manager.
    float getStepTime() const;
    // Sets the chain's positions from S straight along +x and every angle to 0.
    void layChainStraight();
    // Turns every element after k about element k by the rotation whose
    // cosine and sine are c and s.
    void rotateChainAfterCosSin(int k, float c, float s);
    // Keys a property at a frame: a constant track takes the value, a
    // keyframe track gets a key; a property without interpolator is skipped.
    void keyProperty(const std::string& property, float time, float keyValue);
    // The value of a property at a frame when it is a keyframe track, else
    // the fallback (the motor's field).
    float valueAtFrame(const std::string& property, float time, float fallback) const;
    // The two-bone solution of the first two segments towards the target
    // (leg and smooth IK): both turns from solveTwoBoneIK, bending to the
    // positive side exactly when validIKAngles is Positive; an unreachable
    // target leaves them on the straight line towards it. Then both segments
    // get their lengths back (a segment of length 0 keeps its end on its start).
    void solveTwoSegments();

    // The ellipse handle of the rotate motors, in place of the target handle:
    // at the last point, circle size from the half-axes, scales 1, no ground
    // (ground y -1).
    void makeEllipseHandle(const std::vector<glm::vec3>& points, float circleWidth, float circleHeight);
    // Keys targetX, targetY, width and height from the ellipse handle at index.
    void storeEllipseHandle(int index, float time);
    // The last ellipse handle takes each value at the frame (keyframe tracks)
    // or the given field; ground off.
    void updateEllipseHandle(float time, const ikEllipse& fields);

    int32_t validIKAngles = kAnglesPositive;
    float targetX = 0.f;
    float targetY = 0.f;
    std::vector<ikChainElement> chain;
    std::vector<float> segmentLengths;
};

#pragma once
// The IK rotate motor: an IK motor whose target runs around an ellipse.
// targetX and targetY are its centre, width and height its half-axes, and
// four factors stretch each half (left and right scale the width, top and
// bottom the height). Each step the angle advances by speed times the
// manager's time step (a positive speed turns clockwise, y up) and the
// inherited solver bends the chain towards the point on the ellipse.
//
// The arc table (50 samples clockwise from the right-hand end) lets the leg
// motor move its target at constant speed along the perimeter instead.

#include "EngineCore/motors/bone/meshIKMotor.h"

#include <glm/vec3.hpp>

#include <vector>

struct arcSample {
    glm::vec3 position{0.f};
    // Length of the sampled polyline from sample 0 to this sample.
    float distance = 0.f;
};

class meshIKRotateMotor : public meshIKMotor {
public:
    meshIKRotateMotor();
    ~meshIKRotateMotor() override;

    static constexpr int kArcSampleCount = 50;

    void setupFromBones() override;
    void run() override;
    // Keys targetX, targetY from the handle's position and width, height
    // from its circle width and height.
    void storeGuiNode(int index, float time) override;
    // The ellipse handle takes the channels' values at the frame (keyframe
    // tracks) or the motor's fields.
    void updateGuiNodes(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // As the IK motor's, with an ellipse handle in place of the target handle.
    void buildChain(const std::vector<glm::vec3>& points) override;
    glm::vec3 getTargetPoint() const override { return targetPoint; }
    // Angle mode: advance rotationAngle, put the target on the ellipse.
    virtual void updateTarget();

    // a = rotationAngle - phase * speed (radians); q its wrapped degrees in
    // [0, 360).
    void getPhaseAngle(float& a, float& q) const;
    // targetPoint = the ellipse point at (a radians, q degrees).
    void computeEllipsePoint(float a, float q);
    // 50 samples clockwise from the right-hand end, with running distances;
    // arcLength closes the loop.
    void buildArcTable();
    // The point at distance s along the sampled perimeter, 0 <= s <= arcLength.
    glm::vec3 getArcPointAt(float s) const;
    // b wrapped into [0, arcLength) (negative values included), mirrored for
    // a negative speed; 0 for an ellipse of no size.
    float wrapArcDistance(float b) const;
    // Arc mode: rebuild the table, put the target at phase * arcLength +
    // arcDistance along it, advance arcDistance by |speed| * 0.1. An ellipse
    // of no size keeps the target at its centre.
    void updateArcTarget();
    float getArcFraction() const { return arcLength > 0.f ? arcDistance / arcLength : 0.f; }
    void advanceArcDistance();

    float getSpeed() const { return orbit.speed; }
    float getPhase() const { return orbit.phase; }
    float getWidth() const { return orbit.width; }
    float getHeight() const { return orbit.height; }
    float getRotationAngle() const { return orbit.rotationAngle; }
    float getArcDistance() const { return arcDistance; }
    float getArcLength() const { return arcLength; }
    const std::vector<arcSample>& getArcSamples() const { return arcSamples; }

protected:
    ikEllipse getEllipse() const { return orbit.around(targetX, targetY); }

    ikEllipseOrbit orbit;
    glm::vec3 targetPoint{0.f};
    std::vector<arcSample> arcSamples;
    float arcDistance = 0.f;
    float arcLength = 0.f;
};

#pragma once
// The leg motor: a walking or running leg of exactly three bones (thigh,
// shin, foot). The ankle follows the IK rotate motor's moving target; thigh
// and shin are solved as a two-bone limb; the foot turns by a gait cycle
// (lift angle in the air, land angle on the ground, eased transitions that
// start at liftTime and landTime, in percent of the cycle). Smart Ground keeps
// ankle and toe on or above a ground line and moves the target along the
// ellipse at constant speed along its perimeter.
//
// Foot angles are absolute degrees, counter-clockwise from +x.

#include "EngineCore/motors/bone/meshIKRotateMotor.h"

class meshLegMotor : public meshIKRotateMotor {
public:
    meshLegMotor();
    ~meshLegMotor() override;

    int getRequiredBoneCount() const override { return 3; }
    void setupFromBones() override;
    // Only a chain of exactly three bones is posed.
    void run() override;
    // As the IK rotate motor's, with the ground line shown at smartGroundY.
    void updateGuiNodes(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void solveChain() override;
    void postSolve() override;
    // Smart ground: along the arc at constant speed; otherwise the angle mode.
    void updateTarget() override;

    // The foot angle from the cycle percent, without easing from the
    // previous frame; places the toe.
    void setFootAngleDirect();
    // Eases footAngle towards the lift or land angle; places the toe.
    void blendFootAngle();
    // Lifts the ankle onto the ground, turns the foot from the position along
    // the arc and keeps the toe on or above the ground.
    void placeFootOnGround();
    // Percent of the gait cycle, shifted by footPhase (grows with time for a
    // positive speed).
    float getCyclePercent() const;

    float getFootAngle() const { return footAngle; }
    bool isFirstStep() const { return firstStep; }

private:
    // The toe point: the ankle plus the foot segment of the given length at
    // the given absolute angle in degrees.
    void placeToe(float length, float angleDegrees);

    float liftTime = 0.f;
    float liftSpeed = 0.f;
    float landTime = 0.f;
    float landSpeed = 0.f;
    float liftAngle = 0.f;
    float landAngle = 0.f;
    float footPhase = 0.f;
    float footAngle = 0.f;
    float smartGroundActive = 0.f;  // on when >= 1
    float smartGroundY = -1.f;
    float smartFootScale = 1.f;
    bool firstStep = false;
};

#pragma once
// Swings every bone of its chain between a start and an end angle by a sine of
// integrated time, each bone about a pivot near its own start, placed in its
// parent's posed frame (a wagging tail, a nodding head).

#include "EngineCore/motors/bone/meshBonesMotor.h"

class meshRotateCycleMotor : public meshBonesMotor {
public:
    meshRotateCycleMotor();

    // Zeroes every field (the setters refill the properties at the next
    // interpolator update), then the base set-up.
    void setupFromBones() override;
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getPhaseTime() const { return phaseTime; }

private:
    float startAngle = 0.f;  // degrees
    float endAngle = 0.f;    // degrees
    float phase = 0.f;       // radians added to the sine's argument
    float speed = 0.f;       // radians of sine argument per second of motor time
    float pivotX = 0.f;      // pivot offset from each bone's start, parent frame
    float pivotY = 0.f;
    float phaseTime = 0.f;   // integrated time x speed
};

#pragma once
// Shifts every bone of its chain back and forth in x and y, in its parent's
// posed frame, with separate amplitudes, rates and phases (a bobbing body).

#include "EngineCore/motors/bone/meshBonesMotor.h"

class meshMoveBounceMotor : public meshBonesMotor {
public:
    meshMoveBounceMotor();

    void setupFromBones() override;
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

private:
    float ampX = 0.f;  // character units
    float ampY = 0.f;
    float speedX = 0.f;  // radians of sine argument per second
    float speedY = 0.f;
    float phaseX = 0.f;  // radians
    float phaseY = 0.f;
    float phaseTimeX = 0.f;  // integrated
    float phaseTimeY = 0.f;
};

#pragma once
// Stretches each bone's vertical extent by a sine of the manager's time.
// A complete motor that the factory, the installers and the type registry do
// not offer: nothing in the program makes one, and it saves itself with the
// base type "meshBonesMotor".

#include "EngineCore/motors/bone/meshBonesMotor.h"

class meshScaleBounceMotor : public meshBonesMotor {
public:
    meshScaleBounceMotor();

    void run() override;

private:
    float phase = 0.f;
    float speed = 0.f;
    float scale = 0.f;
};

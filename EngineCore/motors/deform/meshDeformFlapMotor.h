#pragma once
// Squashes a region vertically toward its lowest rest point by a sine wave,
// like a flapping wing: point (x, y) is drawn at (x, minY + (y - minY) * s),
// s = sin(accumulator + phase); a negative s mirrors the region below minY.
// Writes local displacements (before skinning). Saved with the base members only.

#include "EngineCore/motors/deform/meshDeformMotor.h"

class meshDeformMotorManager;
class meshRenderRegion;

class meshDeformFlapMotor : public meshDeformMotor {
public:
    meshDeformFlapMotor();

    void run() override;
    void reset() override;
    // "speed" 2 and "phase" 0.5, one key each at the frame.
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getSpeed() const { return speed; }
    float getPhase() const { return phase; }
    float getAccumulator() const { return accumulator; }

    // The lowest y of the region's rest points (that of rest point 0 when it
    // has none).
    static float lowestRestY(const meshRenderRegion& region);
    // Adds to every local displacement the move that draws rest point (x, y)
    // at height baseY + (y - baseY) * factor; x is untouched.
    static void squashToward(meshRenderRegion& region, float baseY, float factor);
    // The manager's time step, one frame at 24 per second without a manager.
    static float stepLength(const meshDeformMotorManager* manager);

private:
    void setSpeed(basicInterpolator* interp) { speed = interp->getValue(); }
    void setPhase(basicInterpolator* interp) { phase = interp->getValue(); }

    // radians per second of the manager's clock
    float speed = 0.f;
    // radians
    float phase = 0.f;
    float minY = 0.f;
    // radians
    float accumulator = 0.f;
};

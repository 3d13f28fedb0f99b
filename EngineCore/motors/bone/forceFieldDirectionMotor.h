#pragma once
// A force field that pushes in a general direction varied over space and time
// by sine noise. Each frame it rebuilds a 100 x 100 velocity grid (a
// fluidSolver::Solver used only as storage and sampler) from per-cell random
// seeds and the frame number, so the same frame always gives the same field.
// Property values are keyed in the user's units and scaled by the setters
// (turbulence / 10, scale * 200, freq / 100, scaleFreq / 100; angles in
// degrees).

#include "EngineCore/motors/bone/forceFieldMotor.h"

class forceFieldDirectionMotor : public forceFieldMotor {
public:
    forceFieldDirectionMotor();
    ~forceFieldDirectionMotor() override = default;

    // The grid's bilinear sample at the point's place in the circle, scaled
    // down by the falloff; (0, 0) outside the circle or before the first run.
    glm::vec2 getForceAt(const glm::vec2& point) const override;
    // New grid, then the C library generator seeded with 100 and two draws per
    // cell (direction, then scale), so every reset gives the same seeds.
    void reset() override;
    // The grid of the frame manager time / manager time step.
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // Divisor of the force at distance ratio r = dist / radius (0 at the
    // centre, 1 on the circle): 1 + (falloff - 1) * r^2, so the centre keeps
    // the full force and the circle gets force / falloff; falloff 0 means no
    // falloff (divisor 1).
    static float falloffDivisor(float falloffValue, float r);

    float getAngle() const { return angle; }
    float getAngleDelta() const { return angleDelta; }
    float getTurbulence() const { return turbulence; }
    float getScale() const { return scale; }
    float getFreq() const { return freq; }
    float getFalloff() const { return falloff; }
    float getScaleFreq() const { return scaleFreq; }
    const std::vector<float>& getDirSeeds() const { return dirSeed; }
    const std::vector<float>& getScaleSeeds() const { return scaleSeed; }

private:
    void setAngle(basicInterpolator* interp) { angle = interp->getValue(); }
    void setAngleDelta(basicInterpolator* interp) { angleDelta = interp->getValue(); }
    void setTurbulence(basicInterpolator* interp) { turbulence = interp->getValue() / 10.f; }
    void setScale(basicInterpolator* interp) { scale = interp->getValue() * 200.f; }
    void setFreq(basicInterpolator* interp) { freq = interp->getValue() / 100.f; }
    void setFalloff(basicInterpolator* interp) { falloff = interp->getValue(); }
    void setScaleFreq(basicInterpolator* interp) { scaleFreq = interp->getValue() / 100.f; }

    // degrees
    float angle = 0.f;
    // degrees
    float angleDelta = 30.f;
    float turbulence = 1.f;
    float scale = 1.f;
    float freq = 10.f;
    float falloff = 0.f;
    float scaleFreq = 1.f;
    // per grid cell, borders included, in the order drawn
    std::vector<float> dirSeed;
    std::vector<float> scaleSeed;
    // sin and cos of each cell's phase offset (seed * freq + (i + j) *
    // turbulence) for direction and scale, valid for the values they were
    // made with
    std::vector<float> dirSin;
    std::vector<float> dirCos;
    std::vector<float> scaleSin;
    std::vector<float> scaleCos;
    bool phaseTablesValid = false;
    float tableFreq = 0.f;
    float tableScaleFreq = 0.f;
    float tableTurbulence = 0.f;
    // each cell's force, padded to whole vectors for the grid loop
    std::vector<glm::vec2> cellForceScratch;
};

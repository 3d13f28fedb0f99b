#pragma once
// A force field that pushes in a general direction varied over space and time
// by sine noise over a 100 x 100 velocity grid (a fluidSolver::Solver used
// only as storage and sampler), made from per-cell random seeds and the frame
// number, so the same frame always gives the same field. A frame's cells are
// computed when a sample first needs them (the sampler's neighbours of the
// point), or all at once when the whole grid is read (getSolver); either way
// a cell gets the same value. Sampling is not meant for several threads at
// once: it fills the grid as it goes.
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
    // Zeroed grid (the one from before when there is one), then the C library
    // generator seeded with 100 and two draws per cell (direction, then
    // scale), so every reset gives the same seeds.
    void reset() override;
    // Makes the frame manager time / manager time step the one sampled, with
    // the values the properties have now.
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

protected:
    void completeGrid() const override;

private:
    // Fills the phase tables of block b (cells 8b to 8b + 7 of the grid).
    void fillPhaseBlock(int block) const;
    // Cell m's own force this frame (before the border is folded in).
    const glm::vec2& ownForce(int m) const;
    // Inner cell (x, y) of the grid as the whole-grid build leaves it.
    void buildCell(int x, int y) const;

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
    // made with, filled a block of 8 cells at a time
    mutable std::vector<float> dirSin;
    mutable std::vector<float> dirCos;
    mutable std::vector<float> scaleSin;
    mutable std::vector<float> scaleCos;
    mutable std::vector<uint8_t> phaseBlockFilled;
    bool phaseTablesValid = false;
    float tableFreq = 0.f;
    float tableScaleFreq = 0.f;
    float tableTurbulence = 0.f;

    // What run() fixed for the frame's cells.
    struct frameValues {
        float dirSinW = 0.f, dirCosW = 1.f, scaleSinW = 0.f, scaleCosW = 1.f;
        float scale = 0.f, angle = 0.f, angleDelta = 0.f;
        bool fastAngle = true;
    };
    frameValues frameNoise;
    // Counts run()s since the last reset; 0: no frame yet (the grid is zero).
    uint32_t frameStamp = 0;
    // each cell's own force, padded to whole vectors for the grid loop, and
    // per block of 8 cells the frame it was computed for
    mutable std::vector<glm::vec2> cellForceScratch;
    mutable std::vector<uint32_t> blockFrame;
    // per grid cell, the frame its value in the solver's grid is of
    mutable std::vector<uint32_t> cellFrame;
    mutable bool gridComplete = true;
};

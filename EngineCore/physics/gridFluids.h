#pragma once
// A square stable-fluids solver on N x N inner cells with a one-cell border
// (cell (i, j) at index i + (N + 2) * j): velocity and density steps with
// implicit diffusion, semi-Lagrangian advection and pressure projection, all
// by 20 Gauss-Seidel passes and non-wrapping borders.
//
// The add and get operations work on the "Prev" arrays: sources are written
// there before a step, and after a step they hold the step's intermediate
// fields (diffused density, projection scratch), which is what the getters
// return.

#include <glm/vec2.hpp>

#include <vector>

class gridFluids {
public:
    // N of at least 1
    explicit gridFluids(int NIn);
    virtual ~gridFluids() = default;

    // Zeroes all six arrays.
    void clear();
    // Velocity step, then density step.
    void step();

    // Cells are clamped to [0, N - 1] in both axes.
    void addDensity(int i, int j, float value);
    void addVelocity(int i, int j, float uIn, float vIn);
    // Clamped to [0, N - 1] and rounded to the nearest cell.
    glm::vec2 getVelocityAt(float x, float y) const;
    float getDensityAt(float x, float y) const;
    // Bilinear sample of (uPrev, vPrev); coordinates clamped to [1, N - 2],
    // then shifted by half a cell.
    glm::vec2 sampleVelocity(float x, float y) const;

    int getN() const { return N; }
    int index(int i, int j) const { return i + (N + 2) * j; }

    int N;
    float dt = 0.1f;
    float diffusion = 0.f;
    float viscosity = 0.f;
    std::vector<float> u, v, uPrev, vPrev, dens, densPrev;

private:
    static constexpr int kIterations = 20;

    int clampCell(float c) const;
    void setBoundary(int kind, std::vector<float>& x) const;
    void linearSolve(int kind, std::vector<float>& x, const std::vector<float>& x0, float a, float c) const;
    void diffuse(int kind, std::vector<float>& x, const std::vector<float>& x0, float rate) const;
    void advect(int kind, std::vector<float>& d, const std::vector<float>& d0, const std::vector<float>& uVel,
                const std::vector<float>& vVel) const;
    void project(std::vector<float>& uVel, std::vector<float>& vVel, std::vector<float>& p,
                 std::vector<float>& div) const;
};

/*
 * Runs a stable-fluids step on six flat (N + 2) x (N + 2) arrays. step adds each Prev array to its
 * twin, then diffusion, projection and advection pass data back and forth between the twins. By
 * the end of a step, uPrev holds the last pressure, vPrev the last divergence and densPrev the
 * diffused density. setBoundary closes every solve by copying the inner row into the border.
 */
#include "EngineCore/physics/gridFluids.h"

#include <algorithm>
#include <cmath>

// Raising N to 1 keeps the padded grid at least 3 x 3, so every neighbour read in the solvers
// stays in range.
gridFluids::gridFluids(int NIn) : N(std::max(1, NIn))
{
    const size_t cells = size_t(N + 2) * size_t(N + 2);
    for (std::vector<float>* a : {&u, &v, &uPrev, &vPrev, &dens, &densPrev}) {
        a->assign(cells, 0.f);
    }
}

void gridFluids::clear()
{
    for (std::vector<float>* a : {&u, &v, &uPrev, &vPrev, &dens, &densPrev}) {
        std::fill(a->begin(), a->end(), 0.f);
    }
}

int gridFluids::clampCell(float c) const
{
    // a non-finite coordinate ends at cell 0
    const float bounded = std::min(float(N - 1), std::max(0.f, c));
    return int(std::lround(bounded));
}

void gridFluids::addDensity(int i, int j, float value)
{
    // Replaces the cell's source rather than adding to it; step adds dt times it to dens.
    densPrev[index(std::clamp(i, 0, N - 1), std::clamp(j, 0, N - 1))] = value;
}

void gridFluids::addVelocity(int i, int j, float uIn, float vIn)
{
    const int k = index(std::clamp(i, 0, N - 1), std::clamp(j, 0, N - 1));
    uPrev[k] = uIn;
    vPrev[k] = vIn;
}

glm::vec2 gridFluids::getVelocityAt(float x, float y) const
{
    const int k = index(clampCell(x), clampCell(y));
    return glm::vec2(uPrev[k], vPrev[k]);
}

float gridFluids::getDensityAt(float x, float y) const { return densPrev[index(clampCell(x), clampCell(y))]; }

glm::vec2 gridFluids::sampleVelocity(float x, float y) const
{
    // With N < 3 the range [1, N - 2] is empty; such grids sample cell (1, 1)'s
    // neighbourhood like the smallest usable one.
    const float hi = std::max(1.f, float(N - 2));
    // Worked example with N = 10 and x = 4.2: sx = 3.7, so i0 = 3 and the sample is 0.3 of column
    // 3 plus 0.7 of column 4.
    const float sx = std::min(hi, std::max(1.f, x)) - 0.5f;
    const float sy = std::min(hi, std::max(1.f, y)) - 0.5f;
    const int i0 = int(std::floor(sx)), j0 = int(std::floor(sy));
    const int i1 = i0 + 1, j1 = j0 + 1;
    const float s1 = sx - float(i0), s0 = 1.f - s1;
    const float t1 = sy - float(j0), t0 = 1.f - t1;
    auto bilinear = [&](const std::vector<float>& f) {
        return s0 * (t0 * f[index(i0, j0)] + t1 * f[index(i0, j1)]) + s1 * (t0 * f[index(i1, j0)] + t1 * f[index(i1, j1)]);
    };
    return glm::vec2(bilinear(uPrev), bilinear(vPrev));
}

void gridFluids::setBoundary(int kind, std::vector<float>& x) const
{
    // Kind 1 negates u at the left and right walls and kind 2 negates v at the bottom and top, so
    // normal flow through a wall averages to zero; kind 0 copies.
    for (int i = 1; i <= N; ++i) {
        x[index(0, i)] = kind == 1 ? -x[index(1, i)] : x[index(1, i)];
        x[index(N + 1, i)] = kind == 1 ? -x[index(N, i)] : x[index(N, i)];
        x[index(i, 0)] = kind == 2 ? -x[index(i, 1)] : x[index(i, 1)];
        x[index(i, N + 1)] = kind == 2 ? -x[index(i, N)] : x[index(i, N)];
    }
    // Corners average their two border neighbours, which the loop has just written.
    x[index(0, 0)] = 0.5f * (x[index(1, 0)] + x[index(0, 1)]);
    x[index(0, N + 1)] = 0.5f * (x[index(1, N + 1)] + x[index(0, N)]);
    x[index(N + 1, 0)] = 0.5f * (x[index(N, 0)] + x[index(N + 1, 1)]);
    x[index(N + 1, N + 1)] = 0.5f * (x[index(N, N + 1)] + x[index(N + 1, N)]);
}

void gridFluids::linearSolve(int kind, std::vector<float>& x, const std::vector<float>& x0, float a, float c) const
{
    const int w = N + 2;
    for (int pass = 0; pass < kIterations; ++pass) {
        for (int j = 1; j <= N; ++j) {
            for (int i = 1; i <= N; ++i) {
                const int k = index(i, j);
                // Left and lower neighbours already hold this pass's values, so results depend on
                // sweep order; each pass refreshes the border the next pass reads.
                x[k] = (x0[k] + a * (x[k - 1] + x[k + 1] + x[k - w] + x[k + w])) / c;
            }
        }
        setBoundary(kind, x);
    }
}

void gridFluids::diffuse(int kind, std::vector<float>& x, const std::vector<float>& x0, float rate) const
{
    // With rate 0, a is 0 and c is 1, so the solve copies x0 into x.
    const float a = dt * rate * float(N) * float(N);
    linearSolve(kind, x, x0, a, 1.f + 4.f * a);
}

void gridFluids::advect(int kind, std::vector<float>& d, const std::vector<float>& d0, const std::vector<float>& uVel,
                        const std::vector<float>& vVel) const
{
    // Traces each cell back along its velocity: with N = 10 and dt = 0.1, dt0 = 1, so cell i = 5
    // with u = 2 reads from x = 3; the clamp keeps i0 in [0, N] and i1 at most N + 1.
    const float dt0 = dt * float(N);
    const float hi = float(N) + 0.5f;
    for (int j = 1; j <= N; ++j) {
        for (int i = 1; i <= N; ++i) {
            const int k = index(i, j);
            const float x = std::min(hi, std::max(0.5f, float(i) - dt0 * uVel[k]));
            const float y = std::min(hi, std::max(0.5f, float(j) - dt0 * vVel[k]));
            const int i0 = int(x), j0 = int(y);
            const int i1 = i0 + 1, j1 = j0 + 1;
            const float s1 = x - float(i0), s0 = 1.f - s1;
            const float t1 = y - float(j0), t0 = 1.f - t1;
            d[k] = s0 * (t0 * d0[index(i0, j0)] + t1 * d0[index(i0, j1)]) +
                   s1 * (t0 * d0[index(i1, j0)] + t1 * d0[index(i1, j1)]);
        }
    }
    setBoundary(kind, d);
}

void gridFluids::project(std::vector<float>& uVel, std::vector<float>& vVel, std::vector<float>& p,
                         std::vector<float>& div) const
{
    const int w = N + 2;
    for (int j = 1; j <= N; ++j) {
        for (int i = 1; i <= N; ++i) {
            const int k = index(i, j);
            // Central-difference divergence with cell size 1 / N; the solve with a = 1 and c = 4
            // is the matching pressure equation.
            div[k] = -0.5f * (uVel[k + 1] - uVel[k - 1] + vVel[k + w] - vVel[k - w]) / float(N);
            p[k] = 0.f;
        }
    }
    setBoundary(0, div);
    setBoundary(0, p);
    linearSolve(0, p, div, 1.f, 4.f);
    for (int j = 1; j <= N; ++j) {
        for (int i = 1; i <= N; ++i) {
            const int k = index(i, j);
            uVel[k] -= 0.5f * float(N) * (p[k + 1] - p[k - 1]);
            vVel[k] -= 0.5f * float(N) * (p[k + w] - p[k - w]);
        }
    }
    setBoundary(1, uVel);
    setBoundary(2, vVel);
}

void gridFluids::step()
{
    const size_t cells = u.size();
    for (size_t k = 0; k < cells; ++k) {
        u[k] += dt * uPrev[k];
        v[k] += dt * vPrev[k];
    }
    diffuse(1, uPrev, u, viscosity);
    diffuse(2, vPrev, v, viscosity);
    // u and v act as scratch for this projection; advect then overwrites them from the projected
    // uPrev and vPrev.
    project(uPrev, vPrev, u, v);
    advect(1, u, uPrev, uPrev, vPrev);
    advect(2, v, vPrev, uPrev, vPrev);
    project(u, v, uPrev, vPrev);

    for (size_t k = 0; k < cells; ++k) {
        dens[k] += dt * densPrev[k];
    }
    diffuse(0, densPrev, dens, diffusion);
    // Density moves with the final, projected u and v of this step.
    advect(0, dens, densPrev, u, v);
}

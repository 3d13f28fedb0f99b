/*
 * Steps a stable-fluids simulation on an (NX + 2) x (NY + 2) grid whose outer ring is the border.
 * setup sizes every field and must come first. update adds the forces and sources the caller wrote
 * into uvOld and densityOld or colorOld. It then diffuses and projects the velocity, advects it
 * along itself and projects again, carries the dye through it, and fades everything. The fade
 * clears those source fields. The Old fields double as scratch swapped with the live ones within a
 * step. getVelocityAt samples the velocity between steps.
 */
#include "EngineCore/physics/fluidSolver.h"

#include <algorithm>
#include <cmath>

namespace fluidSolver {

namespace {

// Values this small are flushed to zero so that a fading field ends at rest
// instead of lingering in denormals.
constexpr float kZeroThreshold = 1e-9f;

float flushSmall(float v) { return std::fabs(v) < kZeroThreshold ? 0.f : v; }

// Clamps a scaled coordinate; a non-finite value ends at the low bound.
float clampCoordinate(float v, float low, float high) { return std::min(high, std::max(low, v)); }

} // namespace

Solver::Solver(int NXIn, int NYIn) { setup(NXIn, NYIn); }

void Solver::setup(int NXIn, int NYIn)
{
    // Sizes below 1 are raised to 1, so every field has at least 3 x 3 cells.
    NX = std::max(1, NXIn);
    NY = std::max(1, NYIn);
    numCells = (NX + 2) * (NY + 2);
    // width and height include the border, so a position in [0, 1] spans the whole grid, border
    // ring included.
    width = float(NX + 2);
    height = float(NY + 2);
    invWidth = 1.f / width;
    invHeight = 1.f / height;
    invNX = 1.f / float(NX);
    invNY = 1.f / float(NY);
    invNumCells = 1.f / float(numCells);

    // assign() frees the old contents and sizes every field anew
    density.assign(numCells, 0.f);
    densityOld.assign(numCells, 0.f);
    color.assign(numCells, glm::vec3(0.f));
    colorOld.assign(numCells, glm::vec3(0.f));
    uv.assign(numCells, glm::vec2(0.f));
    uvOld.assign(numCells, glm::vec2(0.f));
    curl.assign(numCells, 0.f);
    pressure.assign(numCells, 0.f);
    divergence.assign(numCells, 0.f);
    initialised = true;
    reset();
}

void Solver::reset()
{
    std::fill(density.begin(), density.end(), 0.f);
    std::fill(densityOld.begin(), densityOld.end(), 0.f);
    std::fill(color.begin(), color.end(), glm::vec3(0.f));
    std::fill(colorOld.begin(), colorOld.end(), glm::vec3(0.f));
    std::fill(uv.begin(), uv.end(), glm::vec2(0.f));
    std::fill(uvOld.begin(), uvOld.end(), glm::vec2(0.f));
    std::fill(curl.begin(), curl.end(), 0.f);
    std::fill(pressure.begin(), pressure.end(), 0.f);
    std::fill(divergence.begin(), divergence.end(), 0.f);
}

glm::vec2 Solver::getVelocityAt(const glm::vec2& pos) const
{
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) {
        return glm::vec2(0.f);
    }
    // Positions far outside the grid sample the border ring (zero) anyway;
    // bounding them keeps the cell index within int range.
    const float x = clampCoordinate(pos.x * width, -1.f, width + 1.f);
    const float y = clampCoordinate(pos.y * height, -1.f, height + 1.f);
    const int i = int(std::floor(x));
    const int j = int(std::floor(y));
    auto cx = [this](int k) { return std::max(1, std::min(NX, k)); };
    auto cy = [this](int k) { return std::max(1, std::min(NY, k)); };
    // These neighbours lie one cell to either side, clamped to the inner cells: for x = 3, i = 3,
    // i0 = 2 and i1 = 4.
    const int i0 = cx(i - 1), i1 = cx(i + 1);
    const int j0 = cy(j - 1), j1 = cy(j + 1);
    if (i0 == i1 || j0 == j1) {
        return glm::vec2(0.f);
    }

    // s measures the position across the i0..i1 span; x = 3 gives s = 0.5.
    const float s = (x - float(i0)) / float(i1 - i0);
    const float t = (y - float(j0)) / float(j1 - j0);
    const glm::vec2& v00 = uv[getIndexForCell(i0, j0)];
    const glm::vec2& v10 = uv[getIndexForCell(i1, j0)];
    const glm::vec2& v01 = uv[getIndexForCell(i0, j1)];
    const glm::vec2& v11 = uv[getIndexForCell(i1, j1)];
    const glm::vec2 b = t * (s * v11 + (1.f - s) * v01) + (1.f - t) * (s * v10 + (1.f - s) * v00);
    const glm::vec2& m = uv[getIndexForCell(cx(i), cy(j))];

    // wx is 0 at the span centre, where the result is the middle cell's own value m, and it shifts
    // weight to the bilinear blend b away from it. For x = 3, wx = 0, so cell 3 comes back
    // exactly.
    const float wx = 2.f * std::fabs(s - 0.5f);
    const float wy = 2.f * std::fabs(t - 0.5f);
    return glm::vec2(wx * b.x + (1.f - wx) * m.x, wy * b.y + (1.f - wy) * m.y);
}

// ---- Border rules ---------------------------------------------------------------

namespace {

// Fills the border ring of a field: the side cells copy the nearest inner cell
// (through alongX / alongY, which negate the component normal to that wall),
// or the inner cell on the far side when wrapping; corners average their two
// border neighbours.
template <typename T, typename AlongX, typename AlongY>
void fillBorder(std::vector<T>& x, int NX, int NY, bool wrapX, bool wrapY, AlongX alongX, AlongY alongY)
{
    // The side loops cover only inner rows and columns; the corners are filled afterwards from the
    // side cells just written.
    const int w = NX + 2;
    auto ix = [w](int i, int j) { return i + w * j; };
    for (int j = 1; j <= NY; ++j) {
        if (wrapX) {
            // Wrapping copies the inner cell on the opposite side, so flow leaving at the right
            // re-enters at the left.
            x[ix(0, j)] = x[ix(NX, j)];
            x[ix(NX + 1, j)] = x[ix(1, j)];
        } else {
            x[ix(0, j)] = alongX(x[ix(1, j)]);
            x[ix(NX + 1, j)] = alongX(x[ix(NX, j)]);
        }
    }
    for (int i = 1; i <= NX; ++i) {
        if (wrapY) {
            x[ix(i, 0)] = x[ix(i, NY)];
            x[ix(i, NY + 1)] = x[ix(i, 1)];
        } else {
            x[ix(i, 0)] = alongY(x[ix(i, 1)]);
            x[ix(i, NY + 1)] = alongY(x[ix(i, NY)]);
        }
    }
    x[ix(0, 0)] = 0.5f * (x[ix(1, 0)] + x[ix(0, 1)]);
    x[ix(0, NY + 1)] = 0.5f * (x[ix(1, NY + 1)] + x[ix(0, NY)]);
    x[ix(NX + 1, 0)] = 0.5f * (x[ix(NX, 0)] + x[ix(NX + 1, 1)]);
    x[ix(NX + 1, NY + 1)] = 0.5f * (x[ix(NX, NY + 1)] + x[ix(NX + 1, NY)]);
}

} // namespace

void Solver::setBoundary(std::vector<float>& x, borderKind kind)
{
    // kAlongX negates at the left and right walls, kAlongY at the top and bottom, and kScalar
    // copies values unchanged.
    auto keep = [](float v) { return v; };
    auto negate = [](float v) { return -v; };
    if (kind == kAlongX) {
        fillBorder(x, NX, NY, wrapX, wrapY, negate, keep);
    } else if (kind == kAlongY) {
        fillBorder(x, NX, NY, wrapX, wrapY, keep, negate);
    } else {
        fillBorder(x, NX, NY, wrapX, wrapY, keep, keep);
    }
}

void Solver::setBoundaryUV(std::vector<glm::vec2>& x)
{
    // Velocity reverses its x component at the side walls and its y component at the top and
    // bottom, so wall and adjacent cell average to no flow across the wall.
    fillBorder(
        x, NX, NY, wrapX, wrapY, [](const glm::vec2& v) { return glm::vec2(-v.x, v.y); },
        [](const glm::vec2& v) { return glm::vec2(v.x, -v.y); });
}

void Solver::setBoundaryRGB(std::vector<glm::vec3>& x)
{
    auto keep = [](const glm::vec3& v) { return v; };
    fillBorder(x, NX, NY, wrapX, wrapY, keep, keep);
}

// ---- Steps --------------------------------------------------------------------

template <typename T, typename Border>
void Solver::relax(std::vector<T>& x, const std::vector<T>& x0, float a, float c, Border border)
{
    // This is Gauss-Seidel: each inner cell becomes (a * sum of its four neighbours + x0) / c,
    // written in place so later cells already use new values. The sweep runs from the last inner
    // cell back to the first, and the border is refreshed after every pass. Diffusion uses c = 1 +
    // 4a; pressure uses a = 1 and c = 4.
    const int w = NX + 2;
    // solverIterations sets how far the relaxation converges; 0 leaves x untouched, border
    // included.
    for (int pass = 0; pass < solverIterations; ++pass) {
        for (int j = NY; j >= 1; --j) {
            for (int i = NX; i >= 1; --i) {
                const int k = i + w * j;
                x[k] = (a * (x[k - 1] + x[k + 1] + x[k - w] + x[k + w]) + x0[k]) / c;
            }
        }
        border(x);
    }
}

template <typename T, typename Border>
void Solver::advect(std::vector<T>& q, const std::vector<T>& q0, const std::vector<glm::vec2>& w, Border border)
{
    // This is semi-Lagrangian: each inner cell traces back along w for deltaT in cell units and
    // reads q0 bilinearly there. Example: NX = 10 and deltaT = 0.04 give dt0x = 0.4, so w.x = 1
    // samples 0.4 cells to the left.
    const int rowLength = NX + 2;
    const float dt0x = deltaT * float(NX);
    const float dt0y = deltaT * float(NY);
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            const int k = i + rowLength * j;
            // Clamping to [0.5, NX + 0.5] keeps i0 and i1 = i0 + 1 within [0, NX + 1], so the four
            // samples never leave the grid.
            const float x = clampCoordinate(float(i) - dt0x * w[k].x, 0.5f, float(NX) + 0.5f);
            const float y = clampCoordinate(float(j) - dt0y * w[k].y, 0.5f, float(NY) + 0.5f);
            const int i0 = int(x), j0 = int(y);
            const int i1 = i0 + 1, j1 = j0 + 1;
            const float s1 = x - float(i0), s0 = 1.f - s1;
            const float t1 = y - float(j0), t0 = 1.f - t1;
            q[k] = s0 * (t0 * q0[i0 + rowLength * j0] + t1 * q0[i0 + rowLength * j1]) +
                   s1 * (t0 * q0[i1 + rowLength * j0] + t1 * q0[i1 + rowLength * j1]);
        }
    }
    border(q);
}

void Solver::project(std::vector<glm::vec2>& x)
{
    const int w = NX + 2;
    // Divergence is taken by central differences times -0.5 / NX, the right-hand side for the
    // pressure solve.
    const float h = -0.5f * invNX;
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            const int k = i + w * j;
            divergence[k] = h * (x[k + 1].x - x[k - 1].x + x[k + w].y - x[k - w].y);
            // Pressure restarts from zero on every projection.
            pressure[k] = 0.f;
        }
    }
    setBoundary(divergence, kScalar);
    setBoundary(pressure, kScalar);
    // This solves 4p minus the sum of the four neighbours = divergence, by relaxation with a = 1
    // and c = 4.
    relax(pressure, divergence, 1.f, 4.f, [this](std::vector<float>& f) { setBoundary(f, kScalar); });

    const float fx = 0.5f * float(NX);
    const float fy = 0.5f * float(NY);
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            const int k = i + w * j;
            // Subtracting the central-difference pressure gradient removes the divergent part of
            // the velocity computed above.
            x[k].x -= fx * (pressure[k + 1] - pressure[k - 1]);
            x[k].y -= fy * (pressure[k + w] - pressure[k - w]);
        }
    }
    setBoundaryUV(x);
}

float Solver::signedCurlAt(int i, int j) const
{
    const int w = NX + 2;
    const int k = i + w * j;
    // This central-difference curl reads the four neighbours, so i and j must be inner cells.
    return 0.5f * (uv[k + w].x - uv[k - w].x - uv[k + 1].y + uv[k - 1].y);
}

void Solver::vorticityConfinement(std::vector<glm::vec2>& out)
{
    const int w = NX + 2;
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            curl[i + w * j] = std::fabs(signedCurlAt(i, j));
        }
    }
    // Only cells at least two from the border get a force, because the curl gradient reads
    // neighbours' curl and curl is filled for inner cells only. The other cells of out keep what
    // they held.
    for (int j = 2; j < NY; ++j) {
        for (int i = 2; i < NX; ++i) {
            const int k = i + w * j;
            const float dx = curl[k + 1] - curl[k - 1];
            const float dy = curl[k + w] - curl[k - w];
            // This normalises the curl gradient and doubles it; the small constant avoids dividing
            // by zero where the curl is flat.
            const float scale = 2.f / (std::sqrt(dx * dx + dy * dy) + 0.000001f);
            const float v = signedCurlAt(i, j);
            // The force is perpendicular to the curl gradient and proportional to the signed curl.
            out[k] = glm::vec2(-scale * dy * v, scale * dx * v);
        }
    }
}

void Solver::update()
{
    // The forces the caller wrote into uvOld are added first, scaled by deltaT.
    for (int k = 0; k < numCells; ++k) {
        uv[k] += deltaT * uvOld[k];
    }
    if (doVorticityConfinement) {
        // Confinement writes its force into uvOld, which is then added to uv the same way.
        vorticityConfinement(uvOld);
        for (int k = 0; k < numCells; ++k) {
            uv[k] += deltaT * uvOld[k];
        }
    }

    auto uvBorder = [this](std::vector<glm::vec2>& f) { setBoundaryUV(f); };
    // After this swap uvOld holds the forced velocity, and relax diffuses it into uv with a =
    // deltaT * viscosity * NX * NY.
    std::swap(uv, uvOld);
    const float a = deltaT * viscosity * float(NX) * float(NY);
    relax(uv, uvOld, a, 1.f + 4.f * a, uvBorder);

    project(uv);
    // This swap makes uvOld the projected field, which advect then moves along itself into uv
    // before the second projection.
    std::swap(uv, uvOld);
    advect(uv, uvOld, uvOld, uvBorder);
    project(uv);

    if (doRGB) {
        auto rgbBorder = [this](std::vector<glm::vec3>& f) { setBoundaryRGB(f); };
        for (int k = 0; k < numCells; ++k) {
            color[k] += deltaT * colorOld[k];
        }
        // Both dye paths leave the field to advect in colorOld (or densityOld). Without diffusion
        // the swap alone does it; with diffusion the field is diffused into color and swapped
        // back.
        std::swap(color, colorOld);
        // A zero diffusion rate or a zero step skips diffusion entirely.
        if (colorDiffusion != 0.f && deltaT != 0.f) {
            const float ac = colorDiffusion * deltaT * float(NX) * float(NY);
            relax(color, colorOld, ac, 1.f + 4.f * ac, rgbBorder);
            std::swap(color, colorOld);
        }
        advect(color, colorOld, uv, rgbBorder);
        // Fading also clears the source fields, so sources act for one step unless the caller
        // writes them again.
        fadeRGB();
    } else {
        auto scalarBorder = [this](std::vector<float>& f) { setBoundary(f, kScalar); };
        for (int k = 0; k < numCells; ++k) {
            density[k] += deltaT * densityOld[k];
        }
        std::swap(density, densityOld);
        if (colorDiffusion != 0.f && deltaT != 0.f) {
            const float ac = colorDiffusion * deltaT * float(NX) * float(NY);
            relax(density, densityOld, ac, 1.f + 4.f * ac, scalarBorder);
            std::swap(density, densityOld);
        }
        advect(density, densityOld, uv, scalarBorder);
        fadeDensity();
    }
}

void Solver::fadeCommon(int k)
{
    // Clearing uvOld here means each force applies for one step only.
    uvOld[k] = glm::vec2(0.f);
    // This sums squared speed; fadeDensity and fadeRGB divide it by numCells afterwards.
    avgSpeed += uv[k].x * uv[k].x + uv[k].y * uv[k].y;
    uv[k].x = flushSmall(uv[k].x);
    uv[k].y = flushSmall(uv[k].y);
    if (doVorticityConfinement) {
        curl[k] = flushSmall(curl[k]);
    }
}

void Solver::fadeDensity()
{
    const float hold = 1.f - fadeSpeed;
    avgDensity = 0.f;
    avgSpeed = 0.f;
    float deviations = 0.f;
    // The loop covers every cell, border included, so the averages divide by numCells.
    for (int k = numCells - 1; k >= 0; --k) {
        densityOld[k] = 0.f;
        fadeCommon(k);
        // Density is capped at 1 before fading; with the default fadeSpeed of 0.03, a value of 1
        // becomes 0.97.
        const float d = std::min(1.f, density[k]);
        avgDensity += d;
        density[k] = flushSmall(d * hold);
        // against the running sum, as the statistic has always been computed
        deviations += (d - avgDensity) * (d - avgDensity);
    }
    avgDensity *= invNumCells;
    avgSpeed *= invNumCells;
    // uniformity is 1 when the summed deviations are 0 and falls towards 0 as they grow.
    uniformity = 1.f / (1.f + deviations * invNumCells);
}

void Solver::fadeRGB()
{
    const float hold = 1.f - fadeSpeed;
    avgDensity = 0.f;
    avgSpeed = 0.f;
    float deviations = 0.f;
    for (int k = numCells - 1; k >= 0; --k) {
        colorOld[k] = glm::vec3(0.f);
        fadeCommon(k);
        const glm::vec3 limited(std::min(1.f, color[k].r), std::min(1.f, color[k].g), std::min(1.f, color[k].b));
        // The brightest channel after capping stands in as the cell's density for the averages.
        const float d = std::max(limited.r, std::max(limited.g, limited.b));
        avgDensity += d;
        const glm::vec3 faded = limited * hold;
        color[k] = glm::vec3(flushSmall(faded.r), flushSmall(faded.g), flushSmall(faded.b));
        deviations += (d - avgDensity) * (d - avgDensity);
    }
    avgDensity *= invNumCells;
    avgSpeed *= invNumCells;
    uniformity = 1.f / (1.f + deviations * invNumCells);
}

} // namespace fluidSolver

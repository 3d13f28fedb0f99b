#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- forceFieldDirectionMotor -----------------------------------------------------------

forceFieldDirectionMotor::forceFieldDirectionMotor()
{
    setTypeName("forceFieldDirectionMotor");
    posX = 0.f;
    posY = 0.f;
    radius = 2.f;
    addSetter("angle", this, &forceFieldDirectionMotor::setAngle);
    addSetter("angleDelta", this, &forceFieldDirectionMotor::setAngleDelta);
    addSetter("turbulence", this, &forceFieldDirectionMotor::setTurbulence);
    addSetter("scale", this, &forceFieldDirectionMotor::setScale);
    addSetter("freq", this, &forceFieldDirectionMotor::setFreq);
    addSetter("falloff", this, &forceFieldDirectionMotor::setFalloff);
    addSetter("scaleFreq", this, &forceFieldDirectionMotor::setScaleFreq);

    const std::string cls = "forceFieldDirectionMotor";
    registerPropertyHelp(cls, "posX", "The x position of the origin of the force field.", "Any value.");
    registerPropertyHelp(cls, "posY", "The Y position of the origin of the force field.", "Any value.");
    registerPropertyHelp(cls, "radius", "The radius the force field.", "Any value > 0.");
    registerPropertyHelp(cls, "angle", "General direction of the Force Field.", "Any value in degrees. ( 0 to 360 ).");
    registerPropertyHelp(cls, "angleDelta",
                         "The angle varation of the direction of the Force Field. The higher the value, the larger "
                         "the spatial variation of the forces from the general direction.",
                         "Any value in degrees. ( 0 to 360 ).");
    registerPropertyHelp(cls, "turbulence",
                         "How random the Force Field is distributed over its affected radius. You need angleDelta to "
                         "be set in order for this value to function.",
                         "Any value > 0. Try 5.0 to start.");
    registerPropertyHelp(cls, "scale", "The amount of force the field applies in general to affected objects.",
                         "Any value > 0. Try 0.5 to start.");
    registerPropertyHelp(cls, "freq",
                         "How quickly the angles of the field change over time if the angleDelta value is > 0. The "
                         "higher the freq, the noisier your field is over time.",
                         "Any value > 0. Try 10.0 to start.");
    registerPropertyHelp(cls, "falloff", "How quickly the forces fade off from the center of the field.",
                         "Any value >= 0. A value of 0 means there is no falloff.");
    registerPropertyHelp(cls, "scaleFreq",
                         "How quickly the scale of the force applied over the field changes over time. The higher "
                         "the freq, the noiser the scale changes are over time.",
                         "Any value >= 0. Try a value of 10 to start.");
}

void forceFieldDirectionMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("forceFieldDirectionMotor"); }

namespace {

constexpr int kCells = (forceFieldMotor::kGridSize + 2) * (forceFieldMotor::kGridSize + 2);
constexpr int kPaddedCells = (kCells + 7) / 8 * 8;
constexpr float kDegreesToRadians = 0.017453292f;

// Nearest integer of |v| < 2^22, in float: adding and removing 1.5 * 2^23
// leaves no fraction bits.
inline float roundToWhole(float v)
{
    constexpr float kMagic = 12582912.f;
    return (v + kMagic) - kMagic;
}

// sin and cos of x for |x| below kFastTrigLimit, branch-free so the grid
// loop vectorises: x = q * pi + r with r in [-pi/2, pi/2] (pi split in three
// for an exact reduction), Taylor polynomials to r^11 and r^12 (error below
// 6e-8), and the sign of (-1)^q.
constexpr float kFastTrigLimit = 65536.f;

inline void sinCos(float x, float& sinOut, float& cosOut)
{
    const float q = roundToWhole(x * 0.318309886f);
    float r = x - q * 3.140625f;
    r -= q * 9.67502593994140625e-4f;
    r -= q * 1.509957990978376432e-7f;
    const float r2 = r * r;
    const float sr =
        r + r * r2 *
                (-1.6666667e-1f +
                 r2 * (8.3333333e-3f + r2 * (-1.98412698e-4f + r2 * (2.75573192e-6f + r2 * -2.50521084e-8f))));
    const float cr =
        1.f + r2 * (-0.5f + r2 * (4.16666667e-2f +
                                  r2 * (-1.38888889e-3f + r2 * (2.48015873e-5f + r2 * (-2.75573192e-7f +
                                                                                        r2 * 2.08767570e-9f)))));
    const float half = q * 0.5f;
    const float sign = 1.f - 4.f * std::fabs(half - roundToWhole(half));
    sinOut = sr * sign;
    cosOut = cr * sign;
}

// The force of every cell. The direction noise of cell k is
// v = sin(A_k + w) with A_k = dirSeed_k * freq + u_k and w = frame * freq (the
// scale noise likewise), expanded as sin A_k cos w + cos A_k sin w so that a
// frame costs no sine per cell besides the one of the final angle. Built
// twice on x86-64, for AVX with FMA and for the base set; the loader picks the
// one the processor runs. The loops run over cells [begin, end), whole blocks
// of 8 (the grid is kPaddedCells long), so a cell comes out the same whichever
// range it is computed in. Sanitizer builds define VX_NO_MULTIVERSION: the
// loader runs the clone resolver before ThreadSanitizer is set up, which
// crashes, so they build the base loop alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VX_NO_MULTIVERSION)
#define VX_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define VX_FMA_CLONES
#endif
VX_FMA_CLONES void cellForces(int begin, int end, const float* dirSin, const float* dirCos, const float* scaleSin,
                              const float* scaleCos, float dirSinW, float dirCosW, float scaleSinW, float scaleCosW,
                              float scale, float angle, float angleDelta, bool fastAngle, float* __restrict forces)
{
    if (fastAngle) {
        for (int k = begin; k < end; ++k) {
            const float v = dirSin[k] * dirCosW + dirCos[k] * dirSinW;
            const float s = std::fabs(scaleSin[k] * scaleCosW + scaleCos[k] * scaleSinW) * scale;
            const float theta = (v * angleDelta + angle) * kDegreesToRadians;
            float sinTheta, cosTheta;
            sinCos(theta, sinTheta, cosTheta);
            forces[2 * k] = cosTheta * s;
            forces[2 * k + 1] = sinTheta * s;
        }
    } else {
        // angles this large only come from extreme keys; the library's
        // reduction keeps them exact
        for (int k = begin; k < end; ++k) {
            const float v = dirSin[k] * dirCosW + dirCos[k] * dirSinW;
            const float s = std::fabs(scaleSin[k] * scaleCosW + scaleCos[k] * scaleSinW) * scale;
            const float theta = (v * angleDelta + angle) * kDegreesToRadians;
            forces[2 * k] = std::cos(theta) * s;
            forces[2 * k + 1] = std::sin(theta) * s;
        }
    }
}

constexpr int kBlocks = kPaddedCells / 8;
constexpr int kRow = forceFieldMotor::kGridSize + 2;

} // namespace

void forceFieldDirectionMotor::reset()
{
    // The grid of the last reset is zeroed and kept: a bake resets every field.
    if (solver && solver->getNX() == kGridSize && solver->getNY() == kGridSize) {
        solver->reset();
    } else {
        forceFieldMotor::reset();
    }
    std::srand(100);
    const size_t cells = size_t(solver->getNumCells());
    std::vector<float> dirs(cells), scales(cells);
    for (size_t k = 0; k < cells; ++k) {
        dirs[k] = float(stdRandomRange(0, 1000)) / 100.f;
        scales[k] = float(stdRandomRange(0, 1000)) / 100.f;
    }
    // The same seeds keep the phase tables.
    if (dirs != dirSeed || scales != scaleSeed) {
        dirSeed = std::move(dirs);
        scaleSeed = std::move(scales);
        phaseTablesValid = false;
    }
    frameStamp = 0;
    gridComplete = true;
    blockFrame.assign(kBlocks, 0);
    cellFrame.assign(kCells, 0);
}

void forceFieldDirectionMotor::run()
{
    if (!solver) {
        reset();
    }
    // The phase of cell k in frame f is seed_k + f; its noise is expanded
    // below so that no per-cell phase needs to be stored.
    const float frame = manager ? manager->getTime() / manager->getTimeStep() : 0.f;

    // The tables depend on the seeds, freq, scaleFreq and turbulence only and
    // are redone (block by block, as cells need them) when one of those changed.
    if (!phaseTablesValid || tableFreq != freq || tableScaleFreq != scaleFreq || tableTurbulence != turbulence) {
        dirSin.assign(kPaddedCells, 0.f);
        dirCos.assign(kPaddedCells, 0.f);
        scaleSin.assign(kPaddedCells, 0.f);
        scaleCos.assign(kPaddedCells, 0.f);
        phaseBlockFilled.assign(kBlocks, 0);
        tableFreq = freq;
        tableScaleFreq = scaleFreq;
        tableTurbulence = turbulence;
        phaseTablesValid = true;
    }
    const float w = frame * freq;
    const float ws = frame * scaleFreq;
    const float largestAngle = (std::fabs(angleDelta) + std::fabs(angle)) * kDegreesToRadians;
    frameNoise.dirSinW = std::sin(w);
    frameNoise.dirCosW = std::cos(w);
    frameNoise.scaleSinW = std::sin(ws);
    frameNoise.scaleCosW = std::cos(ws);
    frameNoise.scale = scale;
    frameNoise.angle = angle;
    frameNoise.angleDelta = angleDelta;
    frameNoise.fastAngle = largestAngle < kFastTrigLimit;
    cellForceScratch.resize(kPaddedCells);
    ++frameStamp;
    gridComplete = false;
}

// The tables hold, for the cell (x, y) of the grid at x + y * (W + 2), the
// sine and cosine of the phase offset of noise cell k = x * (H + 2) + y (seed
// * freq + (x + y) * turbulence), so that the forces come out in the grid's
// own layout. Padding cells stay zero.
void forceFieldDirectionMotor::fillPhaseBlock(int block) const
{
    if (phaseBlockFilled[block])
        return;
    for (int m = 8 * block; m < std::min(kCells, 8 * block + 8); ++m) {
        const int i = m % kRow;
        const int j = m / kRow;
        const int k = i * kRow + j;
        const float u = float(i + j) * tableTurbulence;
        const float a = dirSeed[k] * tableFreq + u;
        const float b = scaleSeed[k] * tableScaleFreq + u;
        dirSin[m] = std::sin(a);
        dirCos[m] = std::cos(a);
        scaleSin[m] = std::sin(b);
        scaleCos[m] = std::cos(b);
    }
    phaseBlockFilled[block] = 1;
}

const glm::vec2& forceFieldDirectionMotor::ownForce(int m) const
{
    const int block = m / 8;
    if (blockFrame[block] != frameStamp) {
        fillPhaseBlock(block);
        const frameValues& f = frameNoise;
        cellForces(8 * block, 8 * block + 8, dirSin.data(), dirCos.data(), scaleSin.data(), scaleCos.data(),
                   f.dirSinW, f.dirCosW, f.scaleSinW, f.scaleCosW, f.scale, f.angle, f.angleDelta, f.fastAngle,
                   &cellForceScratch[0].x);
        blockFrame[block] = frameStamp;
    }
    return cellForceScratch[m];
}

// Every inner cell takes its own force; the border rows and columns add theirs
// into the outermost inner cells and stay zero themselves. The whole-grid
// build adds them row 0 and row H + 1 first, x ascending, then column 0 and
// column W + 1, y ascending: an edge cell sums in that order here too.
void forceFieldDirectionMotor::buildCell(int x, int y) const
{
    constexpr int W = kGridSize;
    constexpr int H = kGridSize;
    const int m = x + y * kRow;
    if (cellFrame[m] == frameStamp)
        return;
    glm::vec2 v = ownForce(m);
    auto addRow = [&](int row) {
        const int from = x == 1 ? 0 : x;
        const int to = x == W ? W + 1 : x;
        for (int bx = from; bx <= to; ++bx)
            v += ownForce(bx + row * kRow);
    };
    if (y == 1)
        addRow(0);
    if (y == H)
        addRow(H + 1);
    if (x == 1)
        v += ownForce(y * kRow);
    if (x == W)
        v += ownForce(W + 1 + y * kRow);
    solver->uv[m] = v;
    cellFrame[m] = frameStamp;
}

void forceFieldDirectionMotor::completeGrid() const
{
    if (!solver || gridComplete)
        return;
    constexpr int W = kGridSize;
    constexpr int H = kGridSize;
    for (int block = 0; block < kBlocks; ++block)
        fillPhaseBlock(block);
    const frameValues& f = frameNoise;
    cellForces(0, kPaddedCells, dirSin.data(), dirCos.data(), scaleSin.data(), scaleCos.data(), f.dirSinW,
               f.dirCosW, f.scaleSinW, f.scaleCosW, f.scale, f.angle, f.angleDelta, f.fastAngle,
               &cellForceScratch[0].x);
    std::fill(blockFrame.begin(), blockFrame.end(), frameStamp);
    std::vector<glm::vec2>& uv = solver->uv;
    std::copy_n(cellForceScratch.begin(), kCells, uv.begin());
    auto moveIn = [&uv](int x, int y) {
        const int from = x + y * kRow;
        const int toX = x < 1 ? 1 : (x > W ? W : x);
        const int toY = y < 1 ? 1 : (y > H ? H : y);
        uv[toX + toY * kRow] += uv[from];
        uv[from] = glm::vec2(0.f);
    };
    for (int x = 0; x <= W + 1; ++x) {
        moveIn(x, 0);
        moveIn(x, H + 1);
    }
    for (int y = 1; y <= H; ++y) {
        moveIn(0, y);
        moveIn(W + 1, y);
    }
    std::fill(cellFrame.begin(), cellFrame.end(), frameStamp);
    gridComplete = true;
}

float forceFieldDirectionMotor::falloffDivisor(float falloffValue, float r)
{
    if (falloffValue <= 0.f) {
        return 1.f;
    }
    return 1.f + (falloffValue - 1.f) * r * r;
}

glm::vec2 forceFieldDirectionMotor::getForceAt(const glm::vec2& point) const
{
    if (!solver) {
        return glm::vec2(0.f);
    }
    const glm::vec2 d = point - glm::vec2(posX, posY);
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    // also refuses a non-finite point and a zero or negative radius
    if (!(dist <= radius) || !(radius > 0.f)) {
        return glm::vec2(0.f);
    }
    const glm::vec2 n = d / (2.f * radius) + glm::vec2(0.5f);
    if (!gridComplete && std::isfinite(n.x) && std::isfinite(n.y)) {
        // The cells the sampler reads: the clamped neighbours of the cell
        // holding the point (as fluidSolver::Solver::getVelocityAt finds them).
        const float width = float(kGridSize + 2);
        const int i = int(std::floor(std::min(width + 1.f, std::max(-1.f, n.x * width))));
        const int j = int(std::floor(std::min(width + 1.f, std::max(-1.f, n.y * width))));
        auto inner = [](int k) { return std::max(1, std::min(kGridSize, k)); };
        for (int y = inner(j - 1); y <= inner(j + 1); ++y)
            for (int x = inner(i - 1); x <= inner(i + 1); ++x)
                buildCell(x, y);
    }
    const glm::vec2 force = solver->getVelocityAt(n);
    return force / falloffDivisor(falloff, dist / radius);
}

#pragma once
// A rectangular stable-fluids solver: semi-Lagrangian advection, implicit
// diffusion and pressure projection by Gauss-Seidel relaxation, on a grid of
// NX x NY inner cells surrounded by a one-cell border. It carries velocity and
// either a scalar density or an RGB colour dye, with optional vorticity
// confinement, fading and wrap-around borders.
//
// Cell (i, j), i in [0, NX + 1] and j in [0, NY + 1], is stored at index
// i + (NX + 2) * j; row and column 0 and NX + 1 / NY + 1 are the border.
// The direction force field uses one as a turbulence grid: it writes the
// velocity field itself and samples it with getVelocityAt.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace fluidSolver {

class Solver {
public:
    Solver(int NXIn, int NYIn);
    virtual ~Solver() = default;
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Stores the sizes (at least 1 each), reallocates every field and resets it.
    void setup(int NXIn, int NYIn);
    // Every field of every cell = 0.
    void reset();
    // One simulation step of deltaT (forces are read from uvOld and the old dye).
    void update();

    // position in [0, 1] x [0, 1] over the whole grid, border included. Bilinear
    // across the neighbouring inner cells, blended towards the cell's own value
    // near the cell centre: whole-number scaled coordinates give that cell
    // exactly. (0, 0) in the border ring, for a 1-cell axis and for a position
    // that is not finite.
    glm::vec2 getVelocityAt(const glm::vec2& pos) const;

    int getIndexForCell(int i, int j) const { return i + (NX + 2) * j; }
    int getWidthWithBorder() const { return NX + 2; }
    int getHeightWithBorder() const { return NY + 2; }
    int getNumCells() const { return numCells; }
    int getNX() const { return NX; }
    int getNY() const { return NY; }
    float getInvWidth() const { return invWidth; }
    float getInvHeight() const { return invHeight; }
    float getInvNX() const { return invNX; }
    float getInvNY() const { return invNY; }
    float getInvNumCells() const { return invNumCells; }
    bool isInited() const { return initialised; }
    float getAvgDensity() const { return avgDensity; }
    float getUniformity() const { return uniformity; }
    float getAvgSpeed() const { return avgSpeed; }

    void setDeltaT(float value) { deltaT = value; }
    float getDeltaT() const { return deltaT; }
    void setFadeSpeed(float value) { fadeSpeed = value; }
    float getFadeSpeed() const { return fadeSpeed; }
    void setSolverIterations(int value) { solverIterations = value; }
    int getSolverIterations() const { return solverIterations; }
    void enableVorticityConfinement(bool value) { doVorticityConfinement = value; }
    bool getVorticityConfinement() const { return doVorticityConfinement; }
    void setWrap(bool wrapXIn, bool wrapYIn)
    {
        wrapX = wrapXIn;
        wrapY = wrapYIn;
    }
    bool getWrapX() const { return wrapX; }
    bool getWrapY() const { return wrapY; }
    void enableRGB(bool value) { doRGB = value; }
    bool isRGB() const { return doRGB; }
    void setVisc(float value) { viscosity = value; }
    float getVisc() const { return viscosity; }
    void setColorDiffusion(float value) { colorDiffusion = value; }
    float getColorDiffusion() const { return colorDiffusion; }

    // The fields themselves, numCells entries each; the owner may write them.
    std::vector<float> density, densityOld;
    std::vector<glm::vec3> color, colorOld;
    std::vector<glm::vec2> uv, uvOld;
    std::vector<float> curl;

private:
    enum borderKind { kScalar = 0, kAlongX = 1, kAlongY = 2 };

    void setBoundary(std::vector<float>& x, borderKind kind);
    void setBoundaryUV(std::vector<glm::vec2>& x);
    void setBoundaryRGB(std::vector<glm::vec3>& x);
    template <typename T, typename Border>
    void relax(std::vector<T>& x, const std::vector<T>& x0, float a, float c, Border border);
    template <typename T, typename Border>
    void advect(std::vector<T>& q, const std::vector<T>& q0, const std::vector<glm::vec2>& w, Border border);
    void project(std::vector<glm::vec2>& x);
    float signedCurlAt(int i, int j) const;
    void vorticityConfinement(std::vector<glm::vec2>& out);
    void fadeCommon(int k);
    void fadeDensity();
    void fadeRGB();

    // scratch of the projection
    std::vector<float> pressure, divergence;

    bool doRGB = false;
    bool doVorticityConfinement = false;
    int solverIterations = 10;
    float colorDiffusion = 0.f;
    float viscosity = 0.0001f;
    float fadeSpeed = 0.03f;
    float deltaT = 0.04f;
    bool wrapX = false;
    bool wrapY = false;
    float width = 0.f;
    float height = 0.f;
    float invWidth = 0.f;
    float invHeight = 0.f;
    int NX = 0;
    int NY = 0;
    int numCells = 0;
    float invNX = 0.f;
    float invNY = 0.f;
    float invNumCells = 0.f;
    bool initialised = false;
    float avgDensity = 0.f;
    float uniformity = 0.f;
    float avgSpeed = 0.f;
};

} // namespace fluidSolver

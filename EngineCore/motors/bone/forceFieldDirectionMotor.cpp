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

void forceFieldDirectionMotor::reset()
{
    forceFieldMotor::reset();
    std::srand(100);
    const size_t cells = size_t(solver->getNumCells());
    dirSeed.resize(cells);
    scaleSeed.resize(cells);
    dirPhase.assign(cells, 0.f);
    scalePhase.assign(cells, 0.f);
    for (size_t k = 0; k < cells; ++k) {
        dirSeed[k] = float(stdRandomRange(0, 1000)) / 100.f;
        scaleSeed[k] = float(stdRandomRange(0, 1000)) / 100.f;
    }
}

void forceFieldDirectionMotor::run()
{
    if (!solver) {
        reset();
    }
    // Only the velocity field is ever written; the solver's other fields stay
    // zero, so clearing uv is the whole reset.
    std::fill(solver->uv.begin(), solver->uv.end(), glm::vec2(0.f));

    const float frame = manager ? manager->getTime() / manager->getTimeStep() : 0.f;
    const int cells = solver->getNumCells();
    for (int k = 0; k < cells; ++k) {
        dirPhase[k] = dirSeed[k] + frame;
        scalePhase[k] = frame + scaleSeed[k];
    }

    constexpr int W = kGridSize;
    constexpr int H = kGridSize;
    constexpr float kDegreesToRadians = 0.017453292f;
    std::vector<glm::vec2>& uv = solver->uv;
    for (int i = 0; i <= W + 1; ++i) {
        const int x = std::max(1, std::min(W, i));
        for (int j = 0; j <= H + 1; ++j) {
            const int k = i * (H + 2) + j;
            const float u = float(i + j) * turbulence;
            const float v = std::sin(dirPhase[k] * freq + u);
            const float s = std::fabs(std::sin(scalePhase[k] * scaleFreq + u)) * scale;
            const float theta = (v * angleDelta + angle) * kDegreesToRadians;
            // border rows and columns add into the outermost inner cells
            const int y = std::max(1, std::min(H, j));
            uv[x + y * (W + 2)] += glm::vec2(std::cos(theta) * s, std::sin(theta) * s);
        }
    }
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
    const glm::vec2 force = solver->getVelocityAt(n);
    return force / falloffDivisor(falloff, dist / radius);
}

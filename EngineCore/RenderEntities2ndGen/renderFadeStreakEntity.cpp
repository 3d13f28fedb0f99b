/*
 * Keeps a capped list of trail points, each with its own width and alpha. update fades every alpha
 * and can flag the entity for removal once all of them are at most 0.025. draw copies the points
 * into fixed scratch arrays and builds a strip from them at z 1. It then colours each point's pair
 * of vertices with the colour multiplied by that point's alpha.
 */
#include "EngineCore/RenderEntities2ndGen/renderFadeStreakEntity.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"
#include "EngineCore/animation/geometryUtil.h"

#include <algorithm>

namespace {
constexpr float kFadedAlpha = 0.025f;
}

renderFadeStreakEntity::renderFadeStreakEntity(shaderProgram* shaderIn, textureObject* textureIn)
    : renderBasicEntity(nullptr), texture(textureIn), shader(shaderIn)
{
    typeName = "FadeStreak";
    renderLayer = 0;
    trailPoints.reserve(maxTrailPoints);
}

void renderFadeStreakEntity::addPoint(float x, float y, float widthIn, float alphaIn)
{
    // Once the list is full, new points are dropped rather than replacing old ones, so a trail
    // keeps its first 300 points.
    if (trailPoints.size() >= static_cast<size_t>(maxTrailPoints))
        return;
    trailPoints.emplace_back(x, y, widthIn, alphaIn);
}

bool renderFadeStreakEntity::isFaded() const
{
    return std::all_of(trailPoints.begin(), trailPoints.end(),
                       [](const glm::vec4& p) { return p.w <= kFadedAlpha; });
}

void renderFadeStreakEntity::update(renderManager* managerIn)
{
    for (glm::vec4& p : trailPoints)
        p.w = lerpFloat(p.w, 0.f, fadeFactor);
    // removeFlag is set only with removeWhenFaded on; the base update runs afterwards either way.
    if (removeWhenFaded && isFaded())
        removeFlag = true;
    renderBasicEntity::update(managerIn);
}

void renderFadeStreakEntity::draw()
{
    const int n = static_cast<int>(trailPoints.size());
    // A single point makes no strip.
    if (n < 2)
        return;
    // addPoint caps the list at maxTrailPoints, which keeps these writes inside the scratch
    // arrays.
    for (int i = 0; i < n; ++i) {
        scratchX[i] = trailPoints[static_cast<size_t>(i)].x;
        scratchY[i] = trailPoints[static_cast<size_t>(i)].y;
        scratchWidth[i] = trailPoints[static_cast<size_t>(i)].z;
    }
    int count = 0;
    buildStrip(scratchX, scratchY, n, scratchWidth, getStripPositionBuffer(), getStripUVBuffer(), 1.f,
               stripUVRectOf(texture), count, false, false, false);
    float* colours = getStripColourBuffer();
    // count / 2 is the number of points: each point's two vertices, side A and side B, get the
    // same RGBA, with RGB multiplied by alpha.
    for (int i = 0; i < count / 2; ++i) {
        const float a = trailPoints[static_cast<size_t>(i)].w;
        const float c[4] = {colour.r * a, colour.g * a, colour.b * a, a};
        std::copy(c, c + 4, colours + i * 8);
        std::copy(c, c + 4, colours + i * 8 + 4);
    }
    drawColourVertices(shader, matrix, texture, GL_TRIANGLE_STRIP, getStripPositionBuffer(), getStripUVBuffer(),
                       colours, count);
}

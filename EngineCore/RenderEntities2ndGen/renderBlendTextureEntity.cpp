/*
 * Draws a quad that cross-fades between two neighbouring textures of a list. computeBlendRanges
 * has to run after the textures are set: it splits 0..1 into n - 1 equal ranges. draw then uses
 * findBlendPair and localBlendFactor to pick the range holding blendPosition and the factor inside
 * it. These reach the shader as two texture units and p_blend_factor. The quad's centre and angle
 * come from getCentreAndAngle, which is given the followed dynamic body along with the entity's
 * own position and angle.
 */
#include "EngineCore/RenderEntities2ndGen/renderBlendTextureEntity.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/render/effectQuad.h"

#include <cmath>

renderBlendTextureEntity::renderBlendTextureEntity(baseBody* bodyIn, shaderProgram* programIn)
    : renderBasicEntity(bodyIn), program(programIn)
{
    dynamicBody = effectQuad::followDynamicBody(bodyIn, width, height);
}

renderBlendTextureEntity::~renderBlendTextureEntity() = default;

int renderBlendTextureEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderBlendTextureEntity::computeBlendRanges()
{
    // Old ranges are dropped first, so with fewer than two textures the list stays empty and every
    // lookup falls through to the single-texture case in draw.
    blendRanges.clear();
    const size_t n = textures.size();
    if (n < 2)
        return;
    // Example: four textures give a step of 1/3 and the ranges (0, 1/3), (1/3, 2/3) and (2/3, 1).
    const float step = 1.f / float(n - 1);
    float start = 0.f;
    for (size_t i = 0; i + 1 < n; ++i) {
        // The accumulated ends may miss 1 by rounding; the last range ends there exactly.
        const float end = (i + 2 == n) ? 1.f : start + step;
        blendRanges.emplace_back(start, end);
        start += step;
    }
}

std::pair<textureObject*, textureObject*> renderBlendTextureEntity::findBlendPair(float t) const
{
    // Neighbouring ranges share their ends, so a t on a boundary such as 1/3 matches the earlier
    // range and yields its pair with factor 1.
    for (size_t i = 0; i < blendRanges.size(); ++i)
        if (blendRanges[i].first <= t && t <= blendRanges[i].second)
            return {textures[i], textures[i + 1]};
    return {nullptr, nullptr};
}

float renderBlendTextureEntity::localBlendFactor(float t) const
{
    // The same first-match rule as findBlendPair keeps the factor consistent with the pair.
    // Example with four textures and t = 0.5: the range is (1/3, 2/3), so the factor is (0.5 -
    // 1/3) / (1/3) = 0.5. A range's width is never 0, because ranges exist only for two or more
    // textures.
    for (const auto& range : blendRanges)
        if (range.first <= t && t <= range.second)
            return (t - range.first) / (range.second - range.first);
    return 0.f;
}

void renderBlendTextureEntity::getCentreAndAngle(glm::vec2& centre, float& angleOut)
{
    effectQuad::centreAndAngle(dynamicBody, position, angle, centre, angleOut);
}

void renderBlendTextureEntity::draw()
{
    if (!program || textures.empty())
        return;
    std::pair<textureObject*, textureObject*> pair = findBlendPair(blendPosition);
    float factor = localBlendFactor(blendPosition);
    if (!pair.first) {
        // Fewer than two textures, or a position outside [0, 1]: one texture alone.
        textureObject* only = blendPosition > 0.5f ? textures.back() : textures.front();
        pair = {only, only};
        factor = 0.f;
    }
    // With blendingOff set, blending is disabled only around this draw and enabled again
    // afterwards.
    if (blendingOff)
        glDisable(GL_BLEND);
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    effectQuad::bindTexture(program, "base_texture1", 0, pair.first);
    effectQuad::bindTexture(program, "base_texture2", 1, pair.second);
    glUniform1f(program->getUniformLocation("p_blend_factor"), factor);
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    float positions[12];
    effectQuad::corners(centre, width, height, a, positions);
    float uvs[8];
    // Both textures are sampled with coordinates taken from the first texture of the pair.
    effectQuad::rectTexCoords(pair.first, uvs);
    float colours[16];
    effectQuad::fillColour(alpha, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
    if (blendingOff)
        glEnable(GL_BLEND);
}

bool renderBlendTextureEntity::containsPoint(const glm::vec2& point)
{
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    // Tests the unrotated width by height box around the centre, edges included.
    return std::fabs(point.x - centre.x) <= width / 2.f && std::fabs(point.y - centre.y) <= height / 2.f;
}

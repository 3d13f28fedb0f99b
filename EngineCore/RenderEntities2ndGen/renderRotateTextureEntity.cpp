/*
 * Spins a textured quad a little more on each draw and leaves a trail of copies behind it. Each
 * draw first drops trail entries whose alpha has reached zero, fades the rest by trailAlphaStep
 * and advances each by its own stored step. It then draws the quad at the body angle plus the
 * accumulated rotation, records that pose as a new trail entry with the current alpha, and draws
 * every entry. With the default step of -0.1, an entry added at alpha 1 lives for roughly ten
 * further draws.
 */
#include "EngineCore/RenderEntities2ndGen/renderRotateTextureEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/render/effectQuad.h"

#include <algorithm>

renderRotateTextureEntity::renderRotateTextureEntity(baseBody* bodyIn, shaderProgram* programIn,
                                                     textureObject* textureIn)
    : renderBasicTextureEntity(bodyIn, programIn, textureIn), angularStep(degreesToRadians(10.f))
{
}

renderRotateTextureEntity::~renderRotateTextureEntity() = default;

void renderRotateTextureEntity::draw()
{
    if (!program)
        return;
    // The angle accumulates without wrapping; every draw adds one step.
    rotationAngle += angularStep;
    // Pruning comes before fading, so an entry is drawn once more at alpha zero or below before it
    // is removed here.
    trail.erase(std::remove_if(trail.begin(), trail.end(), [](const rotateTrailEntry& e) { return e.alpha <= 0.f; }),
                trail.end());
    for (rotateTrailEntry& entry : trail) {
        entry.alpha += trailAlphaStep;
        entry.angle += entry.angularStep;
    }
    glm::vec2 centre;
    float baseAngle = 0.f;
    // Without a dynamic body the quad sits at position with a base angle of 0.
    if (dynamicBody)
        getCentreAndAngle(centre, baseAngle);
    else
        centre = position;
    const float quadAngle = baseAngle + rotationAngle;

    const effectQuad::streams s = effectQuad::begin(program, matrix);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    float uvs[8];
    // The full 0..1 range of the texture, not the texture's own rectangle.
    effectQuad::rectTexCoords(0.f, 0.f, 1.f, 1.f, uvs);
    float positions[12];
    float colours[16];
    effectQuad::corners(centre, width, height, quadAngle, positions);
    effectQuad::fillColour(alpha, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    // While the trail is at trailLimit, no new pose is recorded until older entries are pruned.
    if (int(trail.size()) < trailLimit)
        trail.push_back({centre, quadAngle, angularStep, alpha});
    // The newest entry repeats the main quad's pose this frame; older entries are drawn from their
    // saved centres.
    for (const rotateTrailEntry& entry : trail) {
        effectQuad::corners(entry.centre, width, height, entry.angle, positions);
        effectQuad::fillColour(entry.alpha, colours);
        effectQuad::drawStrip(s, positions, uvs, colours);
    }
    effectQuad::end(s);
}

/*
 * Draws an hourglass in two passes, each with its own program and begin/end bracket. First comes
 * the frame quad with its whole texture, then two sand quads. computeSandQuad sizes both sand
 * quads and their texture windows from level, so the upper sand shrinks towards the neck as the
 * lower sand grows from the base. All quads share the centre, size and angle, with the angle in
 * radians.
 */
#include "EngineCore/RenderEntities2ndGen/renderHourglassEntity.h"

#include "EngineCore/render/effectQuad.h"

renderHourglassEntity::renderHourglassEntity(shaderProgram* frameProgramIn, shaderProgram* sandProgramIn,
                                             textureObject* frameTextureIn, textureObject* upperSandTextureIn,
                                             textureObject* lowerSandTextureIn)
    : renderBasicEntity(nullptr), frameProgram(frameProgramIn), sandProgram(sandProgramIn),
      frameTexture(frameTextureIn), upperSandTexture(upperSandTextureIn), lowerSandTexture(lowerSandTextureIn)
{
}

renderHourglassEntity::~renderHourglassEntity() = default;

void renderHourglassEntity::draw()
{
    drawFrame();
    drawSand();
}

void renderHourglassEntity::drawFrame()
{
    if (!frameProgram)
        return;
    const effectQuad::streams s = effectQuad::begin(frameProgram, matrix);
    effectQuad::bindTexture(frameProgram, "base_texture", 0, frameTexture);
    float positions[12];
    effectQuad::corners(centre, width, height, angle, positions);
    float uvs[8];
    effectQuad::rectTexCoords(0.f, 0.f, 1.f, 1.f, uvs);
    float colours[16];
    effectQuad::fillColour(1.f, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}

// Upper quad: level 1 spans from the centre to the top with v 0..0.5, level 0.5 spans h/4 with v
// 0.25..0.5, and level 0 collapses at the neck. Lower quad: level 1 collapses at the base with v
// 1..1, and level 0 spans from the base to the centre with v 0.5..1.
void renderHourglassEntity::computeSandQuad(bool upper, float positions[12], float texCoords[8]) const
{
    const float w = width;
    const float h = height;
    const float l = level;
    if (upper) {
        // Sinks from the top of the upper bulb towards the neck.
        const glm::vec2 offsets[4] = {{-w / 2.f, h / 2.f * l}, {w / 2.f, h / 2.f * l}, {-w / 2.f, 0.f}, {w / 2.f, 0.f}};
        effectQuad::turnedCorners(centre, offsets, angle, positions);
        effectQuad::rectTexCoords(0.f, (1.f - l) / 2.f, 1.f, 0.5f, texCoords);
    } else {
        // Grows from the bottom of the lower bulb.
        const glm::vec2 offsets[4] = {
            {-w / 2.f, -h / 2.f * l}, {w / 2.f, -h / 2.f * l}, {-w / 2.f, -h / 2.f}, {w / 2.f, -h / 2.f}};
        effectQuad::turnedCorners(centre, offsets, angle, positions);
        effectQuad::rectTexCoords(0.f, 0.5f + l / 2.f, 1.f, 1.f, texCoords);
    }
}

// Both sand strips share one program and the white colour array; texture unit 0 is rebound between
// them.
void renderHourglassEntity::drawSand()
{
    if (!sandProgram)
        return;
    const effectQuad::streams s = effectQuad::begin(sandProgram, matrix);
    float colours[16];
    effectQuad::fillColour(1.f, colours);
    float positions[12];
    float uvs[8];
    effectQuad::bindTexture(sandProgram, "base_texture", 0, upperSandTexture);
    computeSandQuad(true, positions, uvs);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::bindTexture(sandProgram, "base_texture", 0, lowerSandTexture);
    computeSandQuad(false, positions, uvs);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}

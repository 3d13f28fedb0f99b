/*
 * Draws the entity's quad through a second program that samples the base texture on unit 0 and a
 * mask texture on unit 1, feeding each vertex an extra mask coordinate. Those coordinates come
 * from computeMaskCoords, which maps the quad's corners into the rectangle given to setMaskBounds,
 * so (maskMin) maps to 0 and (maskMax) to 1. draw and computeMaskCoords each rebuild the corners
 * from getCentreAndAngle with the same width and height, so the mask coordinates match the
 * positions drawn in the same frame.
 */
#include "EngineCore/RenderEntities2ndGen/renderMaskTextureEntity.h"

#include "EngineCore/render/effectQuad.h"

renderMaskTextureEntity::renderMaskTextureEntity(baseBody* bodyIn, shaderProgram* programIn,
                                                 textureObject* textureIn, shaderProgram* maskProgramIn,
                                                 textureObject* maskTextureIn)
    : renderBasicTextureEntity(bodyIn, programIn, textureIn), maskProgram(maskProgramIn), maskTexture(maskTextureIn)
{
}

renderMaskTextureEntity::~renderMaskTextureEntity() = default;

void renderMaskTextureEntity::setMaskBounds(const glm::vec2& minimum, const glm::vec2& maximum)
{
    // maskMax - maskMin becomes the divisor in computeMaskCoords, so the two bounds should differ
    // on both axes.
    maskMin = minimum;
    maskMax = maximum;
}

void renderMaskTextureEntity::computeMaskCoords(float out[8])
{
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    float world[12];
    effectQuad::corners(centre, width, height, a, world);
    // The axis-aligned box spanned by the first and last corner.
    const glm::vec2 p0(world[0], world[1]);
    // With three floats per corner, indices 9 and 10 are the x and y of the fourth corner,
    // opposite the first.
    const glm::vec2 p3(world[9], world[10]);
    const glm::vec2 span = maskMax - maskMin;
    // The four corners of that box, in the same strip order as the positions. Example: bounds
    // (0,0)-(200,100) and a corner at (50,25) give mask coordinates (0.25, 0.25).
    const glm::vec2 boxCorners[4] = {{p0.x, p0.y}, {p3.x, p0.y}, {p0.x, p3.y}, {p3.x, p3.y}};
    for (int k = 0; k < 4; ++k) {
        out[k * 2] = (boxCorners[k].x - maskMin.x) / span.x;
        out[k * 2 + 1] = (boxCorners[k].y - maskMin.y) / span.y;
    }
}

void renderMaskTextureEntity::draw()
{
    // Without the mask program nothing is drawn; the inherited program is not used as a fallback.
    if (!maskProgram)
        return;
    const effectQuad::streams s = effectQuad::begin(maskProgram, matrix);
    const GLint maskCoord = maskProgram->getAttribLocation("v_maskTexCoord");
    // A location below 0 means the shader has no such attribute; the quad is then still drawn,
    // only without mask coordinates.
    if (maskCoord >= 0)
        glEnableVertexAttribArray(static_cast<GLuint>(maskCoord));
    effectQuad::bindTexture(maskProgram, "base_texture", 0, texture);
    effectQuad::bindTexture(maskProgram, "mask_texture", 1, maskTexture);
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    float positions[12];
    effectQuad::corners(centre, width, height, a, positions);
    float uvs[8];
    effectQuad::rectTexCoords(texture, uvs);
    float maskUVs[8];
    computeMaskCoords(maskUVs);
    float colours[16];
    effectQuad::fillColour(alpha, colours);
    // The pointer refers to the stack array maskUVs, so it is set just before drawStrip issues the
    // draw, while the array is still alive.
    if (maskCoord >= 0)
        glVertexAttribPointer(static_cast<GLuint>(maskCoord), 2, GL_FLOAT, GL_FALSE, 0, maskUVs);
    effectQuad::drawStrip(s, positions, uvs, colours);
    // Disabled again so later draws that reuse this attribute location do not read the stale stack
    // pointer.
    if (maskCoord >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(maskCoord));
    effectQuad::end(s);
}

/*
 * Draws a spinning textured quad whose size and alpha both scale with a bounce value. update steps
 * the bounce and turns the angle by angularStep. Whenever the value is at or below 0, update also
 * moves the quad to a new random point of the box. The bounce value is owned here, and one is
 * created when none is given.
 */
#include "EngineCore/RenderEntities2ndGen/renderFadeTransitEntity.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/render/effectQuad.h"

renderFadeTransitEntity::renderFadeTransitEntity(baseBody* bodyIn, shaderProgram* programIn,
                                                 textureObject* textureIn, singleBounceValue* bounceIn,
                                                 const glm::vec2& boxMinIn, const glm::vec2& boxMaxIn)
    : renderBasicEntity(bodyIn), program(programIn), texture(textureIn),
      bounce(bounceIn ? bounceIn : new singleBounceValue(0.f, 1.f, 0.05f)), boxMin(boxMinIn), boxMax(boxMaxIn)
{
    dynamicBody = effectQuad::followDynamicBody(bodyIn, width, height);
    position = randomPointInBox(boxMax, boxMin, 10);
}

renderFadeTransitEntity::~renderFadeTransitEntity() = default;

int renderFadeTransitEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderFadeTransitEntity::update(renderManager* managerIn)
{
    bounce->step();
    angle += angularStep;
    // The check follows the step, so the jump happens on the update that brings the value to 0,
    // while the quad is drawn at zero size.
    if (bounce->getValue() <= 0.f)
        position = randomPointInBox(boxMax, boxMin, 10);
    renderBasicEntity::update(managerIn);
}

void renderFadeTransitEntity::draw()
{
    if (!program)
        return;
    const float v = bounce->getValue();
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    float positions[12];
    // Size and alpha both scale with v. With the default 20 by 20 and v = 0.5, the quad is 10 by
    // 10 and half as opaque.
    effectQuad::corners(position, width * v, height * v, angle, positions);
    float uvs[8];
    effectQuad::rectTexCoords(texture, uvs);
    float colours[16];
    effectQuad::fillColour(alpha * v, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}

/*
 * Draws a list of textured layers around a single centre. Each layer's update steps its bounce
 * drivers into its alpha and offset and advances its angle. The entity updates every layer, hidden
 * or not, before its base update. Draw takes one centre and angle from getCentreAndAngle, then
 * renders each layer whose state is nonzero as a quad scaled, offset, turned and faded by that
 * layer, in list order. containsPoint reuses the centre but ignores the angle.
 */
#include "EngineCore/RenderEntities2ndGen/renderLayersTextureEntity.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/render/effectQuad.h"

#include <cmath>

void renderLayerObject::update()
{
    if (alphaDriver) {
        alphaDriver->step();
        alpha = alphaDriver->getValue();
    }
    angle += angleStep;
    // The offset is replaced only when some driver exists; an axis without a driver is then forced
    // to 0, overwriting any value set by hand.
    if (offsetXDriver || offsetYDriver) {
        if (offsetXDriver)
            offsetXDriver->step();
        if (offsetYDriver)
            offsetYDriver->step();
        offset = glm::vec2(offsetXDriver ? offsetXDriver->getValue() : 0.f,
                           offsetYDriver ? offsetYDriver->getValue() : 0.f);
    }
}

renderLayersTextureEntity::renderLayersTextureEntity(baseBody* bodyIn, shaderProgram* programIn)
    : renderBasicEntity(bodyIn), program(programIn)
{
    typeName = "RenderLayers";
    // Receives width and height as they stand at construction, 20 each by their initialisers.
    dynamicBody = effectQuad::followDynamicBody(bodyIn, width, height);
}

renderLayersTextureEntity::~renderLayersTextureEntity() = default;

int renderLayersTextureEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderLayersTextureEntity::update(renderManager* managerIn)
{
    for (auto& layer : layers)
        layer->update();
    renderBasicEntity::update(managerIn);
}

void renderLayersTextureEntity::getCentreAndAngle(glm::vec2& centre, float& angle)
{
    effectQuad::centreAndAngle(dynamicBody, position, 0.f, centre, angle);
}

void renderLayersTextureEntity::draw()
{
    // A zero entity alpha hides every layer; otherwise each layer's alpha is multiplied by it, so
    // 0.5 times 0.8 gives 0.4.
    if (alpha <= 0.f || !program)
        return;
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    glm::vec2 centre;
    float baseAngle = 0.f;
    getCentreAndAngle(centre, baseAngle);
    for (const auto& layer : layers) {
        if (layer->state == 0)
            continue;
        float positions[12];
        effectQuad::corners(centre + layer->offset, width * layer->scaleX, height * layer->scaleY,
                            layer->angle + baseAngle, positions);
        effectQuad::bindTexture(program, "base_texture", 0, layer->texture);
        float uvs[8];
        effectQuad::rectTexCoords(layer->texture, uvs);
        float colours[16];
        effectQuad::fillColour(layer->alpha * alpha, colours);
        effectQuad::drawStrip(s, positions, uvs, colours);
    }
    effectQuad::end(s);
}

bool renderLayersTextureEntity::containsPoint(const glm::vec2& point)
{
    glm::vec2 centre;
    float angle = 0.f;
    getCentreAndAngle(centre, angle);
    // With pickMargin 0.1 and width 20, a point counts as inside if it lies within 12 of the
    // centre in x; the box is never turned.
    const float m = pickMargin + 0.5f;
    return std::fabs(point.x - centre.x) <= width * m && std::fabs(point.y - centre.y) <= height * m;
}

/*
 * Draws one particle body in a single triangle strip. buildParticleQuads fills the vertex buffers
 * from the body's particle system, optionally culling to the manager's view and applying
 * per-corner wobble. The entity then picks one of three programs and issues one glDrawArrays call.
 * The lit path binds a normal texture on unit 1 and sets the lighting uniforms for the duration of
 * the draw. setupWobble sizes the wobble list from the particle count at the time it is called.
 */
#include "EngineCore/RenderEntities2ndGen/basicParticlesRenderEntity.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <iostream>

basicParticlesRenderEntity::basicParticlesRenderEntity(basicParticlesBody* particleBodyIn, textureObject* textureIn,
                                                       shaderProgram* programIn, float spriteWidthIn,
                                                       float spriteHeightIn)
    : renderBasicEntity(particleBodyIn),
      particleBody(particleBodyIn),
      texture(textureIn),
      spriteWidth(spriteWidthIn),
      spriteHeight(spriteHeightIn),
      program(programIn)
{
    typeName = "Particles";
    // Identity, so turning on ownTransform before modelMatrix is set draws with matrix unchanged.
    matrixLoadIdentity(modelMatrix);
    if (!texture)
        std::cout << "basicParticlesRenderEntity() - ERROR! The particle effect has no texture; it draws nothing."
                  << std::endl;
    // Reserving the particle count up front keeps culled draws from growing the visible list while
    // the count stays the same.
    if (particleBody) {
        const size_t count = particleBody->getParticleSystem()->getParticles().size();
        visibleParticles.particles.reserve(count);
        visibleParticles.sourceIndex.reserve(count);
    }
}

basicParticlesRenderEntity::~basicParticlesRenderEntity() = default;

int basicParticlesRenderEntity::getBodyType()
{
    return particleBody ? particleBody->getBodyKind() : 7;
}

void basicParticlesRenderEntity::setupWobble(const glm::vec2& amplitude, int phaseMin, int phaseMax, float frequency)
{
    // Cleared first, so a call without a body leaves no wobble, and draw then passes nullptr.
    wobble.clear();
    if (!particleBody)
        return;
    const size_t count = particleBody->getParticleSystem()->getParticles().size();
    wobble.resize(count);
    for (particleWobble& w : wobble) {
        for (int k = 0; k < 4; ++k) {
            // Corners 0 and 1 get zero amplitude.
            w.amplitude[k] = k < 2 ? glm::vec2(0.f) : amplitude;
            w.phase[k] = static_cast<float>(randomRange(phaseMin, phaseMax));
            w.frequency[k] = frequency;
        }
    }
}

esMatrix basicParticlesRenderEntity::getDrawMatrix() const
{
    if (!ownTransform)
        return matrix;
    esMatrix result;
    matrixMultiply(result, modelMatrix, matrix);
    return result;
}

void basicParticlesRenderEntity::draw()
{
    // Reset first, so every early return reports 0.
    lastVertexCount = 0;
    if (!texture || !particleBody)
        return;
    particleSystem& system = *particleBody->getParticleSystem();
    // Wrapping particles leave one side of the view and enter at the other, so
    // a wrapping body is never culled.
    const bool cull = useCamera && manager && !particleBody->wrapParticles;
    // Answers the number of strip vertices written; at 0, nothing is bound or drawn.
    const int count = buildParticleQuads(system, vertices, texture, animatedTexture, spriteWidth, spriteHeight, depth,
                                         colour.r, colour.g, colour.b, cull ? manager : nullptr,
                                         cull ? &visibleParticles : nullptr, wobble.empty() ? nullptr : &wobble);
    lastVertexCount = count;
    if (count == 0)
        return;

    const bool lit = litProgram && normalTexture;
    // The replacement program wins over the others. Example: with litProgram, normalTexture and
    // replacementProgram all set, the replacement program is used and litDraw is false, so no
    // normal texture is bound.
    shaderProgram* chosen = replacementProgram ? replacementProgram : (lit ? litProgram : program);
    colourVertexAttribs attribs;
    if (!beginColourVertexDraw(chosen, getDrawMatrix(), texture, attribs))
        return;
    // Blending is off only around this draw and is enabled again at the end.
    if (!blending)
        glDisable(GL_BLEND);
    const bool litDraw = lit && !replacementProgram;
    if (litDraw) {
        // The normal texture goes on unit 1, then unit 0 is made active again so texture state set
        // later stays on unit 0.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, normalTexture->textureId);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(chosen->getUniformLocation("normal_texture"), 1);
        glUniform3f(chosen->getUniformLocation("v_lightPos"), lightPosition.x, lightPosition.y, lightPosition.z);
        glUniform3f(chosen->getUniformLocation("v_eyePos"), eyePosition.x, eyePosition.y, eyePosition.z);
        glUniform1f(chosen->getUniformLocation("p_ambient_factor"), ambientFactor);
        // The ambient colour is fixed at black.
        glUniform3f(chosen->getUniformLocation("p_ambientColor"), 0.f, 0.f, 0.f);
        glUniform3f(chosen->getUniformLocation("p_specularColor"), specularColour.r, specularColour.g,
                    specularColour.b);
        glUniform1f(chosen->getUniformLocation("p_specularPower"), specularPower);
    }
    // base_time is set only for the replacement program and only when there is a manager to read
    // frameCounter from.
    if (replacementProgram && manager)
        glUniform1f(chosen->getUniformLocation("base_time"), manager->frameCounter);
    setColourVertexArrays(attribs, vertices.positions.data(), vertices.uvs.data(), vertices.colours.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    endColourVertexDraw(attribs);
    if (litDraw) {
        // Unbinds unit 1 so that later draws do not see the normal texture.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    if (!blending)
        glEnable(GL_BLEND);
}

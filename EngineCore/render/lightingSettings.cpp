/*
 * Picks a lighting path from which programs and maps are set, then feeds that path's uniforms and
 * maps to a program. Call choosePath first and pass its answer, with the program already in use,
 * because the uniform calls go to the current program.
 */
#include "EngineCore/render/lightingSettings.h"

#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

lightingPath lightingSettings::choosePath() const
{
    if (!enabled || !normalProgram || !normalTexture)
        return lightingPath::unlit;
    if (mapsEnabled && fullProgram && ambientTexture && specularTexture)
        return lightingPath::fullyLit;
    return lightingPath::normalLit;
}

namespace {

void bindMap(shaderProgram* program, const char* samplerName, const textureObject* texture, int unit)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture ? texture->textureId : 0);
    // Leaves its unit active; applyLightingUniforms resets to unit 0 afterwards.
    glUniform1i(program->getUniformLocation(samplerName), unit);
}

} // namespace

void applyLightingUniforms(const lightingSettings& lighting, shaderProgram* program, lightingPath path)
{
    // The unlit path sets nothing and leaves every texture unit as it was.
    if (!program || path == lightingPath::unlit)
        return;
    glUniform3fv(program->getUniformLocation("v_lightPos"), 1, &lighting.lightPosition.x);
    glUniform3fv(program->getUniformLocation("v_eyePos"), 1, &lighting.eyePosition.x);
    glUniform1f(program->getUniformLocation("p_ambient_factor"), lighting.ambientFactor);
    glUniform3fv(program->getUniformLocation("p_specularColor"), 1, &lighting.specularColor.x);
    glUniform1f(program->getUniformLocation("p_specularPower"), lighting.specularPower);
    glUniform3fv(program->getUniformLocation("p_ambientColor"), 1, &lighting.ambientColor.x);
    bindMap(program, "normal_texture", lighting.normalTexture, 1);
    if (path == lightingPath::fullyLit) {
        glUniform1f(program->getUniformLocation("p_ambient_texture_factor"), lighting.ambientTextureFactor);
        bindMap(program, "ambient_texture", lighting.ambientTexture, 2);
        bindMap(program, "specular_texture", lighting.specularTexture, 3);
    }
    // Unit 0 is made active again so that the caller's base-texture binds land on it.
    glActiveTexture(GL_TEXTURE0);
}

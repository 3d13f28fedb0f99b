/*
 * Implements parameterised full-screen filter passes. The base class holds a non-owned program, a
 * list of named integer fields, and the input texture and output framebuffer that the off-screen
 * object assigns before each pass. render sets a viewport and a pixel-space orthographic matrix,
 * starts the quad, lets the subclass push its uniforms, binds the input on unit 0 and draws one
 * textured strip. Each subclass registers its fields in its constructor and, in setUniforms, reads
 * them back by name and scales them into the shader's ranges.
 */
#include "EngineCore/render/renderOffScreenFilter.h"

#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/renderMatrix.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <algorithm>

namespace renderOffScreenFilter {

baseFilter::baseFilter(shaderProgram* programIn, const std::string& nameIn) : program(programIn), name(nameIn) {}

baseFilter::~baseFilter() = default;

void baseFilter::addParameter(const std::string& parameterName, int value)
{
    // Fields are appended, not replaced: a repeated name adds a second entry that the by-name
    // lookups never reach, since they stop at the first match.
    dataExchangeField field(dataExchangeField::kInteger, parameterName);
    field.intValue = value;
    parameters.push_back(field);
}

void baseFilter::addParameter(const std::string& parameterName, int minimum, int maximum, int value)
{
    dataExchangeField field(dataExchangeField::kInteger, parameterName);
    field.intValue = value;
    field.minValue = minimum;
    field.maxValue = maximum;
    // The initial value is stored as given, and only setParameterValue clamps; minimum must not
    // exceed maximum for std::clamp.
    field.hasBounds = true;
    parameters.push_back(field);
}

int baseFilter::getParameterValue(const std::string& parameterName) const
{
    for (const dataExchangeField& field : parameters)
        if (field.name == parameterName)
            return field.intValue;
    return 0;
}

bool baseFilter::setParameterValue(const std::string& parameterName, int value)
{
    for (dataExchangeField& field : parameters) {
        if (field.name != parameterName)
            continue;
        // Brightness, bounded 0..200, set to 250 is stored as 200.
        field.intValue = field.hasBounds ? std::clamp(value, field.minValue, field.maxValue) : value;
        return true;
    }
    return false;
}

void baseFilter::setFloat(const char* uniformName, float value)
{
    const GLint location = program->getUniformLocation(uniformName);
    // A negative location means the program has no such uniform, so the set is skipped.
    if (location >= 0)
        glUniform1f(location, value);
}

void baseFilter::render(float w, float h)
{
    if (!program)
        return;
    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    esMatrix ortho;
    matrixLoadIdentity(ortho);
    // Pixel-space projection: vertex (0, 0) lands on the viewport's lower-left corner and (w, h)
    // on its upper-right.
    matrixOrtho(ortho, 0.f, w, 0.f, h, -1.f, 1.f);
    const effectQuad::streams s = effectQuad::begin(program, ortho);
    // Placed after begin and before the draw, so the subclass uniforms are in place for this
    // strip.
    setUniforms();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    // glUniform1i ignores a -1 location from a program without base_texture.
    glUniform1i(program->getUniformLocation("base_texture"), 0);
    // Premultiplied-alpha factors (source in full, destination scaled by one minus source alpha),
    // which take effect only when blending is enabled.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Strip order is lower-left, lower-right, upper-left, upper-right, matching the uvs so v = 0
    // is the input's bottom row.
    const float positions[12] = {0.f, 0.f, 0.f, w, 0.f, 0.f, 0.f, h, 0.f, w, h, 0.f};
    static const float uvs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    float colours[16];
    effectQuad::fillColour(1.f, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}

pixelArtFilter::pixelArtFilter(shaderProgram* programIn, const std::string& nameIn) : baseFilter(programIn, nameIn)
{
    addParameter("Block Resolution", 128);
}

void pixelArtFilter::setUniforms()
{
    setFloat("block_size", static_cast<float>(getParameterValue("Block Resolution")));
    setFloat("block_ratio", 0.75f);
}

brightnessContrastFilter::brightnessContrastFilter(shaderProgram* programIn, const std::string& nameIn)
    : baseFilter(programIn, nameIn)
{
    addParameter("Brightness", 0, 200, 100);
    addParameter("Contrast", 0, 200, 100);
}

void brightnessContrastFilter::setUniforms()
{
    // The default 100 gives brightness 0 and contrast 1.0; the range 0..200 spans -1..1 and 0..2.
    setFloat("brightness", static_cast<float>(getParameterValue("Brightness")) / 100.f - 1.f);
    setFloat("contrast", static_cast<float>(getParameterValue("Contrast")) / 100.f);
}

heathazeFilter::heathazeFilter(shaderProgram* programIn, const std::string& nameIn, textureObject* distortionMapIn)
    : baseFilter(programIn, nameIn), distortionMap(distortionMapIn)
{
    addParameter("Distortion", 0, 200, 100);
    addParameter("Rise", 0, 200, 100);
    addParameter("Speed", 0, 1000, 100);
}

void heathazeFilter::setUniforms()
{
    glActiveTexture(GL_TEXTURE1);
    // With no map, texture 0 is bound on unit 1.
    glBindTexture(GL_TEXTURE_2D, distortionMap ? distortionMap->textureId : 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Unit 0 is made active again so the input bind in render goes to its own unit.
    glActiveTexture(GL_TEXTURE0);
    const GLint sampler = program->getUniformLocation("distortionMapTexture");
    if (sampler >= 0)
        glUniform1i(sampler, 1);
    // Defaults give distortionFactor 0.1 and riseFactor 2.0.
    setFloat("distortionFactor", static_cast<float>(getParameterValue("Distortion")) / 1000.f);
    setFloat("riseFactor", static_cast<float>(getParameterValue("Rise")) / 50.f);
    // The shader gets the time from before this pass's advance, so the first pass sees 0; at Speed
    // 100 each pass adds 0.005.
    setFloat("time", time);
    time += static_cast<float>(getParameterValue("Speed")) * 0.001f * 0.05f;
}

outlineFilter::outlineFilter(shaderProgram* programIn, const std::string& nameIn, float widthIn, float heightIn)
    : baseFilter(programIn, nameIn), width(widthIn), height(heightIn)
{
    addParameter("Stroke Size", 10, 98, 10);
    addParameter("Stroke R", 0, 255, 0);
    addParameter("Stroke G", 0, 255, 0);
    addParameter("Stroke B", 0, 255, 0);
}

void outlineFilter::setUniforms()
{
    setFloat("fWidth", width);
    setFloat("fHeight", height);
    // Stroke Size 10 gives threshold 0.9 and 98 gives 0.02, so a larger stroke lowers the
    // threshold.
    setFloat("alphaThreshold", 1.f - static_cast<float>(getParameterValue("Stroke Size")) / 100.f);
    const GLint colour = program->getUniformLocation("outlineColor");
    if (colour >= 0)
        glUniform3f(colour, static_cast<float>(getParameterValue("Stroke R")) / 255.f,
                    static_cast<float>(getParameterValue("Stroke G")) / 255.f,
                    static_cast<float>(getParameterValue("Stroke B")) / 255.f);
}

} // namespace renderOffScreenFilter

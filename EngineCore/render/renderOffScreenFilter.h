#pragma once
// Post filters of an off-screen target: each is one full-screen pass of its
// own program over the previous picture. Parameters are integer data-exchange
// fields that the filter list's configuration dialog edits by name.

#include "platform/gl/glHeaders.h"

#include "EngineCore/motors/bone/dataExchangeWorker.h"

#include <string>
#include <vector>

class shaderProgram;
class textureObject;

namespace renderOffScreenFilter {

class baseFilter {
public:
    // The program is not owned.
    baseFilter(shaderProgram* programIn, const std::string& nameIn);
    virtual ~baseFilter();
    baseFilter(const baseFilter&) = delete;
    baseFilter& operator=(const baseFilter&) = delete;

    // Sets the filter's own uniforms on its program, which is in use.
    virtual void setUniforms() {}

    void addParameter(const std::string& parameterName, int value);
    void addParameter(const std::string& parameterName, int minimum, int maximum, int value);
    // The value of the named parameter; 0 for a name the filter lacks.
    int getParameterValue(const std::string& parameterName) const;
    // False for a name the filter lacks. The value is kept within the
    // parameter's bounds when it has them.
    bool setParameterValue(const std::string& parameterName, int value);

    // One pass into whatever framebuffer is bound: the input texture over a
    // w x h viewport.
    void render(float w, float h);

    GLuint inputTexture = 0;
    GLuint outputFramebuffer = 0;
    shaderProgram* program;
    std::vector<dataExchangeField> parameters;
    std::string name;

protected:
    // The float uniform of that name on the program, when it has one.
    void setFloat(const char* uniformName, float value);
};

// Pixelation into blocks: "Block Resolution" blocks across.
class pixelArtFilter : public baseFilter {
public:
    pixelArtFilter(shaderProgram* programIn, const std::string& nameIn);
    void setUniforms() override;
};

class brightnessContrastFilter : public baseFilter {
public:
    brightnessContrastFilter(shaderProgram* programIn, const std::string& nameIn);
    void setUniforms() override;
};

// Rising heat shimmer read from a distortion map (not owned) on unit 1. The
// time only grows: each pass advances it by "Speed" x 0.001 x 0.05.
class heathazeFilter : public baseFilter {
public:
    heathazeFilter(shaderProgram* programIn, const std::string& nameIn, textureObject* distortionMapIn);
    void setUniforms() override;

    textureObject* distortionMap;
    float time = 0.f;
};

// A stroke of the chosen colour where the picture's alpha crosses the threshold.
class outlineFilter : public baseFilter {
public:
    // The picture size in texels.
    outlineFilter(shaderProgram* programIn, const std::string& nameIn, float widthIn, float heightIn);
    void setUniforms() override;

    float width;
    float height;
};

} // namespace renderOffScreenFilter

#pragma once
// Small entities and helpers the render tests share.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rendertest {

// Points the resource look-up at the source tree's resources folder.
void useSourceResources();

// An axis-aligned quad of one premultiplied colour, drawn with a textured
// colour program and a white texture. Counts its calls and records the order
// of draws in a shared log.
class colourQuadEntity : public renderBasicEntity {
public:
    colourQuadEntity(shaderProgram* programIn, textureObject* textureIn, float x0, float y0, float x1, float y1,
                     const float colourIn[4], std::vector<std::string>* logIn = nullptr, std::string nameIn = "");

    void update(renderManager* managerIn) override;
    void draw() override;
    void drawGlow() override;
    void drawPost() override { ++postCount; }
    void drawPost2() override { ++post2Count; }
    int getBodyType() override { return 7; }

    void drawQuad(const float* rgba);

    shaderProgram* program;
    textureObject* texture;
    float rect[4];
    float colour[4];
    std::vector<std::string>* log;
    std::string name;
    int updateCount = 0;
    int drawCount = 0;
    int glowCount = 0;
    int postCount = 0;
    int post2Count = 0;
    // GL_VIEWPORT seen at the start of each draw or glow draw.
    GLint lastViewport[4] = {0, 0, 0, 0};
};

// The channels of headlessGLContext::readPixel's word (red in the top byte).
struct rgba8 {
    int r, g, b, a;
};
rgba8 unpack(uint32_t pixel);

} // namespace rendertest

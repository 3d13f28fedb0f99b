#pragma once
// Small entities and helpers the render tests share.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/renderPhysicsLink.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <cstdint>
#include <memory>
#include <set>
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
    // GL_VIEWPORT seen at the start of the last draw, and of the last glow draw.
    GLint lastViewport[4] = {0, 0, 0, 0};
    GLint glowViewport[4] = {0, 0, 0, 0};
};

// The channels of headlessGLContext::readPixel's word (red in the top byte).
struct rgba8 {
    int r, g, b, a;
};
rgba8 unpack(uint32_t pixel);

const float kRed[4] = {1.f, 0.f, 0.f, 1.f};
const float kGreen[4] = {0.f, 1.f, 0.f, 1.f};
const float kBlue[4] = {0.f, 0.f, 1.f, 1.f};
const float kWhite[4] = {1.f, 1.f, 1.f, 1.f};

// A physics world seen through the link: bodies are plain addresses, some of
// them flagged for removal; an optional screen shake.
class fakePhysics : public renderPhysicsLink {
public:
    glm::vec2 getShakeOffset() const override { return shake; }
    float getShakeZoom() const override { return zoom; }
    void updateWeapons(renderManager& manager) override { ++weaponUpdates; }
    bool isBodyRemoved(const baseBody* body) const override { return removed.count(body) > 0; }
    glm::vec2 getBodyCenter(const baseBody* body) const override { return centre; }

    glm::vec2 shake = glm::vec2(0.f);
    float zoom = 0.f;
    int weaponUpdates = 0;
    std::set<const baseBody*> removed;
    glm::vec2 centre = glm::vec2(0.f);
};

// A manager over a 64 x 64 screen showing the world 0..64 one unit a pixel.
class renderManagerTest : public vxtest::GLTest {
protected:
    void SetUp() override
    {
        vxtest::GLTest::SetUp();
        vxtest::StdoutCapture quiet;
        const renderRect r{0.f, 0.f, 64.f, 64.f};
        manager = std::make_unique<renderManager>(r, r, r);
        program = manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                      "base_texture_colour_vary_fshader");
        program->tagName = "Particle Texture Program";
        manager->shaders->buildAllIfNeeded();
        white = createBlankTexture();
        clear();
    }
    void TearDown() override
    {
        vxtest::StdoutCapture quiet;
        manager.reset();
        white.reset();
        vxtest::GLTest::TearDown();
    }

    void clear()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    colourQuadEntity* addQuad(float x0, float y0, float x1, float y1, const float* colour, const std::string& name = "",
                              bool toPending = false)
    {
        auto entity = std::make_unique<colourQuadEntity>(program, white.get(), x0, y0, x1, y1, colour, &log, name);
        return static_cast<colourQuadEntity*>(manager->addRenderEntity(std::move(entity), toPending));
    }

    void frame(renderPhysicsLink* physics = nullptr)
    {
        vxtest::StdoutCapture quiet;
        manager->drawPass(physics, gl->getFramebuffer());
        glFinish();
    }

    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (const auto& e : manager->getEntities())
            names.push_back(static_cast<colourQuadEntity*>(e.get())->name);
        return names;
    }

    std::unique_ptr<renderManager> manager;
    shaderProgram* program = nullptr;
    std::unique_ptr<textureObject> white;
    std::vector<std::string> log;
};

} // namespace rendertest

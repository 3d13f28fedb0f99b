/*
 * Provides a gtest fixture for drawing effect entities without a window. SetUp builds a
 * renderManager whose three rects are the 64 x 64 square, loads the plain program, builds a world
 * matrix centred on (32, 32) and clears the framebuffer. Tests make textures with solid() or
 * row(), draw with drawEntity() and read pixels back with at() and blank(). The textures vector
 * keeps every texture alive until TearDown. TearDown releases the textures and the manager before
 * the base class tears down the GL test context.
 */
#pragma once
// A headless GL fixture for the effect entities: a 64 x 64 framebuffer that
// shows the world 0..64 one unit a pixel, the plain textured-colour program,
// solid textures, and a draw helper that hands an entity the world matrix.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureUtil.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fxtest {

// Channels are kept as ints from 0 to 255, so EXPECT_EQ compares them with plain integer literals.
struct rgba8 {
    int r, g, b, a;
};

class EffectGLTest : public vxtest::GLTest {
protected:
    void SetUp() override
    {
        vxtest::GLTest::SetUp();
        // Points resource lookup at the build's resource directory, overwriting any value already
        // set, before the manager loads its shader files.
        setenv("VX_RESOURCE_DIR", VX_RESOURCE_DIR, 1);
        // Held for the rest of SetUp, so console output from building the manager and program is
        // captured rather than printed.
        vxtest::StdoutCapture quiet;
        const renderRect r{0.f, 0.f, 64.f, 64.f};
        manager = std::make_unique<renderManager>(r, r, r);
        plain = loadProgram("base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader");
        // Spans 64 units around (32, 32), so world 0..64 fills the 64 x 64 viewport; at(x, y) then
        // reads world point (x, y).
        renderManager::makeOrthoAroundPoint(world, glm::vec2(32.f, 32.f), 64.f, 64.f);
        white = createBlankTexture();
        // Every test starts from transparent black with depth 1.
        clear();
    }
    void TearDown() override
    {
        vxtest::StdoutCapture quiet;
        // Textures go before the manager, and everything goes before the base TearDown.
        textures.clear();
        white.reset();
        manager.reset();
        vxtest::GLTest::TearDown();
    }

    shaderProgram* loadProgram(const char* vertexName, const char* fragmentName)
    {
        shaderProgram* program = manager->loadShaderProgramFromFiles(vertexName, fragmentName);
        program->buildIfNeeded();
        // A zero program id means the build failed; the message names the shader pair that failed.
        EXPECT_NE(program->programId, 0u) << vertexName << " / " << fragmentName;
        return program;
    }

    // A solid texture, nearest-filtered so a texel reads back exactly.
    textureObject* solid(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
    {
        vxtest::StdoutCapture quiet;
        textures.push_back(createColorTexture(r, g, b, a));
        nearest(textures.back().get());
        return textures.back().get();
    }

    // A texture of the given RGBA texels, one row, nearest-filtered.
    textureObject* row(const std::vector<uint32_t>& texels)
    {
        vxtest::StdoutCapture quiet;
        std::vector<unsigned char> bytes;
        // Unpacks each texel from its most significant byte down, so 0xFF000080 becomes the bytes
        // FF, 00, 00, 80: red with alpha 128.
        for (uint32_t t : texels)
            for (int k = 3; k >= 0; --k)
                bytes.push_back(static_cast<unsigned char>(t >> (k * 8)));
        // The texture is texels.size() wide and one texel tall.
        textures.push_back(std::make_unique<textureObject>(bytes.data(), int(texels.size()), 1, true));
        nearest(textures.back().get());
        return textures.back().get();
    }

    static void nearest(textureObject* texture)
    {
        // Leaves the texture bound to GL_TEXTURE_2D.
        glBindTexture(GL_TEXTURE_2D, texture->textureId);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    void clear()
    {
        // Rebinds the test framebuffer and viewport because a draw may have changed them.
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        glViewport(0, 0, 64, 64);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void drawEntity(renderBasicEntity& entity)
    {
        vxtest::StdoutCapture quiet;
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        glViewport(0, 0, 64, 64);
        // Blending is switched on before each draw; an entity may change it, and some tests check
        // what it leaves behind.
        glEnable(GL_BLEND);
        // The entity draws with the fixture's one-unit-per-pixel matrix.
        entity.matrix = world;
        entity.draw();
        // Waits for the draw to complete so that a following readPixel sees its result.
        glFinish();
    }

    rgba8 at(int x, int y) const
    {
        const uint32_t p = gl->readPixel(x, y);
        // readPixel packs red in the top byte and alpha in the low byte.
        return rgba8{int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    }
    bool blank(int x, int y) const
    {
        const rgba8 c = at(x, y);
        return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
    }

    std::unique_ptr<renderManager> manager;
    shaderProgram* plain = nullptr;
    esMatrix world;
    std::unique_ptr<textureObject> white;
    std::vector<std::unique_ptr<textureObject>> textures;
};

} // namespace fxtest

// A frame of 2,000 textured quads through the render manager on the headless
// context (llvmpipe): one draw call per entity, as the textured-quad entities
// draw. Reports frames per second.

#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/gl/headlessGLContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Sends standard output to /dev/null while alive: the engine prints its
// set-up and tear-down lines, the benchmark prints its table.
class quietStdout {
public:
    quietStdout()
    {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~quietStdout()
    {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved = -1;
};

class texturedQuad : public renderBasicEntity {
public:
    texturedQuad(shaderProgram* programIn, textureObject* textureIn, float x, float y, float size)
        : renderBasicEntity(nullptr), program(programIn), texture(textureIn)
    {
        const float p[12] = {x, y, 0.f, x + size, y, 0.f, x, y + size, 0.f, x + size, y + size, 0.f};
        for (int i = 0; i < 12; ++i)
            positions[i] = p[i];
        for (int i = 0; i < 16; ++i)
            colours[i] = 0.8f;
    }
    void draw() override
    {
        static const float uvs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
        const GLint pos = program->getAttribLocation("v_position");
        const GLint uv = program->getAttribLocation("v_texCoord");
        const GLint col = program->getAttribLocation("v_color");
        glUseProgram(program->programId);
        glUniformMatrix4fv(program->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix.m[0][0]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->textureId);
        glUniform1i(program->getUniformLocation("base_texture"), 0);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(static_cast<GLuint>(pos));
        glEnableVertexAttribArray(static_cast<GLuint>(uv));
        glEnableVertexAttribArray(static_cast<GLuint>(col));
        glVertexAttribPointer(static_cast<GLuint>(pos), 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 0, uvs);
        glVertexAttribPointer(static_cast<GLuint>(col), 4, GL_FLOAT, GL_FALSE, 0, colours);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    int getBodyType() override { return 7; }

    shaderProgram* program;
    textureObject* texture;
    float positions[12];
    float colours[16];
};

void renderQuadFrames(benchmark::State& state, bool glow)
{
    quietStdout quiet;
    headlessGLContext gl;
    if (!gl.create(640, 480)) {
        state.SkipWithError(gl.getError().c_str());
        return;
    }
    const renderRect rect{0.f, 0.f, 640.f, 480.f};
    renderManager manager(rect, rect, rect);
    shaderProgram* program =
        manager.loadShaderProgramFromFiles("base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader");
    if (!program) {
        state.SkipWithError("shader resources not found");
        return;
    }
    manager.shaders->buildAllIfNeeded();
    std::vector<unsigned char> pixels(32 * 32 * 4, 200);
    std::unique_ptr<textureObject> texture = createTextureFromImage({pixels.data(), 32, 32}, true, false);
    for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>((i * 37) % 620);
        const float y = static_cast<float>((i * 53) % 460);
        auto quad = std::make_unique<texturedQuad>(program, texture.get(), x, y, 20.f);
        // Ten glow entities: each one composites the blurred glow over its view bounds.
        quad->glowFlag = glow && (i % 200 == 0);
        manager.addRenderEntity(std::move(quad));
    }
    manager.glowEnabled = glow;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        manager.drawPass(nullptr, gl.getFramebuffer());
        manager.removeDeadEntities();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_render_2000TexturedQuads(benchmark::State& state)
{
    renderQuadFrames(state, false);
}
BENCHMARK(BM_render_2000TexturedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_render_2000TexturedQuadsWithGlow(benchmark::State& state)
{
    renderQuadFrames(state, true);
}
BENCHMARK(BM_render_2000TexturedQuadsWithGlow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// A frame of 2,000 textured quads through the render manager on the headless
// context (llvmpipe): one draw call per entity, as the textured-quad entities
// draw. Reports frames per second.

#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/gl/headlessGLContext.h"
#include "tests/EngineCore/render/quadDraw.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// An entity that draws one quad with its own draw call, so 2,000 entities cost 2,000 draw calls
// per frame.
class texturedQuad : public renderBasicEntity {
public:
    texturedQuad(shaderProgram* programIn, textureObject* textureIn, float x, float y, float size)
        : renderBasicEntity(nullptr), program(programIn), texture(textureIn)
    {
        // The corners are stored as x, y, z triples in the order (x,y), (x+size,y), (x,y+size),
        // (x+size,y+size); with x=37, y=53 and size=20 they span 37 to 57 and 53 to 73.
        const float p[12] = {x, y, 0.f, x + size, y, 0.f, x, y + size, 0.f, x + size, y + size, 0.f};
        for (int i = 0; i < 12; ++i)
            positions[i] = p[i];
        // There are four vertices of four colour components each, all set to 0.8.
        for (int i = 0; i < 16; ++i)
            colours[i] = 0.8f;
    }
    void draw() override { rendertest::drawTexturedQuad(program, texture->textureId, matrix, positions, colours); }
    int getBodyType() override { return 7; }

    shaderProgram* program;
    textureObject* texture;
    float positions[12];
    float colours[16];
};

// Both benchmarks share this body; glow turns on the per-entity flag and the manager's glow pass
// together.
void renderQuadFrames(benchmark::State& state, bool glow)
{
    // The engine prints its set-up and tear-down lines; keep them out of the table.
    vxtest::StdoutCapture quiet;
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
    // The texture is 32 by 32 RGBA with every byte 200.
    std::vector<unsigned char> pixels(32 * 32 * 4, 200);
    std::unique_ptr<textureObject> texture = createTextureFromImage({pixels.data(), 32, 32}, true, false);
    for (int i = 0; i < 2000; ++i) {
        // Taking i*37 mod 620 and i*53 mod 460 keeps each 20-unit quad inside 640 by 480; for
        // i=20, x=740%620=120 and y=1060%460=140.
        const float x = static_cast<float>((i * 37) % 620);
        const float y = static_cast<float>((i * 53) % 460);
        auto quad = std::make_unique<texturedQuad>(program, texture.get(), x, y, 20.f);
        // Ten glow entities: each one composites the blurred glow over its view bounds.
        quad->glowFlag = glow && (i % 200 == 0);
        manager.addRenderEntity(std::move(quad));
    }
    manager.glowEnabled = glow;
    // Each timed frame clears, runs the draw pass into the headless framebuffer and removes dead
    // entities. glFinish then makes the GPU work complete inside the iteration.
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        manager.drawPass(nullptr, gl.getFramebuffer());
        manager.removeDeadEntities();
        glFinish();
    }
    // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_render_2000TexturedQuads(benchmark::State& state)
{
    renderQuadFrames(state, false);
}
// This measures wall time, so time spent waiting on GL counts too.
BENCHMARK(BM_render_2000TexturedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_render_2000TexturedQuadsWithGlow(benchmark::State& state)
{
    renderQuadFrames(state, true);
}
BENCHMARK(BM_render_2000TexturedQuadsWithGlow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

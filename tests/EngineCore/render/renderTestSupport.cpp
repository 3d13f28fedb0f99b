/*
 * Sets up the shared render-test pieces. A static object points the resource directory at the
 * source tree before any test runs. colourQuadEntity draws a solid axis-aligned quad, counts each
 * render hook and logs the order of its draws. draw and drawGlow each record the current viewport,
 * then go through drawQuad, which builds four vertices and hands them to drawTexturedQuad.
 */
#include "tests/EngineCore/render/renderTestSupport.h"

#include "tests/EngineCore/render/quadDraw.h"

#include <cstdlib>

namespace rendertest {

void useSourceResources()
{
    // The last argument 1 overwrites any value already in the environment, so the compile-time
    // source path always wins.
    setenv("VX_RESOURCE_DIR", VX_RESOURCE_DIR, 1);
}

namespace {
// Every test program of this folder looks its shaders up in the source tree.
struct resourceDirOnStart {
    // Runs during static initialisation, before main, and so before any fixture loads shaders.
    resourceDirOnStart() { useSourceResources(); }
} resourceDirOnStartInstance;
} // namespace

colourQuadEntity::colourQuadEntity(shaderProgram* programIn, textureObject* textureIn, float x0, float y0, float x1,
                                   float y1, const float colourIn[4], std::vector<std::string>* logIn,
                                   std::string nameIn)
    : renderBasicEntity(nullptr), program(programIn), texture(textureIn), log(logIn), name(std::move(nameIn))
{
    typeName = "TestQuad";
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = x1;
    rect[3] = y1;
    for (int i = 0; i < 4; ++i)
        colour[i] = colourIn[i];
}

void colourQuadEntity::update(renderManager* managerIn)
{
    ++updateCount;
    renderBasicEntity::update(managerIn);
}

void colourQuadEntity::draw()
{
    ++drawCount;
    glGetIntegerv(GL_VIEWPORT, lastViewport);
    if (log)
        log->push_back(name);
    drawQuad(colour);
}

void colourQuadEntity::drawGlow()
{
    ++glowCount;
    glGetIntegerv(GL_VIEWPORT, glowViewport);
    drawQuad(colour);
}

void colourQuadEntity::drawQuad(const float* rgba)
{
    // A program that is unbuilt or failed to build (id 0) draws nothing, but the counters in draw
    // and drawGlow still advance.
    if (!program || program->programId == 0)
        return;
    // Corners are ordered (x0,y0), (x1,y0), (x0,y1), (x1,y1), with z fixed at 0.
    const float positions[12] = {rect[0], rect[1], 0.f, rect[2], rect[1], 0.f,
                                 rect[0], rect[3], 0.f, rect[2], rect[3], 0.f};
    float colours[16];
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 4; ++c)
            colours[v * 4 + c] = rgba[c];
    // A missing texture passes id 0; matrix is not declared in this class, so it comes from
    // renderBasicEntity.
    drawTexturedQuad(program, texture ? texture->textureId : 0, matrix, positions, colours);
}

rgba8 unpack(uint32_t pixel)
{
    // Example: 0xff070102 unpacks to r=255, g=7, b=1, a=2.
    return {static_cast<int>(pixel >> 24), static_cast<int>((pixel >> 16) & 0xff),
            static_cast<int>((pixel >> 8) & 0xff), static_cast<int>(pixel & 0xff)};
}

} // namespace rendertest

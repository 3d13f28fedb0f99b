/*
 * Builds a self-contained preview scene around a copy of a posed character and draws it each frame
 * into the top-left corner of whichever framebuffer is bound. The constructor sets up the render
 * manager, texture manager, physics world and link, and the programs, then hands the copy to the
 * render manager. setLayout and setFrameRange must come before update. update advances the frame,
 * draws the scene, then restores the view's pose.
 */
#include "EngineCore/render/previewDraw.h"

#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/bodyManagerRenderLink.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/textureManager.h"

#include <nanovg.h>

namespace {

struct programResource {
    const char* tag;
    const char* vertex;
    const char* fragment;
};

// Loaded in this order; the character draws with the second.
const programResource kPrograms[PreviewDraw::kProgramCount] = {
    {"Standard Program", "standard_vshader", "standard_fshader"},
    {"Base Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader"},
    {"Base Ambient Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader"},
    {"Standard Add Normal Program", "standard_vshader", "standard_add_normal_fshader"},
    {"Vis Texture Program", "base_texture_vshader", "base_texture_colour_fshader"},
    {"Particle Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader"},
    {"Particle Distort Program", "base_texture_colour_vary_vshader", "base_texture_colour_distort_fshader"},
    {"Advanced Distort Program", "base_texture_colour_vary_vshader", "base_texture_colour_advanced_distort_fshader"},
    {"Blend Texture Program", "base_texture_colour_vary_vshader", "base_texture_blend_fshader"},
};

} // namespace

PreviewDraw::PreviewDraw(const renderPoseMeshEntity& source, textureObject* texture, textureObject* secondTexture)
{
    // One rectangle serves as world limits, screen rectangle and camera view until setLayout
    // replaces them.
    const renderRect all{-2560.f, -2560.f, 5120.f, 5120.f};
    renderer = std::make_unique<renderManager>(all, all, all);
    renderer->minViewSize = glm::vec2(5.12f, 5.12f);
    renderer->resetCameraToWorld();
    textures = std::make_unique<textureManager>();
    physics = std::make_unique<bodyManager>(-2560.f, -2560.f, 2560.f, 2560.f, 0.f, -980.f, 5000.f);
    physics->worldScale = 2.f;
    physics->subSteps = 8;
    physicsLink = std::make_unique<bodyManagerRenderLink>(physics.get());
    for (int i = 0; i < kProgramCount; ++i) {
        // A failed load leaves a null slot, which getProgram then returns; only loaded programs
        // get a tag.
        programs[i] = renderer->loadShaderProgramFromFiles(kPrograms[i].vertex, kPrograms[i].fragment);
        if (programs[i])
            programs[i]->tagName = kPrograms[i].tag;
    }
    renderer->shaders->buildAllIfNeeded();

    auto copy = std::make_unique<renderPoseMeshEntity>(programs[1], texture);
    copy->setTextureFiltering(false);
    copy->setGhostShaderProgram(nullptr);
    copy->setSkinningUpdateFlag(false);
    copy->setOwnsMotorManagers(false);
    // The flags above are set before copyFrom and the textures after it, so the values given here
    // are the last ones written.
    copy->copyFrom(source);
    copy->setCullFaces(false);
    copy->setTexture(texture);
    copy->setSharesData(true);
    copy->setTexture2(secondTexture);
    copy->setGhostingEnabled(true);
    copy->checkUVSwapUsage();
    // The render manager now owns the copy; the cast relies on addRenderEntity returning the
    // entity it was handed.
    character = static_cast<renderPoseMeshEntity*>(renderer->addRenderEntity(std::move(copy)));
}

PreviewDraw::~PreviewDraw()
{
    // The render manager takes the character and the nine programs with it.
    renderer.reset();
    textures.reset();
    // The link was built on the physics world's pointer, so it goes before the world does.
    physicsLink.reset();
    physics.reset();
}

shaderProgram* PreviewDraw::getProgram(int index) const
{
    return index >= 0 && index < kProgramCount ? programs[index] : nullptr;
}

void PreviewDraw::setLayout(const glm::vec2& offset, const glm::vec2& viewSize, const glm::vec2& viewLowIn,
                            const glm::vec2& viewHighIn, const glm::vec2& worldLow, const glm::vec2& worldHigh)
{
    viewWidth = viewSize.x - offset.x;
    viewHeight = viewSize.y - offset.y;
    // Example: offset (0, 0) and view size (1000, 500) give a 1000 by 500 view and a 200 by 100
    // preview, so the screen rectangle below is {0, 400, 200, 500}.
    previewWidth = 0.2f * viewWidth;
    previewHeight = 0.2f * viewHeight;
    viewLow = viewLowIn;
    viewHigh = viewHighIn;
    renderer->worldLimits = renderRect{worldLow.x, worldLow.y, worldHigh.x, worldHigh.y};
    // The view's top-left corner in GL's bottom-up pixels.
    renderer->screenRect = renderRect{0.f, viewHeight - previewHeight, previewWidth, viewHeight};
    renderer->cameraView = renderRect{viewLow.x, viewLow.y, viewHigh.x, viewHigh.y};
}

void PreviewDraw::setFrameRange(float start, float end)
{
    startFrame = start;
    endFrame = end;
}

void PreviewDraw::stepFrame()
{
    // Example with range 10 to 12: frame 12 steps to 13 and wraps to 10; frame 3 steps to 4 and is
    // lifted to 10. If start exceeds end, every step lands on start.
    frame += 1.f;
    if (frame > endFrame)
        frame = startFrame;
    else if (frame < startFrame)
        frame = startFrame;
}

void PreviewDraw::update(NVGcontext* vg, float viewTime)
{
    if (!enabled)
        return;
    stepFrame();
    character->setCurrentTime(frame);
    glViewport(0, static_cast<GLint>(viewHeight - previewHeight), static_cast<GLsizei>(previewWidth),
               static_cast<GLsizei>(previewHeight));
    if (vg) {
        nvgBeginPath(vg);
        nvgRect(vg, 0.f, 0.f, previewWidth, previewHeight);
        nvgFillColor(vg, nvgRGBA(50, 50, 50, 255));
        nvgFill(vg);
        // Ending the frame submits the dark backdrop now, so it is drawn before the character and
        // lies underneath it.
        nvgEndFrame(vg);
    }
    // The framebuffer the view draws into (never assumed to be 0).
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    renderer->drawPass(physicsLink.get(), static_cast<GLuint>(target));
    renderer->removeDeadEntities();
    physics->cleanupBodies();
    if (vg && previewHeight > 0.f) {
        // A second, preview-sized frame strokes the white border over the scene; a zero-height
        // preview skips it.
        nvgBeginFrame(vg, previewWidth, previewHeight, devicePixelRatio);
        nvgBeginPath(vg);
        nvgRect(vg, 0.f, 0.f, previewWidth, previewHeight);
        nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgStrokeWidth(vg, 3.f);
        nvgStroke(vg);
        nvgEndFrame(vg);
    }
    // The copy shares the pose with the animate view: put it back.
    character->setCurrentTime(viewTime);
    character->applyCachesAtTime(viewTime);
}

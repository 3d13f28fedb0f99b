/*
 * Runs one engine world behind an editing view. initGL builds the optional off-screen target, the
 * world's bodies, renderer and textures, the shader programs from the table, the game and the
 * vector-graphics context, in that order. render then calls draw and then drawGui. draw holds
 * module_mutex, fits the camera to the frame's aspect, steps physics and the game once, and
 * renders either straight to the default framebuffer or into the off-screen target. The target is
 * then filtered and drawn fitted into the frame. Camera setters store the centre and size and push
 * both through applyCamera. Messages open as a warning dialog on the screen a few frames after
 * they are queued.
 */
#include "app/modules/VXBaseProcessModule.h"

#include "app/modules/WarningDialog.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicPlayer.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/collisionPackageManager.h"
#include "EngineCore/render/bodyManagerRenderLink.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/textureManager.h"

#define NANOVG_GL3
#include <nanovg.h>
#include <nanovg_gl.h>

#include <algorithm>
#include <iostream>

namespace {

// One row per shader program: the slot in programs it fills, the tag given to the loaded program,
// and its vertex and fragment file names.
struct ProgramFiles {
    VXBaseProcessModule::ProgramSlot slot;
    const char* name;
    const char* vertex;
    const char* fragment;
};

// In load order.
const ProgramFiles kModulePrograms[] = {
    {VXBaseProcessModule::kStandard, "Standard Program", "standard_vshader", "standard_fshader"},
    {VXBaseProcessModule::kBaseTexture, "Base Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_vary_ambient_fshader"},
    {VXBaseProcessModule::kSwizzleTexture, "Swizzle Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_vary_ambient_swizzled_fshader"},
    {VXBaseProcessModule::kLuminanceTexture, "Luminance Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_luminance_fshader"},
    {VXBaseProcessModule::kBaseAmbientTexture, "Base Ambient Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_vary_ambient_fshader"},
    {VXBaseProcessModule::kStandardAddNormal, "Standard Add Normal Program", "standard_vshader",
     "standard_add_normal_fshader"},
    {VXBaseProcessModule::kVisTexture, "Vis Texture Program", "base_texture_vshader", "base_texture_colour_fshader"},
    {VXBaseProcessModule::kParticleTexture, "Particle Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_vary_fshader"},
    {VXBaseProcessModule::kParticleDistort, "Particle Distort Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_distort_fshader"},
    {VXBaseProcessModule::kAdvancedDistort, "Advanced Distort Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_advanced_distort_fshader"},
    {VXBaseProcessModule::kBlendTexture, "Blend Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_blend_fshader"},
    {VXBaseProcessModule::kPixelArtTexture, "PixelArt Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_pixelart_fshader"},
    {VXBaseProcessModule::kBrightnessTexture, "Brightness Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_brightness_fshader"},
    {VXBaseProcessModule::kHeathazeTexture, "Heathaze Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_heathaze_fshader"},
    {VXBaseProcessModule::kOutlineTexture, "Outline Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_outline_fshader"},
};

// showMessage sets the countdown to 10. Each draw lowers it by one, so the dialog opens on the
// tenth draw after the call.
constexpr int kMessageDelayFrames = 10;
// Passed to every off-screen target with the supersample flag.
constexpr int kSupersampleFactor = 4;

} // namespace

VXBaseProcessModule::VXBaseProcessModule() = default;

VXBaseProcessModule::~VXBaseProcessModule() {
    // Widgets go before the context their theme's fonts live in.
    screen = nullptr;
    if (nvg_context) {
        nvgDeleteGL3(nvg_context);
    }
    // The game was built with a pointer to the collision package manager, so the game is released
    // first.
    basic_game.reset();
    collide_package_manager.reset();
}

void VXBaseProcessModule::initGL(int width, int height, bool supersample) {
    // Later calls are ignored. After the first call, only setResolutionScale changes the target
    // size.
    if (initialised) {
        return;
    }
    requested_size = glm::ivec2(width, height);
    // With a zero or negative size no target is created here.
    if (width > 0 && height > 0) {
        createOffScreenTarget(width, height, supersample);
    }
    // A scale of 2 gives a 1024 x 1024 world (512 * 2).
    initCore(2.f, 2.f);
    collide_package_manager = std::make_unique<collisionPackageManager>(body_manager.get());
    basic_game = std::make_unique<localGame>(render_manager.get(), body_manager.get(), texture_manager.get(),
                                             collide_package_manager.get());
    // Filled only after initCore has loaded the programs. A program that failed to load reaches
    // the game as null.
    basicGame::programList gamePrograms{};
    gamePrograms[basicGame::kStandardProgram] = programs[kStandard];
    gamePrograms[basicGame::kPlainProgram] = programs[kBaseTexture];
    gamePrograms[basicGame::kAddNormalProgram] = programs[kStandardAddNormal];
    gamePrograms[basicGame::kParticleProgram] = programs[kParticleTexture];
    gamePrograms[basicGame::kVisProgram] = programs[kVisTexture];
    gamePrograms[basicGame::kParticleDistortProgram] = programs[kParticleDistort];
    gamePrograms[basicGame::kAdvancedDistortProgram] = programs[kAdvancedDistort];
    gamePrograms[basicGame::kStandardBlendProgram] = programs[kBlendTexture];
    gamePrograms[basicGame::kPlainAmbientProgram] = programs[kBaseAmbientTexture];
    basic_game->setShaderPrograms(gamePrograms);
    character_entity = nullptr;
    initialised = true;
    clear_colour = {0.f, 0.f, 0.f, 0.f};
    nvg_context = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    initScreen();
}

void VXBaseProcessModule::initCore(float scaleX, float scaleY) {
    // The world is 512 units per unit of scale on each axis.
    const float worldWidth = 512.f * scaleX;
    const float worldHeight = 512.f * scaleY;
    editingWorld world = createEditingWorld(worldWidth, worldHeight);
    body_manager = std::move(world.bodies);
    body_manager->worldScale = 2.f;
    body_link = std::move(world.link);
    render_manager = std::move(world.renderer);
    render_manager->resetCameraToWorld();
    std::cout << "GLKView::initCore() - Creating textureManager." << std::endl;
    texture_manager = std::make_unique<textureManager>();
    std::cout << "GLKView::initCore() - Creating shaders." << std::endl;
    for (const ProgramFiles& files : kModulePrograms) {
        // A failed load stores null in its slot and gets no tag.
        shaderProgram* program = render_manager->loadShaderProgramFromFiles(files.vertex, files.fragment);
        if (program) {
            program->tagName = files.name;
        }
        programs[files.slot] = program;
    }
    // Built once, after every program in the table has been registered.
    render_manager->shaders->buildAllIfNeeded();
    player_manager = std::make_unique<playerManager>();
    camera_size = glm::vec2(30.f, 30.f);
    camera_centre = glm::vec2(0.f, 0.f);
    // The initial camera is 30 x 30 at the origin. draw later recomputes the width from the
    // frame's aspect.
    applyCamera();
    std::cout << "GLKView::initCore() - Ready for render and simulation." << std::endl;
}

void VXBaseProcessModule::createOffScreenTarget(int width, int height, bool supersample) {
    offscreen_size = glm::ivec2(width, height);
    auto target = std::make_unique<renderOffScreenObject>(width, height, supersample, kSupersampleFactor);
    target->createFrameBuffer();
    if (offscreen_target) {
        // Filters move from the old target to the new one, so a resolution change keeps the post
        // effects. The old target is released when it is replaced.
        for (const auto& filter : offscreen_target->getFilters()) {
            target->addFilter(filter);
        }
    }
    offscreen_target = std::move(target);
    target_ready = true;
}

void VXBaseProcessModule::setResolutionScale(float scale) {
    // Example: a requested 1280 x 720 at scale 0.5 gives 640 x 360. A scale of 0.05 is raised to
    // 0.1, giving 128 x 72. The supersample flag comes from the document setting, not from
    // initGL's argument.
    const float clamped = std::clamp(scale, 0.1f, 1.f);
    createOffScreenTarget(static_cast<int>(static_cast<float>(requested_size.x) * clamped),
                          static_cast<int>(static_cast<float>(requested_size.y) * clamped),
                          EngineAppUtilities::getVideoSuperSample());
}

void VXBaseProcessModule::applyCamera() {
    if (render_manager) {
        render_manager->setCameraViewClamped(camera_centre, camera_size.x, camera_size.y);
    }
}

void VXBaseProcessModule::zoom(float factor) {
    // A factor of 2 halves the visible area, which zooms in.
    camera_size /= factor;
    applyCamera();
}

void VXBaseProcessModule::setCameraSize(float width, float height) {
    camera_size = glm::vec2(width, height);
    applyCamera();
}

void VXBaseProcessModule::setCameraPos(const glm::vec2& centre) {
    camera_centre = centre;
    applyCamera();
}

void VXBaseProcessModule::panCamera(const glm::vec2& delta) {
    camera_centre += delta;
    applyCamera();
}

void VXBaseProcessModule::setViewSize(float width, float height, float aspect) {
    render_manager->screenRect = renderRect{0.f, 0.f, width, height};
    // The height is kept and the width follows it. Example: a height of 30 in a 1600 x 900 view
    // gives a width of 53.3.
    camera_size.x = (aspect > 0.f ? aspect : width / height) * camera_size.y;
    applyCamera();
}

glm::vec2 VXBaseProcessModule::viewToWorldPoint(const glm::vec2& point, float viewWidth, float viewHeight) const {
    return render_manager->screenToWorldSized(point, viewWidth, viewHeight);
}

glm::vec2 VXBaseProcessModule::viewToWorldPointFlipped(const glm::vec2& point, float viewWidth,
                                                       float viewHeight) const {
    // The y coordinate is mirrored across the view height before conversion. Example: y = 100 in a
    // view 600 high becomes 500.
    return viewToWorldPoint(glm::vec2(point.x, viewHeight - point.y), viewWidth, viewHeight);
}

void VXBaseProcessModule::setBackgroundColour(float r, float g, float b, float a) {
    clear_colour = {r, g, b, a};
}

void VXBaseProcessModule::resetCharacterRender() {
    if (!render_manager) {
        return;
    }
    // The old mesh is flagged, and dead entities and bodies are removed at once, so only one
    // character entity is ever in the list.
    if (character_entity) {
        character_entity->removeFlag = true;
        character_entity = nullptr;
        render_manager->removeDeadEntities();
        body_manager->cleanupBodies();
    }
    auto entity = std::make_unique<renderPoseMeshEntity>(programs[kBaseTexture], character_texture);
    entity->setTextureFiltering(false);
    entity->setGhostShaderProgram(programs[kLuminanceTexture]);
    entity->setSkinningUpdateFlag(false);
    entity->setOwnsMotorManagers(false);
    // Lighting is copied from lighting_source only when one is set; otherwise the new entity keeps
    // its own.
    if (lighting_source) {
        *entity->getLightingSettings() = *lighting_source->getLightingSettings();
    }
    entity->setTexture(character_texture);
    entity->setSharesData(true);
    entity->setTexture2(second_texture);
    entity->setGhostingEnabled(true);
    entity->checkUVSwapUsage();
    // The render manager owns the entity; character_entity is only a pointer to it.
    character_entity = static_cast<renderPoseMeshEntity*>(render_manager->addRenderEntity(std::move(entity)));
}

void VXBaseProcessModule::showMessage(const std::string& title, const std::string& text) {
    message_title = title;
    message_text = text;
    message_countdown = kMessageDelayFrames;
}

void VXBaseProcessModule::draw(int width, int height, bool toOffscreen, float time) {
    // The lock covers the whole frame. Nothing is drawn before initGL or for an empty frame.
    std::lock_guard<std::mutex> held(module_mutex);
    if (!initialised || width <= 0 || height <= 0) {
        return;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    render_manager->screenRect = renderRect{0.f, 0.f, w, h};
    // The camera width is recomputed every frame from aspectOverride when positive, otherwise from
    // the frame's aspect.
    camera_size.x = (aspectOverride > 0.f ? aspectOverride : w / h) * camera_size.y;
    applyCamera();
    if (character_entity) {
        character_entity->setCurrentTime(time);
    }
    if (toOffscreen && offscreen_target && offscreen_target->isReady()) {
        // The target is cleared first. screenRect then switches to the target's size, so the
        // camera maps onto target pixels for the draw pass.
        offscreen_target->resetTargets();
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen_target->getFrameBuffer());
        glViewport(0, 0, offscreen_target->getWidth(), offscreen_target->getHeight());
        glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
        render_manager->screenRect = renderRect{0.f, 0.f, static_cast<float>(offscreen_target->getWidth()),
                                                static_cast<float>(offscreen_target->getHeight())};
        render_manager->setCameraScreenOffset(0.f, 0.f);
        // Physics and the game advance once per draw, on either path.
        body_manager->step();
        basic_game->update();
        render_manager->drawPass(body_link.get(), offscreen_target->getFrameBuffer());
        render_manager->removeDeadEntities();
        body_manager->cleanupBodies();
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
        glViewport(0, 0, width, height);
        // The default framebuffer is cleared to transparent before the filters and the fitted
        // picture are drawn onto it.
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        offscreen_target->applyFilters();
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
        glViewport(0, 0, width, height);
        const renderOffScreenObject::rect fitted = offscreen_target->drawFitted(programs[kBaseTexture], w, h);
        // The rectangle the target was fitted into, as x, y, width, height, is kept from the last
        // off-screen frame.
        last_fitted[0] = fitted.x;
        last_fitted[1] = fitted.y;
        last_fitted[2] = fitted.width;
        last_fitted[3] = fitted.height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
        glViewport(0, 0, width, height);
        glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        render_manager->setCameraScreenOffset(0.f, 0.f);
        body_manager->step();
        basic_game->update();
        render_manager->drawPass(body_link.get(), defaultFramebuffer);
        render_manager->removeDeadEntities();
        body_manager->cleanupBodies();
    }
    // The countdown only moves while it is positive. A second showMessage before it fires replaces
    // the text and restarts it, so only the last message opens.
    if (message_countdown > 0 && --message_countdown == 0) {
        openPendingMessage();
    }
    frame_counter += 1.f;
}

void VXBaseProcessModule::openPendingMessage() {
    // Without a screen the message is dropped, since the countdown has already reached zero.
    if (!screen) {
        return;
    }
    auto* dialog = new nanogui::WarningDialog(screen.get(), message_title, message_text);
    dialog->setup();
}

void VXBaseProcessModule::drawGui(int width, int height) {
    if (screen) {
        screen->drawAll(width, height);
    }
}

void VXBaseProcessModule::render(int width, int height, float /*timeStep*/) {
    // The off-screen path is used whenever a target exists. The time is always 0, so the character
    // is posed at time 0 on this path.
    draw(width, height, target_ready, 0.f);
    drawGui(width, height);
}

bool VXBaseProcessModule::screenCursorPos(double x, double y) {
    // Without a screen, every event reports as not consumed.
    return screen && screen->cursorPosCallbackEvent(x, y);
}

bool VXBaseProcessModule::screenMouseButton(int button, int action, int modifiers) {
    return screen && screen->mouseButtonCallbackEvent(button, action, modifiers);
}

bool VXBaseProcessModule::screenScroll(double x, double y) {
    return screen && screen->scrollCallbackEvent(x, y);
}

bool VXBaseProcessModule::screenKey(int key, int scancode, int action, int modifiers) {
    return screen && screen->keyCallbackEvent(key, scancode, action, modifiers);
}

bool VXBaseProcessModule::screenChar(unsigned int codepoint) {
    return screen && screen->charCallbackEvent(codepoint);
}

bool VXBaseProcessModule::needsRedraw() {
    // A pending message keeps frames coming, because the countdown only advances on draw.
    return redraw_requested.load() || message_countdown > 0 || (screen && screen->needsRedraw());
}

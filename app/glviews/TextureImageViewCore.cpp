/*
 * Builds and owns a small engine instance for the texture views: physics bodies, their render
 * link, the renderer, the textures, collision packages and a game that receives nine shader
 * programs. initCore must run first. release tears everything down so that objects holding
 * pointers to others go before those others. The character image is kept in the texture manager
 * under one fixed name and drawn by one quad sized from the grid's aspect scale. Each region gets
 * a hidden wireframe outline at the same index in region_renders. Camera width, height and centre
 * are cached here and passed to setCameraViewClamped on every change.
 */
#include "app/glviews/TextureImageViewCore.h"

#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/collisionPackageManager.h"
#include "EngineCore/render/bodyManagerRenderLink.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"

#include <QNativeGestureEvent>

#include <cmath>
#include <iostream>

namespace {

// The fixed name lets loadBaseTexture remove the previous image by name before adding the next
// one.
const char* const kBaseTextureName = "base_texture_tag";

} // namespace

TextureImageViewCore::TextureImageViewCore() = default;

TextureImageViewCore::~TextureImageViewCore() = default;

void TextureImageViewCore::initCore(float worldXScaling, float worldYScaling) {
    // Each side is 512 times its scaling; for example, a scaling of 3.5 gives 1792.
    const float worldWidth = 512.f * worldXScaling;
    const float worldHeight = 512.f * worldYScaling;
    editingWorld world = createEditingWorld(worldWidth, worldHeight);
    body_manager = std::move(world.bodies);
    body_link = std::move(world.link);
    render_manager = std::move(world.renderer);
    render_manager->minViewSize = glm::vec2(0.01f, 0.01f);
    std::cout << "GLKView::initCore() - Creating textureManager." << std::endl;
    texture_manager = std::make_unique<textureManager>();
    std::cout << "GLKView::initCore() - Creating shaders." << std::endl;
    // This comes after the renderer is created, because createCoreShaders loads through
    // render_manager.
    createCoreShaders();
    std::cout << "GLKView::initCore() - Ready for render and simulation." << std::endl;
    plain_texture = texture_manager->addTexture(createBlankTexture());
    // Repeats 50 times over the background quad.
    checker_texture =
        texture_manager->addTexture(loadTextureFromImageNamed("checkerboard2.png", false, false, 0.f, 50.f, 0.f, 50.f));

    // Holds a raw pointer to the body manager, which is why release resets it before body_manager.
    collide_package_manager = std::make_unique<collisionPackageManager>(body_manager.get());
    basic_game = std::make_unique<localGame>(render_manager.get(), body_manager.get(), texture_manager.get(),
                                             collide_package_manager.get());
    // Value-initialised, then every slot is filled. A program that failed to load is passed on as
    // null.
    basicGame::programList programs{};
    programs[basicGame::kStandardProgram] = standard_shader_program;
    programs[basicGame::kPlainProgram] = plain_shader_program;
    programs[basicGame::kAddNormalProgram] = add_normal_shader_program;
    programs[basicGame::kParticleProgram] = particle_shader_program;
    programs[basicGame::kVisProgram] = vis_shader_program;
    programs[basicGame::kParticleDistortProgram] = particle_distort_shader_program;
    programs[basicGame::kAdvancedDistortProgram] = advanced_distort_shader_program;
    programs[basicGame::kStandardBlendProgram] = standard_blend_shader_program;
    programs[basicGame::kPlainAmbientProgram] = plain_ambient_shader_program;
    basic_game->setShaderPrograms(programs);
}

// Works from a table. Each entry writes its program into its member through a pointer, so a failed
// load leaves that member null; only a loaded program gets a tag name. Plain and plain ambient use
// the same files but are loaded as separate programs. The programs are built once, after all have
// been loaded.
void TextureImageViewCore::createCoreShaders() {
    struct programFiles {
        shaderProgram** field;
        const char* vertex;
        const char* fragment;
        const char* name;
    };
    const programFiles files[] = {
        {&standard_shader_program, "standard_vshader", "standard_fshader", "Standard Program"},
        {&plain_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader",
         "Base Texture Program"},
        {&plain_ambient_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader",
         "Base Ambient Texture Program"},
        {&add_normal_shader_program, "standard_vshader", "standard_add_normal_fshader", "Standard Add Normal Program"},
        {&vis_shader_program, "base_texture_vshader", "base_texture_colour_fshader", "Vis Texture Program"},
        {&particle_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader",
         "Particle Texture Program"},
        {&particle_distort_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_distort_fshader",
         "Particle Distort Program"},
        {&advanced_distort_shader_program, "base_texture_colour_vary_vshader",
         "base_texture_colour_advanced_distort_fshader", "Advanced Distort Program"},
        {&standard_blend_shader_program, "base_texture_colour_vary_vshader", "base_texture_blend_fshader",
         "Blend Texture Program"},
    };
    for (const programFiles& file : files) {
        shaderProgram* program = render_manager->loadShaderProgramFromFiles(file.vertex, file.fragment);
        if (program != nullptr) {
            program->tagName = file.name;
        }
        *file.field = program;
    }
    render_manager->shaders->buildAllIfNeeded();
}

// The outline and quad pointers are non-owning and are simply dropped. The game goes before the
// managers it was given, the collision packages before the bodies, and the textures are cleared
// before their manager. The raw texture pointers are nulled last. Calling it again is harmless,
// since each step checks or resets; exists() is false afterwards.
void TextureImageViewCore::release() {
    region_renders.clear();
    base_texture_render = nullptr;
    if (basic_game) {
        basic_game->removeCategory("ui");
    }
    basic_game.reset();
    collide_package_manager.reset();
    render_manager.reset();
    body_link.reset();
    body_manager.reset();
    if (texture_manager) {
        texture_manager->clearTextures();
    }
    texture_manager.reset();
    base_texture = nullptr;
    plain_texture = nullptr;
    checker_texture = nullptr;
}

// Needs initCore first, because nothing here is checked for null. Dead entities are removed after
// the draw, so anything flagged with removeFlag during an edit is freed at the end of the next
// frame.
void TextureImageViewCore::drawPass(GLuint target) {
    body_manager->step();
    basic_game->update();
    render_manager->drawPass(body_link.get(), target);
    render_manager->removeDeadEntities();
    body_manager->cleanupBodies();
}

void TextureImageViewCore::createBackground() {
    // Covers -4.5 to 5.5 on each axis, far beyond the image's unit square. Alpha 0.1 keeps it
    // faint.
    auto background = std::make_unique<renderBasicTextureEntity>(nullptr, plain_shader_program, checker_texture);
    background->width = 10.f;
    background->height = 10.f;
    background->position = glm::vec2(0.5f, 0.5f);
    background->alpha = 0.1f;
    background->renderLayer = 1;
    render_manager->addRenderEntity(std::move(background));
}

bool TextureImageViewCore::loadBaseTexture(const std::string& path) {
    // The previous image is removed from the manager before a new one is added under the same
    // name.
    if (base_texture != nullptr) {
        texture_manager->removeTexture(base_texture->name);
        base_texture = nullptr;
    }
    // v runs from 1 at the first row to 0: the image stands upright in the
    // world, whose y grows upwards.
    std::unique_ptr<textureObject> loaded = loadTextureFromFile(path, "", false, false, true, -1, 0.f, 1.f, 1.f, 0.f);
    // A null result or a texture id of 0 counts as a failure. The fully transparent colour texture
    // then goes into the manager under the same name, so later quads still have a texture.
    const bool ok = loaded && loaded->textureId != 0;
    if (!ok) {
        std::cout << "TextureGridRenderView::loadBaseTexture() - ERROR! Could not load the character image " << path
                  << std::endl;
        loaded = createColorTexture(0, 0, 0, 0);
    }
    loaded->name = kBaseTextureName;
    base_texture = texture_manager->addTexture(std::move(loaded));
    return ok;
}

void TextureImageViewCore::createBaseTextureRender(const meshGrid* grid) {
    // The old quad is only flagged; the renderer frees it at its next removeDeadEntities.
    if (base_texture_render != nullptr) {
        base_texture_render->removeFlag = true;
        base_texture_render = nullptr;
    }
    if (base_texture == nullptr) {
        return;
    }
    auto quad = std::make_unique<renderBasicTextureEntity>(nullptr, plain_shader_program, base_texture);
    // Nearest filtering keeps the image's pixel edges sharp when zoomed in.
    quad->linearFiltering = false;
    quad->renderLayer = 0;
    base_texture_render = static_cast<renderBasicTextureEntity*>(render_manager->addRenderEntity(std::move(quad)));
    placeBaseTextureRender(grid);
}

void TextureImageViewCore::placeBaseTextureRender(const meshGrid* grid) {
    if (base_texture_render == nullptr) {
        return;
    }
    // Without a grid the quad fills the unit square. With a scale of (1, 0.5) it is 1 by 0.5,
    // centred at (0.5, 0.25), so its corner stays at the origin.
    const glm::vec2 scale = grid != nullptr ? grid->getAspectScale(1.f) : glm::vec2(1.f, 1.f);
    base_texture_render->width = scale.x;
    base_texture_render->height = scale.y;
    base_texture_render->position = scale * 0.5f;
}

// ---- Region outlines -------------------------------------------------------------------

void TextureImageViewCore::clearRegionRenders() {
    // The renderer owns the outlines: they are flagged dead here and freed at its next
    // removeDeadEntities.
    for (renderGeneralTrianglesEntity* outline : region_renders) {
        outline->removeFlag = true;
    }
    region_renders.clear();
}

void TextureImageViewCore::createRegionRenders(meshGrid* grid) {
    clearRegionRenders();
    if (grid == nullptr) {
        return;
    }
    // Pushed in region order, which keeps outline i matched to region i.
    for (const meshGridEntity& region : grid->getEntities()) {
        region_renders.push_back(makeRegionOutline(grid, region));
    }
}

renderGeneralTrianglesEntity* TextureImageViewCore::makeRegionOutline(meshGrid* grid, const meshGridEntity& region) {
    const meshGrid* pointsGrid = region.hasPrivateGrid() ? region.getPrivateGrid() : grid;
    // Made with no triangle slots, because the indices are set from the region right after.
    std::unique_ptr<renderGeneralTrianglesEntity> outline = makeGridPointsRender(*pointsGrid, 0);
    setOutlineTriangles(outline.get(), region);
    outline->wireframe = true;
    outline->visible = false;
    outline->renderLayer = 1;
    return static_cast<renderGeneralTrianglesEntity*>(render_manager->addRenderEntity(std::move(outline)));
}

std::unique_ptr<renderGeneralTrianglesEntity> TextureImageViewCore::makeGridPointsRender(const meshGrid& grid,
                                                                                     int triangleSlots) const {
    const std::vector<glm::vec2>& pts = grid.getPts();
    auto render = std::make_unique<renderGeneralTrianglesEntity>(plain_shader_program, plain_texture);
    render->allocate(static_cast<int>(pts.size()), triangleSlots);
    for (size_t i = 0; i < pts.size(); ++i) {
        // The v coordinate is flipped; for example, point (0.25, 0.8) gets texture coordinate
        // (0.25, 0.2).
        render->setPointPositionAndUV(static_cast<int>(i), pts[i].x, pts[i].y, pts[i].x, 1.f - pts[i].y);
    }
    return render;
}

void TextureImageViewCore::setOutlineTriangles(renderGeneralTrianglesEntity* outline, const meshGridEntity& region) {
    std::vector<int> indices;
    indices.reserve(region.getTris().size() * 3);
    // Three corner indices per triangle, in the order the region holds them; an empty region gives
    // an empty index list.
    for (const auto& entry : region.getTris()) {
        indices.insert(indices.end(), entry.second.indices, entry.second.indices + 3);
    }
    outline->setIndices(indices);
}

int TextureImageViewCore::regionRenderAtPoint(const glm::vec2& world) const {
    for (size_t i = 0; i < region_renders.size(); ++i) {
        if (region_renders[i]->containsPoint(world)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- Camera ------------------------------------------------------------------------------

void TextureImageViewCore::resetCamera() {
    // Shows the whole unit square of the image.
    setCameraDimensions(1.f, 1.f);
    setCameraPos(glm::vec2(0.5f, 0.5f));
}

void TextureImageViewCore::setCameraDimensions(float width, float height) {
    camera_width = width;
    camera_height = height;
    if (render_manager) {
        render_manager->setCameraViewClamped(camera_pos, width, height);
    }
}

void TextureImageViewCore::setCameraPos(const glm::vec2& position) {
    camera_pos = position;
    if (render_manager) {
        render_manager->setCameraViewClamped(position, camera_width, camera_height);
    }
}

void TextureImageViewCore::moveCamera(const glm::vec2& delta) { setCameraPos(camera_pos + delta); }

void TextureImageViewCore::zoomCamera(float factor) {
    // Dividing by the factor shrinks the view for factors above 1; for example, 1.1 turns width 1
    // into about 0.909. pinchZoom never passes its 0 result here.
    setCameraDimensions(camera_width / factor, camera_height / factor);
}

float TextureImageViewCore::pinchZoomFactor(double magnification) {
    // For example, 0.001 gives 0 and is ignored, 0.01 gives 1.05, and -0.01 gives 0.95.
    if (std::abs(magnification) < 0.002) {
        return 0.f;
    }
    return magnification > 0.0 ? 1.05f : 0.95f;
}

void TextureImageViewCore::wheelZoom(int step, std::timed_mutex& drawLock) {
    if (!exists() || step == 0) {
        return;
    }
    // The lock is taken only after the checks, so an ignored step never waits on drawing.
    std::lock_guard<std::timed_mutex> lock(drawLock);
    zoomCamera(step > 0 ? 1.1f : 0.9f);
}

bool TextureImageViewCore::pinchZoom(QEvent* event, std::timed_mutex& drawLock) {
    if (event->type() != QEvent::NativeGesture) {
        return false;
    }
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() != Qt::ZoomNativeGesture) {
        return false;
    }
    const float factor = pinchZoomFactor(gesture->value());
    if (factor > 0.f && exists()) {
        std::lock_guard<std::timed_mutex> lock(drawLock);
        zoomCamera(factor);
    }
    // Returns true for every zoom gesture, including one too small to act on or one arriving
    // before the core exists, so the event is always consumed.
    return true;
}

void TextureImageViewCore::updateCameraWithFrameSize(float width, float height) {
    // Non-positive sizes are ignored, which avoids dividing by a zero height.
    if (!render_manager || width <= 0.f || height <= 0.f) {
        return;
    }
    render_manager->screenRect = renderRect{0.f, 0.f, width, height};
    // Height is kept and width follows the view's aspect; an 800 x 400 view with camera height 1
    // gives width 2.
    setCameraDimensions(width / height * camera_height, camera_height);
}

glm::vec2 TextureImageViewCore::getWorldPosFromScreen(const glm::vec2& viewPoint, float viewWidth,
                                                      float viewHeight) const {
    // Needs the renderer to exist.
    return render_manager->screenToWorldSized(viewPoint, viewWidth, viewHeight);
}

// The animate view's engine core, camera, drawn frame and per-frame update.
#include "app/glviews/RigRenderView.h"

#include "app/glviews/BoneGizmos.h"
#include "app/glviews/ClearColourFrame.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/motorInstallation.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/descripTextRenderComponent.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/collisionPackageManager.h"
#include "EngineCore/render/bodyManagerRenderLink.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <algorithm>
#include <iostream>

namespace {

// One program of kCorePrograms: the vertex and fragment shader file names and the tag given to the
// built program.
struct programFiles {
    const char* vertex;
    const char* fragment;
    const char* name;
};

// In the order they are built; the index is the slot in getCoreShaders().
const programFiles kCorePrograms[12] = {
    {"standard_vshader", "standard_fshader", "Standard Program"},
    {"standard_vshader", "standard_ambient_fshader", "Standard Ambient Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader", "Base Texture Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_swizzled_fshader",
     "Swizzle Texture Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_luminance_fshader", "Luminance Texture Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader", "Base Ambient Texture Program"},
    {"standard_vshader", "standard_add_normal_fshader", "Standard Add Normal Program"},
    {"base_texture_vshader", "base_texture_colour_fshader", "Vis Texture Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader", "Particle Texture Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_distort_fshader", "Particle Distort Program"},
    {"base_texture_colour_vary_vshader", "base_texture_colour_advanced_distort_fshader", "Advanced Distort Program"},
    {"base_texture_colour_vary_vshader", "base_texture_blend_fshader", "Blend Texture Program"},
};

// The log overlay loses 1/100 of its alpha per drawn frame, so a message fades from 1 to 0 over
// 100 frames.
constexpr int kLogFadeFrames = 100;

} // namespace

// Each observer only sets a request flag and returns at once, so posting threads never wait on the
// view; later drawn frames do the work.
RigRenderView::RigRenderView(QWidget* parent) : GLEditingView("RigRenderView", parent) {
    NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        setShouldShowSelectedRegions(true);
                                    });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { bone_selection_change = true; });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { motor_selection_change = true; });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_VIS_CHANGE,
                                    [this](const NotificationCenter::Notification&) { setRefreshVisible(true); });
}

RigRenderView::~RigRenderView() {
    // Removed first, so no observer lambda capturing this runs during or after teardown.
    NotificationCenter::removeObservers(this);
    // The bake is stopped and joined before the members it uses are torn down.
    stopCacheCompute();
    waitForBake();
    // Without a GL context nothing was created on the GPU; the members are then destroyed by their
    // own destructors.
    if (!isGLReady()) {
        return;
    }
    makeCurrent();
    // The shared character entity is cleared only when it is this view's own, so another view's
    // entity is left alone.
    if (EngineAppUtilities::getCharacterRenderEntity() == render_anim_pose) {
        EngineAppUtilities::setCharacterRenderEntity(nullptr);
    }
    // The game deletes only dead process objects: the gizmos and overlays go
    // first, while the render manager that owns their entities still exists.
    bone_renders.clear();
    // Drops the gizmos and overlays of the "ui" group while the game and render manager still
    // exist.
    if (basic_game) {
        basic_game->removeCategory("ui");
    }
    // Reverse order of construction: the game was built from the render, body, texture and
    // collision managers, and the collision manager from the body manager, so each goes before
    // what it uses.
    basic_game.reset();
    collide_package_manager.reset();
    render_manager.reset();
    body_link.reset();
    body_manager.reset();
    if (texture_manager) {
        // Textures are cleared while the context is current, so their GL objects can be deleted.
        texture_manager->clearTextures();
    }
    texture_manager.reset();
    atlas_texture.reset();
    normal_texture.reset();
    ambient_texture.reset();
    specular_texture.reset();
    doneCurrent();
}

// ---- Engine core -------------------------------------------------------------

void RigRenderView::prepareOpenGL() {
    // A scaling of 2 makes a 1024 by 1024 world (512 times 2 per axis).
    initCore(2.f, 2.f);
    // Needs body_manager, which initCore has just made.
    collide_package_manager = std::make_unique<collisionPackageManager>(body_manager.get());
    basic_game = std::make_unique<localGame>(render_manager.get(), body_manager.get(), texture_manager.get(),
                                             collide_package_manager.get());
    // The game gets nine of the twelve programs; the standard ambient, luminance and swizzle
    // programs stay reachable only through getShaderProgram and getCoreShaders.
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
    // The overlays need basic_game, and the camera needs render_manager, so these come last.
    initPickerComponents();
    createFrameInfoRender();
    updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
}

void RigRenderView::initCore(float worldXScaling, float worldYScaling) {
    // The world size is taken from a fixed 512-unit base times each scale.
    const float worldWidth = 512.f * worldXScaling;
    const float worldHeight = 512.f * worldYScaling;
    editingWorld world = createEditingWorld(worldWidth, worldHeight);
    body_manager = std::move(world.bodies);
    body_link = std::move(world.link);
    render_manager = std::move(world.renderer);
    std::cout << "GLKView::initCore() - Creating textureManager." << std::endl;
    texture_manager = std::make_unique<textureManager>();
    std::cout << "GLKView::initCore() - Creating shaders." << std::endl;
    createCoreShaders();
    camera_pos = glm::vec2(0.f, 0.f);
    // Starts at 30 by 30 world units; updateCameraWithFrameSize then fits the width to the view's
    // aspect.
    setCameraDimensions(30.f, 30.f);
    dotted_line_texture = texture_manager->addTexture(loadTextureFromImageNamed("dotted-line.png", false, false));
    plain_texture = texture_manager->addTexture(createBlankTexture());
    std::cout << "GLKView::initCore() - Ready for render and simulation." << std::endl;
}

void RigRenderView::createCoreShaders() {
    // Must list the fields in the order of kCorePrograms: slot i of both describes the same
    // program, e.g. slot 2 "Base Texture Program" lands in plain_shader_program.
    shaderProgram** fields[12] = {&standard_shader_program,         &standard_ambient_shader_program,
                                  &plain_shader_program,            &swizzle_plain_shader_program,
                                  &luminance_shader_program,        &plain_ambient_shader_program,
                                  &add_normal_shader_program,       &vis_shader_program,
                                  &particle_shader_program,         &particle_distort_shader_program,
                                  &advanced_distort_shader_program, &standard_blend_shader_program};
    for (int i = 0; i < 12; ++i) {
        shaderProgram* program =
            render_manager->loadShaderProgramFromFiles(kCorePrograms[i].vertex, kCorePrograms[i].fragment);
        // A program that fails to load stays null in both its field and coreShaders_, and it gets
        // no tag.
        if (program != nullptr) {
            program->tagName = kCorePrograms[i].name;
        }
        *fields[i] = program;
        coreShaders_[static_cast<size_t>(i)] = program;
    }
    // Builds the programs once all twelve are loaded.
    render_manager->shaders->buildAllIfNeeded();
}

// A linear search over the twelve slots by tag; null slots are skipped and the first match wins,
// e.g. "Standard Program" finds slot 0.
shaderProgram* RigRenderView::getShaderProgram(const std::string& name) const {
    for (shaderProgram* program : coreShaders_) {
        if (program != nullptr && program->tagName == name) {
            return program;
        }
    }
    return nullptr;
}

// ---- Camera ------------------------------------------------------------------

void RigRenderView::setCameraDimensions(float width, float height) {
    camera_width = width;
    camera_height = height;
    // Before initCore the size is only stored; setCameraPos and later calls pass it on once
    // render_manager exists.
    if (render_manager) {
        render_manager->setCameraViewClamped(camera_pos, width, height);
    }
}

void RigRenderView::setCameraPos(const glm::vec2& position) {
    camera_pos = position;
    if (render_manager) {
        render_manager->setCameraViewClamped(position, camera_width, camera_height);
    }
}

void RigRenderView::moveCamera(const glm::vec2& delta) { setCameraPos(camera_pos + delta); }

// Dividing the size zooms in for factors above 1: a factor of 1.1 turns a height of 30 into about
// 27.3.
void RigRenderView::zoomCamera(float factor) { setCameraDimensions(camera_width / factor, camera_height / factor); }

void RigRenderView::updateCameraWithFrameSize(float width, float height) {
    // A zero or negative size, as when the widget is collapsed, leaves the camera unchanged.
    if (!render_manager || width <= 0.f || height <= 0.f) {
        return;
    }
    render_manager->screenRect = renderRect{0.f, 0.f, width, height};
    // Keeps the height and fits the width to the aspect: an 800 by 600 view with a height of 30
    // gives a width of 40.
    setCameraDimensions(width / height * camera_height, camera_height);
}

glm::vec2 RigRenderView::getWorldPosFromScreen(const glm::vec2& viewPoint) const {
    // Needs render_manager, so it is only valid after prepareOpenGL.
    return render_manager->screenToWorldSized(viewPoint, static_cast<float>(width()), static_cast<float>(height()));
}

void RigRenderView::scrollWheelStep(int step, const QPointF&) {
    // Scrolls are ignored while the view is not drawing.
    if (!drawActiveFlag()) {
        return;
    }
    // A try-lock, so a scroll during a bake is dropped rather than blocking the GUI thread.
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
    if (lock.owns_lock()) {
        zoomCamera(step > 0 ? 1.1f : 0.9f);
    }
}

// ---- The drawn frame -----------------------------------------------------------

int RigRenderView::ticksPerDraw() const { return EngineAppUtilities::getPlaybackSpeed() + 1; }

void RigRenderView::drawView() {
    // Collects a finished bake worker before the frame touches the state the bake wrote.
    joinFinishedBake();
    const GLuint target = defaultFramebufferObject();
    // A resize is taken up by the next drawn frame: the camera keeps its
    // height and centre and follows the view's aspect.
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    // Compares against the last size given to the render manager, so the camera is refitted only
    // when the view size changes.
    if (render_manager->screenRect.width() != w || render_manager->screenRect.height() != h) {
        updateCameraWithFrameSize(w, h);
    }
    // Resets the offset each frame, so no offset set elsewhere carries over into this view.
    render_manager->setCameraScreenOffset(0.f, 0.f);
    clearViewToPreferenceColour(*this);
    // While a pose rebuild is pending, the simulation and draw are skipped, so the stale entity is
    // not stepped; updateState then rebuilds it.
    if (!refresh_pose.load()) {
        // The order is step, update, draw, then cleanup, so dead entities and bodies are removed
        // only after the frame that used them.
        body_manager->step();
        basic_game->update();
        render_manager->drawPass(body_link.get(), target);
        render_manager->removeDeadEntities();
        body_manager->cleanupBodies();
        processRecomputeCache();
        processExecTransformRecord();
    }
    updateState();
}

// Each exchange(false) takes a request and clears it in one step, so a request set during the
// frame is kept for the next one.
void RigRenderView::updateState() {
    if (should_refresh_texture.exchange(false)) {
        refreshPackageTexture();
    }
    if (refresh_atlas_texture.exchange(false)) {
        refreshAtlasTexture();
    }
    // The rebuild runs inside the frame with the draw lock held, as instantRefreshPose requires,
    // and without the extra cleanup.
    if (refresh_pose.exchange(false)) {
        instantRefreshPose(false);
        NotificationCenter::post(MAIN_NOTIFY_REGION_NEW_CHANGE, this);
    }
    refresh_guide_renders.store(false);
    updatePlayback();
    // Runs after the pose rebuild, so the tints reach the new entity's regions.
    if (should_show_selected_regions.exchange(false)) {
        showSelectedRegions();
    }
    if (hide_direct_ui_controls.exchange(false)) {
        showDirectUIControls(false);
    }
    updateBoneSelectionChange();
    updateMotorSelectionChange();
    updatePickerComponent();
    updateVis();
    updateFrameInfoRender();
    updateBoneRenders();
    if (bones_cage_controller) {
        bones_cage_controller->update(EngineAppUtilities::getBonesMotorManager(),
                                      static_cast<float>(EngineAppUtilities::getCurrentFrame()));
    }
    updateRecord();
}

// ---- Overlays ------------------------------------------------------------------

void RigRenderView::createFrameInfoRender() {
    // Each overlay's field is filled with the component made for it; a null text leaves the
    // component's text unset.
    struct overlay {
        descripTextRenderComponent** field;
        float scale;
        const char* text;
    };
    const overlay overlays[] = {{&frameInfoRender, 0.8f, nullptr},
                                {&modeInfoRender, 0.6f, "Bone Mode"},
                                {&curvePoseInfoRender, 0.45f, "Shift + Drag to Curve Pose"},
                                {&logInfoRender, 0.45f, ""}};
    // The first overlay sits at y 50 and every later one at y 20; updateFrameInfoRender then moves
    // the curve hint and the log.
    float y = 50.f;
    for (const overlay& item : overlays) {
        auto* text = new descripTextRenderComponent(basic_game.get(), glm::vec2(50.f, y), item.scale);
        y = 20.f;
        if (item.text != nullptr) {
            text->setText(item.text);
        }
        // The component goes into the game's "ui" group; the view keeps only a raw pointer.
        basic_game->addGameProcessObject("ui", text);
        *item.field = text;
    }
    // The log starts invisible, until showLogMessage raises its alpha to 1.
    logInfoRender->setAlpha(0.f);
    curvePoseInfoRender->setVisible(false);
}

void RigRenderView::setFrameInfoMessage(const std::string& text) {
    // Stored even before the overlay exists, so getFrameInfoMessage always returns the last text.
    frame_info_message = text;
    if (modeInfoRender != nullptr) {
        modeInfoRender->setText(text);
    }
}

void RigRenderView::showLogMessage(const std::string& text) {
    // A blocking lock, unlike the try-locks elsewhere, so a message is never dropped; the caller
    // must not already hold the draw lock.
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (logInfoRender != nullptr) {
        logInfoRender->setText(text);
        logInfoRender->setAlpha(1.f);
    }
}

void RigRenderView::updateFrameInfoRender() {
    if (frameInfoRender == nullptr) {
        return;
    }
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    // Rewritten every drawn frame from the document's current frame.
    frameInfoRender->setText("Frame " + std::to_string(EngineAppUtilities::getCurrentFrame()));
    for (descripTextRenderComponent* text : {frameInfoRender, modeInfoRender, curvePoseInfoRender, logInfoRender}) {
        text->setScreenSize(w, h);
    }
    // The curve hint shows only in rig mode 100 while a curve pose is possible.
    const bool hint = rig_mode == 100 && can_pose_curve.load();
    curvePoseInfoRender->setVisible(hint);
    curvePoseInfoRender->setPosition(glm::vec2(w - 200.f, 20.f));
    // Kept 25 pixels above the bottom edge, following resizes.
    logInfoRender->setPosition(glm::vec2(10.f, h - 25.f));
    if (logInfoRender->getAlpha() > 0.f) {
        // Fades by 0.01 per frame and is clamped at 0; e.g. after 40 frames an alpha of 1 is 0.6.
        logInfoRender->setAlpha(std::max(0.f, logInfoRender->getAlpha() - 1.f / kLogFadeFrames));
    }
}

// ---- Regions ---------------------------------------------------------------------

void RigRenderView::showAllRegions() {
    // Only the first render composition's regions are tinted.
    if (render_anim_pose == nullptr || render_anim_pose->getRenderCompositions().empty()) {
        return;
    }
    for (const auto& region : render_anim_pose->getRenderCompositions().front()->getRegions()) {
        // All four channels are 1 for a shown region and 0 for a hidden one.
        const float a = EngineAppUtilities::isItemVisible("animateRegions", region->getName()) ? 1.f : 0.f;
        render_anim_pose->setRegionTint(region.get(), a, a, a, a);
    }
}

void RigRenderView::showSelectedRegions() {
    if (render_anim_pose == nullptr || render_anim_pose->getRenderCompositions().empty()) {
        return;
    }
    const std::vector<meshRenderRegion*>& selected = EngineAppUtilities::getSelectedRegions();
    // With nothing selected every region is shown at full tint.
    if (selected.empty()) {
        showAllRegions();
        return;
    }
    for (const auto& region : render_anim_pose->getRenderCompositions().front()->getRegions()) {
        // Dims every region to 0.1 before the selected ones go back to 1.
        render_anim_pose->setRegionTint(region.get(), 0.1f, 0.1f, 0.1f, 0.1f);
    }
    for (meshRenderRegion* region : selected) {
        render_anim_pose->setRegionTint(region, 1.f, 1.f, 1.f, 1.f);
    }
    // Regions hidden in the list end at zero tint even when they are selected.
    updateInvisedRegions();
}

void RigRenderView::updateInvisedRegions() {
    if (render_anim_pose == nullptr || render_anim_pose->getRenderCompositions().empty()) {
        return;
    }
    for (const auto& region : render_anim_pose->getRenderCompositions().front()->getRegions()) {
        if (!EngineAppUtilities::isItemVisible("animateRegions", region->getName())) {
            render_anim_pose->setRegionTint(region.get(), 0.f, 0.f, 0.f, 0.f);
        }
    }
}

void RigRenderView::updateVis() {
    // Runs only when a visibility change was requested, and clears the request.
    if (!refresh_visible.exchange(false)) {
        return;
    }
    for (boneRenderComponent* render : bone_renders) {
        render->setVisible(boneShown(render->getBone()));
    }
    hidePickerComponents();
    // Mode 102 keeps the selection highlight, mode 100 shows all regions, and other modes leave
    // the tints unchanged.
    if (rig_mode == 102) {
        showSelectedRegions();
    } else if (rig_mode == 100) {
        showAllRegions();
    }
}

// ---- Character image -------------------------------------------------------------

textureObject* RigRenderView::getPackageTexture() {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    // Loaded once: a texture that already exists is returned as it is, and a failed load leaves it
    // null, so a later call tries again.
    if (grid != nullptr && package_texture == nullptr && texture_manager) {
        std::unique_ptr<textureObject> loaded =
            loadTextureFromFile(grid->getTextureFilename(true), "", false, false, true);
        if (loaded) {
            package_texture = texture_manager->addTexture(std::move(loaded));
        }
    }
    return package_texture;
}

void RigRenderView::refreshPackageTexture() {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (!texture_manager || grid == nullptr) {
        return;
    }
    // The first load goes through getPackageTexture, so there is exactly one package texture
    // object.
    if (package_texture == nullptr) {
        getPackageTexture();
        return;
    }
    std::unique_ptr<textureObject> loaded = loadTextureFromFile(grid->getTextureFilename(true), "", false, false, true);
    // When the reload fails, the old image stays.
    if (loaded) {
        // Renders that point at package_texture see the new image; the GL
        // texture now belongs to package_texture, not to the temporary.
        package_texture->assignFrom(*loaded);
        loaded->ownsTexture = false;
    }
}

// ---- Pose rebuild -----------------------------------------------------------------

void RigRenderView::tryInstantRefreshPose() {
    bool done = false;
    // Rebuilds at once only when the entity exists, the GL context is ready and the draw lock is
    // free; otherwise it sets the flag for the next drawn frame.
    if (EngineAppUtilities::getCharacterRenderEntity() != nullptr && isGLReady()) {
        std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
        if (lock.owns_lock()) {
            instantRefreshPose(true);
            done = true;
        }
    }
    if (!done) {
        refreshPose();
    }
    // A blocking re-bake is requested either way.
    setRunBlockRecomputeCache(true);
}

void RigRenderView::tryInstantCreatePose() {
    // The package image is reloaded by the next drawn frame, in both cases.
    setShouldRefreshTexture(true);
    bool done = false;
    if (EngineAppUtilities::getCharacterRenderEntity() != nullptr && isGLReady()) {
        std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
        if (lock.owns_lock()) {
            // Removing the entity and clearing the shared pointer makes instantRefreshPose build a
            // new one instead of updating it.
            removePoseAnimRender();
            EngineAppUtilities::setCharacterRenderEntity(nullptr);
            instantRefreshPose(true);
            done = true;
        }
    }
    if (!done) {
        // The stale entity goes with the rebuild of the next drawn frame.
        refreshPose();
    }
    // The old selection refers to the replaced rig, so it is cleared.
    clearAllSelection();
    setRunBlockRecomputeCache(true);
}

void RigRenderView::instantRefreshPose(bool cleanup) {
    // Without a ready context the rebuild becomes a request for the next drawn frame.
    if (!isGLReady()) {
        refreshPose();
        return;
    }
    // Inside a drawn frame the context is already current, so it is made current and released only
    // outside one.
    if (!insideFrame()) {
        makeCurrent();
    }
    // An existing entity is updated in place; without one, any leftover is removed and a new
    // entity is built.
    if (render_anim_pose != nullptr) {
        updatePoseAnimRender();
    } else {
        removePoseAnimRender();
        createPoseAnimRender();
    }
    // The bone gizmos are rebuilt from the new rig every time.
    removeBoneRenders();
    createBoneRenders();
    // The cage may hold bones the rebuilt rig no longer has.
    if (bones_cage_controller) {
        bones_cage_controller->reset();
    }
    NotificationCenter::post(MAIN_NOTIFY_PATH_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_REGION_NEW_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_WARP_CHANGE, this);
    // The extra cleanup is only asked for outside a drawn frame, where drawView's own cleanup will
    // not follow.
    if (cleanup) {
        basic_game->removeDeadObjects();
        render_manager->removeDeadEntities();
        body_manager->cleanupBodies();
    }
    // The camera is refitted to the view and centred on the character's points.
    updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    if (render_anim_pose != nullptr) {
        const glm::vec3 centre = render_anim_pose->getPointsCenter();
        setCameraPos(glm::vec2(centre.x, centre.y));
    }
    if (!insideFrame()) {
        doneCurrent();
    }
}

// ---- Playback ------------------------------------------------------------------------

void RigRenderView::updateToTime(float frame) {
    if (render_anim_pose != nullptr) {
        render_anim_pose->setCurrentTime(frame);
    }
}

// A try-lock, so a running bake, which holds the lock, is not waited for.
void RigRenderView::safeUpdateRenderPose() {
    // A running bake holds the lock; the next drawn frame poses the character.
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
    if (lock.owns_lock() && render_anim_pose != nullptr) {
        render_anim_pose->update(render_manager.get());
        render_anim_pose->checkUVSwapUsage();
    }
}

void RigRenderView::setShouldPlayback(bool flag) {
    // Starting playback hides the handle gizmos: the handles do not follow
    // the playing pose.
    if (flag && !should_playback.load()) {
        hide_direct_ui_controls = true;
    }
    should_playback.store(flag);
}

void RigRenderView::updatePlayback() {
    if (!should_playback.load()) {
        return;
    }
    const int frame = EngineAppUtilities::getCurrentFrame();
    int next = frame + 1;
    if (should_repeat_playback.load()) {
        // Looping wraps at the end: with a range of 0 to 10, frame 9 goes to 10 and frame 10 goes
        // back to 0.
        next = frame < EngineAppUtilities::getPlaybackRange().second ? frame + 1
                                                                     : EngineAppUtilities::getPlaybackRange().first;
    }
    EngineAppUtilities::setCurrentFrame(next);
    // Not clamped: without looping the character is posed one past the end
    // while the document stays on the end frame.
    updateToTime(static_cast<float>(next));
    // The sound manager follows the document frame, which is set just above.
    updateSoundPlayback();
    NotificationCenter::post(MAIN_NOTIFY_FRAME_CHANGE, this);
}

void RigRenderView::updateSoundPlayback() {
    if (soundMotorManager* sounds = EngineAppUtilities::getSoundMotorManager()) {
        // Sound is driven from the same frame number each drawn frame; without a sound manager
        // this step does nothing.
        sounds->setTime(static_cast<float>(EngineAppUtilities::getCurrentFrame()));
        sounds->step();
    }
}

void RigRenderView::installDefaultMotors() {
    meshBoneUtil::installDefaultMotors(render_anim_pose, EngineAppUtilities::getBoneComposition(),
                                       EngineAppUtilities::getBonesMotorManager(),
                                       static_cast<float>(EngineAppUtilities::getCurrentFrame()));
}

void RigRenderView::processCullBackface() {
    if (render_anim_pose == nullptr) {
        return;
    }
    bool cull = true;
    // Back faces are culled unless a flap or transform deform motor exists; any one of these turns
    // culling off, as both can show the back of the mesh.
    if (meshDeformMotorManager* deforms = EngineAppUtilities::getDeformMotorManager()) {
        for (const auto& motor : deforms->getMotors()) {
            const std::string& type = motor->getTypeName();
            if (type == "meshDeformFlapMotor" || type == "meshDeformXformMotor") {
                cull = false;
            }
        }
    }
    render_anim_pose->setCullFaces(cull);
}

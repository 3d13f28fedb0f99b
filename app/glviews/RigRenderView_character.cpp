// The animate view's posed character: building it from the rig, the motor
// managers of the current clip, sprite-swap images, the atlas texture, the
// lighting maps and ghosting.
#include "app/glviews/RigRenderView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/TextureAtlas.h"
#include "EngineCore/mesh/meshAnimDataCapture.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"
#include "app/shell/MainWindowController.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"

#include <filesystem>

namespace {

// The current clip's manager of a kind, made and published (named after the
// clip) when the document lacks it.
template <class Manager>
Manager* clipManager(Manager* (*get)(), void (*set)(Manager*)) {
    // get and set are the document's accessor pair for one kind of manager. A manager the document
    // already has is returned untouched and is not renamed; only a freshly made one is named after
    // the current clip and handed to set.
    Manager* manager = get();
    if (manager == nullptr) {
        manager = new Manager();
        manager->setName(EngineAppUtilities::getCurrentClipName());
        set(manager);
    }
    return manager;
}

// An empty path gives null without touching the disk, and a failed load also gives null, so
// callers can treat null as "no map". The unique_ptr is moved into a shared_ptr so the view's
// texture fields can hold it.
std::shared_ptr<textureObject> loadMap(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    std::unique_ptr<textureObject> loaded = loadTextureFromFile(path, "", false, false, true);
    return loaded ? std::shared_ptr<textureObject>(std::move(loaded)) : nullptr;
}

} // namespace

// Builds a pose entity from a temporary render manager that wraps the document's rig. With no rig,
// the entity is initialised from an empty manager. Ghosts draw with the luminance program and
// normal drawing uses the plain program with the package texture.
renderPoseMeshEntity* RigRenderView::makePoseEntity() {
    auto entity = std::make_unique<renderPoseMeshEntity>(plain_shader_program, getPackageTexture());
    entity->setGhostShaderProgram(luminance_shader_program);
    entity->setSkinningUpdateFlag(false);
    // The motor managers belong to the document and pass from one entity to the next in
    // updatePoseAnimRender, so deleting an entity must leave them alive.
    entity->setOwnsMotorManagers(false);
    meshBoneRenderManager rigData;
    if (meshBoneComposition* rig = EngineAppUtilities::getBoneComposition()) {
        rigData.addComposition(rig);
    }
    entity->initFromBoneComposition(&rigData, false, true);
    entity->setUseFastSkinning(EngineAppUtilities::getFastRender());
    // Ownership moves to the render manager. The cast holds because the object was made as a
    // renderPoseMeshEntity, and the raw pointer stays usable until that entity is flagged for
    // removal and dropped.
    return static_cast<renderPoseMeshEntity*>(render_manager->addRenderEntity(std::move(entity)));
}

// Creates the entity and gives it the current clip's managers, creating any the clip lacks. It
// then binds them, loads UV images and lighting, asks for a bake and queues the weight check. The
// UV manager must be set before the two portion builders, which read it back from
// render_anim_pose.
void RigRenderView::createPoseAnimRender() {
    using namespace EngineAppUtilities;
    render_anim_pose = makePoseEntity();
    setCharacterRenderEntity(render_anim_pose);

    meshBonesMotorManager* bones = clipManager(&getBonesMotorManager, &setBonesMotorManager);
    render_anim_pose->setBonesMotorManager(bones);
    bones->setAnimCaptureManager(&getAnimCaptureManager());
    // The capture manager's root bone is set only when the entity got a composition; a rig-less
    // entity leaves it as it was.
    if (!render_anim_pose->getRenderCompositions().empty()) {
        getAnimCaptureManager().setRootBone(render_anim_pose->getRenderCompositions().front()->getRootBone());
    }
    meshDeformMotorManager* deforms = clipManager(&getDeformMotorManager, &setDeformMotorManager);
    render_anim_pose->setDeformMotorManager(deforms);
    meshUVMotorManager* swaps = clipManager(&getUVMotorManager, &setUVMotorManager);
    render_anim_pose->setUVMotorManager(swaps);
    // The builder leaves alone a UV manager that already has images, so a clip's existing swap
    // images are not added twice.
    createUVPortions();
    createUVAtlasPortions();
    render_anim_pose->setWarpMotorManager(clipManager(&getWarpMotorManager, &setWarpMotorManager));
    render_anim_pose->setOpacityMotorManager(clipManager(&getOpacityMotorManager, &setOpacityMotorManager));
    forceFieldMotorManager* fields = clipManager(&getForceFieldMotorManager, &setForceFieldMotorManager);
    render_anim_pose->setForceFieldMotorManager(fields);
    // One force-field manager is shared by the entity, the bone motors and the deform motors.
    bones->setForceFieldMotorManager(fields);
    deforms->setForceFieldMotorManager(fields);
    bones->setPathMotorManager(getPathMotorManager());

    if (soundMotorManager* sounds = getSoundMotorManager()) {
        sounds->setName(getCurrentClipName());
    }
    render_anim_pose->setLayerMotorManager(getLayerMotorManager());
    // bindMotorManagers needs the deform and UV managers, and both were set just above.
    updateMotorManagers();
    installDefaultMotors();
    // Posed from the baked caches on every update, never by stepping motors.
    render_anim_pose->setGhostingEnabled(true);
    applyLightingMaps();
    setRecomputeCache(true);
    // The entity's ghosting flag is on, but the view's ghosting_enable stays off until
    // enableGhostingRender stores frame counts and sets up the ghost buffers.
    ghosting_enable = false;
    scheduleWeightCheck();
}

// Swaps in an entity rebuilt from the current rig and keeps the same motor managers. The old
// entity is only flagged for removal. UV images already live in the reused manager, so only the
// atlas rectangles are reapplied.
void RigRenderView::updatePoseAnimRender() {
    if (render_anim_pose == nullptr) {
        return;
    }
    renderPoseMeshEntity* old = render_anim_pose;
    // Ownership is cleared again so that dropping the old entity leaves the managers its successor
    // takes over.
    old->setOwnsMotorManagers(false);
    old->removeFlag = true;
    render_anim_pose = makePoseEntity();
    render_anim_pose->setBonesMotorManager(old->getBonesMotorManager());
    render_anim_pose->setDeformMotorManager(old->getDeformMotorManager());
    render_anim_pose->setUVMotorManager(old->getUVMotorManager());
    render_anim_pose->setWarpMotorManager(old->getWarpMotorManager());
    render_anim_pose->setOpacityMotorManager(old->getOpacityMotorManager());
    render_anim_pose->setForceFieldMotorManager(old->getForceFieldMotorManager());
    render_anim_pose->setLayerMotorManager(EngineAppUtilities::getLayerMotorManager());
    // The document is repointed only if it was showing this view's old entity.
    if (EngineAppUtilities::getCharacterRenderEntity() == old) {
        EngineAppUtilities::setCharacterRenderEntity(render_anim_pose);
    }
    updateMotorManagers();
    createUVAtlasPortions();
    installDefaultMotors();
    render_anim_pose->setGhostingEnabled(true);
    // A new entity starts unlit: the maps loaded before are put back on it.
    applyLightingMaps();
    setRecomputeCache(true);
    ghosting_enable = false;
}

void RigRenderView::removePoseAnimRender() {
    if (render_anim_pose == nullptr) {
        return;
    }
    // The bake code waits for the frame to release the draw lock, so a frame never runs alongside
    // a bake. Outside a frame, a running bake is stopped and joined before the entity is flagged.
    if (!insideFrame()) {
        // The bake worker reads the entity: it is dropped only between bakes.
        stopCacheCompute();
        waitForBake();
    }
    render_anim_pose->removeFlag = true;
    // The bones they draw may go with the character.
    removeBoneRenders();
    // The render manager deletes it after its next pass: the document must
    // not keep pointing at it.
    if (EngineAppUtilities::getCharacterRenderEntity() == render_anim_pose) {
        EngineAppUtilities::setCharacterRenderEntity(nullptr);
    }
    // With the pointer null, processRecomputeCache drops pending bake requests instead of starting
    // a worker.
    render_anim_pose = nullptr;
}

// Binding is skipped silently when either the deform or UV manager is missing.
void RigRenderView::updateMotorManagers() {
    if (render_anim_pose != nullptr && render_anim_pose->getDeformMotorManager() != nullptr &&
        render_anim_pose->getUVMotorManager() != nullptr) {
        render_anim_pose->bindMotorManagers();
    }
}

// Seeds the UV manager with one image per region portion of the texture grid. Each vec4 is split
// into its xy and zw corner pairs. It runs only while the manager has no images, so it never
// duplicates them.
void RigRenderView::createUVPortions() {
    meshUVMotorManager* swaps = render_anim_pose != nullptr ? render_anim_pose->getUVMotorManager() : nullptr;
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (swaps == nullptr || grid == nullptr || !swaps->getImages().empty()) {
        return;
    }
    for (const glm::vec4& portion : meshBoneUtil::collectRegionImagePortions(*grid)) {
        swaps->addImage(glm::vec2(portion.x, portion.y), glm::vec2(portion.z, portion.w));
    }
}

// Reads the sprite atlas description (the first path of the pair) and sets one atlas image per
// member. For example, a member at x=10, y=20 that is 30 wide and 40 high gives corners (10,20)
// and (40,60), passed with the atlas size.
void RigRenderView::createUVAtlasPortions() {
    meshUVMotorManager* swaps = render_anim_pose != nullptr ? render_anim_pose->getUVMotorManager() : nullptr;
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    if (swaps == nullptr || folder.empty()) {
        return;
    }
    const std::string jsonPath = MainWindowController::getCharacterSpriteAtlasFilePath(folder).first;
    // This overload reports a missing or unreadable path as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(jsonPath, error)) {
        return;
    }
    TextureAtlas::Container atlas;
    if (!atlas.loadFromFile(jsonPath)) {
        return;
    }
    for (const auto& member : atlas.getMembers()) {
        swaps->setAtlasImage(member->getImgId(), member->getX(), member->getY(), member->getX() + member->getWidth(),
                             member->getY() + member->getHeight(), atlas.getWidth(), atlas.getHeight());
    }
    // Raised only after a successful load, so the atlas image is reloaded only when rectangles
    // were actually set.
    refresh_atlas_texture = true;
}

// Loads the atlas image, the second path of the pair. A missing file or failed load keeps the
// current atlas texture and the entity's second texture unchanged.
void RigRenderView::refreshAtlasTexture() {
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    const std::string pngPath =
        folder.empty() ? std::string() : MainWindowController::getCharacterSpriteAtlasFilePath(folder).second;
    std::error_code error;
    if (pngPath.empty() || !std::filesystem::is_regular_file(pngPath, error)) {
        return;
    }
    std::shared_ptr<textureObject> loaded = loadMap(pngPath);
    if (!loaded) {
        return;
    }
    // The entity draws with the atlas as its second texture: it is handed the
    // new one before the old one is released, never a released one.
    if (render_anim_pose != nullptr) {
        render_anim_pose->setTexture2(loaded.get());
    }
    atlas_texture = std::move(loaded);
}

// ---- Lighting --------------------------------------------------------------------

void RigRenderView::refreshNormalTexture(const std::string& normalPath, const std::string& ambientPath,
                                         const std::string& specularPath, bool forceLoad) {
    using namespace EngineAppUtilities;
    // The normal map counts as changed alone. Ambient and specular count only when all three paths
    // are given. For example, with the same normal path, a new ambient path and an empty specular
    // path, allGiven is false, nothing is changed and the call returns. forceLoad reloads even
    // unchanged paths.
    const bool normalChanged = normalPath != getNormalMapFilename() || forceLoad;
    const bool allGiven = !normalPath.empty() && !ambientPath.empty() && !specularPath.empty();
    const bool ambientChanged = (ambientPath != getAmbientMapFilename() || forceLoad) && allGiven;
    const bool specularChanged = (specularPath != getSpecularMapFilename() || forceLoad) && allGiven;
    if (!normalChanged && !ambientChanged && !specularChanged) {
        return;
    }
    // The draw lock keeps frames from drawing while maps are swapped. The view's context is made
    // current, when GL is ready, for the loads and for releasing the old maps.
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (isGLReady()) {
        makeCurrent();
    }
    // A name is kept only once its map loaded, so applying the same paths
    // again retries a map that failed.
    normal_texture = loadMap(normalPath);
    setNormalMapFilename(normal_texture ? normalPath : std::string());
    // Without all three paths, the loaded ambient and specular maps and their names stay as they
    // were, even though the normal map is reloaded.
    if (allGiven) {
        ambient_texture = loadMap(ambientPath);
        specular_texture = loadMap(specularPath);
        setAmbientMapFilename(ambient_texture ? ambientPath : std::string());
        setSpecularMapFilename(specular_texture ? specularPath : std::string());
    }
    applyLightingMaps();
    if (isGLReady()) {
        doneCurrent();
    }
}

// Copies raw pointers from the view's shared textures into the entity's lighting. It must run
// again whenever those fields are replaced. Lighting turns on with a normal map, and the
// ambient/specular pass needs both maps. Otherwise fullProgram is left as it was.
void RigRenderView::applyLightingMaps() {
    if (render_anim_pose == nullptr) {
        return;
    }
    lightingSettings& lighting = *render_anim_pose->getLightingSettings();
    lighting.normalTexture = normal_texture.get();
    lighting.normalProgram = standard_shader_program;
    lighting.enabled = normal_texture != nullptr;
    if (ambient_texture && specular_texture) {
        lighting.ambientTexture = ambient_texture.get();
        lighting.specularTexture = specular_texture.get();
        lighting.mapsEnabled = true;
        lighting.fullProgram = standard_ambient_shader_program;
    } else {
        lighting.ambientTexture = nullptr;
        lighting.specularTexture = nullptr;
        lighting.mapsEnabled = false;
    }
}

// ---- Ghosting --------------------------------------------------------------------

void RigRenderView::enableGhostingRender(int backFrames, int frontFrames, int step) {
    // With no entity, nothing is stored, so the view's ghosting fields keep their old values.
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (render_anim_pose == nullptr) {
        return;
    }
    ghosting_enable = true;
    ghosting_back_frames = backFrames;
    ghosting_next_frames = frontFrames;
    ghosting_step = step;
    render_anim_pose->setupGhosting(backFrames, frontFrames, step);
}

void RigRenderView::clearGhostingRender() {
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (render_anim_pose == nullptr) {
        return;
    }
    // The stored frame counts and step stay, so only the flag and the entity's buffers are
    // cleared.
    ghosting_enable = false;
    render_anim_pose->clearGhostBuffers();
}

namespace {

// Only the first composition is checked, as everywhere else in this view.
bool hasRegions(renderPoseMeshEntity& entity) {
    const auto& compositions = entity.getRenderCompositions();
    return !compositions.empty() && !compositions.front()->getRegions().empty();
}

} // namespace

void RigRenderView::scheduleWeightCheck() {
    MainQueue::async(this, [this] {
        // try_to_lock means that when a frame or bake holds the lock, the check is skipped instead
        // of waited for. unweighted then stays false and no alert shows.
        std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
        // A character without regions (no project open, or one that failed
        // to load) has nothing to weight: no alert for it.
        const bool unweighted = lock.owns_lock() && render_anim_pose != nullptr && hasRegions(*render_anim_pose) &&
                                render_anim_pose->hasNoActiveWeights();
        // No alert while the lock is held: the alert runs an event loop.
        lock = std::unique_lock<std::timed_mutex>();
        if (!unweighted) {
            return;
        }
        AlertRequest request;
        request.messageText = "No Bone Weighting";
        request.informativeText = "You are seeing nothing because you have not weighted any mesh regions to bones "
                                  "yet. Please go back to Rigging Mode and weigh the bones!";
        request.buttons = QStringList{"OK"};
        alertService().runAlert(request);
    });
}

// ---- Renames ---------------------------------------------------------------------

namespace {

// Every record of every frame carrying the old name gets the new one.
template <class Table>
void renameCacheEntries(Table* table, const std::string& oldName, const std::string& newName) {
    // Names must match exactly. Every frame is scanned, so the cost grows with frames times
    // records, and a null table does nothing.
    if (table == nullptr) {
        return;
    }
    for (auto& frame : table->getCacheTable()) {
        for (auto& record : frame) {
            if (record.name == oldName) {
                record.name = newName;
            }
        }
    }
}

} // namespace

// Renames the bone and every name-based reference to it under the draw lock. That covers region
// weights, the rebuilt bone and region maps, the baked bone cache and the rig's triangle packages.
// The existing bake stays usable without a re-bake. A null bone still takes the lock, then
// returns.
void RigRenderView::renameBone(meshBone* bone, const std::string& newName) {
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (bone == nullptr) {
        return;
    }
    // Copied before setName, since the old name is needed to find every reference once the bone
    // carries the new one.
    const std::string oldName = bone->getName();
    bone->setName(newName);
    if (render_anim_pose != nullptr && !render_anim_pose->getRenderCompositions().empty()) {
        meshRenderBoneComposition* composition = render_anim_pose->getRenderCompositions().front();
        for (const auto& region : composition->getRegions()) {
            region->renameWeightBone(oldName, newName);
        }
        composition->initBonesMap();
        composition->initRegionsMap();
        renameCacheEntries(render_anim_pose->getBoneCacheManager(), oldName, newName);
    }
    if (meshBoneComposition* rig = EngineAppUtilities::getBoneComposition()) {
        for (meshTriPackage* package : rig->getTriPackages()) {
            package->renameWeightBone(oldName, newName);
        }
    }
}

// Renames a region, its rig triangle package, the rebuilt maps and its baked displacement and
// UV-warp records, all under the draw lock. The package is looked up by its old name, so it must
// still carry the region's previous name.
void RigRenderView::renameMeshRegion(meshRenderRegion* region, const std::string& newName) {
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (region == nullptr) {
        return;
    }
    // Kept before the rename to match the package and cache records that still carry it.
    const std::string oldName = region->getName();
    region->setName(newName);
    // The region's triangle package in the rig carries the same name.
    if (meshBoneComposition* rig = EngineAppUtilities::getBoneComposition()) {
        if (meshTriPackage* package = meshBoneUtil::findTriPackage(rig, oldName)) {
            package->setName(newName);
        }
    }
    if (render_anim_pose != nullptr && !render_anim_pose->getRenderCompositions().empty()) {
        meshRenderBoneComposition* composition = render_anim_pose->getRenderCompositions().front();
        composition->initBonesMap();
        composition->initRegionsMap();
        renameCacheEntries(render_anim_pose->getDisplacementCacheManager(), oldName, newName);
        renameCacheEntries(render_anim_pose->getUVWarpCacheManager(), oldName, newName);
    }
}

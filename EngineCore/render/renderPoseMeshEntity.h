#pragma once
// The character as a view draws it: the render compositions of the rig over
// shared point, UV and index buffers, the per-frame caches, the motor
// managers of the current clip and the buffers the draws consume.
//
// Each frame, update either steps the motors live or (ghosting on) poses the
// character from the caches, optionally posing "ghost" frames around the
// current time; it then skins every region into renderPoints and writes the
// per-point colours from the region opacities and tints. draw then draws the
// ghosts and the character, in the order the draw-order switch in force
// gives.
//
// Ownership: the entity owns indices, restPoints, uvs, renderPoints, colors
// and the four caches unless sharesData is set (a copy made for another view
// with copyFrom, which points at its source's), and the bones, deform, UV,
// warp and opacity managers only when ownsMotorManagers is set. Ghost buffers
// always belong to the entity that holds them: a copy gets its own.
//
// update and draw run on the owning view's render thread under its draw lock.

#include "EngineCore/render/lightingSettings.h"
#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class forceFieldMotorManager;
class meshBoneCacheManager;
class meshBoneRenderManager;
class meshBonesMotorManager;
class meshDeformMotorManager;
class meshDisplacementCacheManager;
class meshLayerMotor;
class meshLayerMotorManager;
class meshOpacityCacheManager;
class meshOpacityMotorManager;
class meshRenderBoneComposition;
class meshRenderRegion;
class meshUVMotorManager;
class meshUVWarpCacheManager;
class meshWarpMotorManager;
class shaderProgram;
class textureObject;

class renderPoseMeshEntity : public renderBasicEntity {
public:
    // Neither program nor texture is owned.
    renderPoseMeshEntity(shaderProgram* mainProgramIn, textureObject* textureIn);
    ~renderPoseMeshEntity() override;

    // A copy points at the other's buffers, compositions, caches and managers
    // and draws with its programs and textures; it gets copies of the ghost
    // buffers and is marked sharesData, so it never frees what it shares.
    renderPoseMeshEntity& operator=(const renderPoseMeshEntity& other);
    // As assignment, but the programs and textures stay this entity's own.
    void copyFrom(const renderPoseMeshEntity& other);

    // ---- Set-up ------------------------------------------------------------
    // Has the manager build the compositions and takes its buffers over.
    // skipBuffers: renderPoints and colors are not allocated.
    void initFromBoneComposition(meshBoneRenderManager* boneRenderManager, bool skipBuffers, bool builderFlag);

    void setBonesMotorManager(meshBonesMotorManager* manager) { bonesMotorManager = manager; }
    void setDeformMotorManager(meshDeformMotorManager* manager) { deformMotorManager = manager; }
    void setUVMotorManager(meshUVMotorManager* manager) { uvMotorManager = manager; }
    void setWarpMotorManager(meshWarpMotorManager* manager) { warpMotorManager = manager; }
    void setOpacityMotorManager(meshOpacityMotorManager* manager) { opacityMotorManager = manager; }
    void setForceFieldMotorManager(forceFieldMotorManager* manager) { forceFieldManager = manager; }
    void setLayerMotorManager(meshLayerMotorManager* manager) { layerMotorManager = manager; }
    meshBonesMotorManager* getBonesMotorManager() const { return bonesMotorManager; }
    meshDeformMotorManager* getDeformMotorManager() const { return deformMotorManager; }
    meshUVMotorManager* getUVMotorManager() const { return uvMotorManager; }
    meshWarpMotorManager* getWarpMotorManager() const { return warpMotorManager; }
    meshOpacityMotorManager* getOpacityMotorManager() const { return opacityMotorManager; }
    forceFieldMotorManager* getForceFieldMotorManager() const { return forceFieldManager; }

    meshBoneCacheManager* getBoneCacheManager() const { return boneCache; }
    meshDisplacementCacheManager* getDisplacementCacheManager() const { return displacementCache; }
    meshUVWarpCacheManager* getUVWarpCacheManager() const { return uvWarpCache; }
    meshOpacityCacheManager* getOpacityCacheManager() const { return opacityCache; }

    void setGhostShaderProgram(shaderProgram* program) { ghostProgram = program; }
    void setTexture(textureObject* textureIn) { texture = textureIn; }
    void setTexture2(textureObject* textureIn) { secondTexture = textureIn; }
    void setOwnsMotorManagers(bool flag) { ownsMotorManagers = flag; }
    void setSharesData(bool flag) { sharesData = flag; }
    void setGhostingEnabled(bool flag) { ghostingEnabled = flag; }
    void setCullFaces(bool flag) { cullFaces = flag; }
    void setApplyOpacities(bool flag) { applyOpacities = flag; }
    void setSkinningUpdateFlag(bool flag) { updateParentTransforms = flag; }
    void setCurrentTime(float time) { currentTime = time; }
    float getCurrentTime() const { return currentTime; }
    void setGhostPrevColor(float r, float g, float b) { ghostPrevColor = glm::vec3(r, g, b); }
    void setGhostNextColor(float r, float g, float b) { ghostNextColor = glm::vec3(r, g, b); }

    // Builds every first-composition region's fast weights when set.
    void setUseFastSkinning(bool flag);
    bool getUseFastSkinning() const { return fastSkinning; }
    // Linear (true) or nearest filtering of the character texture.
    void setTextureFiltering(bool linear);
    void setRegionTint(meshRenderRegion* region, float r, float g, float b, float a);
    void setAllColors(float r, float g, float b, float a);
    // Region-by-region drawing is needed when some cached UV warp points into
    // the second texture (level 1).
    void checkUVSwapUsage();
    bool getUVSwapUsage() const { return uvSwapDraw; }
    lightingSettings* getLightingSettings() { return &lighting; }

    // ---- Posing ------------------------------------------------------------
    void update(renderManager* managerIn) override;
    // Bones, deform, UV, warp and force-field managers, each when set.
    void stepMotors();
    void applyCachesAtTime(float time);
    void setTimeAndApplyCaches(float time);
    // Skins every region of every composition into destination (3 floats a
    // point, at each region's first point).
    void computeRenderPoints(float* destination);
    void applyRegionOpacities();
    void scaleColorsInto(float* destination, float factor) const;
    // One new buffer per whole frame from first to last (the caller owns
    // them); the character is posed back at currentTime afterwards.
    std::vector<std::unique_ptr<float[]>> sampleRenderPoints(int32_t firstFrame, int32_t lastFrame);

    // ---- Ghosts ------------------------------------------------------------
    // back frames at -k step, then front frames at +k step; one point and one
    // colour buffer each.
    void setupGhosting(int32_t backFrames, int32_t frontFrames, int32_t step);
    void clearGhostBuffers();
    const std::vector<float>& getGhostOffsets() const { return ghostOffsets; }
    const std::vector<std::vector<float>>& getGhostPoints() const { return ghostPoints; }
    const std::vector<std::vector<float>>& getGhostColors() const { return ghostColors; }

    // ---- Queries -----------------------------------------------------------
    const std::vector<meshRenderBoneComposition*>& getRenderCompositions() const { return compositions; }
    uint32_t* getIndices() const { return indices; }
    int32_t getNumIndices() const { return indexCount; }
    int32_t getNumPoints() const { return pointCount; }
    float* getRestPoints() const { return restPoints; }
    float* getUVs() const { return uvs; }
    float* getRenderPoints() const { return renderPoints; }
    float* getColors() const { return colors; }
    // A copy of the UVs; the caller owns it.
    std::unique_ptr<float[]> copyUVs() const;
    glm::vec3 getPointsCenter() const;
    // (low, high) of the render points' x and y.
    std::pair<glm::vec2, glm::vec2> getRenderBounds() const;
    bool hasNoActiveWeights() const;
    // The last region of the first composition with a triangle under the
    // point, or null.
    meshRenderRegion* pickRegion(const glm::vec2& point) const;

    // ---- Drawing -----------------------------------------------------------
    void draw() override;
    int getBodyType() override { return 7; }
    // The index buffer in the draw order of the switch in force at
    // currentTime (drawIndices).
    const uint32_t* getDrawIndices();

    // ---- Export ------------------------------------------------------------
    // OBJ text of the render points, UVs and triangles (faces 1-based).
    // False when the file cannot be written; nothing half-written is left.
    bool writeObjFile(const std::string& path) const;

    bool buffersSkipped = false;
    shaderProgram* mainProgram;
    // No ghosts are drawn without it.
    shaderProgram* ghostProgram = nullptr;
    textureObject* texture;
    // Texture of regions whose texture slot is 1.
    textureObject* secondTexture = nullptr;
    std::map<int32_t, glm::vec4> regionTints;
    lightingSettings lighting;
    bool updateParentTransforms = true;
    bool ghostingEnabled = false;
    // frames
    float currentTime = 0.f;
    bool ownsMotorManagers = false;
    bool sharesData = false;
    bool uvSwapDraw = false;
    bool fastSkinning = false;
    bool cullFaces = true;
    bool applyOpacities = true;
    glm::vec3 ghostPrevColor{1.f, 0.f, 0.f};
    glm::vec3 ghostNextColor{0.f, 1.f, 1.f};

private:
    // Frees what the entity owns (nothing when it shares its data).
    void releaseOwned();
    // Is the frame offset d from currentTime inside the bone cache's range?
    bool ghostInRange(float offset) const;
    // The switch order in force at currentTime, or null without a switch.
    const std::vector<int32_t>* switchOrderInForce();
    void bindCommonArrays(shaderProgram* program, const float* points, const float* pointColors);
    void drawGhost(size_t ghostIndex, const glm::vec3& colour);
    void drawCharacter(shaderProgram* program, lightingPath path);
    void drawRegionByRegion();

    uint32_t* indices = nullptr;
    std::shared_ptr<uint32_t[]> drawIndices;
    float* restPoints = nullptr;
    float* uvs = nullptr;
    float* renderPoints = nullptr;
    float* colors = nullptr;
    std::vector<std::vector<float>> ghostPoints;
    std::vector<std::vector<float>> ghostColors;
    std::vector<float> ghostOffsets;
    int32_t pointCount = 0;
    int32_t indexCount = 0;
    std::vector<meshRenderBoneComposition*> compositions;
    meshBonesMotorManager* bonesMotorManager = nullptr;
    meshDeformMotorManager* deformMotorManager = nullptr;
    meshUVMotorManager* uvMotorManager = nullptr;
    meshBoneCacheManager* boneCache = nullptr;
    meshDisplacementCacheManager* displacementCache = nullptr;
    meshUVWarpCacheManager* uvWarpCache = nullptr;
    meshWarpMotorManager* warpMotorManager = nullptr;
    meshOpacityMotorManager* opacityMotorManager = nullptr;
    meshOpacityCacheManager* opacityCache = nullptr;
    forceFieldMotorManager* forceFieldManager = nullptr;
    meshLayerMotorManager* layerMotorManager = nullptr;
    // Region ids of the region-by-region draw.
    std::vector<int32_t> drawOrder;
    // Per-draw work list: which regions a switch order has already placed.
    std::vector<uint8_t> regionPlaced;
    // Held while a draw reads its order: the editor may drop it meanwhile.
    std::shared_ptr<meshLayerMotor> switchInForce;
};

/*
 * Implements the pose-mesh entity's set-up, posing, ghosting, queries and OBJ export. The
 * constructor always creates the four caches; releaseOwned frees buffers, compositions, caches and
 * (when owned) motor managers unless sharesData is set, and assignment copies those pointers and
 * then sets sharesData. initFromBoneComposition must run before posing or setupGhosting, since it
 * sets pointCount, which sizes the ghost buffers. Each update either steps the motors or poses
 * from the caches (ghost frames first), then skins into renderPoints and rewrites colors from
 * region opacities and tints. The queries and the OBJ writer read those buffers.
 */
#include "EngineCore/render/renderPoseMeshEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/textureObject.h"
#include "platform/fileio/atomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

renderPoseMeshEntity::renderPoseMeshEntity(shaderProgram* mainProgramIn, textureObject* textureIn)
    : renderBasicEntity(nullptr), mainProgram(mainProgramIn), texture(textureIn)
{
    // The caches are created whatever the clip, and releaseOwned deletes them unless the entity
    // shares its data.
    boneCache = new meshBoneCacheManager();
    displacementCache = new meshDisplacementCacheManager();
    uvWarpCache = new meshUVWarpCacheManager();
    opacityCache = new meshOpacityCacheManager();
}

renderPoseMeshEntity::~renderPoseMeshEntity()
{
    releaseOwned();
}

void renderPoseMeshEntity::releaseOwned()
{
    // Ghosts are cleared before the sharesData test because every entity, sharing or not, owns its
    // ghost buffers.
    clearGhostBuffers();
    if (sharesData)
        return;
    for (meshRenderBoneComposition* composition : compositions)
        delete composition;
    compositions.clear();
    delete[] indices;
    delete[] restPoints;
    delete[] uvs;
    delete[] renderPoints;
    delete[] colors;
    indices = nullptr;
    // Nulling the pointers lets a later releaseOwned, from the destructor after an assignment, run
    // without deleting them again.
    restPoints = renderPoints = uvs = colors = nullptr;
    if (ownsMotorManagers) {
        // The force-field and layer managers are never the entity's.
        delete bonesMotorManager;
        delete deformMotorManager;
        delete uvMotorManager;
        delete warpMotorManager;
        delete opacityMotorManager;
        bonesMotorManager = nullptr;
        deformMotorManager = nullptr;
        uvMotorManager = nullptr;
        warpMotorManager = nullptr;
        opacityMotorManager = nullptr;
    }
    // The caches follow sharesData alone; ownsMotorManagers has no say over them.
    delete boneCache;
    delete displacementCache;
    delete uvWarpCache;
    delete opacityCache;
    boneCache = nullptr;
    displacementCache = nullptr;
    uvWarpCache = nullptr;
    opacityCache = nullptr;
}

renderPoseMeshEntity& renderPoseMeshEntity::operator=(const renderPoseMeshEntity& other)
{
    if (this == &other)
        return *this;
    // This entity's own buffers are released before its pointers are overwritten, or they would be
    // lost; if it already shares, only its ghosts go.
    releaseOwned();

    body = other.body;
    removeFlag = other.removeFlag;
    visible = other.visible;
    matrix = other.matrix;
    glowFlag = other.glowFlag;
    post2Flag = other.post2Flag;
    useCamera = other.useCamera;
    ownMatrix = other.ownMatrix;
    ownViewport = other.ownViewport;
    typeName = other.typeName;
    renderLayer = other.renderLayer;
    usePerspective = other.usePerspective;
    scissorBoxIndex = other.scissorBoxIndex;
    pickMargin = other.pickMargin;
    // viewportRect is a plain array, so it is copied element by element.
    std::copy(std::begin(other.viewportRect), std::end(other.viewportRect), std::begin(viewportRect));

    buffersSkipped = other.buffersSkipped;
    mainProgram = other.mainProgram;
    ghostProgram = other.ghostProgram;
    texture = other.texture;
    secondTexture = other.secondTexture;
    indices = other.indices;
    // drawIndices is a shared_ptr, so source and copy reorder the same index buffer.
    drawIndices = other.drawIndices;
    restPoints = other.restPoints;
    uvs = other.uvs;
    renderPoints = other.renderPoints;
    colors = other.colors;
    // The source may clear or resize its ghosts at any time: a copy keeps its
    // own buffers rather than pointers into the source's.
    ghostPoints = other.ghostPoints;
    ghostColors = other.ghostColors;
    ghostOffsets = other.ghostOffsets;
    regionTints = other.regionTints;
    lighting = other.lighting;
    updateParentTransforms = other.updateParentTransforms;
    pointCount = other.pointCount;
    indexCount = other.indexCount;
    compositions = other.compositions;
    bonesMotorManager = other.bonesMotorManager;
    deformMotorManager = other.deformMotorManager;
    uvMotorManager = other.uvMotorManager;
    boneCache = other.boneCache;
    displacementCache = other.displacementCache;
    uvWarpCache = other.uvWarpCache;
    warpMotorManager = other.warpMotorManager;
    opacityMotorManager = other.opacityMotorManager;
    opacityCache = other.opacityCache;
    forceFieldManager = other.forceFieldManager;
    layerMotorManager = other.layerMotorManager;
    ghostingEnabled = other.ghostingEnabled;
    currentTime = other.currentTime;
    ownsMotorManagers = other.ownsMotorManagers;
    uvSwapDraw = other.uvSwapDraw;
    fastSkinning = other.fastSkinning;
    cullFaces = other.cullFaces;
    applyOpacities = other.applyOpacities;
    ghostPrevColor = other.ghostPrevColor;
    ghostNextColor = other.ghostNextColor;
    drawOrder = other.drawOrder;
    // Everything above but the ghosts is the source's: freeing it here too
    // would free it twice.
    sharesData = true;
    return *this;
}

void renderPoseMeshEntity::copyFrom(const renderPoseMeshEntity& other)
{
    // Assignment overwrites all four of these, so they are saved first and put back afterwards.
    shaderProgram* keptMain = mainProgram;
    shaderProgram* keptGhost = ghostProgram;
    textureObject* keptTexture = texture;
    textureObject* keptSecond = secondTexture;
    *this = other;
    mainProgram = keptMain;
    ghostProgram = keptGhost;
    texture = keptTexture;
    secondTexture = keptSecond;
}

void renderPoseMeshEntity::initFromBoneComposition(meshBoneRenderManager* boneRenderManager, bool skipBuffers,
                                                   bool builderFlag)
{
    if (!boneRenderManager)
        return;
    // Shared buffers belong to the source and are left alone; only owned ones are freed.
    if (!sharesData) {
        for (meshRenderBoneComposition* composition : compositions)
            delete composition;
        delete[] indices;
        delete[] restPoints;
        delete[] uvs;
        delete[] renderPoints;
        delete[] colors;
    }
    // Compositions are cleared in both cases because buildRenderData fills the list, and
    // renderPoints/colors are nulled because skipBuffers may leave them unallocated.
    compositions.clear();
    renderPoints = colors = nullptr;
    // From here the indices, points and UVs taken from the manager count as this entity's:
    // releaseOwned deletes them.
    sharesData = false;

    boneRenderManager->buildRenderData(compositions, builderFlag);
    indices = boneRenderManager->getIndices();
    restPoints = boneRenderManager->getPoints();
    uvs = boneRenderManager->getUVs();
    indexCount = boneRenderManager->getNumIndices();
    pointCount = boneRenderManager->getNumPoints();
    // At least one element is allocated, so an empty index list still yields a valid buffer.
    drawIndices.reset(new uint32_t[static_cast<size_t>(std::max(indexCount, 1))]);
    regionPlaced.clear();
    for (meshRenderBoneComposition* composition : compositions)
        composition->resetToWorldRestPts();
    buffersSkipped = skipBuffers;
    if (!skipBuffers) {
        // Render points start at zero and colours at 1 (opaque white); for 10 points that is 30
        // and 40 floats.
        renderPoints = new float[static_cast<size_t>(pointCount) * 3]();
        colors = new float[static_cast<size_t>(pointCount) * 4];
        std::fill(colors, colors + static_cast<size_t>(pointCount) * 4, 1.f);
    }
}

void renderPoseMeshEntity::setUseFastSkinning(bool flag)
{
    fastSkinning = flag;
    // Only the first composition's regions get fast weights, built from its bone map.
    if (!flag || compositions.empty())
        return;
    meshRenderBoneComposition* first = compositions.front();
    for (const auto& region : first->getRegions())
        region->initFastWeights(first->getBonesMap());
}

void renderPoseMeshEntity::setTextureFiltering(bool linear)
{
    if (!texture)
        return;
    // Both minification and magnification use the same filter; the texture is left bound
    // afterwards.
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, texture->textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void renderPoseMeshEntity::setRegionTint(meshRenderRegion* region, float r, float g, float b, float a)
{
    // Tints are keyed by region tag id, so a second call for the same region replaces the first; a
    // null region is ignored.
    if (region)
        regionTints[region->getTagId()] = glm::vec4(r, g, b, a);
}

void renderPoseMeshEntity::setAllColors(float r, float g, float b, float a)
{
    // With skipBuffers there are no colours to write.
    if (!colors)
        return;
    for (int32_t i = 0; i < pointCount; ++i) {
        float* c = colors + static_cast<size_t>(i) * 4;
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = a;
    }
}

void renderPoseMeshEntity::checkUVSwapUsage()
{
    // Reset first so every early return leaves the flag false.
    uvSwapDraw = false;
    if (compositions.empty())
        return;
    bool anyWarp = false;
    for (const auto& region : compositions.front()->getRegions())
        anyWarp = anyWarp || region->getUseUvWarp();
    if (!anyWarp)
        return;
    // Every frame's records are scanned; the first record using texture slot 1 ends the search.
    for (const auto& frame : uvWarpCache->getCacheTable()) {
        for (const meshUVWarpCache& record : frame) {
            if (record.textureSlot == 1) {
                uvSwapDraw = true;
                return;
            }
        }
    }
}

// ---- Posing -------------------------------------------------------------------

void renderPoseMeshEntity::update(renderManager* managerIn)
{
    renderBasicEntity::update(managerIn);
    if (ghostingEnabled) {
        // Nothing is posed until the bone cache is ready: renderPoints and colours keep the
        // previous update's values.
        if (!boneCache->allReady())
            return;
        size_t ghost = 0;
        for (float offset : ghostOffsets) {
            // ghost advances only for offsets inside the cache range, so used buffers fill from
            // the front.
            if (!ghostInRange(offset) || ghost >= ghostPoints.size())
                continue;
            applyCachesAtTime(offset + currentTime);
            computeRenderPoints(ghostPoints[ghost].data());
            // Nearer frames fade less: offset -2 gives 1/3 and is kept, offset 3 gives 0.25, below
            // 0.31, and becomes 0.1. colors still hold what the previous update wrote, as
            // opacities are applied afterwards.
            float fade = static_cast<float>(1.0 / (std::fabs(static_cast<double>(offset)) + 1.0));
            if (fade < 0.31f)
                fade = 0.1f;
            scaleColorsInto(ghostColors[ghost].data(), fade);
            ++ghost;
        }
        // The ghost poses overwrote the bone and region values, so the current-time pose is
        // restored before the main skinning.
        applyCachesAtTime(currentTime);
    } else {
        stepMotors();
    }
    // renderPoints is null when buffers were skipped.
    if (renderPoints)
        computeRenderPoints(renderPoints);
    if (applyOpacities)
        applyRegionOpacities();
}

bool renderPoseMeshEntity::ghostInRange(float offset) const
{
    const float t = offset + currentTime;
    // The range is inclusive at both ends: with a cache of 0 to 100 and currentTime 2, offset -3
    // gives -1 and is skipped.
    return t >= static_cast<float>(boneCache->getStartTime()) && t <= static_cast<float>(boneCache->getEndTime());
}

void renderPoseMeshEntity::stepMotors()
{
    // The opacity and layer managers are not stepped here.
    if (bonesMotorManager)
        bonesMotorManager->step();
    if (deformMotorManager)
        deformMotorManager->step();
    if (uvMotorManager)
        uvMotorManager->step();
    if (warpMotorManager)
        warpMotorManager->step();
    if (forceFieldManager)
        forceFieldManager->step();
}

void renderPoseMeshEntity::applyCachesAtTime(float time)
{
    // Only the first composition's bone and region maps receive cached values.
    if (compositions.empty())
        return;
    meshRenderBoneComposition* first = compositions.front();
    boneCache->retrieveValuesAtTime(first->getBonesMap(), time);
    displacementCache->retrieveValuesAtTime(first->getRegionsMap(), time);
    uvWarpCache->retrieveValuesAtTime(first->getRegionsMap(), time);
    opacityCache->retrieveValuesAtTime(first->getRegionsMap(), time);
}

void renderPoseMeshEntity::setTimeAndApplyCaches(float time)
{
    currentTime = time;
    applyCachesAtTime(time);
}

void renderPoseMeshEntity::computeRenderPoints(float* destination)
{
    if (!destination)
        return;
    for (meshRenderBoneComposition* composition : compositions) {
        // Transforms are updated before posing because the regions read the bones' current
        // transforms.
        composition->updateAllTransforms(updateParentTransforms);
        const meshBoneMap& bones = composition->getBonesMap();
        for (const auto& region : composition->getRegions()) {
            // Each region writes its points starting at its first point index, 3 floats per point.
            float* out = destination + static_cast<size_t>(region->getStartPtIndex()) * 3;
            if (fastSkinning)
                region->poseFastFinalPts(out, true, true, true);
            else
                region->poseFinalPts(out, bones);
        }
    }
}

void renderPoseMeshEntity::applyRegionOpacities()
{
    if (compositions.empty() || !colors)
        return;
    for (const auto& region : compositions.front()->getRegions()) {
        // Region opacity is a percentage: 50 gives 0.5, and values outside 0 to 100 are clamped.
        const float o = std::clamp(region->getOpacity() / 100.f, 0.f, 1.f);
        // Untinted, all four channels equal the opacity; a tint is scaled by it channel by
        // channel.
        glm::vec4 colour(o);
        auto tint = regionTints.find(region->getTagId());
        if (tint != regionTints.end())
            colour = o * tint->second;
        // The region's point range is clipped to the buffer, so an end index past pointCount - 1
        // stops at the last point.
        const int32_t first = std::max(region->getStartPtIndex(), 0);
        const int32_t last = std::min(region->getEndPtIndex(), pointCount - 1);
        for (int32_t i = first; i <= last; ++i) {
            float* c = colors + static_cast<size_t>(i) * 4;
            c[0] = colour.r;
            c[1] = colour.g;
            c[2] = colour.b;
            c[3] = colour.a;
        }
    }
}

void renderPoseMeshEntity::scaleColorsInto(float* destination, float factor) const
{
    if (!destination || !colors)
        return;
    // destination must hold pointCount * 4 floats, the size setupGhosting gives each ghost colour
    // buffer.
    const size_t count = static_cast<size_t>(pointCount) * 4;
    for (size_t i = 0; i < count; ++i)
        destination[i] = colors[i] * factor;
}

std::vector<std::unique_ptr<float[]>> renderPoseMeshEntity::sampleRenderPoints(int32_t firstFrame, int32_t lastFrame)
{
    std::vector<std::unique_ptr<float[]>> samples;
    // A 64-bit counter keeps the increment from overflowing when lastFrame is the largest int32.
    for (int64_t frame = firstFrame; frame <= lastFrame; ++frame) {
        applyCachesAtTime(static_cast<float>(frame));
        std::unique_ptr<float[]> points(new float[static_cast<size_t>(pointCount) * 3]());
        computeRenderPoints(points.get());
        samples.push_back(std::move(points));
    }
    // Sampling leaves the caches' last frame applied, so the current-time pose is restored.
    applyCachesAtTime(currentTime);
    return samples;
}

// ---- Ghosts -------------------------------------------------------------------

void renderPoseMeshEntity::setupGhosting(int32_t backFrames, int32_t frontFrames, int32_t step)
{
    clearGhostBuffers();
    // Back 2, front 1, step 5 gives offsets -5, -10, 5; update visits ghosts in this order.
    for (int32_t k = 1; k <= backFrames; ++k)
        ghostOffsets.push_back(static_cast<float>(-k * step));
    for (int32_t k = 1; k <= frontFrames; ++k)
        ghostOffsets.push_back(static_cast<float>(k * step));
    for (size_t i = 0; i < ghostOffsets.size(); ++i) {
        // The sizes use pointCount as it is now, so set-up must follow initFromBoneComposition.
        ghostPoints.emplace_back(static_cast<size_t>(pointCount) * 3, 0.f);
        ghostColors.emplace_back(static_cast<size_t>(pointCount) * 4, 0.f);
    }
}

void renderPoseMeshEntity::clearGhostBuffers()
{
    ghostPoints.clear();
    ghostColors.clear();
    ghostOffsets.clear();
}

// ---- Queries ------------------------------------------------------------------

std::unique_ptr<float[]> renderPoseMeshEntity::copyUVs() const
{
    const size_t count = static_cast<size_t>(pointCount) * 2;
    std::unique_ptr<float[]> copy(new float[count]);
    // The UVs are copied only when the entity has a UV buffer.
    if (uvs)
        std::memcpy(copy.get(), uvs, count * sizeof(float));
    return copy;
}

glm::vec3 renderPoseMeshEntity::getPointsCenter() const
{
    // Summing in double limits rounding over many points; with no points or no rest buffer the
    // origin is returned.
    glm::dvec3 sum(0.0);
    if (!restPoints || pointCount <= 0)
        return glm::vec3(0.f);
    for (int32_t i = 0; i < pointCount; ++i)
        sum += glm::dvec3(restPoints[3 * i], restPoints[3 * i + 1], restPoints[3 * i + 2]);
    return glm::vec3(sum / static_cast<double>(pointCount));
}

std::pair<glm::vec2, glm::vec2> renderPoseMeshEntity::getRenderBounds() const
{
    // Only x and y of each render point take part; without render points an empty list is passed.
    std::vector<glm::vec2> points;
    if (renderPoints) {
        points.reserve(static_cast<size_t>(pointCount));
        for (int32_t i = 0; i < pointCount; ++i)
            points.emplace_back(renderPoints[3 * i], renderPoints[3 * i + 1]);
    }
    return getPointsBounds(points);
}

bool renderPoseMeshEntity::hasNoActiveWeights() const
{
    // An entity with no compositions counts as having no active weights.
    return compositions.empty() || meshBoneUtil::hasNoBoneWeights(*compositions.front());
}

meshRenderRegion* renderPoseMeshEntity::pickRegion(const glm::vec2& point) const
{
    if (compositions.empty() || !renderPoints || !indices)
        return nullptr;
    const auto& regions = compositions.front()->getRegions();
    std::vector<glm::vec2> triangle(3);
    // Regions are searched last to first, so the last region containing the point is returned.
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        meshRenderRegion* region = it->get();
        const int32_t first = region->getStartIndex();
        const int32_t count = region->getNumIndices();
        // Only whole triangles are tested; one or two leftover indices are ignored.
        for (int32_t k = 0; k + 2 < count; k += 3) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t p = indices[first + k + c];
                if (p >= static_cast<uint32_t>(pointCount))
                    break;
                triangle[c] = glm::vec2(renderPoints[3 * p], renderPoints[3 * p + 1]);
            }
            if (pointInPolygon(point, triangle))
                return region;
        }
    }
    return nullptr;
}

// ---- Export -------------------------------------------------------------------

bool renderPoseMeshEntity::writeObjFile(const std::string& path) const
{
    std::ostringstream text;
    text << "# Vellix Mesh\n";
    // Posed points are preferred; rest points are used when renderPoints was never allocated.
    const float* points = renderPoints ? renderPoints : restPoints;
    // Vertex and texture lines are written only together, so each vertex has a UV of the same
    // index.
    if (pointCount != 0 && points && uvs) {
        for (int32_t i = 0; i < pointCount; ++i)
            text << "v " << points[3 * i] << " " << points[3 * i + 1] << " " << points[3 * i + 2] << "\n";
        for (int32_t i = 0; i < pointCount; ++i)
            text << "vt " << uvs[2 * i] << " " << uvs[2 * i + 1] << "\n";
    }
    if (indexCount >= 3 && indices) {
        // OBJ numbers its vertices from 1.
        for (int32_t k = 0; k + 2 < indexCount; k += 3) {
            text << "f " << indices[k] + 1 << " " << indices[k + 1] + 1 << " " << indices[k + 2] + 1 << "\n";
        }
    }
    // The whole text is built in memory and then handed to the atomic writer in one call.
    return writeFileAtomically(path, text.str());
}

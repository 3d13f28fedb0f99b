#include "EngineCore/document/meshBoneUtil_animationBake.h"

#include "EngineCore/animation/meshAnimClip.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_bake.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr float kFrameStep = 1.f / 24.f;

// Held by a frame loop from its first to its last step.
std::mutex bakeLock;
// Written by the thread that stops a bake, read by the baking thread between
// frames.
std::atomic<bool> keepBaking{false};
std::atomic<bool> baking{false};
// Queued frame loops not yet over, counted from the queueing call so that
// isComputingCache holds true before such a loop has taken the lock.
std::atomic<int> queuedBakes{0};
// Why the last frame loop failed; written under the bake lock.
std::mutex bakeErrorLock;
std::string bakeError;

void setBakeError(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(bakeErrorLock);
    bakeError = reason;
}

} // namespace

bool bakeAnimationCaches(int32_t start, int32_t end, meshBoneCacheManager* boneCache,
                         meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                         meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                         meshDeformMotorManager* deformMotors, meshUVMotorManager* uvMotors,
                         meshWarpMotorManager* warpMotors, meshOpacityMotorManager* opacityMotors,
                         forceFieldMotorManager* forceFieldMotors, meshBone* rootBone, const meshBoneMap& bonesMap,
                         const meshRegionMap& regionsMap, bool synchronous, const bakeProgressCallback& progress)
{
    if (synchronous) {
        return meshBoneUtil::computeAnimationCaches(start, end, boneCache, boneMotors, displacementCache,
                                                    uvWarpCache, opacityCache, deformMotors, uvMotors, warpMotors,
                                                    opacityMotors, forceFieldMotors, rootBone, bonesMap, regionsMap,
                                                    progress);
    }
    // A running loop stops after its frame; the queued loop then waits on the
    // bake lock and resets the caches itself, under the lock, so nothing here
    // touches caches that loop may still be writing. The maps are copied: the
    // caller's may be gone by the time the loop starts.
    meshBoneUtil::stopCacheCompute();
    queuedBakes.fetch_add(1);
    std::thread([=, bones = bonesMap, regions = regionsMap]() {
        struct queuedScope {
            ~queuedScope() { queuedBakes.fetch_sub(1); }
        } scope;
        meshBoneUtil::computeAnimationCaches(start, end, boneCache, boneMotors, displacementCache, uvWarpCache,
                                             opacityCache, deformMotors, uvMotors, warpMotors, opacityMotors,
                                             forceFieldMotors, rootBone, bones, regions, progress);
    }).detach();
    return true;
}

namespace {

void bakeFrames(int32_t start, int32_t end, meshBoneCacheManager* boneCache, meshBonesMotorManager* boneMotors,
                meshDisplacementCacheManager* displacementCache, meshUVWarpCacheManager* uvWarpCache,
                meshOpacityCacheManager* opacityCache, meshDeformMotorManager* deformMotors,
                meshUVMotorManager* uvMotors, meshWarpMotorManager* warpMotors, meshOpacityMotorManager* opacityMotors,
                forceFieldMotorManager* forceFieldMotors, meshBone* rootBone, const meshBoneMap& bonesMap,
                const meshRegionMap& regionsMap, const bakeProgressCallback& progress)
{
    boneCache->init(start, end);
    displacementCache->init(start, end);
    uvWarpCache->init(start, end);
    opacityCache->init(start, end);
    keepBaking.store(true);
    baking.store(true);
    // Cleared however the loop ends, a motor's exception included.
    struct bakingScope {
        ~bakingScope() { baking.store(false); }
    } scope;

    if (rootBone) {
        rootBone->resetToWorldRestPts();
        // The parent frames still hold the previous bake's last pose; a motor
        // that reads them on the first frame would start from it.
        rootBone->computeParentTransforms();
    }
    std::vector<meshRenderRegion*> regions;
    regions.reserve(regionsMap.size());
    for (const auto& entry : regionsMap)
        regions.push_back(entry.second);
    if (deformMotors)
        deformMotors->applyDisableDQToRegions(regions);
    for (meshRenderRegion* region : regions) {
        region->clearLocalDisplacements();
        region->clearPostDisplacements();
    }

    const float t0 = static_cast<float>(start);
    if (boneMotors)
        boneMotors->resetAllMotors(t0);
    if (deformMotors)
        deformMotors->resetMotorsToTime(t0);
    if (uvMotors)
        uvMotors->setMotorsTime(t0);
    if (warpMotors)
        warpMotors->resetMotorsToTime(t0);
    if (opacityMotors)
        opacityMotors->setMotorsTime(t0);
    if (forceFieldMotors)
        forceFieldMotors->resetMotors(t0);

    if (boneMotors) {
        boneMotors->setTime(t0);
        boneMotors->setTimeStep(kFrameStep);
    }
    if (deformMotors) {
        deformMotors->setTime(t0);
        deformMotors->setTimeDelta(kFrameStep);
    }
    if (uvMotors) {
        uvMotors->setTime(t0);
        uvMotors->setTimeDelta(kFrameStep);
    }
    if (warpMotors) {
        warpMotors->setTime(t0);
        warpMotors->setTimeDelta(kFrameStep);
    }
    if (opacityMotors) {
        opacityMotors->setTime(t0);
        opacityMotors->setTimeDelta(kFrameStep);
    }
    if (forceFieldMotors) {
        forceFieldMotors->setTime(t0);
        forceFieldMotors->setTimeStep(kFrameStep);
    }

    const bool warping = warpMotors && !warpMotors->getMotors().empty();
    // Only the warp pass's point cache poses with the fast skinning tables, so
    // they are built on the pool beside the first frame's motor steps (which
    // never read them).
    tbb::task_group fastWeights;
    if (warping) {
        warpMotors->collectUnwarpedRegions(regionsMap);
        fastWeights.run([&]() {
            for (meshRenderRegion* region : regions)
                region->initFastWeights(bonesMap);
        });
    }

    const int32_t frameCount = std::max<int32_t>(0, end - start + 1);
    const int32_t framesToBake = warping ? 2 * frameCount : frameCount;
    int32_t framesDone = 0;
    auto reportFrame = [&]() {
        ++framesDone;
        if (progress && !progress(framesDone, framesToBake))
            keepBaking.store(false);
    };

    // First pass: frames start..lastBaked (none when start > end).
    int32_t lastBaked = start - 1;
    for (int32_t frame = start; frame <= end && keepBaking.load(); ++frame) {
        if (forceFieldMotors)
            forceFieldMotors->step();
        if (boneMotors)
            boneMotors->step();
        if (rootBone) {
            rootBone->computeDeltaTransforms();
            rootBone->alignDqSigns(rootBone->getWorldDq());
        }
        if (deformMotors)
            deformMotors->step();
        if (uvMotors)
            uvMotors->step();
        if (opacityMotors)
            opacityMotors->step();
        if (rootBone)
            rootBone->computeParentTransforms();
        // The warp pass's point cache only reads the posed frame, as the
        // stores do (posing a region for it writes nothing but the region's
        // own UVs, which no store reads), so its regions are posed while this
        // thread stores the frame. The stores stay on this thread: frames
        // allocated by a pool thread would be freed by this one, which costs
        // the allocator far more than the copy.
        tbb::task_group regionPoses;
        fastWeights.wait();
        if (warping)
            regionPoses.run([&]() { warpMotors->cacheRegionPoints(regionsMap, frame - start); });
        boneCache->makeCacheAtTime(frame, bonesMap);
        displacementCache->makeCacheAtTime(frame, regionsMap);
        uvWarpCache->makeCacheAtTime(frame, regionsMap);
        opacityCache->makeCacheAtTime(frame, regionsMap);
        regionPoses.wait();
        lastBaked = frame;
        reportFrame();
    }
    fastWeights.wait();

    // The warp pass rebuilds the displacements of the frames the first pass
    // recorded, and no others: a frame after a stop has no recorded shape, so
    // it stays not ready rather than repeating the last recorded one. After a
    // stop in the first pass it still covers the frames baked, so displacements
    // match bones; a stop asked during it ends it after its frame.
    if (warping) {
        displacementCache->init(start, end);
        const bool stoppable = keepBaking.load();
        for (int32_t frame = start; frame <= lastBaked && (!stoppable || keepBaking.load()); ++frame) {
            warpMotors->step();
            warpMotors->restoreUnwarpedRegions(start, lastBaked, frame);
            displacementCache->makeCacheAtTime(frame, regionsMap);
            reportFrame();
        }
    }
}

} // namespace

namespace meshBoneUtil {

bool computeAnimationCaches(int32_t start, int32_t end, meshBoneCacheManager* boneCache,
                            meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                            meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                            meshDeformMotorManager* deformMotors, meshUVMotorManager* uvMotors,
                            meshWarpMotorManager* warpMotors, meshOpacityMotorManager* opacityMotors,
                            forceFieldMotorManager* forceFieldMotors, meshBone* rootBone,
                            const meshBoneMap& bonesMap, const meshRegionMap& regionsMap,
                            const bakeProgressCallback& progress)
{
    std::lock_guard<std::mutex> lock(bakeLock);
    std::string failure;
    const int64_t frames = int64_t(end) - start + 1;
    // Clips are bounded alike: past these ends the frame counter would overflow.
    const int64_t reach = meshAnimClip::kMaxFrames;
    if (frames > 0 && (frames > reach || start < -reach || end > reach)) {
        failure = "frames " + std::to_string(start) + " to " + std::to_string(end) + " are outside the " +
                  std::to_string(reach) + " frames a bake may hold";
    } else {
        try {
            bakeFrames(start, end, boneCache, boneMotors, displacementCache, uvWarpCache, opacityCache, deformMotors,
                       uvMotors, warpMotors, opacityMotors, forceFieldMotors, rootBone, bonesMap, regionsMap,
                       progress);
        } catch (const std::bad_alloc&) {
            failure = "not enough memory to bake frames " + std::to_string(start) + " to " + std::to_string(end);
        } catch (const std::length_error&) {
            failure = "not enough memory to bake frames " + std::to_string(start) + " to " + std::to_string(end);
        }
    }
    setBakeError(failure);
    if (failure.empty())
        return true;
    // Nothing half baked is left behind: the caches are emptied (which frees
    // whatever the failed loop allocated) and every frame reads as not ready.
    boneCache->init(0, -1);
    displacementCache->init(0, -1);
    uvWarpCache->init(0, -1);
    opacityCache->init(0, -1);
    std::cout << "meshBoneUtil::computeAnimationCaches() - ERROR! " << failure << std::endl;
    return false;
}

std::string getBakeError()
{
    std::lock_guard<std::mutex> lock(bakeErrorLock);
    return bakeError;
}

void computeSingleMotorCache(int32_t start, int32_t frame, meshBoneCacheManager* boneCache,
                             meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                             meshUVWarpCacheManager* /*uvWarpCache*/, meshDeformMotorManager* /*deformMotors*/,
                             meshUVMotorManager* /*uvMotors*/, meshBonesMotor* boneMotor, meshBone* rootBone,
                             meshDeformMotor* deformMotor, const meshBoneMap& bonesMap,
                             const meshRegionMap& regionsMap)
{
    // The deform motor rewinds through its own manager (previewToFrame).
    computeSingleMotorCache(start, frame, boneCache, boneMotors, displacementCache, boneMotor, rootBone,
                            deformMotor, bonesMap, regionsMap);
}

void setCacheComputeActive(bool flag) { keepBaking.store(flag); }

void stopCacheCompute() { keepBaking.store(false); }

bool isComputingCache() { return baking.load() || queuedBakes.load() > 0; }

float frameToSeconds(int32_t frames) { return static_cast<float>(frames) / 24.f; }

glm::vec4 computeAnimationBounds(renderManager* manager, renderPoseMeshEntity* poseEntity, int32_t start,
                                 int32_t end)
{
    if (!poseEntity || start > end)
        return glm::vec4(0.f);
    const float savedTime = poseEntity->getCurrentTime();
    glm::vec2 low(0.f), high(0.f);
    for (int32_t frame = start; frame <= end; ++frame) {
        poseEntity->setCurrentTime(static_cast<float>(frame));
        poseEntity->update(manager);
        const std::pair<glm::vec2, glm::vec2> bounds = poseEntity->getRenderBounds();
        if (frame == start) {
            low = bounds.first;
            high = bounds.second;
        } else {
            low = glm::min(low, bounds.first);
            high = glm::max(high, bounds.second);
        }
    }
    poseEntity->setCurrentTime(savedTime);
    return glm::vec4(low.x, low.y, high.x, high.y);
}

std::vector<float> computeFrameDistances(const std::vector<float*>& framePoints, int32_t pointCount,
                                         int32_t referenceIndex)
{
    std::vector<float> distances;
    if (referenceIndex < 0 || static_cast<size_t>(referenceIndex) >= framePoints.size())
        return distances;
    const float* reference = framePoints[static_cast<size_t>(referenceIndex)];
    const float scale = pointCount > 0 ? 1.f / std::sqrt(static_cast<float>(pointCount)) : 0.f;
    for (size_t i = static_cast<size_t>(referenceIndex); i < framePoints.size(); ++i) {
        const float* points = framePoints[i];
        float sum = 0.f;
        for (int32_t j = 0; j < pointCount && points && reference; ++j) {
            const float* p = points + 3 * j;
            const float* q = reference + 3 * j;
            if (std::isnan(p[0]) || std::isnan(q[0]))
                continue;
            sum += std::hypot(p[0] - q[0], p[1] - q[1]);
        }
        distances.push_back(sum * scale);
    }
    return distances;
}

void freeFramePoints(std::vector<float*>& framePoints)
{
    for (float* points : framePoints)
        delete[] points;
    framePoints.clear();
}

} // namespace meshBoneUtil

#pragma once
// The animation bake: every motor manager of one character is run once per
// frame, in a fixed order, and the bone points, region displacements, UV
// warps and region opacities of each frame are stored in the four caches
// that the posed character, the runtime export and the FBX export read.
//
// The bake set (caches, managers, root bone, maps) belongs to the caller,
// normally the character's renderPoseMeshEntity and its first composition.
// Frames are integers; every manager steps 1/24 s a frame.
//
// One bake lock serialises whole frame loops. The keep-baking flag is read
// before every frame: clearing it (stopCacheCompute, or a progress callback
// that returns false) ends the bake after the frame it is on, and only the
// frames really computed are marked ready.

#include "EngineCore/mesh/meshMaps.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class forceFieldMotorManager;
class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;
class meshBonesMotorManager;
class meshDeformMotor;
class meshDeformMotorManager;
class meshDisplacementCacheManager;
class meshOpacityCacheManager;
class meshOpacityMotorManager;
class meshUVMotorManager;
class meshUVWarpCacheManager;
class meshWarpMotorManager;
class renderManager;
class renderPoseMeshEntity;

// Called after every baked frame with the frames done so far and the frames
// the whole bake runs (the warp pass counts its frames too). Returning false
// asks the bake to stop before its next frame.
using bakeProgressCallback = std::function<bool(int32_t framesDone, int32_t framesToBake)>;

// Synchronous: runs meshBoneUtil::computeAnimationCaches on the calling
// thread. Otherwise the running bake, if any, is asked to stop, the frame
// loop is queued on a thread of its own and the call returns at once; the
// caller keeps the bake set alive until meshBoneUtil::isComputingCache turns
// false (it is true from this call on). The queued loop resets the caches
// under the bake lock, so it never disturbs a loop still running.
// Synchronous: the frame loop's result. Queued: true (a failure of the loop
// is reported by meshBoneUtil::getBakeError once it is over).
bool bakeAnimationCaches(int32_t start, int32_t end, meshBoneCacheManager* boneCache,
                         meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                         meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                         meshDeformMotorManager* deformMotors, meshUVMotorManager* uvMotors,
                         meshWarpMotorManager* warpMotors, meshOpacityMotorManager* opacityMotors,
                         forceFieldMotorManager* forceFieldMotors, meshBone* rootBone, const meshBoneMap& bonesMap,
                         const meshRegionMap& regionsMap, bool synchronous,
                         const bakeProgressCallback& progress = nullptr);

namespace meshBoneUtil {

// The frame loop over [start, end] (both included; none when start > end).
// Every manager pointer may be null (that manager is skipped); the caches
// must not be. A range over meshAnimClip::kMaxFrames frames, or running out
// of memory for the frames, fails the bake: false, one error line on
// standard output, the reason in getBakeError and every cache left empty.
bool computeAnimationCaches(int32_t start, int32_t end, meshBoneCacheManager* boneCache,
                            meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                            meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                            meshDeformMotorManager* deformMotors, meshUVMotorManager* uvMotors,
                            meshWarpMotorManager* warpMotors, meshOpacityMotorManager* opacityMotors,
                            forceFieldMotorManager* forceFieldMotors, meshBone* rootBone,
                            const meshBoneMap& bonesMap, const meshRegionMap& regionsMap,
                            const bakeProgressCallback& progress = nullptr);

// The single-motor preview with the whole bake set: the UV-warp cache and
// the UV manager are accepted and not used. A soft-body deform motor is not
// previewed. Takes no lock and leaves the bake flags alone.
void computeSingleMotorCache(int32_t start, int32_t frame, meshBoneCacheManager* boneCache,
                             meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                             meshUVWarpCacheManager* uvWarpCache, meshDeformMotorManager* deformMotors,
                             meshUVMotorManager* uvMotors, meshBonesMotor* boneMotor, meshBone* rootBone,
                             meshDeformMotor* deformMotor, const meshBoneMap& bonesMap,
                             const meshRegionMap& regionsMap);

// Why the last frame loop (synchronous or queued) failed; empty when it ran
// through or was stopped.
std::string getBakeError();

void setCacheComputeActive(bool flag);
void stopCacheCompute();
// True for the whole frame loop, warp pass included, and from the moment a
// loop is queued until it is over.
bool isComputingCache();

float frameToSeconds(int32_t frames);

// The motion-enhance list is meshBoneUtil::getForwardBoneMotors
// (forwardBoneMotor.h).

// (min x, min y, max x, max y) of the posed character over [start, end];
// the entity's time is restored afterwards. A zero box when start > end.
glm::vec4 computeAnimationBounds(renderManager* manager, renderPoseMeshEntity* poseEntity, int32_t start,
                                 int32_t end);

// framePoints: one array of pointCount points (x, y, ignored) per frame. One
// entry per frame from referenceIndex on: the summed 2D distance of every
// point to the reference frame's (points whose x is NaN in either frame are
// skipped) over sqrt(pointCount); 0 for every frame without points. Empty
// when referenceIndex is outside the frames.
std::vector<float> computeFrameDistances(const std::vector<float*>& framePoints, int32_t pointCount,
                                         int32_t referenceIndex);

// delete[]s every array (null entries skipped) and empties the list.
void freeFramePoints(std::vector<float*>& framePoints);

} // namespace meshBoneUtil

#pragma once
// The single-motor preview: while a handle is dragged, one bone motor (and
// the motors on the bones below it) and/or one deform motor are re-simulated
// from the start of the playback range up to one frame, and only that frame
// is stored in the caches, so the view follows without a full bake.
//
// The deform half belongs to the deform motors, a later library; it comes in
// as a deformMotorPreview. The caller passes the playback range start.

#include "EngineCore/mesh/meshMaps.h"

#include <cstdint>

class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;
class meshBonesMotorManager;
class meshDisplacementCacheManager;

// One deform motor, re-run for the preview by its own library.
class deformMotorPreview {
public:
    virtual ~deformMotorPreview() = default;
    // Rewinds the motor to start, advances its manager's interpolators to
    // frame and runs the motor once on its cleared region. False, with
    // nothing done, for a simulation motor that cannot be previewed.
    virtual bool previewToFrame(int32_t start, int32_t frame) = 0;
};

namespace meshBoneUtil {

// With a bone motor: resets the motors on its first bone's subtree (physics
// motors excepted) to start, advances every motor's interpolators by
// frame - start + 1, runs those motors once and stores the bones at frame in
// boneCache. With a deform preview that runs: stores the regions'
// displacements at frame. Nothing else is touched; no lock is taken.
void computeSingleMotorCache(int32_t start, int32_t frame, meshBoneCacheManager* boneCache,
                             meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                             meshBonesMotor* boneMotor, meshBone* rootBone, deformMotorPreview* deformMotor,
                             const meshBoneMap& bonesMap, const meshRegionMap& regionsMap);

} // namespace meshBoneUtil

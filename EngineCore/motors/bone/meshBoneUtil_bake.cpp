/*
 * Re-simulates one bone motor and the motors under it, and/or one deform motor, from the range
 * start up to a single frame. It then writes only that frame into the bone and displacement
 * caches.
 */
#include "EngineCore/motors/bone/meshBoneUtil_bake.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

namespace meshBoneUtil {

void computeSingleMotorCache(int32_t start, int32_t frame, meshBoneCacheManager* boneCache,
                             meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                             meshBonesMotor* boneMotor, meshBone* rootBone, deformMotorPreview* deformMotor,
                             const meshBoneMap& bonesMap, const meshRegionMap& regionsMap)
{
    // A motor without bones has no subtree to re-simulate.
    if (boneMotor && boneMotors && boneCache && !boneMotor->getBones().empty()) {
        // The manager runs at the target frame with a fixed step of 1/24 per advance. The chain is
        // then rewound to start before anything moves.
        boneMotors->setTime(static_cast<float>(frame));
        boneMotors->setTimeStep(1.f / 24.f);
        boneMotors->resetMotorChain(boneMotor, true, static_cast<float>(start));
        // The whole rig takes the reset pose before stepping, so the chain's parents are placed.
        if (rootBone)
            rootBone->computeParentTransforms();
        // This includes both ends of the range: start 0 and frame 10 give 11 advances.
        boneMotors->advanceInterpolators(frame - start + 1);
        boneMotors->stepMotorChain(boneMotor, true, true);
        // The posed chain's transforms are refreshed before the cache reads the bones.
        boneMotor->getBones().front()->computeParentTransforms();
        boneCache->makeCacheAtTime(frame, bonesMap);
    }
    // This runs on its own: it does not need a bone motor.
    if (deformMotor && displacementCache && deformMotor->previewToFrame(start, frame))
        displacementCache->makeCacheAtTime(frame, regionsMap);
}

} // namespace meshBoneUtil

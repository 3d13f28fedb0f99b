#pragma once
// Turning procedural motion into FK keys the animator can edit. Converting a
// motor samples the motion the last bake stored in the bone cache for the
// motor's bones over the playback range, replaces the motor by one FK motor
// per bone, and fits the sampled angles and positions into Bezier keys of
// those FK motors. The motion-enhancement followers bake their output the
// same way. A captured pose can also be keyed into the FK motors at one frame.
//
// Angles are degrees. A bone is measured in the segment frame of the bone
// before it (its parent); a bone without a parent is measured in the world
// frame, as its FK motor poses it.

#include "EngineCore/mesh/meshMaps.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <vector>

class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;
class meshBonesMotorManager;
class meshRenderBoneComposition;

namespace meshBoneUtil {

// Fit tolerances for a conversion detail (1 coarse ... 100 fine, 50 default).
struct fkFitTolerances {
    float simplify;
    double error;
};
fkFitTolerances fkFitTolerancesForDetail(float detail);

// What a conversion reads of the character: the rig (bone map, rest pose),
// the bone cache of the last bake, and the document's playback range.
struct fkConversionSource {
    meshRenderBoneComposition* composition = nullptr;
    meshBoneCacheManager* boneCache = nullptr;
    int32_t startFrame = 0;
    int32_t endFrame = 280;
};

// Replaces the motor by FK motors keyed from its baked motion. False (with a
// printed line where there is a reason to give) when the motor has no bones,
// is not the manager's, or the installation refuses its bones.
bool convertMotorToFK(meshBonesMotorManager* manager, meshBonesMotor* motor, float detail,
                      const fkConversionSource& source);
// Converts every motor that is not an FK motor (free FK motors too), last to
// first; a motor removed by an earlier conversion is skipped. Returns the
// number converted.
int convertAllMotorsToFK(meshBonesMotorManager* manager, float detail, const fkConversionSource& source);

// Keys the FK motors of bones[1..] from the cached motion over [start, end]:
// bones[j - 1] is the reference of bones[j]; bones[0] is the reference of the
// chain (the parent of the first keyed bone, or that bone itself when it has
// no parent) and gets no keys. The first frame reads time start + 1 when the
// range is longer than one frame.
void bakeMotorsToFKKeys(float start, float end, meshBone* parent, const std::vector<meshBone*>& bones,
                        meshBoneCacheManager* cache, meshBonesMotorManager* manager, float detail);

// A captured pose: bone id -> (start x, start y, end x, end y).
using bonePose = std::map<int32_t, glm::vec4>;
// keyFKMotorsFromPose from the root with no parent.
void applyPoseCaptureToFKMotors(meshBonesMotorManager* manager, meshBone* root, const bonePose& pose, float time);
// Keys "angle", "posX", "posY" of the bone's FK motor at time from the pose,
// children first; stops at a bone without an FK motor or without a pose entry.
void keyFKMotorsFromPose(meshBone* bone, meshBone* parent, meshBonesMotorManager* manager, const bonePose& pose,
                         float time);

} // namespace meshBoneUtil

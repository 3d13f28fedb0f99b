#pragma once
// The curve commands of the animate view that key FK motors: they read the
// posed character's motor managers and caches and re-run each keyed motor
// into the caches up to the current frame. The curve arithmetic and chain
// groups are in EngineCore/Utilities/MeshBoneCurvePose.h.

#include "EngineCore/Utilities/MeshBoneCurvePose.h"

#include <glm/vec2.hpp>

#include <vector>

class renderPoseMeshEntity;

namespace MeshBoneCurvePose {

// Poses the group's FK-driven bones so that each bone's end lands on the
// curve, keying the motors at currentFrame. False, with nothing changed, when
// a bone is driven by no motor or by several, or when no bone is FK-driven.
// Bones from the first one not driven by an FK motor on are left out.
bool applyCurveToFKMotors(boneChainGroup& group, renderPoseMeshEntity* entity, const std::vector<glm::vec2>& curvePts,
                          bool writeHandles, int32_t startFrame, float unused, int32_t currentFrame);
// Keys the group's FK-driven bones where they stand now.
void fixBoneChainToCurve(boneChainGroup& group, renderPoseMeshEntity* entity, int32_t startFrame, float unused,
                         int32_t currentFrame);

} // namespace MeshBoneCurvePose

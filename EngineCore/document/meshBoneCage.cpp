/*
 * Builds a four-corner cage around the bones' world start and end points and stores each point as
 * mean-value weights of those corners. keyFKMotorsToBonePoints later rebuilds each point from the
 * current corners through its weights, keys the bone's FK motor to the two points, and recomputes
 * that one motor's bone cache. The constructor only calls build, so the weights hold the bone
 * positions at construction; the corners may be edited through getCagePts between the two steps.
 */
#include "EngineCore/document/meshBoneCage.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBoneUtil_bake.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <algorithm>
#include <limits>

namespace meshBoneUtil {

boneMeanValueCage::boneMeanValueCage(const std::vector<meshBone*>& bones, meshBonesMotorManager* motorManager)
{
    build(bones, motorManager);
}

void boneMeanValueCage::build(const std::vector<meshBone*>& bones, meshBonesMotorManager* motorManager)
{
    // The box starts inverted so that the first point sets both corners.
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(-std::numeric_limits<float>::max());
    for (const meshBone* bone : bones) {
        for (const glm::vec2 p : {glm::vec2(bone->getWorldStartPt()), glm::vec2(bone->getWorldEndPt())}) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
    }
    // With no bones the box would stay inverted, so it is pinned to the origin; the minimum margin
    // then gives a 2-by-2 cage around (0, 0).
    if (bones.empty()) {
        low = glm::vec2(0.f);
        high = glm::vec2(0.f);
    }
    const glm::vec2 size = high - low;
    // For example, bones spanning 30 by 5 units give a margin of max(1, 0.1 * 30) = 3, so the cage
    // reaches 3 units past the box on every side.
    const float margin = std::max(cageMinMargin, cageMarginFraction * std::max(size.x, size.y));
    low -= glm::vec2(margin);
    high += glm::vec2(margin);
    cagePts = {low, {high.x, low.y}, high, {low.x, high.y}};

    for (meshBone* bone : bones) {
        boneRecord record;
        record.bone = bone;
        MeshCoords::genMeanValueCoords(cagePts, glm::vec2(bone->getWorldStartPt()), record.startWeights);
        MeshCoords::genMeanValueCoords(cagePts, glm::vec2(bone->getWorldEndPt()), record.endWeights);
        if (motorManager) {
            const std::vector<meshBonesMotor*> motors = motorManager->getMotorsWithBone(bone);
            // The cast yields null when the first motor is not an FK motor, and the bone is then
            // skipped when keying.
            if (!motors.empty())
                record.motor = dynamic_cast<meshFKMotor*>(motors.front());
        }
        // Records are keyed by tag id, so a later bone with the same id replaces the earlier
        // record.
        records[bone->getTagId()] = std::move(record);
    }
}

void keyFKMotorsToBonePoints(const boneMeanValueCage& cage, meshBone* bone, renderPoseMeshEntity* entity, float time)
{
    if (!bone)
        return;
    const auto found = cage.getBoneRecords().find(bone->getTagId());
    // Bones without a record or an FK motor are not keyed, but the recursion below still reaches
    // their children.
    if (found != cage.getBoneRecords().end() && found->second.motor) {
        const boneMeanValueCage::boneRecord& record = found->second;
        const glm::vec2 start = MeshCoords::interpolatePt(cage.getCagePts(), record.startWeights);
        const glm::vec2 end = MeshCoords::interpolatePt(cage.getCagePts(), record.endWeights);
        record.motor->keyToBonePoints(glm::vec4(start, 0.f, 1.f), glm::vec4(end, 0.f, 1.f), time);
        if (entity && !entity->getRenderCompositions().empty()) {
            meshRenderBoneComposition* composition = entity->getRenderCompositions().front();
            // The time is truncated to a whole frame, and the cache is recomputed for that single
            // frame only, since start and end are the same.
            const auto frame = static_cast<int32_t>(time);
            computeSingleMotorCache(frame, frame, entity->getBoneCacheManager(), entity->getBonesMotorManager(),
                                    entity->getDisplacementCacheManager(), record.motor, composition->getRootBone(),
                                    nullptr, composition->getBonesMap(), composition->getRegionsMap());
        }
    }
    for (meshBone* child : bone->getChildren())
        keyFKMotorsToBonePoints(cage, child, entity, time);
}

} // namespace meshBoneUtil

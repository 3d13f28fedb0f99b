/*
 * Keys the FK motors of a bone chain so the chain follows a curve or holds its current pose. Both
 * commands collect one FK motor per leading chain bone, index-aligned with group.chainBones, so
 * motor i belongs to bone i. They then write the motor's first translate-and-move handle, store it
 * as a key at currentFrame, and recompute that motor's cache from startFrame to currentFrame
 * through the entity's first render composition.
 */
#include "EngineCore/render/MeshBoneCurvePose_motors.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBoneGuiNode.h"
#include "EngineCore/motors/bone/meshBoneUtil_bake.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

namespace MeshBoneCurvePose {

namespace {

// The FK motor of each leading bone of the chain that has one. False when a
// bone has no motor or several (nothing may change then).
bool collectFKMotors(const boneChainGroup& group, renderPoseMeshEntity* entity, std::vector<meshFKMotor*>& motors)
{
    motors.clear();
    meshBonesMotorManager* manager = entity ? entity->getBonesMotorManager() : nullptr;
    if (!manager)
        return false;
    // Once a bone's motor is not FK, later motors are not collected. Every bone is still checked
    // for exactly one motor, so motors stays a prefix of the chain.
    bool chainGoesOn = true;
    for (meshBone* bone : group.chainBones) {
        const std::vector<meshBonesMotor*> users = manager->getMotorsWithBone(bone);
        if (users.size() != 1)
            return false;
        auto* fk = dynamic_cast<meshFKMotor*>(users.front());
        if (!fk)
            chainGoesOn = false;
        if (chainGoesOn)
            motors.push_back(fk);
    }
    return true;
}

meshBoneGuiTranslateAndMoveNode* firstHandle(meshFKMotor* motor)
{
    const auto& nodes = motor->getGuiNodes();
    // Null when there are no nodes or the first node is not a translate-and-move handle.
    return nodes.empty() ? nullptr : dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(nodes.front().get());
}

void rerunMotor(renderPoseMeshEntity* entity, meshFKMotor* motor, int32_t startFrame, int32_t currentFrame)
{
    // Without a composition nothing is recomputed; any stored key remains.
    if (entity->getRenderCompositions().empty())
        return;
    meshRenderBoneComposition* composition = entity->getRenderCompositions().front();
    meshBoneUtil::computeSingleMotorCache(startFrame, currentFrame, entity->getBoneCacheManager(),
                                          entity->getBonesMotorManager(), entity->getDisplacementCacheManager(), motor,
                                          composition->getRootBone(), nullptr, composition->getBonesMap(),
                                          composition->getRegionsMap());
}

} // namespace

bool applyCurveToFKMotors(boneChainGroup& group, renderPoseMeshEntity* entity, const std::vector<glm::vec2>& curvePts,
                          bool writeHandles, int32_t startFrame, float, int32_t currentFrame)
{
    // The group's parameters are refreshed before poseWithCurve reads the group.
    group.computeBoneTParams();
    std::vector<meshFKMotor*> motors;
    // An empty list means the first bone is not FK-driven.
    if (!collectFKMotors(group, entity, motors) || motors.empty())
        return false;
    // Segments are keyed by bone name. A bone without a segment keeps its handle but is still
    // re-run.
    const std::map<std::string, curveSegment> segments = poseWithCurve(group, curvePts);
    for (size_t i = 0; i < motors.size(); ++i) {
        meshFKMotor* motor = motors[i];
        auto segment = segments.find(group.chainBones[i]->getName());
        if (writeHandles && segment != segments.end()) {
            if (meshBoneGuiTranslateAndMoveNode* handle = firstHandle(motor)) {
                handle->position = glm::vec3(segment->second.second, 0.f);
                handle->moveMode = false;
                motor->storeGuiNode(0, static_cast<float>(currentFrame));
            }
        }
        // Re-run even when writeHandles is false.
        rerunMotor(entity, motor, startFrame, currentFrame);
    }
    return true;
}

void fixBoneChainToCurve(boneChainGroup& group, renderPoseMeshEntity* entity, int32_t startFrame, float,
                         int32_t currentFrame)
{
    std::vector<meshFKMotor*> motors;
    if (!collectFKMotors(group, entity, motors))
        return;
    // Where the bones stand before any of them is keyed.
    std::vector<std::pair<glm::vec4, glm::vec4>> spans;
    // Spans are captured before any keying, because re-running a motor moves the bones. A span
    // ends at the next bone's start, or at the last bone's own end.
    for (size_t i = 0; i < motors.size(); ++i) {
        const meshBone* bone = group.chainBones[i];
        const glm::vec4 end = i + 1 < group.chainBones.size() ? group.chainBones[i + 1]->getWorldStartPt()
                                                              : bone->getWorldEndPt();
        spans.emplace_back(bone->getWorldStartPt(), end);
    }
    for (size_t i = 0; i < motors.size(); ++i) {
        meshFKMotor* motor = motors[i];
        meshBoneGuiTranslateAndMoveNode* handle = firstHandle(motor);
        if (!handle)
            continue;
        // Two keys per motor at the same frame: first the span start as secondary position in move
        // mode, then the span end as position.
        handle->secondaryPosition = glm::vec3(spans[i].first.x, spans[i].first.y, 0.f);
        handle->moveMode = true;
        motor->storeGuiNode(0, static_cast<float>(currentFrame));
        rerunMotor(entity, motor, startFrame, currentFrame);
        // Re-running the motor rebuilds its handles.
        handle = firstHandle(motor);
        if (!handle)
            continue;
        handle->position = glm::vec3(spans[i].second.x, spans[i].second.y, 0.f);
        handle->moveMode = false;
        motor->storeGuiNode(0, static_cast<float>(currentFrame));
        rerunMotor(entity, motor, startFrame, currentFrame);
    }
}

} // namespace MeshBoneCurvePose

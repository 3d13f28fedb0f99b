/*
 * Gives every bone of the rig that no motor drives a plain FK motor. getAllBonesInOrder collects
 * the rig's bones by looking up each of its bone names under the root, and installDefaultMotors
 * walks that list to create the missing motors before it reorders the manager's motors by bone
 * depth.
 */
#include "EngineCore/document/motorInstallation.h"

#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <string>

namespace meshBoneUtil {

std::vector<meshBone*> getAllBonesInOrder(meshBoneComposition* rig)
{
    std::vector<meshBone*> bones;
    meshBone* root = rig ? rig->getRootBone() : nullptr;
    if (!root)
        return bones;
    // A name that no bone under the root answers to is skipped, so the list can be shorter than
    // the rig's names.
    for (const std::string& name : rig->getBoneNames()) {
        if (meshBone* bone = root->getChildByName(name))
            bones.push_back(bone);
    }
    return bones;
}

void installDefaultMotors(renderPoseMeshEntity* entity, meshBoneComposition* rig, meshBonesMotorManager* manager,
                          float installFrame)
{
    if (!manager)
        return;
    std::string errorText;
    for (meshBone* bone : getAllBonesInOrder(rig)) {
        if (manager->getMotorsWithBone(bone).empty())
            createBoneMotor(manager, "meshFKMotor", {bone}, errorText, installFrame);
    }
    // Depth is measured against a render composition, so without an entity or a composition no
    // sort happens.
    if (entity && !entity->getRenderCompositions().empty())
        manager->sortMotorsByBoneDepth(entity->getRenderCompositions().front());
}

} // namespace meshBoneUtil

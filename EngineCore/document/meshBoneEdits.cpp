/*
 * Edits the rig's skeleton and package list while keeping what depends on them in step.
 * addBoneChain names each new bone with makeUniqueBoneName and gives it zero weights in every
 * package through addBoneToTriPackages. reparentBone finds the old parent with findParentBone,
 * refuses cycles through isInSubtree, and rewrites the moved subtree's rest points. removeBone
 * runs a fixed order: motors, then bones, then package weights, then the render composition.
 * removeTriPackage deletes a package through eraseTriPackage and hands the motors on its region
 * back to the caller, and fitTriPackageToCurve lays a bone chain along a line across a package.
 */
#include "EngineCore/document/meshBoneEdits.h"

#include "EngineCore/Utilities/MeshBoneCurvePose.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace meshBoneUtil {

namespace {

// True when bone appears in the list top->getAllChildren() returns; reparentBone uses it to refuse
// a new parent inside the moved bone's own subtree.
bool isInSubtree(meshBone* top, const meshBone* bone)
{
    if (!top || !bone)
        return false;
    const std::vector<meshBone*> subtree = top->getAllChildren();
    return std::find(subtree.begin(), subtree.end(), bone) != subtree.end();
}

// The shrinking rule for bones leaving the rig: a motor left with fewer bones
// than its type needs is replaced by one FK motor per kept bone; otherwise
// its chain loses the removed bones.
void shrinkMotorsForRemovedBones(meshBonesMotorManager* manager, const std::vector<meshBone*>& removed,
                                 float installFrame)
{
    // Set form of removed, so testing each motor bone is a lookup.
    const std::set<const meshBone*> removedSet(removed.begin(), removed.end());
    // Motors are walked from a copy of the pointers because removeMotor and createBoneMotor change
    // the manager's list inside the loop; motors created here are not in the copy and are never
    // revisited.
    std::vector<meshBonesMotor*> snapshot;
    for (const auto& motor : manager->getMotors())
        snapshot.push_back(motor.get());
    for (meshBonesMotor* motor : snapshot) {
        std::vector<meshBone*> kept;
        std::vector<meshBone*> lost;
        for (meshBone* bone : motor->getBones())
            (removedSet.count(bone) ? lost : kept).push_back(bone);
        if (lost.empty())
            continue;
        // Example: a motor whose type needs 2 bones, with chain A, B, C, keeps A and B when C is
        // removed and only drops C; removing B and C leaves 1 bone, so the motor goes and A gets
        // its own FK motor. Errors from createBoneMotor are discarded.
        if (static_cast<int>(kept.size()) < motor->getRequiredBoneCount()) {
            manager->removeMotor(motor);
            std::string errorText;
            for (meshBone* bone : kept)
                createBoneMotor(manager, "meshFKMotor", {bone}, errorText, installFrame);
        } else {
            motor->removeBones(lost);
        }
    }
}

} // namespace

std::string makeUniqueBoneName(meshBoneComposition* rig)
{
    if (!rig || !rig->getRootBone())
        return "Bone_0";
    const std::vector<std::string> names = rig->getBoneNames();
    const std::set<std::string> used(names.begin(), names.end());
    // Ends because the used set is finite; example: names Bone_0 and Bone_2 give Bone_1.
    for (size_t n = 0;; ++n) {
        std::string name = "Bone_" + std::to_string(n);
        if (!used.count(name))
            return name;
    }
}

void addBoneToTriPackages(meshBoneComposition* rig, const std::string& boneName)
{
    for (meshTriPackage* package : rig->getTriPackages())
        package->initWeights(boneName);
}

std::vector<meshBone*> addBoneChain(int count, meshBoneComposition* rig, meshBone* parent)
{
    std::vector<meshBone*> added;
    if (!rig)
        return added;
    for (int i = 0; i < count; ++i) {
        // Only the first bone can be a second root, since later ones always have the previous bone
        // as parent; so a refusal returns an empty list, and otherwise the chain is added in full.
        if (i == 0 && !parent && rig->getRootBone()) {
            std::printf("BoneRenderView::addBone() - Root Bone ALREADY EXISTS! Skipping add root bone.\n");
            return added;
        }
        // Placeholder rest points; the caller lays the chain out afterwards.
        const float along = 0.5f * static_cast<float>(i);
        auto* bone = new meshBone(makeUniqueBoneName(rig), glm::vec4(along, 0.f, 0.f, 1.f),
                                  glm::vec4(along + 1.f, 0.f, 0.f, 1.f));
        // Identity for a new root.
        bone->setRestParentMat(parent ? parent->getRestWorldMat() : glm::mat4(1.f));
        // getBoneTagIdCnter advances the rig's counter, so each bone of the chain gets a fresh id.
        bone->setTagId(rig->getBoneTagIdCnter());
        addBoneToTriPackages(rig, bone->getName());
        // The bone is attached before the next iteration, so the next makeUniqueBoneName sees its
        // name and the chain's names stay distinct.
        if (parent) {
            parent->addChild(bone);
            rig->getRootBone()->computeRestParentTransforms();
        } else {
            rig->setRootBone(bone);
            bone->computeRestParentTransforms();
        }
        added.push_back(bone);
        parent = bone;
    }
    return added;
}

meshBone* findParentBone(meshBone* root, const meshBone* bone)
{
    if (!root || !bone)
        return nullptr;
    // The walk includes root, so a direct child of root returns root; the root itself is nobody's
    // child and gives null.
    for (meshBone* candidate : root->getAllChildren()) {
        if (candidate->hasChild(bone))
            return candidate;
    }
    return nullptr;
}

bool reparentBone(meshBone* bone, meshBone* newParent, meshBone* root, meshBoneComposition* rig,
                  meshBonesMotorManager* manager, meshRenderBoneComposition* composition, float installFrame)
{
    (void)rig;
    // A new parent inside the bone's own subtree would make a cycle.
    if (!bone || !newParent || isInSubtree(bone, newParent))
        return false;
    // Checked before the motors are touched, so a refusal changes nothing.
    meshBone* oldParent = findParentBone(root, bone);
    if (!oldParent)
        return false;

    // Only when the bone is in a motor: every bone of the first such motor's chain gets an FK
    // motor keyed at installFrame, then the composition goes back to world rest points and the
    // motors are re-sorted by bone depth, all before any rest point changes.
    if (manager && composition) {
        const std::vector<meshBonesMotor*> motors = manager->getMotorsWithBone(bone);
        if (!motors.empty()) {
            const std::vector<meshBone*> chain = motors.front()->getBones();
            std::string errorText;
            for (meshBone* chainBone : chain)
                installBoneMotor(manager, {chainBone}, "meshFKMotor", errorText, installFrame);
            composition->resetToWorldRestPts();
            manager->sortMotorsByBoneDepth(composition);
        }
    }

    // World rest points of the whole moving subtree are saved by tag id before the tree changes;
    // once the parents' rest matrices change, each bone's local rest points are rebuilt from these
    // so the subtree stays where it was in the image.
    std::map<int32_t, std::pair<glm::vec4, glm::vec4>> worldRest;
    const std::vector<meshBone*> subtree = bone->getAllChildren();
    for (const meshBone* moved : subtree)
        worldRest[moved->getTagId()] = {moved->getWorldRestStartPt(), moved->getWorldRestEndPt()};

    // The bone leaves its old parent's child list and joins newParent's; its parent pointer is
    // also set explicitly.
    auto& siblings = oldParent->getChildren();
    siblings.erase(std::remove(siblings.begin(), siblings.end(), bone), siblings.end());
    newParent->addChild(bone);
    bone->setParent(newParent);

    // Parent first, so each child's rest parent matrix is already final when
    // its points are converted.
    for (meshBone* moved : subtree) {
        if (moved != bone)
            moved->setRestParentMat(moved->getParent()->getRestWorldMat(), moved->getParent()->getRestWorldInvMat());
        const auto& points = worldRest[moved->getTagId()];
        moved->setRestStartPt(points.first);
        moved->setRestEndPt(points.second);
        moved->computeRestParentTransforms();
    }
    return true;
}

int removeBone(meshBoneComposition* rig, meshRenderBoneComposition* composition, meshBonesMotorManager* manager,
               meshBone* bone, float installFrame)
{
    if (!rig || !bone)
        return 0;
    // The bone and its subtree as one list. Names are copied now because the bone objects are
    // deleted in step 2, and steps 3 and 4 still need them.
    const std::vector<meshBone*> removed = bone->getAllChildren();
    std::vector<std::string> names;
    for (const meshBone* gone : removed)
        names.push_back(gone->getName());

    // 1. Motors first, while their bones still exist.
    if (manager)
        shrinkMotorsForRemovedBones(manager, removed, installFrame);

    // 2. Delete the bones.
    if (bone == rig->getRootBone()) {
        // Deleting the root: its children first, then the root itself, and the rig keeps a null
        // root.
        bone->deleteChildren();
        delete bone;
        rig->setRootBone(nullptr);
    } else if (rig->getRootBone()) {
        // For any other bone, the removal goes through the root's removeChild.
        rig->getRootBone()->removeChild(bone);
    }

    // 3. Packages lose the removed names' lists (the rest keep their values).
    for (meshTriPackage* package : rig->getTriPackages()) {
        for (const std::string& name : names)
            package->getWeightMap().erase(name);
    }

    // 4. The render composition shares the bone tree: its bone map (and a
    // region's main bone) may still name deleted bones, so they are rebuilt
    // here, before anything reads them, and only then are the regions'
    // weights renormalised.
    if (composition) {
        meshBone* root = rig->getRootBone();
        composition->setRootBone(root);
        composition->initBonesMap();
        const std::set<std::string> removedNames(names.begin(), names.end());
        for (const auto& region : composition->getRegions()) {
            // A region's main bone is reset to the root when it named a removed bone, and to no
            // bone at all (empty name, null) when the rig has no root left.
            if (removedNames.count(region->getMainBoneName()) || !root) {
                region->setMainBoneName(root ? root->getName() : std::string());
                region->setMainBone(root);
            }
            auto& weights = region->getWeights();
            for (const std::string& name : names)
                weights.erase(name);
            // With the removed names' shares gone, the remaining weights are normalised again.
            normalizeWeights(weights);
        }
    }
    // Example: removing a bone with two descendants returns 3.
    return static_cast<int>(removed.size());
}

// The special members are defaulted here, where meshDeformMotor and meshUVSwapMotor are complete
// types, so the unique_ptr members can be moved and destroyed while the header only
// forward-declares them.
removedPackageMotors::removedPackageMotors() = default;
removedPackageMotors::removedPackageMotors(removedPackageMotors&&) noexcept = default;
removedPackageMotors::~removedPackageMotors() = default;

// rig must not be null. The package is deleted, so the caller's pointer dangles afterwards; a
// package not in the list is neither removed nor deleted.
void eraseTriPackage(meshBoneComposition* rig, meshTriPackage* package)
{
    auto& packages = rig->getTriPackages();
    const auto found = std::find(packages.begin(), packages.end(), package);
    if (found == packages.end())
        return;
    packages.erase(found);
    delete package;
}

removedPackageMotors removeTriPackage(meshBoneComposition* rig, meshDeformMotorManager* deformManager,
                                      meshUVMotorManager* spriteSwapManager, meshTriPackage* package)
{
    removedPackageMotors taken;
    if (!rig || !package)
        return taken;
    // The tag id is copied first because eraseTriPackage deletes the package object on the next
    // line.
    const int32_t tagId = package->getTagId();
    eraseTriPackage(rig, package);
    // A motor matches through its region's tag id when it has a region, and through its stored
    // region id otherwise.
    auto onPackage = [tagId](const auto& motor) {
        return (motor->getRegion() ? motor->getRegion()->getTagId() : motor->getRegionId()) == tagId;
    };
    if (deformManager) {
        for (const auto& motor : deformManager->getMotors()) {
            if (onPackage(motor)) {
                // The break is needed because removeMotor takes the motor out of the list being
                // walked; only the first matching motor of each manager is taken out.
                taken.deformMotor = deformManager->removeMotor(motor.get());
                break;
            }
        }
    }
    if (spriteSwapManager) {
        for (const auto& motor : spriteSwapManager->getMotors()) {
            if (onPackage(motor)) {
                taken.spriteSwapMotor = spriteSwapManager->removeMotor(motor.get());
                break;
            }
        }
    }
    // The caller owns the returned motors; an empty pointer means no match or no manager.
    return taken;
}

void fitTriPackageToCurve(meshTriPackage* package, meshBoneComposition* rig, const std::vector<meshBone*>& bones,
                          bool horizontal, bool forward)
{
    if (!package || !rig)
        return;
    MeshBoneCurvePose::boneChainGroup group;
    std::string errorText;
    group.addBones(rig->getRootBone(), bones, errorText);

    // Ends of the centre line on the scaled bounding box: the left and right midpoints when
    // horizontal, bottom and top otherwise. They are rotated about the box centre by the package
    // angle (radians, as std::cos takes) and then translated. Example: box (0,0)-(10,4), scale 1,
    // angle 0, translate (5,5), horizontal gives ends (5,7) and (15,7).
    auto box = package->getPtsBoundingBox();
    const glm::vec2 scale(package->getScaleX(), package->getScaleY());
    const glm::vec2 low = box.first * scale;
    const glm::vec2 high = box.second * scale;
    const glm::vec2 c = 0.5f * (low + high);
    glm::vec2 ends[2] = {horizontal ? glm::vec2(low.x, c.y) : glm::vec2(c.x, low.y),
                         horizontal ? glm::vec2(high.x, c.y) : glm::vec2(c.x, high.y)};
    const float cs = std::cos(package->getAngle());
    const float sn = std::sin(package->getAngle());
    for (glm::vec2& end : ends) {
        const glm::vec2 d = end - c;
        end = c + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs) + package->getTranslate();
    }
    std::vector<glm::vec2> samples;
    // Ten samples at fractions 0, 0.1, …, 0.9 from the first end; in the example, x runs 5, 6, …,
    // 14 at y 7.
    for (int k = 0; k < 10; ++k)
        samples.push_back(ends[0] + (ends[1] - ends[0]) * (static_cast<float>(k) / 10.f));
    if (!forward)
        std::reverse(samples.begin(), samples.end());
    MeshBoneCurvePose::fitBonesToCurve(bones, rig->getRootBone(), samples);
}

} // namespace meshBoneUtil

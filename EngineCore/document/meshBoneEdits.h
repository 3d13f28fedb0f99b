#pragma once
// Skeleton edits on the document's rig that keep what hangs on the bones
// consistent: new bones get zero weight lists in every package, a reparented
// subtree keeps its place in the image, and a removed bone takes its weight
// lists and its share of the bone motors with it. The caller holds the view's
// draw lock and has recorded an undo checkpoint.

#include <memory>
#include <string>
#include <vector>

class meshBone;
class meshBoneComposition;
class meshBonesMotorManager;
class meshDeformMotor;
class meshDeformMotorManager;
class meshRenderBoneComposition;
class meshTriPackage;
class meshUVMotorManager;
class meshUVSwapMotor;

namespace meshBoneUtil {

// "Bone_<n>" for the smallest n from 0 that no bone of the rig uses.
std::string makeUniqueBoneName(meshBoneComposition* rig);
// A zero weight list (one per point) for the name in every package.
void addBoneToTriPackages(meshBoneComposition* rig, const std::string& boneName);
// count new bones, each the child of the one before, under parent (or as the
// root when there is none). A second root is refused (printed): nothing added.
std::vector<meshBone*> addBoneChain(int count, meshBoneComposition* rig, meshBone* parent);
// The bone under root (root included) with bone as a direct child; null for
// the root itself or a bone not in the tree.
meshBone* findParentBone(meshBone* root, const meshBone* bone);
// Moves the bone (with its subtree) under newParent keeping every world rest
// point. False, with nothing changed (motors included), for the root or a
// new parent inside the bone's own subtree. With a manager and a composition
// the bone's first motor is turned into FK motors keyed at installFrame.
bool reparentBone(meshBone* bone, meshBone* newParent, meshBone* root, meshBoneComposition* rig,
                  meshBonesMotorManager* manager, meshRenderBoneComposition* composition, float installFrame);
// Deletes the bone and its descendants, shrinking (or replacing with FK
// motors) the bone motors that used them and erasing their weight lists.
// Returns the number of bones removed.
int removeBone(meshBoneComposition* rig, meshRenderBoneComposition* composition, meshBonesMotorManager* manager,
               meshBone* bone, float installFrame);

// Motors taken out with a package; the caller drops them once its region
// lists no longer show them.
struct removedPackageMotors {
    std::unique_ptr<meshDeformMotor> deformMotor;
    std::unique_ptr<meshUVSwapMotor> spriteSwapMotor;
    removedPackageMotors();
    removedPackageMotors(removedPackageMotors&&) noexcept;
    ~removedPackageMotors();
};
// Deletes the package from the rig's list (nothing when not listed).
void eraseTriPackage(meshBoneComposition* rig, meshTriPackage* package);
// eraseTriPackage, and takes out the first deform and sprite-swap motor on
// the package's region (by tag id).
removedPackageMotors removeTriPackage(meshBoneComposition* rig, meshDeformMotorManager* deformManager,
                                      meshUVMotorManager* spriteSwapManager, meshTriPackage* package);
// Lays the bone chain along the package's centre line, horizontal or
// vertical, start to end (or end to start without forward).
void fitTriPackageToCurve(meshTriPackage* package, meshBoneComposition* rig, const std::vector<meshBone*>& bones,
                          bool horizontal, bool forward);

} // namespace meshBoneUtil

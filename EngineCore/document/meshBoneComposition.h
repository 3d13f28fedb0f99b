#pragma once
// The rig as it is edited and saved: the region meshes placed in the rig
// (triangle packages, in draw order), the bone tree, which packages each bone
// weighs on, and the counters that hand out new package and bone ids. The
// document state holds one; it is saved as the character document's
// "MeshBoneComposition" member.
//
// JSON: {"name", "type": "meshBoneComposition", "tri_packages": [package
// objects in draw order], "bone_weight_packages_map": {<bone id>: [package tag
// ids]} (ascending bone id), "all_bones": {<bone id>: bone object} (depth
// first from the root, only with a root), "tri_tag_id_cnter",
// "bone_tag_id_cnter"}. The counters are recomputed on every read.
//
// Ownership: the composition frees neither its packages nor its bones on
// destruction; whoever drops a rig calls clearTriPackages(true) and
// deleteBones() first (or holds it through composeOwned below).

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class meshBone;
class meshGrid;
class meshTriPackage;

// It is also the render manager's view of a rig (packages, root, bone names).
class meshBoneComposition : public dataExSerialize::dataNode, public meshRenderRig {
public:
    meshBoneComposition();
    ~meshBoneComposition() override;
    meshBoneComposition(const meshBoneComposition&) = delete;
    meshBoneComposition& operator=(const meshBoneComposition&) = delete;

    std::vector<meshTriPackage*>& getTriPackages() { return triPackages; }
    const std::vector<meshTriPackage*>& getTriPackages() const { return triPackages; }
    // Bone id -> tag ids of the packages the bone weighs on; ordered by id so
    // a saved rig is always written the same way.
    std::map<int32_t, std::vector<int32_t>>& getBoneWeightPackagesMap() { return boneWeightPackagesMap; }
    const std::vector<meshTriPackage*>& getRenderPackages() const override { return triPackages; }
    meshBone* getRootBone() const override { return rootBone; }
    // Stores the root; the previous tree is not freed.
    void setRootBone(meshBone* root) { rootBone = root; }

    // 1 without packages, else (highest package tag id, not below 0) + 1.
    void initTriTagIdCnter();
    // (highest id over the bone tree, not below 0) + 1; 1 without a root.
    void initBoneTagIdCnter();
    // The id for a new package: the counter, incremented first. A counter
    // below the package count prints the fatal line and hands out -1.
    int32_t getTriTagIdCnter();
    int32_t peekTriTagIdCnter() const { return triTagIdCnter; }
    // The id for a new bone: the counter, incremented first.
    int32_t getBoneTagIdCnter();
    int32_t peekBoneTagIdCnter() const { return boneTagIdCnter; }

    // Swaps the package with its neighbour towards the start (or the end);
    // false when it is not held or already at that end.
    bool moveTriPackage(meshTriPackage* package, bool towardsStart);
    // Gives the package the next tri tag id and appends it (drawn last); the
    // composition takes it over.
    void addTriPackage(meshTriPackage* package);
    // Empties the list, deleting the packages when asked.
    void clearTriPackages(bool deletePackages);
    // Depth first from the root, root first; empty without a root.
    std::vector<std::string> getBoneNames() const override;
    std::vector<meshBone*> getAllBones() const;
    meshBone* findBoneById(int32_t id) const;
    // Empties the bone-to-package map and every package's weights, then gives
    // every package a zero weight list for every bone.
    void refreshWeights();
    // Sums over the packages of final points and of triangle indices.
    int32_t getNumPoints() const override;
    int32_t getNumIndices() const override;
    // Deletes the whole bone tree; the root becomes null.
    void deleteBones();

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Reads the members that are present (absent ones leave that part of the
    // rig untouched) and recomputes both counters. A member of the wrong kind,
    // a package that is not an object, or bones that do not form one tree
    // (a child id naming no bone, a bone under two parents or listed twice, a
    // duplicate "id", a cycle, several roots) refuse the whole rig: an error
    // line, false, and the rig is left exactly as it was.
    bool dataReadChecked(rapidjson::Document& doc, const rapidjson::Value& value, std::string* errorText = nullptr);
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    std::vector<meshTriPackage*> triPackages;
    std::map<int32_t, std::vector<int32_t>> boneWeightPackagesMap;
    meshBone* rootBone = nullptr;
    int32_t triTagIdCnter = -1;
    int32_t boneTagIdCnter = 0;
};

// Frees a rig completely (packages, bones, then the composition): the deleter
// of the document state's rig.
struct meshBoneCompositionDeleter {
    void operator()(meshBoneComposition* rig) const;
};
using ownedBoneComposition = std::unique_ptr<meshBoneComposition, meshBoneCompositionDeleter>;
void deleteBoneComposition(meshBoneComposition* rig);

// Rig queries and edits on packages, bone-to-package records and remeshing.
namespace meshBoneUtil {

// The bones of the list, in list order, whose direct parent is not in the list.
std::vector<meshBone*> getTopmostBones(const std::vector<meshBone*>& bones);
// The first package of the name, or null.
meshTriPackage* findTriPackage(meshBoneComposition* rig, const std::string& name);
// Every package gets a zero weight list (one zero a point) for every bone of
// the rig that it has no weights for.
void ensureBoneWeights(meshBoneComposition* rig);
// The packages the bone's map entry lists, in listed order (ids without a
// package skipped); every package when the bone has no entry.
std::vector<meshTriPackage*> getBoneAffectedPackages(meshBoneComposition* rig, const meshBone* bone);
// An empty list removes the bone's entry (it affects all packages again);
// otherwise the entry becomes the packages' tag ids and the bone's weights on
// every other package are zeroed.
void setBoneAffectedPackages(meshBoneComposition* rig, const meshBone* bone,
                             const std::vector<meshTriPackage*>& packages);
// For every bone, the names of getBoneAffectedPackages.
std::map<meshBone*, std::vector<std::string>> collectBoneAffectedPackages(meshBoneComposition* rig);
// Refits the package of the name to the grid region of the same name after a
// remesh: the package keeps its name, tag id, translation, angle and placed
// size; its weights restart at zero for every bone. Nothing without either.
void remeshTriPackage(meshBoneComposition* rig, meshGrid* grid, const std::string& packageName);
// remeshTriPackage for every package, in draw order.
void remeshAllTriPackages(meshBoneComposition* rig, meshGrid* grid);

} // namespace meshBoneUtil

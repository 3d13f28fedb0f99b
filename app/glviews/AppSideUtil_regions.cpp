// The rig view's region group and its operations on every region: putting an
// imported skeleton in place, refitting regions to the mesh, scaling them.
#include "app/glviews/AppSideUtil.h"

#include "app/glviews/BoneGizmos.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <algorithm>
#include <utility>

namespace AppSideUtil {

// ---- rigRegionsController --------------------------------------------------------------

rigRegionsController::rigRegionsController(std::vector<triPacketData>* recordsIn, std::string gizmoNameIn,
                                           basicGame* gameIn)
    : records(recordsIn), gizmoName(std::move(gizmoNameIn)), game(gameIn) {}

groupBoxRenderComponent* rigRegionsController::gizmo() const {
    return game != nullptr ? dynamic_cast<groupBoxRenderComponent*>(game->getDirectibleObject("ui", gizmoName))
                           : nullptr;
}

meshTriPackage* rigRegionsController::packageAt(int index) const {
    // A missing records vector and an out-of-range index both give null, as does a record without
    // a package.
    if (records == nullptr || index < 0 || static_cast<size_t>(index) >= records->size()) {
        return nullptr;
    }
    return (*records)[static_cast<size_t>(index)].package;
}

void rigRegionsController::addRegion(int index) {
    meshTriPackage* package = packageAt(index);
    // Duplicates are refused, so each index appears in the group at most once.
    if (package == nullptr || std::find(selected.begin(), selected.end(), index) != selected.end()) {
        return;
    }
    selected.push_back(index);
    if (groupBoxRenderComponent* boxes = gizmo()) {
        package->computeFinalPts();
        // The final points are recomputed first, so the box matches the package's current
        // transform. Without the gizmo the index is still added, but no box is drawn.
        boxes->addRegionBox(index, package->getBoundingBox());
    }
}

void rigRegionsController::clear() {
    selected.clear();
    if (groupBoxRenderComponent* boxes = gizmo()) {
        boxes->clearRegionBoxes();
    }
}

void rigRegionsController::refreshBoxes() {
    groupBoxRenderComponent* boxes = gizmo();
    if (boxes == nullptr) {
        return;
    }
    // Indices whose record has no package are skipped, not removed from the group.
    for (const int index : selected) {
        if (meshTriPackage* package = packageAt(index)) {
            package->computeFinalPts();
            boxes->setRegionBox(index, package->getBoundingBox());
        }
    }
}

void rigRegionsController::translate(float dx, float dy) {
    groupBoxRenderComponent* boxes = gizmo();
    for (const int index : selected) {
        // Each selected package moves by the delta. Its final points are then recomputed before
        // the box and the render, which both read them.
        meshTriPackage* package = packageAt(index);
        if (package == nullptr) {
            continue;
        }
        package->setTranslate(package->getTranslate() + glm::vec2(dx, dy));
        package->computeFinalPts();
        if (boxes != nullptr) {
            boxes->setRegionBox(index, package->getBoundingBox());
        }
        // packageAt returned a package here, which means records is non-null and the index is in
        // range.
        loadPackageRender((*records)[static_cast<size_t>(index)].render, *package);
    }
}

glm::vec2 rigRegionsController::getCentroid() const {
    glm::vec2 sum(0.f);
    int count = 0;
    for (const int index : selected) {
        if (const meshTriPackage* package = packageAt(index)) {
            sum += package->getTranslate();
            ++count;
        }
    }
    // This is the mean of the translations, not of the boxes. For example, translations (0,0) and
    // (4,2) give (2,1).
    return count > 0 ? sum / static_cast<float>(count) : glm::vec2(0.f);
}

void rigRegionsController::beginBox(const glm::vec2& point) {
    if (groupBoxRenderComponent* boxes = gizmo()) {
        boxes->beginBox(point);
    }
}

void rigRegionsController::dragBox(const glm::vec2& point) {
    if (groupBoxRenderComponent* boxes = gizmo()) {
        boxes->dragBox(point);
    }
}

void rigRegionsController::endBox() {
    groupBoxRenderComponent* boxes = gizmo();
    // Only a shown band is ended. Without records there is nothing to test against.
    if (boxes == nullptr || !boxes->isBoxShown() || records == nullptr) {
        return;
    }
    boxes->endBox();
    const auto [low, high] = boxes->getBoxBounds();
    for (size_t i = 0; i < records->size(); ++i) {
        meshTriPackage* package = (*records)[i].package;
        if (package == nullptr) {
            continue;
        }
        package->computeFinalPts();
        const auto& [boxLow, boxHigh] = package->getBoundingBox();
        // Strictly inside: a region touching the rectangle's border stays out.
        if (boxLow.x > low.x && boxLow.y > low.y && boxHigh.x < high.x && boxHigh.y < high.y) {
            // addRegion skips regions already in the group, so a band can only grow the selection.
            addRegion(static_cast<int>(i));
        }
    }
}

// ---- Operations on every region --------------------------------------------------------

void loadPackageRender(renderGeneralTrianglesEntity* render, const meshTriPackage& package) {
    if (render == nullptr) {
        return;
    }
    const std::vector<int32_t>& indices = package.getIndices();
    // The triangle count is the index count divided by three. For example, 12 indices allocate 4
    // triangles.
    render->allocate(static_cast<int>(package.getFinalPts().size()), static_cast<int>(indices.size() / 3));
    // The int32 indices are copied into a vector of int for setMesh.
    render->setMesh(package.getFinalPts(), std::vector<int>(indices.begin(), indices.end()), package.getUvs(), true);
}

namespace {

// A bone tree of its own, with the same names, ids and rest and posed points.
meshBone* copyBoneTree(const meshBone* source) {
    // Children are copied recursively into new bones, and the caller takes ownership of the
    // returned tree.
    auto* copy = new meshBone(source->getName(), source->getWorldRestStartPt(), source->getWorldRestEndPt(),
                              source->getRestParentMat());
    copy->setTagId(source->getTagId());
    copy->setWorldStartPt(source->getWorldStartPt());
    copy->setWorldEndPt(source->getWorldEndPt());
    for (const meshBone* child : source->getChildren()) {
        copy->addChild(copyBoneTree(child));
    }
    return copy;
}

} // namespace

bool transferImportedRig(const meshBone* importedRoot,
                         const std::map<std::string, std::vector<std::string>>& regionsByBone) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr || importedRoot == nullptr) {
        return false;
    }
    // The checkpoint is taken before any change, so an undo restores the rig as it was.
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    // The template keeps its own tree: the rig gets a copy it owns.
    meshBone* root = copyBoneTree(importedRoot);
    root->computeRestParentTransforms();
    // Imported ids are shifted by the rig's counter. For example, with a counter of 40, imported
    // id 3 becomes 43.
    const int32_t offset = rig->getTriTagIdCnter();
    for (meshBone* bone : root->getAllChildren()) {
        bone->setTagId(bone->getTagId() + offset);
    }

    // The old skeleton leaves as a removed bone does: its motors shrink or
    // go, and a posed character sharing the tree stops pointing at it.
    renderPoseMeshEntity* posed = EngineAppUtilities::getCharacterRenderEntity();
    // Only the posed character's first render composition is updated. Without a posed character or
    // any composition this is null, and the steps that use it are skipped.
    meshRenderBoneComposition* composition =
        posed != nullptr && !posed->getRenderCompositions().empty() ? posed->getRenderCompositions().front() : nullptr;
    if (meshBone* oldRoot = rig->getRootBone()) {
        // The old root is removed before the new root is set, so the removal acts on the old tree
        // and its motors at the current frame.
        meshBoneUtil::removeBone(rig, composition, EngineAppUtilities::getBonesMotorManager(), oldRoot,
                                 static_cast<float>(EngineAppUtilities::getCurrentFrame()));
    }
    rig->setRootBone(root);
    // Once the root is replaced, the rig's bone id counter and weights are recomputed from the new
    // tree.
    rig->initBoneTagIdCnter();
    rig->refreshWeights();
    if (composition != nullptr) {
        composition->setRootBone(root);
        composition->initBonesMap();
        // Every region of the composition gets the new root as its main bone, by both name and
        // pointer.
        for (const auto& region : composition->getRegions()) {
            region->setMainBoneName(root->getName());
            region->setMainBone(root);
        }
    }

    for (const auto& [boneName, regionNames] : regionsByBone) {
        // Bone names missing from the new tree are skipped. Region names the rig cannot find are
        // dropped, and a bone left with no packages keeps its affected regions unchanged.
        meshBone* bone = root->getChildByName(boneName);
        if (bone == nullptr) {
            continue;
        }
        std::vector<meshTriPackage*> packages;
        for (const std::string& regionName : regionNames) {
            if (meshTriPackage* package = meshBoneUtil::findTriPackage(rig, regionName)) {
                packages.push_back(package);
            }
        }
        if (!packages.empty()) {
            meshBoneUtil::setBoneAffectedPackages(rig, bone, packages);
        }
    }
    // True once the skeleton is replaced, even if no region names matched.
    return true;
}

void resyncRegionsToMesh(std::vector<triPacketData>& records) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr) {
        return;
    }
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    meshBoneUtil::remeshAllTriPackages(rig, EngineAppUtilities::getTextureMeshGrid());
    for (triPacketData& record : records) {
        if (record.package == nullptr) {
            continue;
        }
        // Final points are recomputed after remeshing, so both renders load the refitted shapes.
        record.package->computeFinalPts();
        loadPackageRender(record.render, *record.package);
        if (record.render != nullptr) {
            // The region render is reset to opaque white, and the overlay to a dark translucent
            // tint and hidden.
            record.render->setAllColors(1.f, 1.f, 1.f, 1.f);
        }
        loadPackageRender(record.overlay, *record.package);
        if (record.overlay != nullptr) {
            record.overlay->setAllColors(0.1f, 0.1f, 0.1f, 0.35f);
            record.overlay->visible = false;
        }
    }
}

void scaleAllRegions(const glm::vec2& scale, std::vector<triPacketData>& records, int selectedIndex,
                     renderGeneralTrianglesEntity* highlight) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr) {
        return;
    }
    // The scale applies to all of the rig's packages, not only those that have records. Unlike the
    // other two operations, no undo checkpoint is taken here.
    scaleTriPackages(scale, rig->getTriPackages());
    for (triPacketData& record : records) {
        if (record.package != nullptr) {
            record.package->computeFinalPts();
            loadPackageRender(record.render, *record.package);
        }
    }
    // The highlight is reloaded only for an in-range selected index whose record has a package, so
    // -1 skips it.
    if (selectedIndex >= 0 && static_cast<size_t>(selectedIndex) < records.size() && highlight != nullptr &&
        records[static_cast<size_t>(selectedIndex)].package != nullptr) {
        loadPackageRender(highlight, *records[static_cast<size_t>(selectedIndex)].package);
    }
}

} // namespace AppSideUtil

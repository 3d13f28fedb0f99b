/*
 * Owns a character's regions in draw order, keeps name maps of them and of the unowned bone tree,
 * and updates that tree as a whole. The maps hold plain pointers and change only when initBonesMap
 * or initRegionsMap rebuilds them, so a region added later stays unmapped until initRegionsMap
 * runs again.
 */
#include "EngineCore/mesh/meshRenderBoneComposition.h"

#include "EngineCore/mesh/meshBone.h"

meshRenderBoneComposition::meshRenderBoneComposition() = default;

meshRenderBoneComposition::~meshRenderBoneComposition() = default;

void meshRenderBoneComposition::addRegion(meshRenderRegion* region)
{
    if (region)
        regions.emplace_back(region);
}

meshBoneMap meshRenderBoneComposition::genBonesMap(meshBone* root)
{
    meshBoneMap out;
    if (!root)
        return out;
    // Pre-order, first bone of a name kept: the bone getChildByName would find.
    for (meshBone* bone : root->getAllChildren())
        out.emplace(bone->getName(), bone);
    return out;
}

void meshRenderBoneComposition::initBonesMap()
{
    bonesMap = genBonesMap(rootBone);
}

void meshRenderBoneComposition::initRegionsMap()
{
    regionsMap.clear();
    for (const auto& region : regions)
        regionsMap[region->getName()] = region.get();
}

meshRenderRegion* meshRenderBoneComposition::getRegionWithId(int32_t regionId) const
{
    for (const auto& region : regions) {
        if (region->getTagId() == regionId)
            return region.get();
    }
    return nullptr;
}

void meshRenderBoneComposition::updateAllTransforms(bool updateParentXf)
{
    if (!rootBone)
        return;
    if (updateParentXf)
        rootBone->computeParentTransforms();
    rootBone->computeDeltaTransforms();
    // The reference is read only after the deltas are computed, so the signs are aligned against
    // the root's freshly updated world dual quaternion.
    const dualQuat reference = rootBone->getWorldDq();
    rootBone->alignDqSigns(reference);
}

void meshRenderBoneComposition::resetToWorldRestPts()
{
    if (rootBone)
        rootBone->resetToWorldRestPts();
}

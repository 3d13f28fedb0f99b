#pragma once
// A posable character: the root of a bone tree that the rig owns (the
// document's rig or the runtime player's character), the render regions in
// draw order, which the composition owns, and name maps of both.

#include "EngineCore/mesh/meshRenderRegion.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class meshRenderBoneComposition {
public:
    meshRenderBoneComposition();
    virtual ~meshRenderBoneComposition();

    meshRenderBoneComposition(const meshRenderBoneComposition&) = delete;
    meshRenderBoneComposition& operator=(const meshRenderBoneComposition&) = delete;

    void setRootBone(meshBone* root) { rootBone = root; }
    meshBone* getRootBone() const { return rootBone; }

    // Takes ownership of the region and appends it to the draw order.
    void addRegion(meshRenderRegion* region);
    const std::vector<std::unique_ptr<meshRenderRegion>>& getRegions() const { return regions; }
    meshRegionMap& getRegionsMap() { return regionsMap; }
    meshBoneMap& getBonesMap() { return bonesMap; }

    static meshBoneMap genBonesMap(meshBone* root);
    void initBonesMap();
    // Of two regions with one name, the later one in draw order stays mapped.
    void initRegionsMap();
    meshRenderRegion* getRegionWithId(int32_t regionId) const;

    // Parent frames (when asked), then deltas, then dual-quaternion signs.
    void updateAllTransforms(bool updateParentXf);
    void resetToWorldRestPts();

private:
    meshBone* rootBone = nullptr;  // not owned
    meshBoneMap bonesMap;
    std::vector<std::unique_ptr<meshRenderRegion>> regions;
    meshRegionMap regionsMap;
};

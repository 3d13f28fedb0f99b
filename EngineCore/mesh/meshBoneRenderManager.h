#pragma once
// Turns rigs into posable characters: every rig becomes one
// meshRenderBoneComposition with one region per triangle package, all over
// one shared point, UV and index buffer. The buffers are made by
// buildRenderData with new[] and belong to whoever takes them (the posed
// character takes them over); the manager never frees them.
//
// A rig is seen through meshRenderRig: its triangle packages in draw order,
// its root bone and its bone names. The rig document implements it; the
// runtime and the tests use meshSimpleRenderRig.

#include "EngineCore/mesh/meshMaps.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class meshBone;
class meshRenderBoneComposition;
class meshTriPackage;

class meshRenderRig {
public:
    virtual ~meshRenderRig() = default;
    // Draw order.
    virtual const std::vector<meshTriPackage*>& getRenderPackages() const = 0;
    // The rig owns the bone tree; the render composition shares it.
    virtual meshBone* getRootBone() const = 0;
    virtual std::vector<std::string> getBoneNames() const;
    // Sums over the packages.
    virtual int32_t getNumPoints() const;
    virtual int32_t getNumIndices() const;
};

// Packages and bones held elsewhere; nothing owned.
class meshSimpleRenderRig : public meshRenderRig {
public:
    meshSimpleRenderRig(std::vector<meshTriPackage*> packagesIn, meshBone* rootIn)
        : packages(std::move(packagesIn)), root(rootIn)
    {
    }
    const std::vector<meshTriPackage*>& getRenderPackages() const override { return packages; }
    meshBone* getRootBone() const override { return root; }

    std::vector<meshTriPackage*> packages;
    meshBone* root;
};

class meshBoneRenderManager {
public:
    meshBoneRenderManager() = default;
    virtual ~meshBoneRenderManager() = default;
    meshBoneRenderManager(const meshBoneRenderManager&) = delete;
    meshBoneRenderManager& operator=(const meshBoneRenderManager&) = delete;

    // Not owned.
    void addComposition(meshRenderRig* rig) { rigs.push_back(rig); }
    // Allocates the three buffers and appends one composition per rig to out
    // (the caller owns them). flipV stores v as 1 - v. A package mirrored by
    // its scale gets its triangles' winding swapped back.
    void buildRenderData(std::vector<meshRenderBoneComposition*>& out, bool flipV);

    int32_t getNumPoints() const { return numPoints; }
    int32_t getNumIndices() const { return numIndices; }
    uint32_t* getIndices() const { return indices; }
    float* getPoints() const { return points; }
    float* getUVs() const { return uvs; }

private:
    std::vector<meshRenderRig*> rigs;
    uint32_t* indices = nullptr;
    float* points = nullptr;  // x, y, 0
    float* uvs = nullptr;
    int32_t numPoints = 0;
    int32_t numIndices = 0;
};

namespace meshBoneUtil {
// Per point, every bone's weight divided by the point's sum where the sum is
// positive.
void normalizeWeights(std::map<std::string, std::vector<float>>& weights);
// True when no region of the composition has a bone weight above 1e-4.
bool hasNoBoneWeights(meshRenderBoneComposition& composition);
} // namespace meshBoneUtil

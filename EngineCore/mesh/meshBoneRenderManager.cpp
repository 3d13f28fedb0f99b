/*
 * Builds one shared set of render buffers for all rigs, plus one composition per rig.
 * buildRenderData first sums every rig's point and index counts to size the point (x, y, 0), UV
 * and index buffers. It then walks the rigs and their packages in order. For each package it
 * copies the final points, UVs and offset indices into the next free part of the buffers and wraps
 * that part in a region with normalized bone weights. normalizeWeights and hasNoBoneWeights work
 * on those per-bone weight maps.
 */
#include "EngineCore/mesh/meshBoneRenderManager.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshTriPackage.h"

#include <algorithm>

std::vector<std::string> meshRenderRig::getBoneNames() const
{
    meshBone* root = getRootBone();
    return root ? root->getAllBoneNames() : std::vector<std::string>();
}

int32_t meshRenderRig::getNumPoints() const
{
    // The sum is kept in 64 bits and narrowed to int32 only on return.
    int64_t total = 0;
    for (const meshTriPackage* package : getRenderPackages())
        total += static_cast<int64_t>(package->getPts().size());
    return static_cast<int32_t>(total);
}

int32_t meshRenderRig::getNumIndices() const
{
    int64_t total = 0;
    for (const meshTriPackage* package : getRenderPackages())
        total += static_cast<int64_t>(package->getIndices().size());
    return static_cast<int32_t>(total);
}

namespace meshBoneUtil {

void normalizeWeights(std::map<std::string, std::vector<float>>& weights)
{
    size_t count = 0;
    // Points are counted up to the longest list, and a shorter list adds nothing past its end.
    // Example: A = [1, 0] and B = [3] give point 0 a sum of 4, so A becomes 0.25 and B 0.75; point
    // 1 sums to 0 and is left as is.
    for (const auto& entry : weights)
        count = std::max(count, entry.second.size());
    for (size_t i = 0; i < count; ++i) {
        float sum = 0.f;
        for (const auto& entry : weights) {
            if (i < entry.second.size())
                sum += entry.second[i];
        }
        // A zero or negative sum is not divided by, so such a point keeps its raw weights.
        if (sum <= 0.f)
            continue;
        for (auto& entry : weights) {
            if (i < entry.second.size())
                entry.second[i] /= sum;
        }
    }
}

bool hasNoBoneWeights(meshRenderBoneComposition& composition)
{
    for (const auto& region : composition.getRegions()) {
        // Read through the const view: the editing accessor would make the
        // next skinning rebuild its influence table.
        const meshRenderRegion& weighed = *region;
        for (const auto& entry : weighed.getWeights()) {
            for (float w : entry.second) {
                // Weights at or below 1e-4 count as no weight.
                if (w > 1e-4f)
                    return false;
            }
        }
    }
    return true;
}

} // namespace meshBoneUtil

void meshBoneRenderManager::buildRenderData(std::vector<meshRenderBoneComposition*>& out, bool flipV)
{
    numPoints = 0;
    numIndices = 0;
    for (const meshRenderRig* rig : rigs) {
        numPoints += rig->getNumPoints();
        numIndices += rig->getNumIndices();
    }
    // The buffers are sized by the totals of getPts and getIndices, while the loop below writes
    // getFinalPts and getIndices per package.
    points = new float[static_cast<size_t>(numPoints) * 3];
    uvs = new float[static_cast<size_t>(numPoints) * 2];
    indices = new uint32_t[static_cast<size_t>(numIndices)];

    // These offsets are not reset per rig, so each rig's packages continue where the previous rig
    // ended in the shared buffers.
    int32_t pointOffset = 0;
    int32_t indexOffset = 0;
    for (const meshRenderRig* rig : rigs) {
        const std::vector<std::string> boneNames = rig->getBoneNames();
        auto* composition = new meshRenderBoneComposition();
        out.push_back(composition);
        // Also a rig without packages poses its bones.
        composition->setRootBone(rig->getRootBone());
        composition->initBonesMap();
        for (meshTriPackage* package : rig->getRenderPackages()) {
            package->computeFinalPts();
            const std::vector<glm::vec2>& finalPts = package->getFinalPts();
            const std::vector<glm::vec2>& packageUvs = package->getUvs();
            const int32_t pointCount = static_cast<int32_t>(finalPts.size());
            for (int32_t j = 0; j < pointCount; ++j) {
                float* p = points + static_cast<size_t>(pointOffset + j) * 3;
                p[0] = finalPts[j].x;
                p[1] = finalPts[j].y;
                p[2] = 0.f;
                // A point without a UV gets (0, 0), which flipV stores as v = 1.
                const glm::vec2 uv = j < static_cast<int32_t>(packageUvs.size()) ? packageUvs[j] : glm::vec2(0.f);
                float* t = uvs + static_cast<size_t>(pointOffset + j) * 2;
                t[0] = uv.x;
                t[1] = flipV ? 1.f - uv.y : uv.y;
            }

            // One negative scale turns the triangles over; swapping two
            // corners turns them back. A zero scale counts as positive.
            const bool mirrored = (package->getScaleX() < 0.f) != (package->getScaleY() < 0.f);
            const std::vector<int32_t>& packageIndices = package->getIndices();
            const int32_t indexCount = static_cast<int32_t>(packageIndices.size());
            for (int32_t i = 0; i < indexCount; ++i) {
                int32_t source = i;
                // Within each whole triangle the second and third corners trade places, so (a, b,
                // c) at 0, 1, 2 is written as (a, c, b). A trailing incomplete triangle is copied
                // unchanged.
                if (mirrored && i % 3 != 0 && i - i % 3 + 2 < indexCount)
                    source = i % 3 == 1 ? i + 1 : i - 1;
                // Package indices are local to their package; adding pointOffset points them into
                // the shared buffer. For example, index 0 of a package placed after 4 points
                // becomes 4.
                indices[indexOffset + i] = static_cast<uint32_t>(packageIndices[source] + pointOffset);
            }

            // Both ranges are inclusive, so a package with no points gets an end one below its
            // start.
            auto* region = new meshRenderRegion(indices, points, uvs, pointOffset, pointOffset + pointCount - 1,
                                                indexOffset, indexOffset + indexCount - 1);
            region->setName(package->getName());
            region->setTagId(package->getTagId());
            std::map<std::string, std::vector<float>>& regionWeights = region->getWeights();
            // A bone the package has no list for (or a short list) weighs 0
            // on the missing points, so skinning never reads past a list.
            for (const std::string& boneName : boneNames) {
                // This is a reference to the package's own list, so the zero padding stays in the
                // package, and the region gets a copy of it.
                std::vector<float>& packageWeights = package->getWeights(boneName);
                if (static_cast<int32_t>(packageWeights.size()) < pointCount)
                    packageWeights.resize(static_cast<size_t>(pointCount), 0.f);
                regionWeights[boneName] = packageWeights;
            }
            // Normalizing runs after every rig bone has a full list, so each point's weights sum
            // to 1 unless they summed to 0.
            meshBoneUtil::normalizeWeights(regionWeights);

            composition->addRegion(region);
            // The bone map and the rest parent transforms are rebuilt again after each region is
            // added.
            composition->setRootBone(rig->getRootBone());
            composition->initBonesMap();
            if (meshBone* root = rig->getRootBone())
                root->computeRestParentTransforms();

            pointOffset += pointCount;
            indexOffset += indexCount;
        }
        meshBone* root = rig->getRootBone();
        // Every region gets the rig's root as its main bone, or an empty name and null when the
        // rig has no root.
        for (const auto& region : composition->getRegions()) {
            region->setMainBoneName(root ? root->getName() : std::string());
            region->setMainBone(root);
        }
        // This runs once all of the rig's regions are added, so the region map covers them all.
        composition->initRegionsMap();
    }
}

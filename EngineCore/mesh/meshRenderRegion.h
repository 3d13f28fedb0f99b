#pragma once
// One skinned region of a character over the character's shared buffers: rest
// points (3 floats per point), UVs (2 floats per point) and triangle indices
// (global point numbers). The region owns none of these buffers; it owns its
// weights, displacements and UV-warp state.
//
// Region point i is global point start_pt_index + i. Skinning output is written
// to a caller's buffer of 3 floats per point, pointing at the region's first
// point.

#include "EngineCore/mesh/dualQuat.h"
#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/mesh/meshSkinning.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class meshRenderRegion {
public:
    meshRenderRegion(uint32_t* indexBufferIn, float* restPtBufferIn, float* uvBufferIn,
                     int32_t startPtIndex, int32_t endPtIndex, int32_t startIndex, int32_t endIndex);
    virtual ~meshRenderRegion();

    meshRenderRegion(const meshRenderRegion&) = delete;
    meshRenderRegion& operator=(const meshRenderRegion&) = delete;

    int32_t getStartPtIndex() const { return start_pt_index; }
    int32_t getEndPtIndex() const { return end_pt_index; }
    int32_t getStartIndex() const { return start_index; }
    int32_t getEndIndex() const { return end_index; }
    int32_t getNumPts() const;
    int32_t getNumIndices() const;
    uint32_t* getIndices() const;
    float* getRestPts() const;
    float* getUvs() const;
    glm::vec2 getRestPt(int n) const;
    glm::vec2 getRestPtByGlobalIndex(int i) const;
    uint32_t getLocalIndex(int n) const;

    void setName(const std::string& nameIn) { name = nameIn; }
    const std::string& getName() const { return name; }
    void setTagId(int32_t idIn) { id = idIn; }
    int32_t getTagId() const { return id; }
    void setTextureSlot(int32_t slot) { textureSlot = slot; }
    int32_t getTextureSlot() const { return textureSlot; }
    void setOpacity(float value) { opacity = value; }
    float getOpacity() const { return opacity; }
    void setUseDq(bool flag) { use_dq = flag; }
    bool getUseDq() const { return use_dq; }

    void setUvWarpLocalOffset(const glm::vec2& v) { local_offset = v; }
    void setUvWarpGlobalOffset(const glm::vec2& v) { global_offset = v; }
    void setUvWarpScale(const glm::vec2& v) { scale = v; }
    const glm::vec2& getUvWarpLocalOffset() const { return local_offset; }
    const glm::vec2& getUvWarpGlobalOffset() const { return global_offset; }
    const glm::vec2& getUvWarpScale() const { return scale; }

    // Turning a flag on sizes its list to one entry per region point (new
    // entries zero); turning it off keeps the list.
    void setUseLocalDisplacements(bool flag);
    void setUsePostDisplacements(bool flag);
    bool getUseLocalDisplacements() const { return use_local_displacements; }
    bool getUsePostDisplacements() const { return use_post_displacements; }
    std::vector<glm::vec2>& getLocalDisplacements() { return local_displacements; }
    std::vector<glm::vec2>& getPostDisplacements() { return post_displacements; }
    const std::vector<glm::vec2>& getLocalDisplacements() const { return local_displacements; }
    const std::vector<glm::vec2>& getPostDisplacements() const { return post_displacements; }
    void clearLocalDisplacements();
    void clearPostDisplacements();

    // Turning the warp off puts the reference UVs back at once.
    void setUseUvWarp(bool flag);
    bool getUseUvWarp() const { return useUvWarp; }
    void initUvWarp();
    void restoreRefUvs();
    void runUvWarp();
    const std::vector<glm::vec2>& getRefUvs() const { return refUvs; }

    // Handing the lists out for editing makes the next poseFinalPts rebuild
    // its influence table; call weightsChanged() after editing lists held
    // from an earlier call.
    std::map<std::string, std::vector<float>>& getWeights()
    {
        weightsChanged();
        return weights;
    }
    const std::map<std::string, std::vector<float>>& getWeights() const { return weights; }
    void weightsChanged();
    void renameWeightBone(const std::string& oldName, const std::string& newName);

    void setMainBoneName(const std::string& boneName) { mainBoneName = boneName; }
    const std::string& getMainBoneName() const { return mainBoneName; }
    void setMainBone(meshBone* root);
    meshBone* getMainBone() const { return mainBone; }

    // Prepares the per-point bone lists of poseFastFinalPts; run again whenever
    // the weights or the bones change.
    void initFastWeights(const meshBoneMap& bonesMap);
    // Full skinning over every bone of the map. The influence table is built
    // at the first call and again after the weights or the map's bones change.
    void poseFinalPts(float* output, const meshBoneMap& bonesMap);
    // Dual-quaternion skinning over the bones prepared by initFastWeights;
    // writes z = 1.
    void poseFastFinalPts(float* output, bool applyLocal, bool applyPost, bool applyUvWarp);
    // The bones' present transforms in the form the fast skinning reads.
    void loadFastFrame(meshSkinning::boneFrame& frame) const;
    // poseFastFinalPts without displacements or UV warp, from a frame loaded
    // earlier (loadFastFrame), whatever the bones hold now.
    void poseFastFramePts(float* output, const meshSkinning::boneFrame& frame) const;
    // Two poses mixed in one pass: second * t + first * (1 - t) per float,
    // `first` a frame loaded earlier and the second pose the bones' present
    // one, both as poseFastFinalPts gives them. Only without displacements;
    // false, with nothing written, where that or the fused loop does not
    // apply (see meshSkinning::skinDqBlended).
    bool poseFastBlendedPts(float* output, const meshSkinning::boneFrame& first, float t, bool applyUvWarp);

    const std::vector<meshBone*>& getFastBones() const { return fastBones; }
    const std::vector<std::vector<int32_t>>& getRelevantBones() const { return relevantBones; }
    const std::vector<std::vector<float>>& getFastPointWeights() const { return fastPointWeights; }
    // The hot-loop form of the fast bone lists.
    const meshSkinning::influenceTable& getFastInfluences() const { return fastInfluences; }

private:
    meshSkinning::pointIO fastPointIO(float* output, bool applyLocal, bool applyPost) const;

    int32_t start_pt_index;
    int32_t end_pt_index;
    int32_t start_index;
    int32_t end_index;
    uint32_t* indexBuffer;
    float* restPtBuffer;
    float* uvBuffer;
    std::vector<glm::vec2> local_displacements;
    bool use_local_displacements = false;
    std::vector<glm::vec2> post_displacements;
    bool use_post_displacements = false;
    bool useUvWarp = false;
    glm::vec2 local_offset{0.f, 0.f};
    glm::vec2 global_offset{0.f, 0.f};
    glm::vec2 scale{1.f, 1.f};
    std::vector<glm::vec2> refUvs;
    int32_t textureSlot = 0;
    float opacity = 100.f;
    std::map<std::string, std::vector<float>> weights;
    std::vector<std::vector<float>> fastPointWeights;
    std::vector<meshBone*> fastBones;
    std::vector<std::vector<int32_t>> relevantBones;
    meshSkinning::influenceTable fastInfluences;
    // Full skinning's table and the map bones it was built over (map order).
    meshSkinning::influenceTable fullInfluences;
    std::vector<meshBone*> fullBones;
    bool fullInfluencesStale = true;
    std::mutex fullInfluencesMutex;
    std::string mainBoneName;
    meshBone* mainBone = nullptr;
    bool use_dq = true;
    std::string name;
    int32_t id = -1;
};

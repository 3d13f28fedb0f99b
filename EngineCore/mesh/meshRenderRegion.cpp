/*
 * Finds a region's slice of the character's shared buffers, keeps its displacement and UV-warp
 * state, and poses its points by skinning. There are two skinning paths. poseFinalPts builds a
 * full influence table on first use, under a mutex, and rebuilds it when the weights are flagged
 * as changed or the map's bones differ. The fast poses read a thresholded table that only
 * initFastWeights prepares, so it must run before them and again after the weights or bones
 * change. Both paths hand meshSkinning a pointIO over the region's rest points and displacements,
 * then may run the UV warp, which rewrites the shared UVs from refUvs.
 */
#include "EngineCore/mesh/meshRenderRegion.h"

#include "EngineCore/mesh/meshBone.h"

#include <algorithm>
#include <cmath>

namespace {

// Weights at or below this are left out of the fast skinning.
constexpr float kFastWeightThreshold = 0.05f;

} // namespace

meshRenderRegion::meshRenderRegion(uint32_t* indexBufferIn, float* restPtBufferIn, float* uvBufferIn,
                                   int32_t startPtIndex, int32_t endPtIndex, int32_t startIndex,
                                   int32_t endIndex)
    : start_pt_index(startPtIndex), end_pt_index(endPtIndex), start_index(startIndex), end_index(endIndex),
      indexBuffer(indexBufferIn), restPtBuffer(restPtBufferIn), uvBuffer(uvBufferIn)
{
    // The UVs in the shared buffer at construction become the reference that every later warp and
    // restore starts from.
    initUvWarp();
}

meshRenderRegion::~meshRenderRegion() = default;

int32_t meshRenderRegion::getNumPts() const
{
    // End indices are inclusive: start 10 and end 14 give 5 points, and an end below the start
    // gives 0, not a negative count.
    return std::max(0, end_pt_index - start_pt_index + 1);
}

int32_t meshRenderRegion::getNumIndices() const
{
    return std::max(0, end_index - start_index + 1);
}

uint32_t* meshRenderRegion::getIndices() const
{
    return indexBuffer ? indexBuffer + start_index : nullptr;
}

float* meshRenderRegion::getRestPts() const
{
    // Three floats per point, so a region starting at point 10 begins at float 30 of the shared
    // buffer.
    return restPtBuffer ? restPtBuffer + 3 * static_cast<size_t>(start_pt_index) : nullptr;
}

float* meshRenderRegion::getUvs() const
{
    // Two floats per point, so point 10 begins at float 20.
    return uvBuffer ? uvBuffer + 2 * static_cast<size_t>(start_pt_index) : nullptr;
}

glm::vec2 meshRenderRegion::getRestPt(int n) const
{
    // n counts from the region's first point and must lie in 0 to getNumPts() - 1; the point is
    // not checked against the region.
    return getRestPtByGlobalIndex(start_pt_index + n);
}

glm::vec2 meshRenderRegion::getRestPtByGlobalIndex(int i) const
{
    // Only x and y are returned; the stored z is dropped.
    const float* p = restPtBuffer + 3 * static_cast<size_t>(i);
    return glm::vec2(p[0], p[1]);
}

uint32_t meshRenderRegion::getLocalIndex(int n) const
{
    // n counts from the region's first index, but the stored value is a global point number, not
    // one relative to the region.
    return indexBuffer[start_index + n];
}

void meshRenderRegion::setUseLocalDisplacements(bool flag)
{
    use_local_displacements = flag;
    // Resizing keeps the existing entries and pads with zeros, so displacements set before the
    // flag was turned off come back when it is turned on again.
    if (flag && local_displacements.size() != static_cast<size_t>(getNumPts()))
        local_displacements.resize(getNumPts(), glm::vec2(0.f));
}

void meshRenderRegion::setUsePostDisplacements(bool flag)
{
    use_post_displacements = flag;
    if (flag && post_displacements.size() != static_cast<size_t>(getNumPts()))
        post_displacements.resize(getNumPts(), glm::vec2(0.f));
}

void meshRenderRegion::clearLocalDisplacements()
{
    // The list keeps its size; only its values are zeroed.
    std::fill(local_displacements.begin(), local_displacements.end(), glm::vec2(0.f));
}

void meshRenderRegion::clearPostDisplacements()
{
    std::fill(post_displacements.begin(), post_displacements.end(), glm::vec2(0.f));
}

void meshRenderRegion::setUseUvWarp(bool flag)
{
    useUvWarp = flag;
    if (!flag)
        restoreRefUvs();
}

void meshRenderRegion::initUvWarp()
{
    // With no UV buffer, refUvs stays empty, and restoreRefUvs and runUvWarp then write nothing.
    refUvs.clear();
    const float* uvs = getUvs();
    if (!uvs)
        return;
    int n = getNumPts();
    refUvs.reserve(n);
    for (int i = 0; i < n; ++i)
        refUvs.emplace_back(uvs[2 * i], uvs[2 * i + 1]);
}

void meshRenderRegion::restoreRefUvs()
{
    float* uvs = getUvs();
    if (!uvs)
        return;
    // Writes only as many points as both refUvs and the region cover, in case the region's point
    // range changed after initUvWarp.
    size_t n = std::min(refUvs.size(), static_cast<size_t>(getNumPts()));
    for (size_t i = 0; i < n; ++i) {
        uvs[2 * i] = refUvs[i].x;
        uvs[2 * i + 1] = refUvs[i].y;
    }
}

void meshRenderRegion::runUvWarp()
{
    float* uvs = getUvs();
    if (!uvs)
        return;
    size_t n = std::min(refUvs.size(), static_cast<size_t>(getNumPts()));
    for (size_t i = 0; i < n; ++i) {
        // For example, a reference of (0.5, 0.5) with local offset (0.5, 0.5), scale (2, 2) and
        // global offset (0.1, 0) maps to (0.1, 0).
        glm::vec2 uv = (refUvs[i] - local_offset) * scale + global_offset;
        uvs[2 * i] = uv.x;
        uvs[2 * i + 1] = uv.y;
    }
}

void meshRenderRegion::renameWeightBone(const std::string& oldName, const std::string& newName)
{
    auto it = weights.find(oldName);
    // A missing or unchanged name does nothing and leaves the influence table unmarked. If newName
    // already has a list, that list is overwritten.
    if (it == weights.end() || oldName == newName)
        return;
    // Only the full table is marked stale; the fast lists keep the old name until initFastWeights
    // runs again.
    weightsChanged();
    std::vector<float> list = std::move(it->second);
    weights.erase(it);
    weights[newName] = std::move(list);
}

void meshRenderRegion::setMainBone(meshBone* root)
{
    // A null root, or a root with no bone of that name, leaves mainBone null.
    mainBone = root ? root->getChildByName(mainBoneName) : nullptr;
}

void meshRenderRegion::weightsChanged()
{
    // poseFinalPts reads and clears this flag under the same lock, so edits made on another thread
    // are not lost.
    std::lock_guard<std::mutex> lock(fullInfluencesMutex);
    fullInfluencesStale = true;
}

void meshRenderRegion::initFastWeights(const meshBoneMap& bonesMap)
{
    fastPointWeights.clear();
    fastBones.clear();
    relevantBones.clear();

    std::vector<const std::vector<float>*> lists;
    // lists[k] and fastBones[k] follow the map's iteration order, and a bone with no weight list
    // gets a null entry.
    for (const auto& entry : bonesMap) {
        auto it = weights.find(entry.first);
        lists.push_back(it != weights.end() ? &it->second : nullptr);
        fastBones.push_back(entry.second);
    }

    // Every point gets an entry, whatever the weight lists hold: a missing or
    // short list weighs 0 at the points it does not reach.
    const size_t numPts = static_cast<size_t>(getNumPts());
    fastPointWeights.resize(numPts);
    relevantBones.resize(numPts);
    for (size_t i = 0; i < numPts; ++i) {
        std::vector<float>& pointWeights = fastPointWeights[i];
        pointWeights.resize(fastBones.size(), 0.f);
        for (size_t k = 0; k < lists.size(); ++k) {
            float w = lists[k] && i < lists[k]->size() ? (*lists[k])[i] : 0.f;
            pointWeights[k] = w;
            // The test is strict, so a weight of exactly 0.05 is left out. build below applies the
            // same test, so the hot-loop table matches relevantBones.
            if (w > kFastWeightThreshold)
                relevantBones[i].push_back(static_cast<int32_t>(k));
        }
    }
    fastInfluences.build(lists, static_cast<int32_t>(numPts), true, kFastWeightThreshold);
}

void meshRenderRegion::poseFinalPts(float* output, const meshBoneMap& bonesMap)
{
    if (!output || !restPtBuffer)
        return;
    const int numPts = getNumPts();
    {
        // A bone without a list, or points past the end of a short list,
        // weigh 0; every point sums its bones in the map's order.
        std::lock_guard<std::mutex> lock(fullInfluencesMutex);
        // The table is reused only if it is not stale, covers the same number of points, and was
        // built over the same bone pointers in the map's order.
        bool same = !fullInfluencesStale && fullBones.size() == bonesMap.size() &&
                    fullInfluences.numPts() == numPts;
        if (same) {
            size_t k = 0;
            for (const auto& entry : bonesMap)
                same = same && entry.second == fullBones[k++];
        }
        if (!same) {
            fullBones.clear();
            std::vector<const std::vector<float>*> lists;
            for (const auto& entry : bonesMap) {
                auto it = weights.find(entry.first);
                // A null bone gets no list, so its weights never enter the table. With the
                // threshold off, build keeps every nonzero weight, negative ones included.
                lists.push_back(entry.second && it != weights.end() ? &it->second : nullptr);
                fullBones.push_back(entry.second);
            }
            fullInfluences.build(lists, numPts, false, 0.f);
            fullInfluencesStale = false;
        }
    }

    // Per thread: a render thread and a bake may skin at once.
    thread_local meshSkinning::boneFrame frame;
    meshSkinning::pointIO io;
    io.rest = getRestPts();
    io.out = output;
    io.numPts = numPts;
    // A displacement list shorter than the region moves only the points it reaches.
    if (use_local_displacements) {
        io.local = local_displacements.data();
        io.localCount = std::min(numPts, static_cast<int>(local_displacements.size()));
    }
    if (use_post_displacements) {
        io.post = post_displacements.data();
        io.postCount = std::min(numPts, static_cast<int>(post_displacements.size()));
    }
    meshSkinning::blendRules rules;
    // A point whose weights sum to exactly 0 keeps its rest position instead of taking the blend.
    rules.restWithoutWeight = true;
    if (use_dq) {
        // The frame is reloaded from the bones' present transforms on every call. slotSources maps
        // each table slot to its index in fullBones.
        frame.loadDqs(fullBones, fullInfluences.slotSources);
        meshSkinning::skinDq(fullInfluences, frame, io, rules);
    } else {
        frame.loadMatrices(fullBones, fullInfluences.slotSources);
        meshSkinning::skinMatrix(fullInfluences, frame, io, rules);
    }

    // The warp writes the shared UV buffer, not output, so it runs whether or not the skinning
    // moved any point.
    if (useUvWarp)
        runUvWarp();
}

meshSkinning::pointIO meshRenderRegion::fastPointIO(float* output, bool applyLocal, bool applyPost) const
{
    // initFastWeights gives every point an entry; a region whose points
    // changed since then is posed only over the points it prepared.
    const int numPts = std::min(getNumPts(), static_cast<int>(relevantBones.size()));
    meshSkinning::pointIO io;
    io.rest = getRestPts();
    io.out = output;
    io.numPts = numPts;
    if (applyLocal && use_local_displacements) {
        io.local = local_displacements.data();
        io.localCount = std::min(numPts, static_cast<int>(local_displacements.size()));
    }
    if (applyPost && use_post_displacements) {
        io.post = post_displacements.data();
        io.postCount = std::min(numPts, static_cast<int>(post_displacements.size()));
    }
    return io;
}

void meshRenderRegion::loadFastFrame(meshSkinning::boneFrame& frame) const
{
    // The table's slot numbers index into fastBones, so this frame belongs to the table that
    // initFastWeights built.
    frame.loadDqs(fastBones, fastInfluences.slotSources);
}

void meshRenderRegion::poseFastFinalPts(float* output, bool applyLocal, bool applyPost, bool applyUvWarp)
{
    if (!output || !restPtBuffer)
        return;
    thread_local meshSkinning::boneFrame frame;
    loadFastFrame(frame);
    meshSkinning::blendRules rules;
    // restWithoutWeight stays off here. A point with no prepared bones still keeps its rest x and
    // y, because its empty blend falls below the minimum length the loops require.
    rules.unitZ = true;
    meshSkinning::skinDq(fastInfluences, frame, fastPointIO(output, applyLocal, applyPost), rules);

    if (useUvWarp && applyUvWarp)
        runUvWarp();
}

void meshRenderRegion::poseFastFramePts(float* output, const meshSkinning::boneFrame& frame) const
{
    if (!output || !restPtBuffer)
        return;
    meshSkinning::blendRules rules;
    rules.unitZ = true;
    // Nothing else is read from the bones, so posing a stored frame gives the same points each
    // time it is called.
    meshSkinning::skinDq(fastInfluences, frame, fastPointIO(output, false, false), rules);
}

bool meshRenderRegion::poseFastBlendedPts(float* output, const meshSkinning::boneFrame& first, float t,
                                          bool applyUvWarp)
{
    // Returns before anything is written whenever either displacement flag is on, even when the
    // lists are empty. The caller must then pose another way.
    if (!output || !restPtBuffer || use_local_displacements || use_post_displacements)
        return false;
    thread_local meshSkinning::boneFrame frame;
    loadFastFrame(frame);
    meshSkinning::blendRules rules;
    rules.unitZ = true;
    // skinDqBlended returns false without writing when there is no eight-wide loop, or when either
    // frame is not planar or not finite. The UV warp is then skipped as well.
    if (!meshSkinning::skinDqBlended(fastInfluences, first, frame, t, fastPointIO(output, false, false), rules))
        return false;
    if (useUvWarp && applyUvWarp)
        runUvWarp();
    return true;
}

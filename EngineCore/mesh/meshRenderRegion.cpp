#include "EngineCore/mesh/meshRenderRegion.h"

#include "EngineCore/mesh/meshBone.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// A blended rotation shorter than this has no direction to normalise to: the
// point's weights (nearly) cancel or are all zero.
constexpr float kMinBlendLength2 = 1e-20f;

// Weights at or below this are left out of the fast skinning.
constexpr float kFastWeightThreshold = 0.05f;

#if defined(__SSE2__)
// For each 4-bit mask, the positions of its set bits packed to the front.
struct packTable {
    alignas(16) int32_t lanes[16][4];
    int32_t counts[16];
    packTable()
    {
        for (int mask = 0; mask < 16; ++mask) {
            int n = 0;
            for (int bit = 0; bit < 4; ++bit)
                if (mask & (1 << bit))
                    lanes[mask][n++] = bit;
            counts[mask] = n;
            for (; n < 4; ++n)
                lanes[mask][n] = 0;
        }
    }
};
const packTable kPackTable;
#endif

// Writes the positions of the non-zero entries of w[0..n) to out, in order;
// returns how many there are. `out` has room for n + 3 entries.
inline int gatherNonZero(const float* w, int n, int* out)
{
    int used = 0;
    int j = 0;
#if defined(__SSE2__)
    // Four weights per step, without a branch: the positions of the non-zero
    // ones are packed through the table and stored together.
    const __m128 zero = _mm_setzero_ps();
    for (; j + 4 <= n; j += 4) {
        const int mask = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(w + j), zero));
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable.lanes[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + used), _mm_add_epi32(lanes, _mm_set1_epi32(j)));
        used += kPackTable.counts[mask];
    }
#endif
    for (; j < n; ++j) {
        out[used] = j;
        used += w[j] != 0.f;
    }
    return used;
}

inline float realLength2(const dualQuat& dq)
{
    return dq.real.x * dq.real.x + dq.real.y * dq.real.y + dq.real.z * dq.real.z + dq.real.w * dq.real.w;
}

} // namespace

meshRenderRegion::meshRenderRegion(uint32_t* indexBufferIn, float* restPtBufferIn, float* uvBufferIn,
                                   int32_t startPtIndex, int32_t endPtIndex, int32_t startIndex,
                                   int32_t endIndex)
    : start_pt_index(startPtIndex), end_pt_index(endPtIndex), start_index(startIndex), end_index(endIndex),
      indexBuffer(indexBufferIn), restPtBuffer(restPtBufferIn), uvBuffer(uvBufferIn)
{
    initUvWarp();
}

meshRenderRegion::~meshRenderRegion() = default;

int32_t meshRenderRegion::getNumPts() const
{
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
    return restPtBuffer ? restPtBuffer + 3 * static_cast<size_t>(start_pt_index) : nullptr;
}

float* meshRenderRegion::getUvs() const
{
    return uvBuffer ? uvBuffer + 2 * static_cast<size_t>(start_pt_index) : nullptr;
}

glm::vec2 meshRenderRegion::getRestPt(int n) const
{
    return getRestPtByGlobalIndex(start_pt_index + n);
}

glm::vec2 meshRenderRegion::getRestPtByGlobalIndex(int i) const
{
    const float* p = restPtBuffer + 3 * static_cast<size_t>(i);
    return glm::vec2(p[0], p[1]);
}

uint32_t meshRenderRegion::getLocalIndex(int n) const
{
    return indexBuffer[start_index + n];
}

void meshRenderRegion::setUseLocalDisplacements(bool flag)
{
    use_local_displacements = flag;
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
        glm::vec2 uv = (refUvs[i] - local_offset) * scale + global_offset;
        uvs[2 * i] = uv.x;
        uvs[2 * i + 1] = uv.y;
    }
}

void meshRenderRegion::renameWeightBone(const std::string& oldName, const std::string& newName)
{
    auto it = weights.find(oldName);
    if (it == weights.end() || oldName == newName)
        return;
    std::vector<float> list = std::move(it->second);
    weights.erase(it);
    weights[newName] = std::move(list);
}

void meshRenderRegion::setMainBone(meshBone* root)
{
    mainBone = root ? root->getChildByName(mainBoneName) : nullptr;
}

void meshRenderRegion::initFastWeights(const meshBoneMap& bonesMap)
{
    fastPointWeights.clear();
    fastBones.clear();
    relevantBones.clear();
    fastBoneDqs.clear();
    weightScratch.clear();

    static const std::vector<float> noWeights;
    for (const auto& entry : bonesMap) {
        auto it = weights.find(entry.first);
        weightScratch.push_back(it != weights.end() ? it->second : noWeights);
        fastBones.push_back(entry.second);
    }
    fastBoneDqs.resize(fastBones.size());

    // Every point gets an entry, whatever the weight lists hold: a missing or
    // short list weighs 0 at the points it does not reach.
    const size_t numPts = static_cast<size_t>(getNumPts());
    fastPointWeights.resize(numPts);
    relevantBones.resize(numPts);
    for (size_t i = 0; i < numPts; ++i) {
        std::vector<float>& pointWeights = fastPointWeights[i];
        pointWeights.resize(fastBones.size(), 0.f);
        for (size_t k = 0; k < weightScratch.size(); ++k) {
            const std::vector<float>& list = weightScratch[k];
            float w = i < list.size() ? list[i] : 0.f;
            pointWeights[k] = w;
            if (w > kFastWeightThreshold)
                relevantBones[i].push_back(static_cast<int32_t>(k));
        }
    }
    weightScratch.clear();
}

void meshRenderRegion::poseFinalPts(float* output, const meshBoneMap& bonesMap)
{
    if (!output || !restPtBuffer)
        return;
    const int numPts = getNumPts();
    const float* rest = getRestPts();
    // A displacement list shorter than the region moves only the points it reaches.
    const int localCount = use_local_displacements ? std::min(numPts, static_cast<int>(local_displacements.size())) : 0;
    const int postCount = use_post_displacements ? std::min(numPts, static_cast<int>(post_displacements.size())) : 0;

    // One weight-list look-up per bone per call instead of per point; a bone
    // without a list, or points past the end of a short list, weigh 0.
    fullSkinBones.clear();
    for (const auto& entry : bonesMap) {
        if (!entry.second)
            continue;
        auto it = weights.find(entry.first);
        if (it == weights.end() || it->second.empty())
            continue;
        fullSkinBones.push_back({it->second.data(), it->second.size(), entry.second});
    }

    // Points are blended a block at a time, bone by bone over the block: each
    // weight list is read sequentially and zero weights are skipped. Every
    // point still sums its bones in the map's order, so the result is that of
    // summing every bone at every point.
    constexpr int kBlock = 256;
    // Per-thread scratch: a render thread and a bake skin at the same time.
    thread_local std::vector<dualQuat> dqScratch(kBlock);
    thread_local std::vector<glm::mat4> matScratch(kBlock);
    thread_local std::vector<float> sumScratch(kBlock);
    thread_local std::vector<int> usedScratch(kBlock + 4);
    dualQuat* dqAcc = dqScratch.data();
    glm::mat4* matAcc = matScratch.data();
    float* weightSums = sumScratch.data();
    int* usedPts = usedScratch.data();
    for (int base = 0; base < numPts; base += kBlock) {
        const int count = std::min(kBlock, numPts - base);
        std::fill(weightSums, weightSums + count, 0.f);
        if (use_dq)
            std::fill(dqAcc, dqAcc + count, dualQuat());
        else
            std::fill(matAcc, matAcc + count, glm::mat4(0.f));

        for (const fullSkinBone& b : fullSkinBones) {
            const size_t end = std::min(b.count, static_cast<size_t>(base + count));
            if (end <= static_cast<size_t>(base))
                continue;
            const float* blockWeights = b.weights + base;
            const int reach = static_cast<int>(end) - base;
#if defined(__SSE2__)
            // The next block of this list is read after the other bones of
            // this block: fetch it now, the many short runs defeat the
            // hardware prefetcher.
            if (b.count > static_cast<size_t>(base + kBlock)) {
                const char* next = reinterpret_cast<const char*>(b.weights + base + kBlock);
                const size_t bytes = std::min(b.count - (base + kBlock), static_cast<size_t>(kBlock)) * sizeof(float);
                for (size_t off = 0; off < bytes; off += 64)
                    _mm_prefetch(next + off, _MM_HINT_T0);
            }
#endif
            // The block's points with a non-zero weight, gathered without a
            // branch per point (most weights of a rig are zero).
            const int used = gatherNonZero(blockWeights, reach, usedPts);
            if (used == 0)
                continue;
            if (use_dq) {
                const dualQuat& dq = b.bone->getWorldDq();
                for (int t = 0; t < used; ++t) {
                    const int j = usedPts[t];
                    const float w = blockWeights[j];
                    weightSums[j] += w;
                    dualQuat::addScaled(dqAcc[j], dq, w, w);
                }
            } else {
                const glm::mat4& d = b.bone->getWorldDeltaMat();
                for (int t = 0; t < used; ++t) {
                    const int j = usedPts[t];
                    const float w = blockWeights[j];
                    weightSums[j] += w;
                    glm::mat4& m = matAcc[j];
                    m[0] += w * d[0];
                    m[1] += w * d[1];
                    m[2] += w * d[2];
                    m[3] += w * d[3];
                }
            }
        }

        for (int j = 0; j < count; ++j) {
            const int i = base + j;
            glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
            if (i < localCount) {
                p.x += local_displacements[i].x;
                p.y += local_displacements[i].y;
            }
            // No weight (or weights that cancel) leaves the point at rest.
            glm::vec3 q = p;
            if (weightSums[j] != 0.f) {
                if (use_dq) {
                    dualQuat& acc = dqAcc[j];
                    if (realLength2(acc) > kMinBlendLength2) {
                        dualQuat::normalize(acc);
                        q = dualQuat::transformPoint(acc, p);
                    }
                } else {
                    q = glm::vec3(matAcc[j] * glm::vec4(p, 1.f));
                }
            }
            output[3 * i] = q.x;
            output[3 * i + 1] = q.y;
            output[3 * i + 2] = q.z;
            if (i < postCount) {
                output[3 * i] += post_displacements[i].x;
                output[3 * i + 1] += post_displacements[i].y;
            }
        }
    }

    if (useUvWarp)
        runUvWarp();
}

void meshRenderRegion::poseFastFinalPts(float* output, bool applyLocal, bool applyPost, bool applyUvWarp)
{
    if (!output || !restPtBuffer)
        return;
    for (size_t k = 0; k < fastBones.size(); ++k)
        fastBoneDqs[k] = fastBones[k] ? fastBones[k]->getWorldDq() : dualQuat();

    // initFastWeights gives every point an entry; a region whose points
    // changed since then is posed only over the points it prepared.
    const int numPts = std::min(getNumPts(), static_cast<int>(relevantBones.size()));
    const float* rest = getRestPts();
    const int localCount = applyLocal && use_local_displacements
                               ? std::min(numPts, static_cast<int>(local_displacements.size())) : 0;
    const int postCount = applyPost && use_post_displacements
                              ? std::min(numPts, static_cast<int>(post_displacements.size())) : 0;
    const dualQuat* dqs = fastBoneDqs.data();

    for (int i = 0; i < numPts; ++i) {
        glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
        if (i < localCount) {
            p.x += local_displacements[i].x;
            p.y += local_displacements[i].y;
        }
        const std::vector<int32_t>& bones = relevantBones[i];
        const float* pointWeights = fastPointWeights[i].data();
        dualQuat acc;
        for (int32_t k : bones) {
            float w = pointWeights[k];
            dualQuat::addScaled(acc, dqs[k], w, w);
        }
        glm::vec3 q = p;
        if (realLength2(acc) > kMinBlendLength2) {
            dualQuat::normalize(acc);
            q = dualQuat::transformPoint(acc, p);
        }
        output[3 * i] = q.x;
        output[3 * i + 1] = q.y;
        output[3 * i + 2] = 1.f;
        if (i < postCount) {
            output[3 * i] += post_displacements[i].x;
            output[3 * i + 1] += post_displacements[i].y;
        }
    }

    if (useUvWarp && applyUvWarp)
        runUvWarp();
}

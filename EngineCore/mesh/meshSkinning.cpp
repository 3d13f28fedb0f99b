#include "EngineCore/mesh/meshSkinning.h"

#include "EngineCore/mesh/meshBone.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VX_SKIN_WIDE 1
#endif

namespace meshSkinning {

namespace {

// A blended rotation shorter than this has no direction to normalise to: the
// point's weights (nearly) cancel or are all zero.
constexpr float kMinBlendLength2 = 1e-20f;

constexpr int kLanes = 8;

// Rest point plus local displacement, as the loops see it.
inline glm::vec3 restPoint(const pointIO& io, int32_t i)
{
    glm::vec3 p(io.rest[3 * i], io.rest[3 * i + 1], io.rest[3 * i + 2]);
    if (i < io.localCount) {
        p.x += io.local[i].x;
        p.y += io.local[i].y;
    }
    return p;
}

inline void writePoint(const pointIO& io, const blendRules& rules, int32_t i, const glm::vec3& q)
{
    io.out[3 * i] = q.x;
    io.out[3 * i + 1] = q.y;
    io.out[3 * i + 2] = rules.unitZ ? 1.f : q.z;
    if (i < io.postCount) {
        io.out[3 * i] += io.post[i].x;
        io.out[3 * i + 1] += io.post[i].y;
    }
}

inline float realLength2(const dualQuat& dq)
{
    return dq.real.x * dq.real.x + dq.real.y * dq.real.y + dq.real.z * dq.real.z + dq.real.w * dq.real.w;
}

// The planar dual quaternion (w, z | x, y) applied to p: the general
// rotatePoint + translation with the zero terms left out, in the same order.
inline glm::vec3 planarDqPoint(float rw, float rz, float dx, float dy, const glm::vec3& p)
{
    const float a = rz * p.y;
    const float b = rz * p.x;
    const float w2 = 2.f * rw;
    const float x = (p.x - w2 * a) - 2.f * (rz * b);
    const float y = (p.y + w2 * b) - 2.f * (rz * a);
    const float tx = 2.f * (dx * rw - rz * dy);
    const float ty = 2.f * (rz * dx + dy * rw);
    return glm::vec3(x + tx, y + ty, p.z);
}

void dqGeneral(const influenceTable& t, const boneFrame& f, const pointIO& io, const blendRules& rules)
{
    const dualQuat* dqs = f.dqs.data();
    for (int32_t i = 0; i < io.numPts; ++i) {
        const glm::vec3 p = restPoint(io, i);
        dualQuat acc;
        float sum = 0.f;
        for (uint32_t k = t.offsets[i]; k < t.offsets[i + 1]; ++k) {
            const float w = t.weights[k];
            sum += w;
            dualQuat::addScaled(acc, dqs[t.bones[k]], w, w);
        }
        glm::vec3 q = p;
        if ((!rules.restWithoutWeight || sum != 0.f) && realLength2(acc) > kMinBlendLength2) {
            dualQuat::normalize(acc);
            q = dualQuat::transformPoint(acc, p);
        }
        writePoint(io, rules, i, q);
    }
}

void dqPlanar(const influenceTable& t, const boneFrame& f, const pointIO& io, const blendRules& rules,
              int32_t first)
{
    const float* frw = f.rw.data();
    const float* frz = f.rz.data();
    const float* fdx = f.dx.data();
    const float* fdy = f.dy.data();
    for (int32_t i = first; i < io.numPts; ++i) {
        const glm::vec3 p = restPoint(io, i);
        float rw = 0.f, rz = 0.f, dx = 0.f, dy = 0.f, sum = 0.f;
        for (uint32_t k = t.offsets[i]; k < t.offsets[i + 1]; ++k) {
            const float w = t.weights[k];
            const int32_t b = t.bones[k];
            sum += w;
            rw += w * frw[b];
            rz += w * frz[b];
            dx += w * fdx[b];
            dy += w * fdy[b];
        }
        glm::vec3 q = p;
        const float len2 = rz * rz + rw * rw;
        if ((!rules.restWithoutWeight || sum != 0.f) && len2 > kMinBlendLength2) {
            const float inv = 1.f / std::sqrt(len2);
            q = planarDqPoint(rw * inv, rz * inv, dx * inv, dy * inv, p);
        }
        writePoint(io, rules, i, q);
    }
}

void matGeneral(const influenceTable& t, const boneFrame& f, const pointIO& io, const blendRules& rules)
{
    const glm::mat4* mats = f.mats.data();
    for (int32_t i = 0; i < io.numPts; ++i) {
        const glm::vec3 p = restPoint(io, i);
        glm::mat4 m(0.f);
        float sum = 0.f;
        for (uint32_t k = t.offsets[i]; k < t.offsets[i + 1]; ++k) {
            const float w = t.weights[k];
            const glm::mat4& d = mats[t.bones[k]];
            sum += w;
            m[0] += w * d[0];
            m[1] += w * d[1];
            m[2] += w * d[2];
            m[3] += w * d[3];
        }
        glm::vec3 q = p;
        if (!rules.restWithoutWeight || sum != 0.f)
            q = glm::vec3(m * glm::vec4(p, 1.f));
        writePoint(io, rules, i, q);
    }
}

// The general product m * (p, 1) has z = (m02 x + m12 y) + (m22 z + m32); for
// planar bones m02, m12 and m32 sum to 0 and m22 to the weight sum.
void matPlanar(const influenceTable& t, const boneFrame& f, const pointIO& io, const blendRules& rules,
               int32_t first)
{
    for (int32_t i = first; i < io.numPts; ++i) {
        const glm::vec3 p = restPoint(io, i);
        float a = 0.f, b = 0.f, c = 0.f, d = 0.f, tx = 0.f, ty = 0.f, sum = 0.f;
        for (uint32_t k = t.offsets[i]; k < t.offsets[i + 1]; ++k) {
            const float w = t.weights[k];
            const int32_t s = t.bones[k];
            sum += w;
            a += w * f.m00[s];
            b += w * f.m01[s];
            c += w * f.m10[s];
            d += w * f.m11[s];
            tx += w * f.m30[s];
            ty += w * f.m31[s];
        }
        glm::vec3 q = p;
        if (!rules.restWithoutWeight || sum != 0.f)
            q = glm::vec3((a * p.x + c * p.y) + tx, (b * p.x + d * p.y) + ty, sum * p.z);
        writePoint(io, rules, i, q);
    }
}

#if VX_SKIN_WIDE

// Eight lanes of rest points (plus local displacements); lanes past the end are zero.
struct laneBlock {
    alignas(32) float x[kLanes];
    alignas(32) float y[kLanes];
    alignas(32) float z[kLanes];
};

inline int loadLanes(const pointIO& io, int32_t base, laneBlock& b)
{
    const int n = std::min<int32_t>(kLanes, io.numPts - base);
    for (int j = 0; j < kLanes; ++j) {
        if (j < n) {
            const glm::vec3 p = restPoint(io, base + j);
            b.x[j] = p.x;
            b.y[j] = p.y;
            b.z[j] = p.z;
        } else {
            b.x[j] = b.y[j] = b.z[j] = 0.f;
        }
    }
    return n;
}

inline void storeLanes(const pointIO& io, const blendRules& rules, int32_t base, int n, const laneBlock& q)
{
    for (int j = 0; j < n; ++j)
        writePoint(io, rules, base + j, glm::vec3(q.x[j], q.y[j], q.z[j]));
}

// Multiplies and adds stay separate (no FMA in the target): fusing them would
// round differently from the general loop.
__attribute__((target("avx2"))) inline __m256 madd(__m256 acc, __m256 w, __m256 v)
{
    return _mm256_add_ps(acc, _mm256_mul_ps(w, v));
}

__attribute__((target("avx2"))) int32_t dqPlanarWide(const influenceTable& t, const boneFrame& f,
                                                     const pointIO& io, const blendRules& rules)
{
    const int32_t groups = io.numPts / kLanes;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.f);
    const __m256 two = _mm256_set1_ps(2.f);
    const __m256 minLen2 = _mm256_set1_ps(kMinBlendLength2);
    laneBlock in, outLanes;
    for (int32_t g = 0; g < groups; ++g) {
        __m256 rw = zero, rz = zero, dx = zero, dy = zero, sum = zero;
        for (uint32_t k = t.groupStart[g]; k < t.groupStart[g + 1]; ++k) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.wideBones.data() + k * kLanes));
            const __m256 w = _mm256_loadu_ps(t.wideWeights.data() + k * kLanes);
            sum = _mm256_add_ps(sum, w);
            rw = madd(rw, w, _mm256_i32gather_ps(f.rw.data(), s, 4));
            rz = madd(rz, w, _mm256_i32gather_ps(f.rz.data(), s, 4));
            dx = madd(dx, w, _mm256_i32gather_ps(f.dx.data(), s, 4));
            dy = madd(dy, w, _mm256_i32gather_ps(f.dy.data(), s, 4));
        }
        const int32_t base = g * kLanes;
        loadLanes(io, base, in);
        const __m256 px = _mm256_load_ps(in.x);
        const __m256 py = _mm256_load_ps(in.y);
        const __m256 len2 = _mm256_add_ps(_mm256_mul_ps(rz, rz), _mm256_mul_ps(rw, rw));
        __m256 keep = _mm256_cmp_ps(len2, minLen2, _CMP_GT_OQ);
        if (rules.restWithoutWeight)
            keep = _mm256_and_ps(keep, _mm256_cmp_ps(sum, zero, _CMP_NEQ_UQ));
        // Lanes that keep their rest point divide by a harmless 1.
        const __m256 inv = _mm256_div_ps(one, _mm256_sqrt_ps(_mm256_blendv_ps(one, len2, keep)));
        const __m256 nrw = _mm256_mul_ps(rw, inv);
        const __m256 nrz = _mm256_mul_ps(rz, inv);
        const __m256 ndx = _mm256_mul_ps(dx, inv);
        const __m256 ndy = _mm256_mul_ps(dy, inv);
        const __m256 a = _mm256_mul_ps(nrz, py);
        const __m256 b = _mm256_mul_ps(nrz, px);
        const __m256 w2 = _mm256_mul_ps(two, nrw);
        const __m256 x = _mm256_sub_ps(_mm256_sub_ps(px, _mm256_mul_ps(w2, a)), _mm256_mul_ps(two, _mm256_mul_ps(nrz, b)));
        const __m256 y = _mm256_sub_ps(_mm256_add_ps(py, _mm256_mul_ps(w2, b)), _mm256_mul_ps(two, _mm256_mul_ps(nrz, a)));
        const __m256 tx = _mm256_mul_ps(two, _mm256_sub_ps(_mm256_mul_ps(ndx, nrw), _mm256_mul_ps(nrz, ndy)));
        const __m256 ty = _mm256_mul_ps(two, _mm256_add_ps(_mm256_mul_ps(nrz, ndx), _mm256_mul_ps(ndy, nrw)));
        _mm256_store_ps(outLanes.x, _mm256_blendv_ps(px, _mm256_add_ps(x, tx), keep));
        _mm256_store_ps(outLanes.y, _mm256_blendv_ps(py, _mm256_add_ps(y, ty), keep));
        std::copy(in.z, in.z + kLanes, outLanes.z);
        storeLanes(io, rules, base, kLanes, outLanes);
    }
    return groups * kLanes;
}

__attribute__((target("avx2"))) int32_t matPlanarWide(const influenceTable& t, const boneFrame& f,
                                                      const pointIO& io, const blendRules& rules)
{
    const int32_t groups = io.numPts / kLanes;
    const __m256 zero = _mm256_setzero_ps();
    laneBlock in, outLanes;
    for (int32_t g = 0; g < groups; ++g) {
        __m256 a = zero, b = zero, c = zero, d = zero, tx = zero, ty = zero, sum = zero;
        for (uint32_t k = t.groupStart[g]; k < t.groupStart[g + 1]; ++k) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.wideBones.data() + k * kLanes));
            const __m256 w = _mm256_loadu_ps(t.wideWeights.data() + k * kLanes);
            sum = _mm256_add_ps(sum, w);
            a = madd(a, w, _mm256_i32gather_ps(f.m00.data(), s, 4));
            b = madd(b, w, _mm256_i32gather_ps(f.m01.data(), s, 4));
            c = madd(c, w, _mm256_i32gather_ps(f.m10.data(), s, 4));
            d = madd(d, w, _mm256_i32gather_ps(f.m11.data(), s, 4));
            tx = madd(tx, w, _mm256_i32gather_ps(f.m30.data(), s, 4));
            ty = madd(ty, w, _mm256_i32gather_ps(f.m31.data(), s, 4));
        }
        const int32_t base = g * kLanes;
        loadLanes(io, base, in);
        const __m256 px = _mm256_load_ps(in.x);
        const __m256 py = _mm256_load_ps(in.y);
        const __m256 pz = _mm256_load_ps(in.z);
        __m256 x = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, px), _mm256_mul_ps(c, py)), tx);
        __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b, px), _mm256_mul_ps(d, py)), ty);
        __m256 z = _mm256_mul_ps(sum, pz);
        if (rules.restWithoutWeight) {
            const __m256 keep = _mm256_cmp_ps(sum, zero, _CMP_NEQ_UQ);
            x = _mm256_blendv_ps(px, x, keep);
            y = _mm256_blendv_ps(py, y, keep);
            z = _mm256_blendv_ps(pz, z, keep);
        }
        _mm256_store_ps(outLanes.x, x);
        _mm256_store_ps(outLanes.y, y);
        _mm256_store_ps(outLanes.z, z);
        storeLanes(io, rules, base, kLanes, outLanes);
    }
    return groups * kLanes;
}

#endif

// The dual part carries half the translation, so its bound scales with it.
bool isPlanarDq(const dualQuat& q)
{
    const float dualBound = kPlanarEpsilon * (1.f + std::fabs(q.dual.x) + std::fabs(q.dual.y));
    return std::fabs(q.real.x) <= kPlanarEpsilon && std::fabs(q.real.y) <= kPlanarEpsilon &&
           std::fabs(q.dual.z) <= dualBound && std::fabs(q.dual.w) <= dualBound;
}

// Exact: the planar matrix loop relies on these terms summing to exact zeros and ones.
bool isPlanarMatrix(const glm::mat4& m)
{
    return m[0].z == 0.f && m[1].z == 0.f && m[3].z == 0.f && m[2].x == 0.f && m[2].y == 0.f && m[2].z == 1.f;
}

// The frame arrays keep at least one slot: the wide loops read slot 0 for
// padded lanes.
size_t frameSize(size_t slots) { return std::max<size_t>(slots, 1); }

bool useWide(loopKind kind)
{
    return (kind == loopKind::automatic || kind == loopKind::planarWide) && hasWideLoop();
}

} // namespace

bool hasWideLoop()
{
#if VX_SKIN_WIDE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

void influenceTable::clear()
{
    offsets.clear();
    bones.clear();
    weights.clear();
    groupStart.clear();
    wideBones.clear();
    wideWeights.clear();
    slotSources.clear();
}

void influenceTable::build(const std::vector<const std::vector<float>*>& lists, int32_t numPts,
                           bool aboveThreshold, float threshold)
{
    clear();
    numPts = std::max<int32_t>(numPts, 0);
    std::vector<int32_t> slotOf(lists.size(), -1);
    offsets.reserve(static_cast<size_t>(numPts) + 1);
    offsets.push_back(0);
    for (int32_t i = 0; i < numPts; ++i) {
        for (size_t k = 0; k < lists.size(); ++k) {
            const std::vector<float>* list = lists[k];
            const float w = list && static_cast<size_t>(i) < list->size() ? (*list)[i] : 0.f;
            if (aboveThreshold ? !(w > threshold) : w == 0.f)
                continue;
            if (slotOf[k] < 0) {
                slotOf[k] = static_cast<int32_t>(slotSources.size());
                slotSources.push_back(static_cast<int32_t>(k));
            }
            bones.push_back(slotOf[k]);
            weights.push_back(w);
        }
        offsets.push_back(static_cast<uint32_t>(bones.size()));
    }

    const int32_t groups = (numPts + kLanes - 1) / kLanes;
    groupStart.reserve(static_cast<size_t>(groups) + 1);
    groupStart.push_back(0);
    for (int32_t g = 0; g < groups; ++g) {
        uint32_t longest = 0;
        for (int32_t j = g * kLanes; j < std::min(numPts, (g + 1) * kLanes); ++j)
            longest = std::max(longest, offsets[j + 1] - offsets[j]);
        groupStart.push_back(groupStart.back() + longest);
    }
    wideBones.assign(static_cast<size_t>(groupStart.back()) * kLanes, 0);
    wideWeights.assign(wideBones.size(), 0.f);
    for (int32_t i = 0; i < numPts; ++i) {
        const size_t first = static_cast<size_t>(groupStart[i / kLanes]) * kLanes + i % kLanes;
        for (uint32_t k = offsets[i]; k < offsets[i + 1]; ++k) {
            const size_t at = first + static_cast<size_t>(k - offsets[i]) * kLanes;
            wideBones[at] = bones[k];
            wideWeights[at] = weights[k];
        }
    }
}

void boneFrame::loadDqs(const std::vector<meshBone*>& bones, const std::vector<int32_t>& slotSources)
{
    const size_t n = frameSize(slotSources.size());
    dqs.assign(n, dualQuat());
    for (size_t s = 0; s < slotSources.size(); ++s) {
        const meshBone* bone = bones[slotSources[s]];
        if (bone)
            dqs[s] = bone->getWorldDq();
    }
    setDqs(dqs);
}

void boneFrame::setDqs(const std::vector<dualQuat>& all)
{
    const size_t n = frameSize(all.size());
    if (&all != &dqs) {
        dqs = all;
        dqs.resize(n);
    }
    rw.resize(n);
    rz.resize(n);
    dx.resize(n);
    dy.resize(n);
    planarDq = true;
    for (size_t s = 0; s < n; ++s) {
        const dualQuat& q = dqs[s];
        planarDq = planarDq && isPlanarDq(q);
        rw[s] = q.real.w;
        rz[s] = q.real.z;
        dx[s] = q.dual.x;
        dy[s] = q.dual.y;
    }
}

void boneFrame::loadMatrices(const std::vector<meshBone*>& bones, const std::vector<int32_t>& slotSources)
{
    const size_t n = frameSize(slotSources.size());
    mats.assign(n, glm::mat4(0.f));
    for (size_t s = 0; s < slotSources.size(); ++s) {
        const meshBone* bone = bones[slotSources[s]];
        if (bone)
            mats[s] = bone->getWorldDeltaMat();
    }
    setMatrices(mats);
}

void boneFrame::setMatrices(const std::vector<glm::mat4>& all)
{
    const size_t n = frameSize(all.size());
    if (&all != &mats) {
        mats = all;
        mats.resize(n, glm::mat4(0.f));
    }
    m00.resize(n);
    m01.resize(n);
    m10.resize(n);
    m11.resize(n);
    m30.resize(n);
    m31.resize(n);
    planarMat = true;
    for (size_t s = 0; s < n; ++s) {
        const glm::mat4& m = mats[s];
        // A missing bone's all-zero matrix adds nothing, in either loop.
        planarMat = planarMat && (isPlanarMatrix(m) || m == glm::mat4(0.f));
        m00[s] = m[0].x;
        m01[s] = m[0].y;
        m10[s] = m[1].x;
        m11[s] = m[1].y;
        m30[s] = m[3].x;
        m31[s] = m[3].y;
    }
}

void skinDq(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
            loopKind kind)
{
    pointIO clipped = io;
    clipped.numPts = std::min(io.numPts, table.numPts());
    if (!clipped.out || !clipped.rest || clipped.numPts <= 0)
        return;
    if (kind == loopKind::general || !frame.planarDq) {
        dqGeneral(table, frame, clipped, rules);
        return;
    }
    int32_t done = 0;
#if VX_SKIN_WIDE
    if (useWide(kind))
        done = dqPlanarWide(table, frame, clipped, rules);
#endif
    dqPlanar(table, frame, clipped, rules, done);
}

void skinMatrix(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
                loopKind kind)
{
    pointIO clipped = io;
    clipped.numPts = std::min(io.numPts, table.numPts());
    if (!clipped.out || !clipped.rest || clipped.numPts <= 0)
        return;
    if (kind == loopKind::general || !frame.planarMat) {
        matGeneral(table, frame, clipped, rules);
        return;
    }
    int32_t done = 0;
#if VX_SKIN_WIDE
    if (useWide(kind))
        done = matPlanarWide(table, frame, clipped, rules);
#endif
    matPlanar(table, frame, clipped, rules, done);
}

} // namespace meshSkinning

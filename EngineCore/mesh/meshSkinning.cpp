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
    const float* records = f.dqRecords.data();
    for (int32_t i = first; i < io.numPts; ++i) {
        const glm::vec3 p = restPoint(io, i);
        float rw = 0.f, rz = 0.f, dx = 0.f, dy = 0.f, sum = 0.f;
        for (uint32_t k = t.offsets[i]; k < t.offsets[i + 1]; ++k) {
            const float w = t.weights[k];
            const float* r = records + 8 * t.bones[k];
            sum += w;
            rw += w * r[0];
            rz += w * r[1];
            dx += w * r[2];
            dy += w * r[3];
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
            const float* r = f.matRecords.data() + 8 * t.bones[k];
            sum += w;
            a += w * r[0];
            b += w * r[1];
            c += w * r[2];
            d += w * r[3];
            tx += w * r[4];
            ty += w * r[5];
        }
        glm::vec3 q = p;
        if (!rules.restWithoutWeight || sum != 0.f)
            q = glm::vec3((a * p.x + c * p.y) + tx, (b * p.x + d * p.y) + ty, sum * p.z);
        writePoint(io, rules, i, q);
    }
}

#if VX_SKIN_WIDE

// Records are 8 floats per slot: see boneFrame.
constexpr int kRecord = 8;

// In the matrix loop multiplies and adds stay separate (no FMA in its
// target): fusing them would round differently from the scalar loops.
__attribute__((target("avx2"))) inline __m256 madd(__m256 acc, __m256 w, __m256 v)
{
    return _mm256_add_ps(acc, _mm256_mul_ps(w, v));
}

// Rows r[0..8) of an 8x8 block become its columns.
__attribute__((target("avx2"))) inline void transpose8(__m256* r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Blends group g into `comps` sums, one component of the records per
// register: the first `transforms` components, then (record value 1) the
// weight sum, which a dense group adds up from the weights themselves (w * 1
// is w) when `weightSum` asks for it.
template <int transforms, bool weightSum>
__attribute__((target("avx2"), always_inline)) inline void blendGroup(const influenceTable& t, const float* records,
                                                                      int32_t g, int n, __m256* comps)
{
    if (t.groupDense[g]) {
        // A local array, unrolled: the sums stay in registers.
        __m256 acc[transforms];
#pragma GCC unroll 8
        for (int c = 0; c < transforms; ++c)
            acc[c] = _mm256_setzero_ps();
        __m256 sum = _mm256_setzero_ps();
        for (uint32_t e = t.denseStart[g]; e < t.denseStart[g + 1]; ++e) {
            const float* r = records + kRecord * t.denseSlots[e];
            const __m256 w = _mm256_loadu_ps(t.denseWeights.data() + kLanes * e);
            if (weightSum)
                sum = _mm256_add_ps(sum, w);
#pragma GCC unroll 8
            for (int c = 0; c < transforms; ++c)
                acc[c] = madd(acc[c], w, _mm256_broadcast_ss(r + c));
        }
#pragma GCC unroll 8
        for (int c = 0; c < transforms; ++c)
            comps[c] = acc[c];
        comps[transforms] = sum;
        return;
    }
    const int32_t base = g * kLanes;
    const uint32_t* off = t.offsets.data() + base;
    const uint32_t count = off[1] - off[0];
    bool uniform = n == kLanes;
    for (int j = 1; j < kLanes && uniform; ++j)
        uniform = off[j + 1] - off[j] == count;
    if (uniform) {
        // Every point with the same number of pairs: the eight sums advance
        // together, pair k of each point in turn, so that they do not wait on
        // one another.
        __m256 acc[kLanes];
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j)
            acc[j] = _mm256_setzero_ps();
        const float* w = t.weights.data() + off[0];
        const int32_t* b = t.bones.data() + off[0];
        for (uint32_t k = 0; k < count; ++k) {
#pragma GCC unroll 8
            for (int j = 0; j < kLanes; ++j) {
                const uint32_t at = j * count + k;
                acc[j] = madd(acc[j], _mm256_broadcast_ss(w + at), _mm256_loadu_ps(records + kRecord * b[at]));
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j)
            comps[j] = acc[j];
        transpose8(comps);
        return;
    }
    for (int j = 0; j < kLanes; ++j) {
        __m256 acc = _mm256_setzero_ps();
        if (j >= n) {
            comps[j] = acc;
            continue;
        }
        for (uint32_t k = t.offsets[base + j]; k < t.offsets[base + j + 1]; ++k)
            acc = madd(acc, _mm256_broadcast_ss(&t.weights[k]), _mm256_loadu_ps(records + kRecord * t.bones[k]));
        comps[j] = acc;
    }
    transpose8(comps);
}

// Lanes 0.. count - 1 all ones (count clamped to 0..8), the rest zero.
__attribute__((target("avx2"))) inline __m256i firstLanes(int count)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Splits 24 floats of x, y, z triples (the first `floats` of them read, the
// rest zero) into three registers.
__attribute__((target("avx2"))) inline void loadTriples(const float* p, int floats, __m256& x, __m256& y, __m256& z)
{
    __m256 a, b, c;
    if (floats >= 3 * kLanes) {
        a = _mm256_loadu_ps(p);
        b = _mm256_loadu_ps(p + 8);
        c = _mm256_loadu_ps(p + 16);
    } else {
        a = _mm256_maskload_ps(p, firstLanes(floats));
        b = _mm256_maskload_ps(p + 8, firstLanes(floats - 8));
        c = _mm256_maskload_ps(p + 16, firstLanes(floats - 16));
    }
    x = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x92), c, 0x24),
                                 _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    y = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x24), c, 0x49),
                                 _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
    z = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x49), c, 0x92),
                                 _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
}

// Writes the first `floats` of the 24 interleaved floats.
__attribute__((target("avx2"))) inline void storeTriples(float* p, int floats, __m256 x, __m256 y, __m256 z)
{
    const __m256 X = _mm256_permutevar8x32_ps(x, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    const __m256 Y = _mm256_permutevar8x32_ps(y, _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
    const __m256 Z = _mm256_permutevar8x32_ps(z, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    const __m256 a = _mm256_blend_ps(_mm256_blend_ps(X, Y, 0x92), Z, 0x24);
    const __m256 b = _mm256_blend_ps(_mm256_blend_ps(X, Y, 0x24), Z, 0x49);
    const __m256 c = _mm256_blend_ps(_mm256_blend_ps(X, Y, 0x49), Z, 0x92);
    if (floats >= 3 * kLanes) {
        _mm256_storeu_ps(p, a);
        _mm256_storeu_ps(p + 8, b);
        _mm256_storeu_ps(p + 16, c);
    } else {
        _mm256_maskstore_ps(p, firstLanes(floats), a);
        _mm256_maskstore_ps(p + 8, firstLanes(floats - 8), b);
        _mm256_maskstore_ps(p + 16, firstLanes(floats - 16), c);
    }
}

// Adds `pairs` (x, y) pairs from v + base to the first lanes of x and y.
// Lanes past them are left as they are, not given +0 (which would turn -0
// into +0).
__attribute__((target("avx2"))) inline void addPairs(const glm::vec2* v, int32_t base, int pairs, __m256& x,
                                                     __m256& y)
{
    if (pairs <= 0)
        return;
    const float* p = &v[base].x;
    __m256 a, b;
    if (pairs >= kLanes) {
        a = _mm256_loadu_ps(p);
        b = _mm256_loadu_ps(p + 8);
    } else {
        a = _mm256_maskload_ps(p, firstLanes(2 * pairs));
        b = _mm256_maskload_ps(p + 8, firstLanes(2 * pairs - 8));
    }
    const __m256 px = _mm256_castpd_ps(
        _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 py = _mm256_castpd_ps(
        _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
    if (pairs >= kLanes) {
        x = _mm256_add_ps(x, px);
        y = _mm256_add_ps(y, py);
    } else {
        const __m256 lanes = _mm256_castsi256_ps(firstLanes(pairs));
        x = _mm256_blendv_ps(x, _mm256_add_ps(x, px), lanes);
        y = _mm256_blendv_ps(y, _mm256_add_ps(y, py), lanes);
    }
}

// The group's n points with their local displacements; lanes past n are zero.
__attribute__((target("avx2"), always_inline)) inline void loadGroup(const pointIO& io, int32_t base, int n,
                                                                     __m256& x, __m256& y, __m256& z)
{
    loadTriples(io.rest + 3 * base, 3 * n, x, y, z);
    addPairs(io.local, base, std::min(n, io.localCount - base), x, y);
}

// Writes the group's n points, post displacements added.
__attribute__((target("avx2"), always_inline)) inline void storeGroup(const pointIO& io, const blendRules& rules,
                                                                      int32_t base, int n, __m256 x, __m256 y,
                                                                      __m256 z)
{
    if (rules.unitZ)
        z = _mm256_set1_ps(1.f);
    addPairs(io.post, base, std::min(n, io.postCount - base), x, y);
    storeTriples(io.out + 3 * base, 3 * n, x, y, z);
}

// Dense groups g and g + 1 with as many bones each, blended side by side:
// two independent chains of sums keep the adders busy. Each lane sums in the
// order blendGroup does. When both groups blend the same bones (`shared`),
// each bone's components are read once for both.
template <int transforms, bool weightSum, bool shared>
__attribute__((target("avx2"), always_inline)) inline void blendDensePair(const influenceTable& t, const float* records,
                                                                          int32_t g, __m256* comps0, __m256* comps1)
{
    __m256 acc0[transforms], acc1[transforms];
#pragma GCC unroll 8
    for (int c = 0; c < transforms; ++c)
        acc0[c] = acc1[c] = _mm256_setzero_ps();
    __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
    const uint32_t first0 = t.denseStart[g], first1 = t.denseStart[g + 1];
    const uint32_t count = first1 - first0;
    const int32_t* slots = t.denseSlots.data();
    const float* weights = t.denseWeights.data();
    for (uint32_t k = 0; k < count; ++k) {
        const float* r0 = records + kRecord * slots[first0 + k];
        const float* r1 = shared ? r0 : records + kRecord * slots[first1 + k];
        const __m256 w0 = _mm256_loadu_ps(weights + kLanes * (first0 + k));
        const __m256 w1 = _mm256_loadu_ps(weights + kLanes * (first1 + k));
        if (weightSum) {
            sum0 = _mm256_add_ps(sum0, w0);
            sum1 = _mm256_add_ps(sum1, w1);
        }
#pragma GCC unroll 8
        for (int c = 0; c < transforms; ++c) {
            const __m256 v0 = _mm256_broadcast_ss(r0 + c);
            acc0[c] = madd(acc0[c], w0, v0);
            acc1[c] = madd(acc1[c], w1, shared ? v0 : _mm256_broadcast_ss(r1 + c));
        }
    }
#pragma GCC unroll 8
    for (int c = 0; c < transforms; ++c) {
        comps0[c] = acc0[c];
        comps1[c] = acc1[c];
    }
    comps0[transforms] = sum0;
    comps1[transforms] = sum1;
}

// Whether groups g and g + 1 can go through blendDensePair.
inline bool densePair(const influenceTable& t, int32_t g, int32_t groups)
{
    return g + 1 < groups && t.groupDense[g] && t.groupDense[g + 1] &&
           t.denseStart[g + 1] - t.denseStart[g] == t.denseStart[g + 2] - t.denseStart[g + 1];
}

// Moves group g's points by their blended dual quaternions c (rw, rz, dx, dy,
// weight sum). Normalising the blend by 1 / |r| scales every term of the
// planar transform by two normalised components, so the point needs only
// s = 2 / |r|^2, and that from a reciprocal estimate refined by one Newton
// step (about 1e-7 relative), not a square root and a division:
//   x' = x + s (rw dx - rz (dy + rw y + rz x))
//   y' = y + s (rz (rw x - rz y + dx) + rw dy)
// With `unitZ` the rest z is not even unpacked.
template <bool restWithoutWeight>
__attribute__((target("avx2,fma"), always_inline)) inline void moveDqGroup(const __m256* c, __m256 px, __m256 py,
                                                                           __m256& x, __m256& y)
{
    const __m256 one = _mm256_set1_ps(1.f);
    const __m256 rw = c[0], rz = c[1], dx = c[2], dy = c[3], sum = c[4];
    const __m256 len2 = _mm256_fmadd_ps(rz, rz, _mm256_mul_ps(rw, rw));
    __m256 keep = _mm256_cmp_ps(len2, _mm256_set1_ps(kMinBlendLength2), _CMP_GT_OQ);
    if (restWithoutWeight)
        keep = _mm256_and_ps(keep, _mm256_cmp_ps(sum, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    // Lanes that keep their rest point take a harmless 1.
    const __m256 d = _mm256_blendv_ps(one, len2, keep);
    const __m256 r0 = _mm256_rcp_ps(d);
    const __m256 inv = _mm256_fmadd_ps(r0, _mm256_fnmadd_ps(d, r0, one), r0);
    const __m256 s = _mm256_add_ps(inv, inv);
    const __m256 u = _mm256_add_ps(dy, _mm256_fmadd_ps(rw, py, _mm256_mul_ps(rz, px)));
    const __m256 v = _mm256_add_ps(dx, _mm256_fmsub_ps(rw, px, _mm256_mul_ps(rz, py)));
    const __m256 ex = _mm256_fnmadd_ps(rz, u, _mm256_mul_ps(rw, dx));
    const __m256 ey = _mm256_fmadd_ps(rz, v, _mm256_mul_ps(rw, dy));
    x = _mm256_blendv_ps(px, _mm256_fmadd_ps(s, ex, px), keep);
    y = _mm256_blendv_ps(py, _mm256_fmadd_ps(s, ey, py), keep);
}

template <bool restWithoutWeight, bool unitZ>
__attribute__((target("avx2,fma"), always_inline)) inline void finishDqGroup(const pointIO& io,
                                                                             const blendRules& rules, int32_t g,
                                                                             const __m256* c)
{
    const int32_t base = g * kLanes;
    const int n = std::min<int32_t>(kLanes, io.numPts - base);
    __m256 px, py, pz, x, y;
    loadGroup(io, base, n, px, py, pz);
    moveDqGroup<restWithoutWeight>(c, px, py, x, y);
    storeGroup(io, rules, base, n, x, y, unitZ ? _mm256_set1_ps(1.f) : pz);
}

// hi * a + lo * b with the products rounded before the sum, as the blend of
// two stored poses computes it: the empty asm keeps the compiler from fusing
// them into a multiply-add in this FMA-enabled code.
__attribute__((target("avx2"), always_inline)) inline __m256 mixUnfused(__m256 hi, __m256 a, __m256 lo, __m256 b)
{
    __m256 p = _mm256_mul_ps(hi, a);
    __m256 q = _mm256_mul_ps(lo, b);
    asm("" : "+x"(p), "+x"(q));
    return _mm256_add_ps(p, q);
}

// Group g posed by both blends (cFirst, cSecond) from the same rest points,
// then the two poses mixed: second * a + first * b.
template <bool restWithoutWeight, bool unitZ>
__attribute__((target("avx2,fma"), always_inline)) inline void finishDqBlendedGroup(const pointIO& io,
                                                                                    const blendRules& rules,
                                                                                    int32_t g, const __m256* cFirst,
                                                                                    const __m256* cSecond, __m256 a,
                                                                                    __m256 b)
{
    const int32_t base = g * kLanes;
    const int n = std::min<int32_t>(kLanes, io.numPts - base);
    __m256 px, py, pz, x0, y0, x1, y1;
    loadGroup(io, base, n, px, py, pz);
    moveDqGroup<restWithoutWeight>(cFirst, px, py, x0, y0);
    moveDqGroup<restWithoutWeight>(cSecond, px, py, x1, y1);
    const __m256 z = unitZ ? _mm256_set1_ps(1.f) : pz;
    storeGroup(io, rules, base, n, mixUnfused(x1, a, x0, b), mixUnfused(y1, a, y0, b), mixUnfused(z, a, z, b));
}

// Compiled with FMA: the blends' multiplies and adds fuse here (and only
// here; the matrix loop keeps them apart).
template <bool restWithoutWeight, bool unitZ>
__attribute__((target("avx2,fma"))) void dqPlanarWideLoop(const influenceTable& t, const boneFrame& f,
                                                          const pointIO& io, const blendRules& rules)
{
    const int32_t groups = (io.numPts + kLanes - 1) / kLanes;
    const float* records = f.dqRecords.data();
    for (int32_t g = 0; g < groups;) {
        if (densePair(t, g, groups)) {
            __m256 c0[5], c1[5];
            if (t.denseSharesNext[g])
                blendDensePair<4, restWithoutWeight, true>(t, records, g, c0, c1);
            else
                blendDensePair<4, restWithoutWeight, false>(t, records, g, c0, c1);
            finishDqGroup<restWithoutWeight, unitZ>(io, rules, g, c0);
            finishDqGroup<restWithoutWeight, unitZ>(io, rules, g + 1, c1);
            g += 2;
            continue;
        }
        __m256 c[kLanes];
        blendGroup<4, restWithoutWeight>(t, records, g, std::min<int32_t>(kLanes, io.numPts - g * kLanes), c);
        finishDqGroup<restWithoutWeight, unitZ>(io, rules, g, c);
        ++g;
    }
}

// The two frames' blends share the table's reads: both run per group while
// its weights and slots are in cache.
template <bool restWithoutWeight, bool unitZ>
__attribute__((target("avx2,fma"))) void dqBlendedWideLoop(const influenceTable& t, const boneFrame& first,
                                                           const boneFrame& second, float mix, const pointIO& io,
                                                           const blendRules& rules)
{
    const int32_t groups = (io.numPts + kLanes - 1) / kLanes;
    const float* records0 = first.dqRecords.data();
    const float* records1 = second.dqRecords.data();
    const __m256 a = _mm256_set1_ps(mix);
    const __m256 b = _mm256_set1_ps(1.f - mix);
    for (int32_t g = 0; g < groups;) {
        if (densePair(t, g, groups)) {
            __m256 c0[5], c1[5], d0[5], d1[5];
            if (t.denseSharesNext[g]) {
                blendDensePair<4, restWithoutWeight, true>(t, records0, g, c0, c1);
                blendDensePair<4, restWithoutWeight, true>(t, records1, g, d0, d1);
            } else {
                blendDensePair<4, restWithoutWeight, false>(t, records0, g, c0, c1);
                blendDensePair<4, restWithoutWeight, false>(t, records1, g, d0, d1);
            }
            finishDqBlendedGroup<restWithoutWeight, unitZ>(io, rules, g, c0, d0, a, b);
            finishDqBlendedGroup<restWithoutWeight, unitZ>(io, rules, g + 1, c1, d1, a, b);
            g += 2;
            continue;
        }
        __m256 c[kLanes], d[kLanes];
        const int n = std::min<int32_t>(kLanes, io.numPts - g * kLanes);
        blendGroup<4, restWithoutWeight>(t, records0, g, n, c);
        blendGroup<4, restWithoutWeight>(t, records1, g, n, d);
        finishDqBlendedGroup<restWithoutWeight, unitZ>(io, rules, g, c, d, a, b);
        ++g;
    }
}

__attribute__((target("avx2,fma"))) void dqBlendedWide(const influenceTable& t, const boneFrame& first,
                                                       const boneFrame& second, float mix, const pointIO& io,
                                                       const blendRules& rules)
{
    if (rules.restWithoutWeight)
        rules.unitZ ? dqBlendedWideLoop<true, true>(t, first, second, mix, io, rules)
                    : dqBlendedWideLoop<true, false>(t, first, second, mix, io, rules);
    else
        rules.unitZ ? dqBlendedWideLoop<false, true>(t, first, second, mix, io, rules)
                    : dqBlendedWideLoop<false, false>(t, first, second, mix, io, rules);
}

// out[i] = second[i] * t + first[i] * (1 - t), eight at a time; no
// multiply-add in this target, so the same bits as the scalar form.
__attribute__((target("avx2"))) void blendPointsWide(float* out, const float* first, const float* second,
                                                     size_t count, float t)
{
    const __m256 a = _mm256_set1_ps(t);
    const __m256 b = _mm256_set1_ps(1.f - t);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 hi = _mm256_mul_ps(_mm256_loadu_ps(second + i), a);
        const __m256 lo = _mm256_mul_ps(_mm256_loadu_ps(first + i), b);
        _mm256_storeu_ps(out + i, _mm256_add_ps(hi, lo));
    }
    const float s = 1.f - t;
    for (; i < count; ++i)
        out[i] = second[i] * t + first[i] * s;
}

__attribute__((target("avx2,fma"))) int32_t dqPlanarWide(const influenceTable& t, const boneFrame& f,
                                                         const pointIO& io, const blendRules& rules)
{
    if (rules.restWithoutWeight)
        rules.unitZ ? dqPlanarWideLoop<true, true>(t, f, io, rules) : dqPlanarWideLoop<true, false>(t, f, io, rules);
    else
        rules.unitZ ? dqPlanarWideLoop<false, true>(t, f, io, rules) : dqPlanarWideLoop<false, false>(t, f, io, rules);
    return io.numPts;
}

__attribute__((target("avx2"))) int32_t matPlanarWide(const influenceTable& t, const boneFrame& f,
                                                      const pointIO& io, const blendRules& rules)
{
    const int32_t groups = (io.numPts + kLanes - 1) / kLanes;
    const __m256 zero = _mm256_setzero_ps();
    const float* records = f.matRecords.data();
    for (int32_t g = 0; g < groups; ++g) {
        __m256 c[kLanes];
        const int32_t base = g * kLanes;
        const int n = std::min<int32_t>(kLanes, io.numPts - base);
        blendGroup<6, true>(t, records, g, n, c);
        const __m256 sum = c[6];
        __m256 px, py, pz;
        loadGroup(io, base, n, px, py, pz);
        __m256 x = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[0], px), _mm256_mul_ps(c[2], py)), c[4]);
        __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[1], px), _mm256_mul_ps(c[3], py)), c[5]);
        __m256 z = _mm256_mul_ps(sum, pz);
        if (rules.restWithoutWeight) {
            const __m256 keep = _mm256_cmp_ps(sum, zero, _CMP_NEQ_UQ);
            x = _mm256_blendv_ps(px, x, keep);
            y = _mm256_blendv_ps(py, y, keep);
            z = _mm256_blendv_ps(pz, z, keep);
        }
        storeGroup(io, rules, base, n, x, y, z);
    }
    return io.numPts;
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
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return wide;
#else
    return false;
#endif
}

void influenceTable::clear()
{
    offsets.clear();
    bones.clear();
    weights.clear();
    groupDense.clear();
    denseSharesNext.clear();
    denseStart.clear();
    denseSlots.clear();
    denseWeights.clear();
    slotSources.clear();
}

void influenceTable::build(const std::vector<const std::vector<float>*>& lists, int32_t numPts,
                           bool aboveThreshold, float threshold)
{
    clear();
    numPts = std::max<int32_t>(numPts, 0);
    auto weightAt = [&](size_t k, int32_t i) {
        const std::vector<float>* list = lists[k];
        return list && static_cast<size_t>(i) < list->size() ? (*list)[i] : 0.f;
    };
    auto takes = [&](float w) { return aboveThreshold ? w > threshold : w != 0.f; };

    std::vector<int32_t> slotOf(lists.size(), -1);
    for (size_t k = 0; k < lists.size(); ++k) {
        for (int32_t i = 0; i < numPts && slotOf[k] < 0; ++i) {
            if (takes(weightAt(k, i))) {
                slotOf[k] = static_cast<int32_t>(slotSources.size());
                slotSources.push_back(static_cast<int32_t>(k));
            }
        }
    }
    offsets.reserve(static_cast<size_t>(numPts) + 1);
    offsets.push_back(0);
    for (int32_t i = 0; i < numPts; ++i) {
        for (size_t k = 0; k < lists.size(); ++k) {
            const float w = weightAt(k, i);
            if (!takes(w))
                continue;
            bones.push_back(slotOf[k]);
            weights.push_back(w);
        }
        offsets.push_back(static_cast<uint32_t>(bones.size()));
    }

    // A dense group costs about 14 operations per bone it shares, a point-by-
    // point one about 5 per pair.
    const int32_t groups = (numPts + kLanes - 1) / kLanes;
    groupDense.assign(static_cast<size_t>(groups), 0);
    denseStart.assign(1, 0);
    std::vector<int32_t> seen(slotSources.size(), -1);
    std::vector<int32_t> shared;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t base = g * kLanes;
        const int32_t end = std::min(numPts, base + kLanes);
        shared.clear();
        for (uint32_t k = offsets[base]; k < offsets[end]; ++k) {
            if (seen[bones[k]] != g) {
                seen[bones[k]] = g;
                shared.push_back(bones[k]);
            }
        }
        const uint32_t pairs = offsets[end] - offsets[base];
        if (14 * shared.size() <= 5 * pairs) {
            groupDense[g] = 1;
            std::sort(shared.begin(), shared.end());
            const size_t first = denseSlots.size();
            denseSlots.insert(denseSlots.end(), shared.begin(), shared.end());
            denseWeights.resize(denseSlots.size() * kLanes, 0.f);
            for (int j = 0; j < end - base; ++j) {
                for (uint32_t k = offsets[base + j]; k < offsets[base + j + 1]; ++k) {
                    const size_t e = first + (std::lower_bound(shared.begin(), shared.end(), bones[k]) - shared.begin());
                    denseWeights[e * kLanes + j] = weights[k];
                }
            }
        }
        denseStart.push_back(static_cast<uint32_t>(denseSlots.size()));
    }
    denseSharesNext.assign(static_cast<size_t>(groups), 0);
    for (int32_t g = 0; g + 1 < groups; ++g) {
        const auto first = denseSlots.begin();
        denseSharesNext[g] = groupDense[g] && groupDense[g + 1] &&
                             std::equal(first + denseStart[g], first + denseStart[g + 1], first + denseStart[g + 1],
                                        first + denseStart[g + 2]);
    }
}

void boneFrame::loadDqs(const std::vector<meshBone*>& bones, const std::vector<int32_t>& slotSources)
{
    const size_t n = frameSize(slotSources.size());
    dqs.resize(n);
    for (size_t s = 0; s < n; ++s) {
        const meshBone* bone = s < slotSources.size() ? bones[slotSources[s]] : nullptr;
        dqs[s] = bone ? bone->getWorldDq() : dualQuat();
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
    dqRecords.resize(n * 8);
    bool planar = true;
    bool finite = true;
    float* r = dqRecords.data();
    for (size_t s = 0; s < n; ++s, r += 8) {
        const dualQuat& q = dqs[s];
        planar = planar && isPlanarDq(q);
        r[0] = q.real.w;
        r[1] = q.real.z;
        r[2] = q.dual.x;
        r[3] = q.dual.y;
        r[4] = 1.f;
        r[5] = r[6] = r[7] = 0.f;
        // A finite sum has finite terms (inf - inf is NaN); a sum that
        // overflows only sends the frame to the scalar loop.
        finite = finite && std::isfinite(r[0] + r[1] + r[2] + r[3]);
    }
    planarDq = planar;
    finiteDq = finite;
}

void boneFrame::loadMatrices(const std::vector<meshBone*>& bones, const std::vector<int32_t>& slotSources)
{
    mats.resize(frameSize(slotSources.size()));
    for (size_t s = 0; s < slotSources.size(); ++s) {
        const meshBone* bone = bones[slotSources[s]];
        mats[s] = bone ? bone->getWorldDeltaMat() : glm::mat4(0.f);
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
    matRecords.resize(n * 8);
    planarMat = true;
    finiteMat = true;
    for (size_t s = 0; s < n; ++s) {
        const glm::mat4& m = mats[s];
        // A missing bone's all-zero matrix adds nothing, in either loop.
        planarMat = planarMat && (isPlanarMatrix(m) || m == glm::mat4(0.f));
        float* r = &matRecords[8 * s];
        r[0] = m[0].x;
        r[1] = m[0].y;
        r[2] = m[1].x;
        r[3] = m[1].y;
        r[4] = m[3].x;
        r[5] = m[3].y;
        r[6] = 1.f;
        r[7] = 0.f;
        for (int c = 0; c < 6; ++c)
            finiteMat = finiteMat && std::isfinite(r[c]);
    }
}

namespace {

// The general loop when asked for or when a bone is not planar; else the
// eight-wide loop where it runs (and the frame is finite), the scalar planar
// loop for what is left.
using loopFn = void (*)(const influenceTable&, const boneFrame&, const pointIO&, const blendRules&);
using planarFn = void (*)(const influenceTable&, const boneFrame&, const pointIO&, const blendRules&, int32_t);
using wideFn = int32_t (*)(const influenceTable&, const boneFrame&, const pointIO&, const blendRules&);

void runLoops(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
              loopKind kind, bool planar, bool finite, loopFn general, planarFn scalar, wideFn wide)
{
    pointIO clipped = io;
    clipped.numPts = std::min(io.numPts, table.numPts());
    if (!clipped.out || !clipped.rest || clipped.numPts <= 0)
        return;
    if (kind == loopKind::general || !planar) {
        general(table, frame, clipped, rules);
        return;
    }
    int32_t done = 0;
    if (wide && useWide(kind) && finite)
        done = wide(table, frame, clipped, rules);
    scalar(table, frame, clipped, rules, done);
}

} // namespace

void skinDq(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
            loopKind kind)
{
#if VX_SKIN_WIDE
    wideFn wide = dqPlanarWide;
#else
    wideFn wide = nullptr;
#endif
    runLoops(table, frame, io, rules, kind, frame.planarDq, frame.finiteDq, dqGeneral, dqPlanar, wide);
}

void skinMatrix(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
                loopKind kind)
{
#if VX_SKIN_WIDE
    wideFn wide = matPlanarWide;
#else
    wideFn wide = nullptr;
#endif
    runLoops(table, frame, io, rules, kind, frame.planarMat, frame.finiteMat, matGeneral, matPlanar, wide);
}

bool skinDqBlended(const influenceTable& table, const boneFrame& first, const boneFrame& second, float t,
                   const pointIO& io, const blendRules& rules)
{
#if VX_SKIN_WIDE
    pointIO clipped = io;
    clipped.numPts = std::min(io.numPts, table.numPts());
    const bool displaced = (io.local && io.localCount > 0) || (io.post && io.postCount > 0);
    if (displaced || !hasWideLoop() || !first.planarDq || !second.planarDq || !first.finiteDq || !second.finiteDq)
        return false;
    if (!clipped.out || !clipped.rest || clipped.numPts <= 0)
        return true;
    dqBlendedWide(table, first, second, t, clipped, rules);
    return true;
#else
    (void)table, (void)first, (void)second, (void)t, (void)io, (void)rules;
    return false;
#endif
}

void blendPoints(float* out, const float* first, const float* second, size_t count, float t)
{
#if VX_SKIN_WIDE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        blendPointsWide(out, first, second, count, t);
        return;
    }
#endif
    const float s = 1.f - t;
    for (size_t i = 0; i < count; ++i)
        out[i] = second[i] * t + first[i] * s;
}

} // namespace meshSkinning

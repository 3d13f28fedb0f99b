#pragma once
// The skinning loop in its hot-loop form, shared by the regions the editor
// poses, the bake and the player.
//
// Inputs are flat: an influenceTable built once per weight or bone-set change
// (per point a run of (bone slot, weight) pairs in one contiguous array), and
// a boneFrame loaded once per frame (one transform per bone slot). Bones of a
// character turn about z and move in x and y; for those the loops blend four
// numbers per influence (dual quaternion) or six (2x3 matrix) and process
// eight points at a time where the processor has AVX2 and FMA. Anything that
// is not planar goes through the general 3D loop, which sums the same
// influences in the same order.
//
// For exactly planar bones the scalar planar loops, and the eight-wide matrix
// loop, give the general loop's result bit for bit: every product and sum of
// the general loop that is not identically zero is computed in the same order,
// and no multiply-add is fused. The eight-wide dual-quaternion loop fuses its
// multiply-adds and normalises through a refined reciprocal: it agrees with
// them to about 1e-6 relative, as do nearly planar bones (see kPlanarEpsilon).

#include "EngineCore/mesh/dualQuat.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class meshBone;

namespace meshSkinning {

// Bones whose dual quaternion has x/y rotation parts below this (and z/w dual
// parts below it relative to the x/y ones), or whose matrix leaves z alone
// exactly, take the planar loops.
constexpr float kPlanarEpsilon = 1e-6f;

struct influenceTable {
    // Point i blends pairs [offsets[i], offsets[i + 1]); offsets has numPts + 1 entries.
    std::vector<uint32_t> offsets;
    std::vector<int32_t> bones;  // slot into the boneFrame
    std::vector<float> weights;

    // Groups of eight points (point i in group i / 8, the last one possibly
    // short) that the eight-wide loop blends densely: the group's bones
    // (slots, ascending) each with one weight per lane, 0 for the points that
    // do not take it. Chosen where a group shares few bones; the other groups
    // blend point by point. Group g's entries are [denseStart[g],
    // denseStart[g + 1]) of denseSlots, and weights at 8 * entry + lane of
    // denseWeights.
    std::vector<uint8_t> groupDense;
    // 1 where dense group g and dense group g + 1 blend the same slots.
    std::vector<uint8_t> denseSharesNext;
    std::vector<uint32_t> denseStart;  // groups + 1 entries
    std::vector<int32_t> denseSlots;
    std::vector<float> denseWeights;

    // The bone slots the pairs refer to, as positions in the list build() was
    // given; ascending, so slot order is list order.
    std::vector<int32_t> slotSources;

    int32_t numPts() const { return offsets.empty() ? 0 : static_cast<int32_t>(offsets.size()) - 1; }
    size_t numSlots() const { return slotSources.size(); }
    void clear();

    // lists[k] is bone k's weight list (null or short: weight 0 where it does
    // not reach). A point takes bone k when its weight is above `threshold`
    // (aboveThreshold) or not zero (otherwise), in the order of `lists`. Only
    // bones some point takes get a slot. Adding a zero-weight term leaves a
    // finite sum bit for bit as it is, which lets dense groups keep each
    // point's order of terms.
    void build(const std::vector<const std::vector<float>*>& lists, int32_t numPts, bool aboveThreshold,
               float threshold);
};

// One frame's transforms, one per slot of an influenceTable.
struct boneFrame {
    // Per slot, 8 floats: planar dual quaternions as (real w, real z, dual x,
    // dual y, 1, 0, 0, 0), planar matrices as (m00, m01, m10, m11, m30, m31,
    // 1, 0) for x' = m00 x + m10 y + m30, y' = m01 x + m11 y + m31. The 1 sums
    // the weights along with the transforms.
    std::vector<float> dqRecords, matRecords;
    std::vector<dualQuat> dqs;
    std::vector<glm::mat4> mats;
    bool planarDq = true;
    bool planarMat = true;
    // Every value finite: dense groups multiply every bone by the lanes' zero weights.
    bool finiteDq = true;
    bool finiteMat = true;

    // A null bone weighs nothing (zero transform).
    void loadDqs(const std::vector<meshBone*>& bones, const std::vector<int32_t>& slotSources);
    void loadMatrices(const std::vector<meshBone*>& bones, const std::vector<int32_t>& slotSources);
    void setDqs(const std::vector<dualQuat>& all);
    void setMatrices(const std::vector<glm::mat4>& all);
};

struct pointIO {
    const float* rest = nullptr;           // 3 floats per point
    const glm::vec2* local = nullptr;      // added to rest x/y before skinning
    int32_t localCount = 0;
    const glm::vec2* post = nullptr;       // added to the skinned x/y
    int32_t postCount = 0;
    float* out = nullptr;                  // 3 floats per point
    int32_t numPts = 0;                    // at most the table's
};

struct blendRules {
    // A point whose weights sum to exactly 0 keeps its rest position.
    bool restWithoutWeight = false;
    // Write z = 1 instead of the skinned z.
    bool unitZ = false;
};

enum class loopKind {
    automatic,  // planar wide where possible, else planar, else general
    general,
    planar,     // scalar planar loop; falls back to general when not planar
    planarWide, // AVX2 planar loop; falls back to planar without AVX2 and FMA
};

bool hasWideLoop();

// Dual-quaternion skinning: blended, normalised when the blended rotation has
// a length, else the point keeps its rest position.
void skinDq(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
            loopKind kind = loopKind::automatic);
// Matrix skinning: the weighted sum of the bones' matrices times the point.
void skinMatrix(const influenceTable& table, const boneFrame& frame, const pointIO& io, const blendRules& rules,
                loopKind kind = loopKind::automatic);

// Two poses of the same points mixed: out = second pose * t + first pose *
// (1 - t) per float, each pose exactly what skinDq's eight-wide loop gives
// for its frame, the mix rounded as blendPoints rounds it. The table is read
// once for both frames. Returns false, writing nothing, where that loop does
// not run (no AVX2 and FMA, a frame not planar or not finite) or
// displacements are asked for: the caller then skins each frame on its own
// and blends the two with blendPoints.
bool skinDqBlended(const influenceTable& table, const boneFrame& first, const boneFrame& second, float t,
                   const pointIO& io, const blendRules& rules);

// out[i] = second[i] * t + first[i] * (1 - t), each product rounded before
// the sum (no fused multiply-add), eight at a time where AVX2 runs.
void blendPoints(float* out, const float* first, const float* second, size_t count, float t);

} // namespace meshSkinning

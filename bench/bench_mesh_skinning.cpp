// Skinning, on one core, side by side with the loops it replaced.
//
// Character: 60 bones in 6 chains of 10, 30 regions over 5,000 points (29 of
// 130, one of 1,230), each
// point with 4 influences (weights 0.4, 0.3, 0.2 and 0.1 in a random order,
// all above the fast routine's 0.05 cut) from 6 neighbouring bones of its
// region's chain. One region: the same skeleton, one region of 2k to 1M points
// whose 4 influences are any 4 of the 60 bones.
//
// "before" runs the point-by-point loops kept below as they were: the fast
// loop reading each point's 4 weights out of a 60-float row, and the full loop
// blending blocks of 256 points bone by bone. "after" runs the regions' own
// poseFastFinalPts / poseFinalPts. The "loops" benchmarks run the fast
// character through each loop of meshSkinning: general (3D dual quaternions),
// planar scalar and planar eight-wide (AVX2). Figures are ns_per_point.

#include "EngineCore/mesh/meshBone.h"
#include "bench/benchChainRig.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshSkinning.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using benchrig::kChainLength;
using benchrig::kChains;

// A homogeneous 2D point with z = 0 and w = 1.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// ---- The loops as they were ------------------------------------------------------

float realLength2(const dualQuat& dq)
{
    // The squared length of the real part; the skinning loops below use it to skip normalising a
    // near-zero sum, which leaves the point at rest.
    return dq.real.x * dq.real.x + dq.real.y * dq.real.y + dq.real.z * dq.real.z + dq.real.w * dq.real.w;
}

// Copies the world dual quaternion of each fast bone into a thread-local array, using an
// identity-constructed dualQuat where a slot is null. Each point then sums its bones' quaternions,
// weighted by the bone's column in the point's fast weight row. numPts is clamped to the number of
// relevant-bone rows, so no row past the table is read.
void fastBefore(const meshRenderRegion& region, float* output)
{
    const std::vector<meshBone*>& fastBones = region.getFastBones();
    thread_local std::vector<dualQuat> fastBoneDqs;
    fastBoneDqs.resize(fastBones.size());
    for (size_t k = 0; k < fastBones.size(); ++k)
        fastBoneDqs[k] = fastBones[k] ? fastBones[k]->getWorldDq() : dualQuat();
    const int numPts = std::min(region.getNumPts(), static_cast<int>(region.getRelevantBones().size()));
    const float* rest = region.getRestPts();
    const dualQuat* dqs = fastBoneDqs.data();
    for (int i = 0; i < numPts; ++i) {
        glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
        const std::vector<int32_t>& bones = region.getRelevantBones()[i];
        const float* pointWeights = region.getFastPointWeights()[i].data();
        dualQuat acc;
        // k is both the slot in dqs and the column in the point's weight row.
        for (int32_t k : bones) {
            float w = pointWeights[k];
            dualQuat::addScaled(acc, dqs[k], w, w);
        }
        glm::vec3 q = p;
        if (realLength2(acc) > 1e-20f) {
            dualQuat::normalize(acc);
            q = dualQuat::transformPoint(acc, p);
        }
        output[3 * i] = q.x;
        output[3 * i + 1] = q.y;
        output[3 * i + 2] = 1.f;
    }
}

// Branch-free: every index is written, but used only advances on a non-zero weight, so out needs
// one spare slot past n. For w = {0, 0.3, 0, 0.2}, out begins {1, 3} and 2 is returned.
int gatherNonZero(const float* w, int n, int* out)
{
    int used = 0;
    for (int j = 0; j < n; ++j) {
        out[used] = j;
        used += w[j] != 0.f;
    }
    return used;
}

// A bone's weight list as a raw pointer and length.
struct fullSkinBone {
    const float* weights;
    size_t count;
    const meshBone* bone;
};

// Keeps only bones that have a non-empty weight list. Points are then handled in blocks of 256:
// every bone adds its non-zero weights into the per-point sums and accumulators of the block,
// either dual quaternions or delta matrices, and each point of the block is finished at the end.
void fullBefore(const meshRenderRegion& region, const std::map<std::string, std::vector<float>>& weights,
                const meshBoneMap& bonesMap, bool useDq, float* output)
{
    const int numPts = region.getNumPts();
    const float* rest = region.getRestPts();
    thread_local std::vector<fullSkinBone> fullSkinBones;
    fullSkinBones.clear();
    for (const auto& entry : bonesMap) {
        if (!entry.second)
            continue;
        auto it = weights.find(entry.first);
        if (it == weights.end() || it->second.empty())
            continue;
        fullSkinBones.push_back({it->second.data(), it->second.size(), entry.second});
    }
    constexpr int kBlock = 256;
    thread_local std::vector<dualQuat> dqScratch(kBlock);
    thread_local std::vector<glm::mat4> matScratch(kBlock);
    thread_local std::vector<float> sumScratch(kBlock);
    thread_local std::vector<int> usedScratch(kBlock + 4);
    dualQuat* dqAcc = dqScratch.data();
    glm::mat4* matAcc = matScratch.data();
    float* weightSums = sumScratch.data();
    int* usedPts = usedScratch.data();
    for (int base = 0; base < numPts; base += kBlock) {
        // The last block is short: 5,000 points give 19 full blocks (up to 4,864) and a final
        // block of 136.
        const int count = std::min(kBlock, numPts - base);
        std::fill(weightSums, weightSums + count, 0.f);
        if (useDq)
            std::fill(dqAcc, dqAcc + count, dualQuat());
        else
            std::fill(matAcc, matAcc + count, glm::mat4(0.f));
        for (const fullSkinBone& b : fullSkinBones) {
            // A weight list may be shorter than the region. With 300 weights, the block at 256
            // reads only 44 of them, and the blocks after it skip this bone.
            const size_t end = std::min(b.count, static_cast<size_t>(base + count));
            if (end <= static_cast<size_t>(base))
                continue;
            const float* blockWeights = b.weights + base;
            const int used = gatherNonZero(blockWeights, static_cast<int>(end) - base, usedPts);
            if (useDq) {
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
            glm::vec3 q = p;
            // A point with no weight at all keeps its rest position.
            if (weightSums[j] != 0.f) {
                if (useDq) {
                    dualQuat& acc = dqAcc[j];
                    if (realLength2(acc) > 1e-20f) {
                        dualQuat::normalize(acc);
                        q = dualQuat::transformPoint(acc, p);
                    }
                } else {
                    // The summed matrix is applied to the point as it is.
                    q = glm::vec3(matAcc[j] * glm::vec4(p, 1.f));
                }
            }
            output[3 * i] = q.x;
            output[3 * i + 1] = q.y;
            output[3 * i + 2] = q.z;
        }
    }
}

// ---- Scenes ------------------------------------------------------------------------

struct skinScene {
    // The rig supplies the root and the kChains chains; they are copied out here for indexing.
    benchrig::chainRig rig;
    meshBone* root = nullptr;
    std::vector<meshBone*> chains[kChains];
    meshBoneMap bones;
    std::vector<float> rest, uvs, out;
    std::vector<uint32_t> indices{0, 1, 2};
    std::vector<std::unique_ptr<meshRenderRegion>> regions;
    std::vector<std::map<std::string, std::vector<float>>> weightCopies;
    int numPts = 0;

    // regionCount regions share numPts points; window > 0 takes each point's
    // bones among `window` neighbours on the region's chain, else among all.
    skinScene(int regionCount, int points, int window) : numPts(points)
    {
        root = rig.root;
        for (int c = 0; c < kChains; ++c)
            chains[c] = rig.chains[c];
        bones = meshRenderBoneComposition::genBonesMap(root);
        std::vector<meshBone*> all;
        for (auto& chain : chains)
            all.insert(all.end(), chain.begin(), chain.end());

        // The fixed seeds make the points and the weights the same on every run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-180.f, 180.f);
        for (int i = 0; i < points; ++i) {
            rest.insert(rest.end(), {coord(rng), coord(rng), 0.f});
            uvs.insert(uvs.end(), {0.f, 0.f});
        }
        out.assign(rest.size(), 0.f);
        const float share[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        // The character splits its points as the shared rig does.
        const bool character = regionCount == benchrig::kRegions && points == benchrig::kPoints;
        for (int r = 0; r < regionCount; ++r) {
            // Other layouts split points evenly, computed in long long so that points × r cannot
            // overflow at a million points; a single region spans 0 to points − 1.
            const int first = character ? benchrig::regionFirst(r)
                                        : static_cast<int>(static_cast<long long>(points) * r / regionCount);
            const int last = (character ? benchrig::regionFirst(r + 1)
                                        : static_cast<int>(static_cast<long long>(points) * (r + 1) / regionCount)) - 1;
            auto region = std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), first, last, 0, 2);
            std::vector<meshBone*> pool = all;
            if (window > 0) {
                const std::vector<meshBone*>& chain = chains[r % kChains];
                // The window slides 2 bones along the chain for each pass over the chains and is
                // clamped to fit. With 6 chains of 10 and a window of 6, regions 0–5 start at bone
                // 0, regions 6–11 at 2, and every later region at 4.
                const int start = std::min((r / kChains) * 2, kChainLength - window);
                pool.assign(chain.begin() + start, chain.begin() + start + window);
            }
            auto& weights = region->getWeights();
            const int n = last - first + 1;
            for (int i = 0; i < n; ++i) {
                // Shuffling and taking the first four gives four distinct bones, with the shares
                // 0.4 to 0.1 handed out in random order.
                std::shuffle(pool.begin(), pool.end(), rng);
                for (int k = 0; k < 4; ++k) {
                    std::vector<float>& list = weights[pool[k]->getName()];
                    // Each bone's list is sized to the region and left at zero for points it does
                    // not influence.
                    list.resize(n, 0.f);
                    list[i] = share[k];
                }
            }
            region->initFastWeights(bones);
            // Keeps a copy of the weight map for fullBefore, looked up by region index.
            weightCopies.push_back(weights);
            regions.push_back(std::move(region));
        }

        // Pose: every bone turned a little against its rest.
        root->resetToWorldRestPts();
        int k = 0;
        for (meshBone* bone : all) {
            // The turn a ranges from −0.05 to 0.13 radians over seven steps: k = 0 gives −0.05 and
            // k = 6 gives 0.13.
            const float a = 0.03f * (k++ % 7) - 0.05f;
            const glm::vec2 s(bone->getWorldStartPt());
            const glm::vec2 d = glm::vec2(bone->getWorldEndPt()) - s;
            const glm::vec2 r(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
            bone->setWorldEndPt(pt(s.x + r.x, s.y + r.y));
        }
        // Parent transforms come first, then deltas from them, then sign alignment against the
        // root's quaternion, so the blended quaternions all lie in one hemisphere.
        root->computeParentTransforms();
        root->computeDeltaTransforms();
        root->alignDqSigns(root->getWorldDq());
    }
    // Regions write 3 floats per point from their start index into the shared output, so each
    // region fills its own slice.
    float* outFor(const meshRenderRegion& region) { return out.data() + 3 * region.getStartPtIndex(); }
};

// One scene alive at a time: the million-point one holds about half a gigabyte
// (mostly the old loop's 60-float rows).
skinScene& scene(int regionCount, int points, int window)
{
    static std::unique_ptr<skinScene> current;
    static int key[3] = {0, 0, 0};
    // The scene is rebuilt only when one of the three arguments changes. The old scene is freed
    // before the new one is built, so two large scenes never exist at once.
    if (!current || key[0] != regionCount || key[1] != points || key[2] != window) {
        current.reset();
        current = std::make_unique<skinScene>(regionCount, points, window);
        key[0] = regionCount;
        key[1] = points;
        key[2] = window;
    }
    return *current;
}

enum mode { kFast, kFullDq, kFullMatrix };
const char* const kModeNames[] = {"fast", "full_dq", "full_matrix"};

void runScene(benchmark::State& state, skinScene& s, mode m, bool after)
{
    // The dual-quaternion path is used for the fast and full_dq modes, the matrix path only for
    // full_matrix.
    for (auto& region : s.regions)
        region->setUseDq(m != kFullMatrix);
    // The first full pose builds the influence tables: not part of a frame.
    for (auto& region : s.regions)
        region->poseFinalPts(s.outFor(*region), s.bones);
    for (auto _ : state) {
        for (size_t r = 0; r < s.regions.size(); ++r) {
            meshRenderRegion& region = *s.regions[r];
            float* out = s.outFor(region);
            if (m == kFast)
                after ? region.poseFastFinalPts(out, true, true, false) : fastBefore(region, out);
            else if (after)
                region.poseFinalPts(out, s.bones);
            else
                fullBefore(region, s.weightCopies[r], s.bones, m == kFullDq, out);
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    // An inverted rate: elapsed time divided by iterations × points, so the counter reads as time
    // per point.
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(state.iterations()) * s.numPts,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Uses the same scene as the character benchmarks, so they share one cached build. For each region
// it loads its fast bones' quaternions into the frame, points the I/O at the region's rest and
// output slices, and runs the chosen loop.
void runLoop(benchmark::State& state, meshSkinning::loopKind kind)
{
    skinScene& s = scene(benchrig::kRegions, benchrig::kPoints, 6);
    meshSkinning::boneFrame frame;
    meshSkinning::blendRules rules;
    rules.unitZ = true;
    for (auto _ : state) {
        for (auto& region : s.regions) {
            frame.loadDqs(region->getFastBones(), region->getFastInfluences().slotSources);
            meshSkinning::pointIO io;
            io.rest = region->getRestPts();
            io.out = s.outFor(*region);
            io.numPts = region->getNumPts();
            meshSkinning::skinDq(region->getFastInfluences(), frame, io, rules, kind);
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(state.iterations()) * s.numPts,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // When the eight-wide loop is asked for but hasWideLoop() is false, the label records that the
    // scalar loop ran instead.
    state.SetLabel(kind == meshSkinning::loopKind::planarWide && !meshSkinning::hasWideLoop() ? "no AVX2: scalar" : "");
}

// Registers everything during static initialisation: 6 character runs and 3 loop runs that all use
// one scene, then 30 one-region runs, 6 for each size. Because consecutive registrations use the
// same scene, the cached scene is rebuilt only when the size changes.
const bool registered = [] {
    for (int m = kFast; m <= kFullMatrix; ++m) {
        for (int after = 0; after < 2; ++after) {
            const std::string name =
                std::string("BM_SkinCharacter/") + kModeNames[m] + (after ? "/after" : "/before");
            benchmark::RegisterBenchmark(name.c_str(), [m, after](benchmark::State& state) {
                runScene(state, scene(benchrig::kRegions, benchrig::kPoints, 6), static_cast<mode>(m), after != 0);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    const std::pair<const char*, meshSkinning::loopKind> loops[] = {
        {"general", meshSkinning::loopKind::general},
        {"planar", meshSkinning::loopKind::planar},
        {"planar_wide", meshSkinning::loopKind::planarWide},
    };
    for (const auto& loop : loops) {
        const meshSkinning::loopKind kind = loop.second;
        benchmark::RegisterBenchmark((std::string("BM_SkinCharacterLoops/fast/") + loop.first).c_str(),
                                     [kind](benchmark::State& state) { runLoop(state, kind); })
            ->Unit(benchmark::kMicrosecond);
    }
    // The one-region scene passes window 0, so each point's four bones come from all 60.
    for (int points : {2000, 10000, 50000, 200000, 1000000}) {
        for (int m = kFast; m <= kFullMatrix; ++m) {
            for (int after = 0; after < 2; ++after) {
                const std::string name = "BM_SkinOneRegion/" + std::to_string(points) + "/" + kModeNames[m] +
                                         (after ? "/after" : "/before");
                benchmark::RegisterBenchmark(name.c_str(), [points, m, after](benchmark::State& state) {
                    runScene(state, scene(1, points, 0), static_cast<mode>(m), after != 0);
                })->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

} // namespace

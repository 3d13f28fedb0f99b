/*
 * Checks the meshSkinning routines against reference loops written point by point in this file.
 * randomRig builds a posed planar bone tree and a meshRenderRegion with weights and displacements,
 * and compares the region's fast and full posing with fastByPoint and fullByPoint. The table-level
 * tests build an influenceTable straight from weight lists. They feed boneFrame objects made by
 * randomDqs and run skinDq, skinMatrix or skinDqBlended with each loopKind against the general or
 * scalar planar loop. Results must match exactly, except the wide dual-quaternion loop, which may
 * differ by kWideDqTolerance times the largest reference magnitude.
 */
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshSkinning.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <algorithm>
#include <random>
#include <string>

namespace {

// Homogeneous point in the z = 0 plane with w = 1, the form the meshBone constructor and
// setWorldEndPt take here.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// A posed random rig of planar bones (chains off a root) with one region whose
// points carry 0 to 6 influences: weights at, below and above the fast
// routine's 0.05 cut, zeros, and now and then a negative one. The point count
// is not a multiple of eight, so the eight-wide loop leaves a tail.
struct randomRig {
    // Owns the whole tree: the destructor deletes its children and then the root.
    meshBone* root;
    // Name-to-bone map from genBonesMap. fullByPoint walks it, so changing it changes the
    // reference too.
    meshBoneMap bones;
    // rest holds three floats per point (x, y, z) and uvs two. Their data() pointers go to the
    // region's constructor.
    std::vector<float> rest, uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    // Declared after the vectors whose data() it is built from, so it is destroyed before them.
    std::unique_ptr<meshRenderRegion> region;
    int numPts;

    // shortLists: the displacement lists end part-way through a group of eight.
    // fixedCount > 0: every point takes that many distinct bones, all weights
    // above the fast cut.
    randomRig(unsigned seed, int points, int boneCount, bool shortLists = false, int fixedCount = 0)
        : numPts(points)
    {
        // One seed fixes the whole rig, bones, weights, displacements and pose, so a failing seed
        // can be rerun.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.f, 1.f);
        root = new meshBone("root", pt(0, 0), pt(12, 0));
        root->computeRestParentTransforms();
        std::vector<meshBone*> all{root};
        for (int made = 1; made < boneCount; ++made) {
            // Parent is drawn uniformly from the bones made so far. The modulo keeps the index in
            // range if unit rounds up to 1, e.g. with 3 bones 0.7 * 3 = 2.1 gives 2.
            meshBone* parent = all[static_cast<size_t>(unit(rng) * all.size()) % all.size()];
            const glm::vec2 s(parent->getWorldEndPt());
            const float a = 6.283f * unit(rng);
            // Child end lies 5 to 25 units from its start in the direction a.
            const glm::vec2 e = s + (5.f + 20.f * unit(rng)) * glm::vec2(std::cos(a), std::sin(a));
            // The child starts at its parent's end and takes the parent's rest world matrix.
            auto* bone = new meshBone("b" + std::to_string(made), pt(s.x, s.y), pt(e.x, e.y), parent->getRestWorldMat());
            parent->addChild(bone);
            // The rest transforms are recomputed from the root after each addition, so the next
            // bone placed on this one reads an updated end point.
            root->computeRestParentTransforms();
            all.push_back(bone);
        }
        bones = meshRenderBoneComposition::genBonesMap(root);

        for (int i = 0; i < points; ++i) {
            // x and y fall in [-200, 200), z in [0, 1). fullByPoint keeps this z, while the fast
            // path writes 1.
            rest.insert(rest.end(), {400.f * unit(rng) - 200.f, 400.f * unit(rng) - 200.f, unit(rng)});
            uvs.insert(uvs.end(), {0.f, 0.f});
        }
        region = std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), 0, points - 1, 0, 2);
        auto& weights = region->getWeights();
        std::vector<meshBone*> pool = all;
        // Each point takes fixedCount distinct bones from a fresh shuffle, with weights 0.1 to
        // 1.1, all above the cut. fixedCount must not exceed boneCount.
        for (int i = 0; i < points && fixedCount > 0; ++i) {
            std::shuffle(pool.begin(), pool.end(), rng);
            for (int c = 0; c < fixedCount; ++c) {
                std::vector<float>& list = weights[pool[c]->getName()];
                // Grows a list to one weight per point, with zeros elsewhere. Bones no point draws
                // get no list at all.
                list.resize(points, 0.f);
                list[i] = 0.1f + unit(rng);
            }
        }
        for (int i = 0; i < points && fixedCount == 0; ++i) {
            // 0 to 6 draws per point; unit * 7 is below 7. A bone drawn twice keeps the later
            // weight.
            const int count = static_cast<int>(unit(rng) * 7.f);
            for (int c = 0; c < count; ++c) {
                std::vector<float>& list = weights[all[static_cast<size_t>(unit(rng) * all.size()) % all.size()]->getName()];
                list.resize(points, 0.f);
                const float r = unit(rng);
                // r below 0.1 gives 0.05 (at the cut), below 0.2 gives 0.02 (under it), below 0.25
                // gives -0.3, else r itself. For example, r = 0.15 becomes 0.02.
                list[i] = r < 0.1f ? 0.05f : r < 0.2f ? 0.02f : r < 0.25f ? -0.3f : r;
            }
        }
        region->setUseLocalDisplacements(true);
        region->setUsePostDisplacements(true);
        // Only every third point gets displacements, so most points are skinned without them.
        for (int i = 0; i < points; i += 3) {
            region->getLocalDisplacements()[i] = {unit(rng) - 0.5f, unit(rng)};
            region->getPostDisplacements()[i] = {unit(rng), unit(rng) - 0.5f};
        }
        // With 325 points the lists shrink to 165 and 109 entries, 20 * 8 + 5 and 13 * 8 + 5, both
        // ending inside a group. restPoint and addPost check these sizes.
        if (shortLists) {
            region->getLocalDisplacements().resize(points / 2 + 3);
            region->getPostDisplacements().resize(points / 3 + 1);
        }
        // Runs after all weight and displacement edits, so its tables reflect the final lists.
        region->initFastWeights(bones);

        // Each bone's end turns about its start by up to 0.6 radians either way and the bone
        // stretches by 1.1. The transforms and dual quaternions are then derived in this order
        // before any skinning reads them.
        root->resetToWorldRestPts();
        for (meshBone* bone : all) {
            const float a = 1.2f * unit(rng) - 0.6f;
            const glm::vec2 s(bone->getWorldStartPt());
            const glm::vec2 d = glm::vec2(bone->getWorldEndPt()) - s;
            const glm::vec2 r(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
            bone->setWorldEndPt(pt(s.x + 1.1f * r.x, s.y + 1.1f * r.y));
        }
        root->computeParentTransforms();
        root->computeDeltaTransforms();
        root->alignDqSigns(root->getWorldDq());
    }
    ~randomRig()
    {
        // Frees the descendants before the root, which owns them through its children.
        root->deleteChildren();
        delete root;
    }

    glm::vec3 restPoint(int i, bool local) const
    {
        // Rest point, plus the local displacement when asked and when the list reaches point i.
        glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
        if (local && static_cast<size_t>(i) < region->getLocalDisplacements().size())
            p += glm::vec3(region->getLocalDisplacements()[i], 0.f);
        return p;
    }
    void addPost(std::vector<float>& out, int i) const
    {
        // Post displacements move x and y after skinning. Points past the list's end are left as
        // they are.
        if (static_cast<size_t>(i) >= region->getPostDisplacements().size())
            return;
        out[3 * i] += region->getPostDisplacements()[i].x;
        out[3 * i + 1] += region->getPostDisplacements()[i].y;
    }

    // The point-by-point loop the fast routine has always run: the bones of
    // relevantBones in order, weights from fastPointWeights, z = 1.
    std::vector<float> fastByPoint() const
    {
        // Blends, for each point, the world dual quaternions of getRelevantBones()[i] with weights
        // indexed by bone slot k. It therefore checks the fast loop against the region's own
        // tables, not how they were built.
        std::vector<float> out(rest.size());
        for (int i = 0; i < numPts; ++i) {
            dualQuat acc;
            for (int32_t k : region->getRelevantBones()[i]) {
                const float w = region->getFastPointWeights()[i][k];
                dualQuat::addScaled(acc, region->getFastBones()[k]->getWorldDq(), w, w);
            }
            glm::vec3 q = restPoint(i, true);
            const glm::quat& r = acc.real;
            // A near-zero real part, for example equal and opposite weights on one bone, cannot be
            // normalised, so the point stays at its displaced rest position.
            if (r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w > 1e-20f) {
                dualQuat::normalize(acc);
                q = dualQuat::transformPoint(acc, q);
            }
            out[3 * i] = q.x;
            out[3 * i + 1] = q.y;
            out[3 * i + 2] = 1.f;
            addPost(out, i);
        }
        return out;
    }

    // Every bone of the map at every point, in the map's order.
    std::vector<float> fullByPoint(bool dq)
    {
        // Reference for poseFinalPts. Weights come straight from getWeights, a missing list or an
        // index past a short list counts as zero, and zero weights are skipped.
        std::vector<float> out(rest.size());
        auto& weights = region->getWeights();
        for (int i = 0; i < numPts; ++i) {
            dualQuat acc;
            glm::mat4 m(0.f);
            float sum = 0.f;
            for (const auto& entry : bones) {
                auto it = weights.find(entry.first);
                const float w = it != weights.end() && static_cast<size_t>(i) < it->second.size() ? it->second[i] : 0.f;
                if (w == 0.f)
                    continue;
                sum += w;
                dualQuat::addScaled(acc, entry.second->getWorldDq(), w, w);
                // The matrix path sums weighted delta matrices without normalising them and
                // applies the sum to the displaced rest point.
                const glm::mat4& d = entry.second->getWorldDeltaMat();
                m[0] += w * d[0];
                m[1] += w * d[1];
                m[2] += w * d[2];
                m[3] += w * d[3];
            }
            const glm::vec3 p = restPoint(i, true);
            glm::vec3 q = p;
            const glm::quat& r = acc.real;
            // A weight sum of exactly zero leaves the point unskinned in both modes, even when the
            // quaternion sum is not zero. For example, 0.3 on one bone and -0.3 on another keep
            // the rest point.
            if (sum != 0.f && dq && r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w > 1e-20f) {
                dualQuat::normalize(acc);
                q = dualQuat::transformPoint(acc, p);
            } else if (sum != 0.f && !dq) {
                q = glm::vec3(m * glm::vec4(p, 1.f));
            }
            out[3 * i] = q.x;
            out[3 * i + 1] = q.y;
            out[3 * i + 2] = q.z;
            addPost(out, i);
        }
        return out;
    }
};

// Random frames for the table-level tests: `planar` bones turn about z and
// move in x/y; otherwise they turn about a random axis and move in z too.
std::vector<dualQuat> randomDqs(std::mt19937& rng, int n, bool planar, float tilt = 0.f)
{
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    std::vector<dualQuat> dqs;
    for (int b = 0; b < n; ++b) {
        // With tilt 0 a planar axis is exactly z. A small tilt leans it a little, to probe the
        // planar detection. Angles fall in [-3, 3) radians.
        const glm::vec3 axis = planar ? glm::vec3(tilt * u(rng), tilt * u(rng), 1.f) : glm::vec3(u(rng), u(rng), u(rng));
        const glm::quat q = glm::angleAxis(3.f * u(rng), glm::normalize(axis));
        // Planar frames get no z translation; others move up to 50 in z.
        dqs.push_back(dualQuat::fromRotationTranslation(q, glm::vec3(100 * u(rng), 100 * u(rng), planar ? 0.f : 50 * u(rng))));
    }
    return dqs;
}

// Points for the table-level tests of trial `trial`: 1 to 200 of them, 2 to
// 40 bones, 0 to 6 influences a point (neighbours sharing a window of bones
// on odd trials; weights now and then negative or cancelling), and
// displacement lists.
struct randomPoints {
    int numPts;
    std::vector<std::vector<float>> lists;
    std::vector<const std::vector<float>*> listPtrs;
    std::vector<float> rest;
    std::vector<glm::vec2> local, post;

    randomPoints(std::mt19937& rng, int trial)
    {
        std::uniform_real_distribution<float> u(-1.f, 1.f);
        // The point count comes from one draw, so trials differ in size and in tail length past a
        // multiple of eight.
        numPts = 1 + static_cast<int>(200 * std::fabs(u(rng)));
        // Bone counts cycle through 2 to 40 over trials and sharing windows through 2 to 6.
        const int numBones = 2 + trial % 39;
        lists.assign(numBones, std::vector<float>(numPts, 0.f));
        // The pointers stay valid because lists is not resized after this.
        for (auto& list : lists)
            listPtrs.push_back(&list);
        const int window = 2 + trial % 5;
        for (int i = 0; i < numPts; ++i) {
            rest.insert(rest.end(), {300 * u(rng), 300 * u(rng), u(rng)});
            local.emplace_back(u(rng), u(rng));
            post.emplace_back(u(rng), u(rng));
            const int count = static_cast<int>(7 * std::fabs(u(rng)));
            for (int c = 0; c < count; ++c) {
                // On odd trials points in the same run of 16 draw from one window of consecutive
                // bones, giving groups that share bones. Even trials draw bones at random.
                const int bone = trial % 2 ? (i / 16 + c % window) % numBones : static_cast<int>(numBones * std::fabs(u(rng))) % numBones;
                // On trials where trial % 7 == 3 the second draw negates the bone's current
                // weight. If it hits the first draw's bone, 0.4 becomes -0.4; otherwise it writes
                // a negative zero, which still counts as a zero weight.
                lists[bone][i] = trial % 7 == 3 && c == 1 ? -lists[bone][i] : 0.05f + std::fabs(u(rng));
            }
        }
    }
};

void expectRelativelyClose(const std::vector<float>& a, const std::vector<float>& b, float tolerance, const char* what)
{
    ASSERT_EQ(a.size(), b.size());
    // Tolerance scales with the largest magnitude in the reference, at least 1. A reference
    // peaking at 180 with 1e-5 allows 1.8e-3. A tolerance of 0 demands equality.
    float scale = 1.f;
    for (float v : b)
        scale = std::max(scale, std::fabs(v));
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tolerance * scale) << what << " value " << i;
}

} // namespace

// The eight-wide dual-quaternion loop fuses multiply-adds and normalises
// through a refined reciprocal: it keeps to this of the point-by-point loops
// (relative to the largest coordinate). Every other loop matches them exactly.
constexpr float kWideDqTolerance = 1e-5f;

TEST(meshSkinning, RegionSkinningMatchesThePointByPointLoopsOnPlanarRigs)
{
    // Few bones make the eight-wide loop blend whole groups densely, many
    // bones point by point, and the same number of bones at every point all
    // eight points of a group at once.
    const float dqTolerance = meshSkinning::hasWideLoop() ? kWideDqTolerance : 0.f;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        // 325 points, 5 past a multiple of eight. Bones: 3 for seed 4, else 21, 30, 39 or 57. Even
        // seeds shorten the displacement lists and seed 5 gives every point four bones.
        randomRig rig(seed, 8 * 40 + 5, seed == 4 ? 3 : 12 + 9 * seed, seed % 2 == 0, seed == 5 ? 4 : 0);
        std::vector<float> out(rig.rest.size());
        rig.region->poseFastFinalPts(out.data(), true, true, false);
        const std::string seedText = "seed " + std::to_string(seed);
        expectRelativelyClose(out, rig.fastByPoint(), dqTolerance, ("fast, " + seedText).c_str());
        for (bool dq : {true, false}) {
            // Switches poseFinalPts between the dual-quaternion and the matrix blend; the
            // reference follows the same flag.
            rig.region->setUseDq(dq);
            rig.region->poseFinalPts(out.data(), rig.bones);
            const std::vector<float> full = rig.fullByPoint(dq);
            if (dq) {
                expectRelativelyClose(out, full, dqTolerance, ("dq, " + seedText).c_str());
                continue;
            }
            // The matrix path is compared bit for bit.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], full[i]) << "matrix, " << seedText << " value " << i;
        }
    }
}

TEST(meshSkinning, FullSkinningFollowsWeightEditsAndBoneMapChanges)
{
    // 21 points and 8 bones.
    randomRig rig(4, 21, 8);
    const float tolerance = meshSkinning::hasWideLoop() ? kWideDqTolerance : 0.f;
    std::vector<float> out(rig.rest.size());
    rig.region->poseFinalPts(out.data(), rig.bones);
    // Edited through getWeights with no weightsChanged call; the next pose must still see root
    // weighted 1 at every point.
    rig.region->getWeights()["root"].assign(21, 1.f);
    rig.region->poseFinalPts(out.data(), rig.bones);
    expectRelativelyClose(out, rig.fullByPoint(true), tolerance, "edited through getWeights");

    auto& weights = rig.region->getWeights();
    // A write through a held reference is followed by weightsChanged before posing.
    weights["root"][3] = 0.5f;
    rig.region->weightsChanged();
    rig.region->poseFinalPts(out.data(), rig.bones);
    expectRelativelyClose(out, rig.fullByPoint(true), tolerance, "edited through a held reference");

    // fullByPoint reads rig.bones, so swapping the smaller map in changes both sides. Swapping
    // back restores the full map.
    meshBoneMap fewer{{"root", rig.bones["root"]}};
    std::swap(fewer, rig.bones);
    rig.region->poseFinalPts(out.data(), rig.bones);
    expectRelativelyClose(out, rig.fullByPoint(true), tolerance, "map with fewer bones");
    std::swap(fewer, rig.bones);
}

TEST(meshSkinning, EveryLoopAgreesOnPlanarFramesAndNonPlanarFramesTakeTheGeneralLoop)
{
    using namespace meshSkinning;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    // 207 points, seven past a multiple of eight.
    const int numPts = 8 * 25 + 7, numBones = 30;
    std::vector<std::vector<float>> lists(numBones, std::vector<float>(numPts, 0.f));
    std::vector<const std::vector<float>*> listPtrs;
    for (auto& list : lists)
        listPtrs.push_back(&list);
    std::vector<float> rest;
    for (int i = 0; i < numPts; ++i) {
        rest.insert(rest.end(), {200 * u(rng), 200 * u(rng), 0.f});
        // Point i takes i % 6 bones at (7i + 5c) % 30. These are distinct, since 5c for c below 6
        // never repeats modulo 30.
        for (int c = 0; c < i % 6; ++c)
            lists[(i * 7 + c * 5) % numBones][i] = 0.1f + 0.9f * std::fabs(u(rng));
    }
    influenceTable table;
    table.build(listPtrs, numPts, false, 0.f);
    EXPECT_EQ(table.numPts(), numPts);

    auto run = [&](const boneFrame& frame, bool dq, loopKind kind) {
        // Pre-filled with -1 so any value a loop fails to write differs from the reference.
        std::vector<float> out(rest.size(), -1.f);
        pointIO io;
        io.rest = rest.data();
        io.out = out.data();
        io.numPts = numPts;
        blendRules rules;
        // Points 0, 6, 12 and so on have no weights and must come out at rest.
        rules.restWithoutWeight = true;
        if (dq)
            skinDq(table, frame, io, rules, kind);
        else
            skinMatrix(table, frame, io, rules, kind);
        return out;
    };

    struct frameCase {
        const char* name;
        bool planar;
        float tilt;
        float tolerance;  // relative, against the general loop
    };
    const frameCase cases[] = {
        {"planar", true, 0.f, 0.f},
        {"nearly planar", true, 1e-7f, 1e-5f},
        {"tilted", true, 0.2f, 0.f},
        {"3D", false, 0.f, 0.f},
    };
    for (const frameCase& c : cases) {
        std::vector<dualQuat> dqs = randomDqs(rng, numBones, c.planar, c.tilt);
        std::vector<glm::mat4> mats;
        for (const dualQuat& q : dqs)
            mats.push_back(dualQuat::toMatrix(q));
        std::vector<dualQuat> slotDqs;
        std::vector<glm::mat4> slotMats;
        // Frames are indexed by table slot, so each slot gets the transform of the list
        // slotSources names.
        for (int32_t source : table.slotSources) {
            slotDqs.push_back(dqs[source]);
            slotMats.push_back(mats[source]);
        }
        boneFrame frame;
        frame.setDqs(slotDqs);
        frame.setMatrices(slotMats);
        // A tilt of 1e-7 should still count as planar, 0.2 should not, and 3D frames never.
        EXPECT_EQ(frame.planarDq, c.planar && c.tilt < kPlanarEpsilon) << c.name;

        const std::vector<float> generalDq = run(frame, true, loopKind::general);
        const std::vector<float> generalMat = run(frame, false, loopKind::general);
        for (loopKind kind : {loopKind::planar, loopKind::planarWide, loopKind::automatic}) {
            // Only the wide loop on a planar dual-quaternion frame earns the wider tolerance.
            const bool wide = kind != loopKind::planar && frame.planarDq && hasWideLoop();
            expectRelativelyClose(run(frame, true, kind), generalDq, wide ? std::max(c.tolerance, kWideDqTolerance) : c.tolerance,
                                  c.name);
            // Matrix loops are compared exactly, and only when the frame reports planar matrices.
            if (frame.planarMat) {
                EXPECT_EQ(run(frame, false, kind), generalMat) << c.name;
            }
        }
    }
}

TEST(meshSkinning, WideDqLoopKeepsToTheScalarPlanarLoopOnRandomRigs)
{
    using namespace meshSkinning;
    if (!hasWideLoop())
        GTEST_SKIP() << "no AVX2 and FMA: the wide loop is the scalar one";
    std::mt19937 rng(23);
    for (int trial = 0; trial < 40; ++trial) {
        // Random points, skinned under every combination of the blend rules.
        const randomPoints points(rng, trial);
        const int numPts = points.numPts;
        const std::vector<float>& rest = points.rest;
        const std::vector<glm::vec2>& local = points.local;
        const std::vector<glm::vec2>& post = points.post;
        influenceTable table;
        table.build(points.listPtrs, numPts, false, 0.f);
        // One frame per table slot.
        std::vector<dualQuat> dqs = randomDqs(rng, static_cast<int>(table.numSlots()), true);
        boneFrame frame;
        frame.setDqs(dqs);
        ASSERT_TRUE(frame.planarDq);
        for (int rule = 0; rule < 4; ++rule) {
            pointIO io;
            io.rest = rest.data();
            io.local = local.data();
            // Local lists cover every point or half of them, post lists a third or all, so list
            // ends fall at varied places.
            io.localCount = trial % 3 ? numPts : numPts / 2;
            io.post = post.data();
            io.postCount = trial % 4 ? numPts / 3 : numPts;
            io.numPts = numPts;
            blendRules rules;
            // rule runs through all four pairs of the two flags.
            rules.restWithoutWeight = rule & 1;
            rules.unitZ = rule & 2;
            // Pre-filled with -7 so unwritten values show up as mismatches.
            std::vector<float> wide(rest.size(), -7.f), scalar(rest.size(), -7.f);
            io.out = wide.data();
            skinDq(table, frame, io, rules, loopKind::planarWide);
            io.out = scalar.data();
            skinDq(table, frame, io, rules, loopKind::planar);
            const std::string what = "trial " + std::to_string(trial) + " rule " + std::to_string(rule);
            expectRelativelyClose(wide, scalar, kWideDqTolerance, what.c_str());
        }
    }
}

TEST(meshSkinning, ABoneWithNonFiniteValuesSpoilsOnlyThePointsThatTakeIt)
{
    using namespace meshSkinning;
    const int numPts = 16;
    // Point 3 takes bone 0 at 0.5. Every point takes bone 1 at 1.
    std::vector<float> rest, used(numPts, 0.f), other(numPts, 1.f);
    for (int i = 0; i < numPts; ++i)
        rest.insert(rest.end(), {float(i), 1.f, 0.f});
    used[3] = 0.5f;
    influenceTable table;
    table.build({&used, &other}, numPts, false, 0.f);
    std::mt19937 rng(5);
    std::vector<dualQuat> dqs = randomDqs(rng, 2, true);
    // Only bone 0 carries the NaN.
    dqs[0].dual.x = std::nanf("");
    boneFrame frame;
    frame.setDqs(dqs);
    for (loopKind kind : {loopKind::general, loopKind::automatic}) {
        std::vector<float> out(rest.size());
        pointIO io;
        io.rest = rest.data();
        io.out = out.data();
        io.numPts = numPts;
        skinDq(table, frame, io, blendRules(), kind);
        for (int i = 0; i < numPts; ++i)
            EXPECT_EQ(std::isnan(out[3 * i]), i == 3) << "point " << i;
    }
}

TEST(meshSkinning, TableKeepsWeightOrderAndBlendsSharedBonesDensely)
{
    // With the 0.05 cut, 0.04 is dropped and 0.06 kept. b covers only two of nine points, so the
    // rest have no weight from it.
    const std::vector<float> a{0.f, 0.5f, 0.06f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    const std::vector<float> b{0.2f, 0.04f};
    const std::vector<float> unused(9, 0.f);
    meshSkinning::influenceTable table;
    table.build({&unused, &b, &a}, 9, true, 0.05f);
    EXPECT_EQ(table.slotSources, (std::vector<int32_t>{1, 2})) << "only bones some point takes";
    // One entry each for points 0, 1, 2 and 8, none for 3 to 7: starts 0, 1, 2, 3, ..., 3, and an
    // end of 4.
    EXPECT_EQ(table.offsets, (std::vector<uint32_t>{0, 1, 2, 3, 3, 3, 3, 3, 3, 4}));
    // Slot 0 is b and slot 1 is a, following slotSources.
    EXPECT_EQ(table.bones, (std::vector<int32_t>{0, 1, 1, 1}));
    EXPECT_EQ(table.weights, (std::vector<float>{0.2f, 0.5f, 0.06f, 1.f}));
    EXPECT_EQ(table.groupDense, (std::vector<uint8_t>{0, 0})) << "three pairs over two bones, then one point: point by point";

    // Eight points on the same two bones (listed second and fourth): one dense
    // group, bones in list order, a zero weight where a point skips a bone.
    std::vector<float> first(8, 0.25f), second(8, 0.75f);
    second[5] = 0.f;
    table.build({&unused, &second, &unused, &first}, 8, false, 0.f);
    EXPECT_EQ(table.groupDense, (std::vector<uint8_t>{1}));
    // Two slots for the one dense group, starting at 0 and ending at 2.
    EXPECT_EQ(table.denseStart, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(table.denseSlots, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(table.slotSources, (std::vector<int32_t>{1, 3}));
    // Dense weights run slot by slot, eight points each: second's at 0 to 7, first's at 8 to 15.
    ASSERT_EQ(table.denseWeights.size(), 16u);
    EXPECT_EQ(table.denseWeights[0], 0.75f);
    EXPECT_EQ(table.denseWeights[5], 0.f) << "point 5 skips the bone";
    EXPECT_EQ(table.denseWeights[8 + 5], 0.25f);
}

// Two frames skinned in one pass and mixed give, bit for bit, the two frames
// skinned apart and blended; displacements or a frame the wide loop cannot
// take leave the output alone and say so.
TEST(meshSkinning, BlendedPassMatchesTwoPassesAndABlend)
{
    using namespace meshSkinning;
    if (!hasWideLoop())
        GTEST_SKIP() << "no AVX2 and FMA: the blended pass does not run";
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (int trial = 0; trial < 30; ++trial) {
        const randomPoints points(rng, trial);
        const int numPts = points.numPts;
        const std::vector<float>& rest = points.rest;
        influenceTable table;
        // Every third trial drops weights below 0.05.
        table.build(points.listPtrs, numPts, trial % 3 == 0, 0.05f);
        boneFrame first, second;
        first.setDqs(randomDqs(rng, static_cast<int>(table.numSlots()), true));
        second.setDqs(randomDqs(rng, static_cast<int>(table.numSlots()), true));
        // The first two trials pin t at the ends, 0 and 1.
        const float t = trial == 0 ? 0.f : trial == 1 ? 1.f : std::fabs(u(rng));
        for (int rule = 0; rule < 4; ++rule) {
            blendRules rules;
            rules.restWithoutWeight = rule & 1;
            rules.unitZ = rule & 2;
            pointIO io;
            io.rest = rest.data();
            io.numPts = numPts;
            std::vector<float> a(rest.size()), b(rest.size()), expected(rest.size()), actual(rest.size(), -7.f);
            io.out = a.data();
            skinDq(table, first, io, rules);
            io.out = b.data();
            skinDq(table, second, io, rules);
            blendPoints(expected.data(), a.data(), b.data(), expected.size(), t);
            io.out = actual.data();
            ASSERT_TRUE(skinDqBlended(table, first, second, t, io, rules));
            // Compared bit for bit, not within a tolerance.
            ASSERT_TRUE(std::equal(actual.begin(), actual.end(), expected.begin()))
                << "trial " << trial << " rule " << rule;
        }
    }

    // The refusals: nothing written.
    std::vector<float> list{1.f, 1.f}, rest{1.f, 2.f, 0.f, 3.f, 4.f, 0.f}, out(6, -7.f);
    std::vector<glm::vec2> moves{{1.f, 1.f}, {1.f, 1.f}};
    influenceTable table;
    // Two points on one bone with weight 1.
    table.build({&list}, 2, true, 0.05f);
    boneFrame planar, tilted;
    planar.setDqs(randomDqs(rng, 1, true));
    tilted.setDqs(randomDqs(rng, 1, false));
    pointIO io;
    io.rest = rest.data();
    io.out = out.data();
    io.numPts = 2;
    // One frame is planar and one is not, so the call refuses.
    EXPECT_FALSE(skinDqBlended(table, planar, tilted, 0.5f, io, blendRules()));
    io.post = moves.data();
    io.postCount = 2;
    // Post displacements make the call refuse even with two planar frames.
    EXPECT_FALSE(skinDqBlended(table, planar, planar, 0.5f, io, blendRules()));
    // Neither refused call wrote to out.
    EXPECT_EQ(out, std::vector<float>(6, -7.f));
}

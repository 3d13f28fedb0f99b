/*
 * Checks meshRenderRegion skinning against hand-worked and brute-force results, along with its
 * ranges, lookups, weight renaming and UV warp, and the ownership rules of
 * meshRenderBoneComposition. armFixture builds a two-bone arm and one region over chosen rest
 * points. Each case sets weights, calls initFastWeights and poses the bones with bendArm or
 * explicit end points. It then compares poseFinalPts, which blends by dual quaternion or matrix as
 * setUseDq selects, and poseFastFinalPts against expected coordinates. The final case sums every
 * bone at every point as a reference for 601 points and eight bones.
 */
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshSkinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Homogeneous point with z = 0 and w = 1, the form the bone constructors and setters take.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// A two-bone arm along +x: "upper" (0,0)->(10,0) and its child "lower"
// (10,0)->(20,0), with one region over the given rest points (z = 0.5 so that
// the fast routine's constant z = 1 shows). Weights are set by each test.
struct armFixture {
    meshBone upper{"upper", pt(0, 0), pt(10, 0)};
    // Owned through upper's child list and freed by deleteChildren in the destructor.
    meshBone* lower = nullptr;
    // Name-to-bone map built from upper once both bones exist.
    meshBoneMap bones;
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    // Posed output, three floats per point, prefilled with -99 so any entry left unwritten stands
    // out.
    std::vector<float> out;
    std::unique_ptr<meshRenderRegion> region;

    explicit armFixture(const std::vector<glm::vec2>& points)
    {
        // upper's rest transforms come first, because lower is built in upper's rest world frame.
        upper.computeRestParentTransforms();
        lower = new meshBone("lower", pt(10, 0), pt(20, 0), upper.getRestWorldMat());
        upper.addChild(lower);
        // Recomputed after addChild so the child's rest transforms are included.
        upper.computeRestParentTransforms();
        bones = meshRenderBoneComposition::genBonesMap(&upper);
        for (size_t i = 0; i < points.size(); ++i) {
            // Rest points are x, y, 0.5 triples. UVs are pairs stepping by 0.1 in u and 0.2 in v
            // per point, so no two points share a UV.
            rest.insert(rest.end(), {points[i].x, points[i].y, 0.5f});
            uvs.insert(uvs.end(), {0.1f * i, 0.2f * i});
        }
        out.assign(rest.size(), -99.f);
        // Arguments are the index array, rest points, UVs, the point range 0 to n-1 and the index
        // range 0 to 2, both ranges inclusive.
        region = std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), 0,
                                                    static_cast<int>(points.size()) - 1, 0, 2);
        // Starting at rest makes every delta the identity until a case moves the bones.
        restPose();
    }
    ~armFixture() { upper.deleteChildren(); }

    void restPose()
    {
        upper.resetToWorldRestPts();
        update();
    }
    void update()
    {
        // Parent transforms, then deltas from rest, then dual-quaternion signs aligned to upper's,
        // so that bones blended together do not pull in opposite sign.
        upper.computeParentTransforms();
        upper.computeDeltaTransforms();
        upper.alignDqSigns(upper.getWorldDq());
    }
    // Upper turned 90 degrees about the origin, lower bent a further 90.
    void bendArm()
    {
        // upper runs (0,0) to (0,10) and lower runs (0,10) to (-10,10): upper turns 90 degrees,
        // and lower points along -x, a further 90 relative to upper.
        upper.setWorldStartPt(pt(0, 0));
        upper.setWorldEndPt(pt(0, 10));
        lower->setWorldStartPt(pt(0, 10));
        lower->setWorldEndPt(pt(-10, 10));
        update();
    }
    // Reads posed point i back from the flat output.
    glm::vec3 outPt(int i) const { return glm::vec3(out[3 * i], out[3 * i + 1], out[3 * i + 2]); }
    void full() { region->poseFinalPts(out.data(), bones); }
    void fast(bool local = true, bool post = true, bool uv = true)
    {
        // The three flags apply local displacements, post displacements and the UV warp.
        region->poseFastFinalPts(out.data(), local, post, uv);
    }
};

bool allFinite(const std::vector<float>& v)
{
    // True when no value is NaN or infinite; a zero total weight must produce neither.
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}

} // namespace

TEST(meshRenderRegion, RestPoseIsReproducedByEverySkinning)
{
    // Each point's weights on the two bones sum to 1.
    armFixture f({{5, 1}, {15, -1}, {10, 0}, {-3, 7}});
    f.region->getWeights()["upper"] = {1.f, 0.f, 0.5f, 0.3f};
    f.region->getWeights()["lower"] = {0.f, 1.f, 0.5f, 0.7f};
    f.region->initFastWeights(f.bones);
    // At rest every delta is the identity, so both blends return the rest point.
    for (bool dq : {true, false}) {
        f.region->setUseDq(dq);
        f.full();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.out[3 * i], f.rest[3 * i], 1e-4) << "dq " << dq << " point " << i;
            EXPECT_NEAR(f.out[3 * i + 1], f.rest[3 * i + 1], 1e-4);
            EXPECT_NEAR(f.out[3 * i + 2], 0.5f, 1e-5) << "the full routine keeps z";
        }
    }
    f.fast();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(f.out[3 * i], f.rest[3 * i], 1e-4);
        EXPECT_NEAR(f.out[3 * i + 1], f.rest[3 * i + 1], 1e-4);
        EXPECT_EQ(f.out[3 * i + 2], 1.f) << "the fast routine writes z = 1";
    }
}

TEST(meshRenderRegion, TwoBoneArmBentNinetyDegreesMatchesHandComputedPoints)
{
    // Point 0 rides the upper bone, point 1 the lower, point 2 sits on the
    // elbow shared half and half, point 3 is the lower bone's tip.
    armFixture f({{5, 1}, {15, -1}, {10, 0}, {20, 0}});
    f.region->getWeights()["upper"] = {1.f, 0.f, 0.5f, 0.f};
    f.region->getWeights()["lower"] = {0.f, 1.f, 0.5f, 1.f};
    f.region->initFastWeights(f.bones);
    f.bendArm();
    // upper: rotation by 90 about the origin maps (x, y) to (-y, x).
    // lower: from (10,0) along +x to (0,10) along -x; a point 5 along and 1
    // below the bone lands 5 along -x and 1 to the right of it: (-5, 11).
    const glm::vec2 expected[] = {{-1, 5}, {-5, 11}, {0, 10}, {-10, 10}};
    // Mode 0 is the dual-quaternion blend, 1 the matrix blend and 2 the fast routine; all three
    // must land on the same points.
    for (int mode = 0; mode < 3; ++mode) {
        if (mode == 2) {
            f.fast();
        } else {
            f.region->setUseDq(mode == 0);
            f.full();
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.out[3 * i], expected[i].x, 1e-4) << "mode " << mode << " point " << i;
            EXPECT_NEAR(f.out[3 * i + 1], expected[i].y, 1e-4) << "mode " << mode << " point " << i;
        }
    }
}

TEST(meshRenderRegion, SingleBoneDualQuaternionAndMatrixAgree)
{
    armFixture f({{3, 2}, {12, -4}});
    // Only lower carries weight, so nothing is blended and both routines reduce to lower's delta.
    f.region->getWeights()["lower"] = {1.f, 1.f};
    f.upper.setWorldStartPt(pt(1, 1));
    f.upper.setWorldEndPt(pt(4, 9));
    f.lower->setWorldStartPt(pt(4, 9));
    f.lower->setWorldEndPt(pt(-2, 15));
    f.update();
    f.region->setUseDq(true);
    f.full();
    std::vector<float> viaDq = f.out;
    f.region->setUseDq(false);
    f.full();
    for (int i = 0; i < 2; ++i) {
        // The expected point is lower's delta matrix applied to the rest point, including its z of
        // 0.5.
        glm::vec4 expected = f.lower->getWorldDeltaMat() * glm::vec4(f.rest[3 * i], f.rest[3 * i + 1], 0.5f, 1.f);
        EXPECT_NEAR(f.out[3 * i], expected.x, 1e-4);
        EXPECT_NEAR(f.out[3 * i + 1], expected.y, 1e-4);
        EXPECT_NEAR(viaDq[3 * i], expected.x, 1e-4);
        EXPECT_NEAR(viaDq[3 * i + 1], expected.y, 1e-4);
    }
}

TEST(meshRenderRegion, FastSkinningDropsWeightsOfFivePercentOrLess)
{
    armFixture f({{15, 2}});
    // upper's 0.05 sits at the cut-off and is dropped by initFastWeights, leaving the single point
    // one relevant bone.
    f.region->getWeights()["upper"] = {0.05f};
    f.region->getWeights()["lower"] = {0.95f};
    f.region->initFastWeights(f.bones);
    ASSERT_EQ(f.region->getRelevantBones().size(), 1u);
    EXPECT_EQ(f.region->getRelevantBones()[0].size(), 1u);
    f.bendArm();

    f.fast();
    // The fast result equals lower's delta at full strength, not scaled by 0.95.
    glm::vec4 lowerOnly = f.lower->getWorldDeltaMat() * glm::vec4(15.f, 2.f, 0.5f, 1.f);
    EXPECT_NEAR(f.out[0], lowerOnly.x, 1e-4);
    EXPECT_NEAR(f.out[1], lowerOnly.y, 1e-4);

    f.full();
    // The full routine's reference blends both bones by weight and then normalises, matching the
    // default dual-quaternion path.
    dualQuat blend;
    dualQuat::addScaled(blend, f.lower->getWorldDq(), 0.95f, 0.95f);
    dualQuat::addScaled(blend, f.upper.getWorldDq(), 0.05f, 0.05f);
    dualQuat::normalize(blend);
    glm::vec3 both = dualQuat::transformPoint(blend, glm::vec3(15.f, 2.f, 0.5f));
    EXPECT_NEAR(f.out[0], both.x, 1e-4);
    EXPECT_NEAR(f.out[1], both.y, 1e-4);
    // The two results must differ by more than 0.01, so the small weight visibly moves the point.
    EXPECT_GT(std::abs(f.out[0] - lowerOnly.x) + std::abs(f.out[1] - lowerOnly.y), 0.01f)
        << "the full routine includes the small weight";
}

TEST(meshRenderRegion, LocalDisplacementTurnsWithBonePostDisplacementDoesNot)
{
    armFixture f({{5, 0}});
    f.region->getWeights()["upper"] = {1.f};
    f.region->initFastWeights(f.bones);
    // With local displacements on, the list holds one entry per point, as the assertion below
    // checks.
    f.region->setUseLocalDisplacements(true);
    f.region->setUsePostDisplacements(true);
    ASSERT_EQ(f.region->getLocalDisplacements().size(), 1u);
    f.region->getLocalDisplacements()[0] = {1.f, 0.f};
    f.region->getPostDisplacements()[0] = {0.f, -2.f};
    f.bendArm();
    // (5,0) + (1,0) turned 90 degrees is (0,6); the post displacement adds (0,-2).
    f.region->setUseDq(true);
    f.full();
    EXPECT_NEAR(f.out[0], 0.f, 1e-4);
    EXPECT_NEAR(f.out[1], 4.f, 1e-4);
    f.fast(true, true);
    EXPECT_NEAR(f.out[0], 0.f, 1e-4);
    EXPECT_NEAR(f.out[1], 4.f, 1e-4);
    // Without the local offset, (5,0) turns to (0,5), and the post offset brings y to 3.
    f.fast(false, true);
    EXPECT_NEAR(f.out[1], 3.f, 1e-4) << "apply-local false ignores the local displacement";
    // Without the post offset, (6,0) turns to (0,6).
    f.fast(true, false);
    EXPECT_NEAR(f.out[1], 6.f, 1e-4) << "apply-post false ignores the post displacement";

    f.region->setUseLocalDisplacements(false);
    EXPECT_EQ(f.region->getLocalDisplacements().size(), 1u) << "turning the flag off keeps the list";
    // Clearing zeroes the entries without shrinking the list.
    f.region->clearPostDisplacements();
    EXPECT_EQ(f.region->getPostDisplacements()[0], glm::vec2(0.f));
}

TEST(meshRenderRegion, MissingOrShortWeightListsCountAsZero)
{
    // "lower" has no list at all; "upper" covers only the first two of four points.
    armFixture f({{5, 1}, {8, -1}, {15, 2}, {18, 1}});
    f.region->getWeights()["upper"] = {1.f, 1.f};
    f.region->initFastWeights(f.bones);
    // initFastWeights gives all four points an entry even where a list is missing or too short.
    ASSERT_EQ(f.region->getRelevantBones().size(), 4u) << "every point gets an entry";
    // Point 3 lies past upper's two-entry list, yet its fast weight list still has two slots and
    // the first is zero.
    ASSERT_EQ(f.region->getFastPointWeights()[3].size(), 2u);
    EXPECT_EQ(f.region->getFastPointWeights()[3][0], 0.f);
    f.bendArm();
    for (int mode = 0; mode < 3; ++mode) {
        if (mode == 2) {
            f.fast();
        } else {
            f.region->setUseDq(mode == 0);
            f.full();
        }
        // Point 0 rides upper at full weight: (5,1) turned 90 degrees is (-1,5).
        EXPECT_NEAR(f.out[0], -1.f, 1e-4) << "mode " << mode;
        EXPECT_NEAR(f.out[1], 5.f, 1e-4) << "mode " << mode;
        // Points the list does not reach carry no weight: they keep their rest place.
        EXPECT_FLOAT_EQ(f.out[6], 15.f) << "mode " << mode;
        EXPECT_FLOAT_EQ(f.out[7], 2.f) << "mode " << mode;
        EXPECT_FLOAT_EQ(f.out[9], 18.f) << "mode " << mode;
    }
}

TEST(meshRenderRegion, PointWithoutWeightKeepsRestPosition)
{
    // Point 0 has all weights zero, point 1 only weights at or below 0.05
    // (nothing left for the fast routine), point 2 weights that cancel.
    armFixture f({{5, 1}, {15, -1}, {12, 3}});
    // Point 1's weights, 0.04 and 0.05, are both at or below the fast cut-off; point 2's weights
    // of 1 and -1 sum to zero.
    f.region->getWeights()["upper"] = {0.f, 0.04f, 1.f};
    f.region->getWeights()["lower"] = {0.f, 0.05f, -1.f};
    f.region->initFastWeights(f.bones);
    f.region->setUsePostDisplacements(true);
    // No bone moves point 0, yet its post displacement is still added: (5,1) becomes (5.5, 1.5).
    f.region->getPostDisplacements()[0] = {0.5f, 0.5f};
    f.bendArm();
    for (bool dq : {true, false}) {
        f.region->setUseDq(dq);
        f.full();
        EXPECT_TRUE(allFinite(f.out));
        EXPECT_FLOAT_EQ(f.out[0], 5.5f) << "dq " << dq;
        EXPECT_FLOAT_EQ(f.out[1], 1.5f) << "dq " << dq;
        // The full routine keeps the rest z of 0.5.
        EXPECT_FLOAT_EQ(f.out[2], 0.5f) << "dq " << dq;
        // With cancelling weights, point 2 stays at its rest place (12, 3).
        EXPECT_FLOAT_EQ(f.out[6], 12.f) << "dq " << dq;
        EXPECT_FLOAT_EQ(f.out[7], 3.f) << "dq " << dq;
    }
    f.fast();
    EXPECT_TRUE(allFinite(f.out));
    EXPECT_FLOAT_EQ(f.out[0], 5.5f);
    // In the fast routine point 1 has no relevant bone left; it keeps its rest x and y and still
    // gets z = 1.
    EXPECT_FLOAT_EQ(f.out[3], 15.f);
    EXPECT_FLOAT_EQ(f.out[4], -1.f);
    EXPECT_FLOAT_EQ(f.out[5], 1.f);
}

TEST(meshRenderRegion, UvWarpStartsFromReferenceUvsAndRestores)
{
    armFixture f({{0, 0}, {1, 0}, {1, 1}});
    // A copy of the UVs as built, the reference every warp starts from.
    const std::vector<float> built = f.uvs;
    f.region->getWeights()["upper"] = {1.f, 1.f, 1.f};
    f.region->initFastWeights(f.bones);
    f.region->setUseUvWarp(true);
    f.full();
    // With the warp on but no offset or scale set, the UVs are unchanged.
    EXPECT_EQ(f.uvs, built) << "identity warp";

    f.region->setUvWarpLocalOffset({0.1f, 0.f});
    f.region->setUvWarpScale({2.f, 0.5f});
    f.region->setUvWarpGlobalOffset({0.f, 1.f});
    f.fast(true, true, false);
    EXPECT_EQ(f.uvs, built) << "apply-UV false leaves the UVs";
    // Called twice, so the second call must start again from the reference UVs.
    f.fast();
    f.fast();
    for (int i = 0; i < 3; ++i) {
        // u = (u0 - 0.1) * 2 and v = v0 * 0.5 + 1; for point 1, u0 = 0.1 gives 0 and v0 = 0.2
        // gives 1.1.
        EXPECT_FLOAT_EQ(f.uvs[2 * i], (built[2 * i] - 0.1f) * 2.f) << "warps do not accumulate";
        EXPECT_FLOAT_EQ(f.uvs[2 * i + 1], built[2 * i + 1] * 0.5f + 1.f);
    }
    // Turning the warp off writes the reference UVs back at once, without any pose call.
    f.region->setUseUvWarp(false);
    EXPECT_EQ(f.uvs, built) << "turning the warp off restores at once";
}

TEST(meshRenderRegion, RenameWeightBoneMovesOnlyExistingLists)
{
    armFixture f({{0, 0}});
    auto& w = f.region->getWeights();
    w["upper"] = {0.25f};
    w["lower"] = {0.75f};
    // Renaming a bone that has no list changes nothing, and upper keeps 0.25.
    f.region->renameWeightBone("missing", "upper");
    EXPECT_EQ(w.size(), 2u);
    EXPECT_EQ(w["upper"], std::vector<float>{0.25f});
    // Moving lower onto upper replaces upper's list and removes the lower entry.
    f.region->renameWeightBone("lower", "upper");
    EXPECT_EQ(w.size(), 1u);
    EXPECT_EQ(w["upper"], std::vector<float>{0.75f}) << "replaces the list already there";
}

TEST(meshRenderRegion, RangesAndLookups)
{
    std::vector<float> rest{0, 0, 0, 1, 2, 0, 3, 4, 0, 5, 6, 0};
    std::vector<float> uvs(8, 0.f);
    std::vector<uint32_t> indices{0, 1, 2, 1, 2, 3};
    // Points 1 to 3 and indices 3 to 5, both inclusive: three points starting at the second rest
    // triple.
    meshRenderRegion region(indices.data(), rest.data(), uvs.data(), 1, 3, 3, 5);
    EXPECT_EQ(region.getNumPts(), 3);
    EXPECT_EQ(region.getNumIndices(), 3);
    // Local point 0 is global point 1, at (1, 2).
    EXPECT_EQ(region.getRestPt(0), glm::vec2(1, 2));
    EXPECT_EQ(region.getRestPtByGlobalIndex(3), glm::vec2(5, 6));
    // Local index 2 reads indices[3 + 2], which is global point 3.
    EXPECT_EQ(region.getLocalIndex(2), 3u);
    EXPECT_EQ(region.getRestPts(), rest.data() + 3);
    // The defaults are tag -1, opacity 100 and dual-quaternion blending.
    EXPECT_EQ(region.getTagId(), -1);
    EXPECT_FLOAT_EQ(region.getOpacity(), 100.f);
    EXPECT_TRUE(region.getUseDq());

    meshBone root("root", pt(0, 0), pt(1, 0));
    region.setMainBoneName("root");
    // The pointer is kept only while the stored main bone name matches the bone's name; after the
    // name changes to other, it becomes null.
    region.setMainBone(&root);
    EXPECT_EQ(region.getMainBone(), &root);
    region.setMainBoneName("other");
    region.setMainBone(&root);
    EXPECT_EQ(region.getMainBone(), nullptr);
}

namespace {
// A bone that counts its own destruction, used to show which owner deletes bones.
struct countedBone : meshBone {
    countedBone(const std::string& n, int* counter) : meshBone(n, pt(0, 0), pt(1, 0)), deleted(counter) {}
    ~countedBone() override { ++*deleted; }
    int* deleted;
};
} // namespace

TEST(meshRenderBoneComposition, OwnsRegionsButNotBones)
{
    int deleted = 0;
    // The root lives on the stack, so nothing else may delete it.
    countedBone root("root", &deleted);
    std::vector<float> rest(6, 0.f), uvs(4, 0.f);
    std::vector<uint32_t> indices{0, 1, 0};
    {
        meshRenderBoneComposition comp;
        // Regions are heap-allocated and handed to the composition, which frees them when it goes.
        auto* first = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, 0, 0, 2);
        auto* second = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 1, 1, 0, 2);
        auto* third = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, 1, 0, 2);
        first->setName("arm");
        second->setName("leg");
        third->setName("arm");
        second->setTagId(7);
        comp.addRegion(first);
        comp.addRegion(second);
        comp.addRegion(third);
        comp.setRootBone(&root);
        comp.initBonesMap();
        comp.initRegionsMap();
        EXPECT_EQ(comp.getRegionsMap().size(), 2u);
        EXPECT_EQ(comp.getRegionsMap()["arm"], third) << "the later region of a name stays";
        // first and third both carry the default tag -1, and the lookup returns first.
        EXPECT_EQ(comp.getRegionWithId(-1), first);
        EXPECT_EQ(comp.getRegionWithId(7), second);
        EXPECT_EQ(comp.getRegionWithId(3), nullptr);
        EXPECT_EQ(comp.getBonesMap().size(), 1u);
        EXPECT_EQ(comp.getBonesMap()["root"], &root);
        comp.resetToWorldRestPts();
        comp.updateAllTransforms(true);
        // At rest the bone's dual-quaternion real part has w = 1, the identity rotation.
        EXPECT_NEAR(root.getWorldDq().real.w, 1.f, 1e-6);
    }
    EXPECT_EQ(deleted, 0) << "destroying the composition leaves its bones";
}

TEST(meshRenderRegion, FullSkinningEqualsSummingEveryBoneAtEveryPoint)
{
    // A fan of eight bones and 601 points (more than one skinning block),
    // sparse weights with zeros, one short list and one bone without a list;
    // the reference sums every bone of the map in order at every point.
    meshBone root("root", pt(0, 0), pt(10, 0));
    root.computeRestParentTransforms();
    for (int k = 1; k < 8; ++k) {
        // Seven children start at (10,0), each 20 long, at angle 0.8k radians.
        float a = 0.8f * k;
        auto* bone = new meshBone("b" + std::to_string(k), pt(10, 0),
                                  pt(10 + 20 * std::cos(a), 20 * std::sin(a)), root.getRestWorldMat());
        root.addChild(bone);
    }
    // Computed again so the seven children's rest transforms are included.
    root.computeRestParentTransforms();
    meshBoneMap bones = meshRenderBoneComposition::genBonesMap(&root);

    const int numPts = 601;  // odd sizes reach the four-at-a-time scan's tail
    std::vector<float> rest, uvs(2 * numPts, 0.f), out(3 * numPts), expected(3 * numPts);
    std::vector<uint32_t> indices{0, 1, 2};
    for (int i = 0; i < numPts; ++i)
        rest.insert(rest.end(), {std::fmod(i * 7.3f, 60.f) - 30.f, std::fmod(i * 3.1f, 40.f) - 20.f, 0.f});
    meshRenderRegion region(indices.data(), rest.data(), uvs.data(), 0, numPts - 1, 0, 2);
    auto& weights = region.getWeights();
    int n = 0;
    for (const auto& entry : bones) {
        if (entry.first == "b5")
            continue;  // no list at all
        // b3's list covers only about a third of the points. Every third entry is non-zero, offset
        // by the counter n, with values from 0.1 to 0.4.
        std::vector<float> list(entry.first == "b3" ? numPts / 3 + 2 : numPts, 0.f);
        for (size_t i = 0; i < list.size(); ++i)
            if ((i + n) % 3 == 0)
                list[i] = 0.1f + 0.05f * ((i * 13 + n) % 7);
        weights[entry.first] = list;
        ++n;
    }
    // root's list is set last, overriding the sparse one from the loop, so every point has a
    // non-zero total weight.
    weights["root"].assign(numPts, 0.3f);  // every point has a weight

    root.resetToWorldRestPts();
    // Each child's end moves by (-3, 4), so every child has its own delta while root stays at
    // rest.
    for (meshBone* bone : root.getAllChildren()) {
        glm::vec4 e = bone->getWorldEndPt();
        bone->setWorldEndPt(pt(e.x - 3.f, e.y + 4.f));
    }
    root.computeParentTransforms();
    root.computeDeltaTransforms();
    root.alignDqSigns(root.getWorldDq());

    for (bool dq : {true, false}) {
        for (int i = 0; i < numPts; ++i) {
            glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
            dualQuat acc;
            glm::mat4 m(0.f);
            // The reference walks every bone in map order and uses weight 0 where a list is
            // missing or too short.
            for (const auto& entry : bones) {
                auto it = weights.find(entry.first);
                float w = it != weights.end() && static_cast<size_t>(i) < it->second.size() ? it->second[i] : 0.f;
                dualQuat::addScaled(acc, entry.second->getWorldDq(), w, w);
                const glm::mat4& d = entry.second->getWorldDeltaMat();
                // The matrix reference is the weighted sum of the delta matrices, column by
                // column.
                m[0] += w * d[0];
                m[1] += w * d[1];
                m[2] += w * d[2];
                m[3] += w * d[3];
            }
            glm::vec3 q;
            if (dq) {
                dualQuat::normalize(acc);
                q = dualQuat::transformPoint(acc, p);
            } else {
                q = glm::vec3(m * glm::vec4(p, 1.f));
            }
            expected[3 * i] = q.x;
            expected[3 * i + 1] = q.y;
            expected[3 * i + 2] = q.z;
        }
        region.setUseDq(dq);
        region.poseFinalPts(out.data(), bones);
        // The eight-wide dual-quaternion loop (AVX2 and FMA) keeps to 1e-5 of
        // the largest coordinate; every other loop matches exactly.
        const float tolerance = dq && meshSkinning::hasWideLoop() ? 1e-5f * 60.f : 0.f;
        for (int i = 0; i < 3 * numPts; ++i)
            ASSERT_NEAR(out[i], expected[i], tolerance) << "dq " << dq << " value " << i;
    }
    // Frees the seven children; root itself is on the stack.
    root.deleteChildren();
}

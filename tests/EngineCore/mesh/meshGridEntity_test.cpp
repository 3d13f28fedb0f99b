/*
 * Tests meshGridEntity, a region of grid triangles keyed by triangle index, together with the
 * meshGrid operations that build, name, subdivide, grow and package regions. generateEntities
 * flood-fills active triangles into regions, where sharing a single corner is enough to join them.
 * Subdivision splits a region's triangles at edge midpoints and renumbers the grid's triangles, so
 * the tests check that other regions' keys still name the same corners. Private grids, remeshing
 * and packages read the grid's points and texture size. A plain reference flood fill at the end is
 * compared with the indexed one on random patterns.
 */
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"
#include "meshTestImages.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using triple = std::tuple<int, int, int>;

// Copies each triangle's three corner indices in order, so a whole triangle list can be compared
// at once.
std::vector<triple> cornerList(const std::vector<meshGridTri>& tris)
{
    std::vector<triple> out;
    for (const auto& t : tris) {
        out.emplace_back(t.indices[0], t.indices[1], t.indices[2]);
    }
    return out;
}

// Keys come out in the container's iteration order, which the expected lists treat as ascending.
std::vector<int32_t> keysOf(const meshGridEntity& e)
{
    std::vector<int32_t> keys;
    for (const auto& entry : e.getTris()) {
        keys.push_back(entry.first);
    }
    return keys;
}

// Sets the active flag by triangle index, so the indices must exist in the grid.
void activate(meshGrid& g, std::initializer_list<int> indices)
{
    for (int i : indices) {
        g.getTris()[static_cast<size_t>(i)].active = true;
    }
}

// 3 x 3 grid: triangle 2k and 2k + 1 halve cell k; cells 0, 1 bottom row, 2, 3 top.
// 0 (0,1,3)  1 (3,1,4)  2 (1,2,4)  3 (4,2,5)  4 (3,4,6)  5 (6,4,7)  6 (4,5,7)  7 (7,5,8)

} // namespace

TEST(meshGridEntity, FullyActiveGridIsOneRegionNamedTextureMesh0)
{
    // A 3 x 3 grid has 3 points per side, so 4 cells and 8 triangles.
    meshGrid g(3, 3);
    activate(g, {0, 1, 2, 3, 4, 5, 6, 7});
    g.generateEntities();
    ASSERT_EQ(g.getEntities().size(), 1u);
    EXPECT_EQ(g.getEntities()[0].getName(), "TextureMesh0");
    EXPECT_EQ(keysOf(g.getEntities()[0]), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(meshGridEntity, TrianglesTouchingAtACornerMergeAndLoneTrianglesStandAlone)
{
    meshGrid touching(3, 3);
    activate(touching, {1, 6}); // share only point 4
    // Triangles 1 and 6 share only point 4, yet they form one region.
    touching.generateEntities();
    ASSERT_EQ(touching.getEntities().size(), 1u);
    EXPECT_EQ(keysOf(touching.getEntities()[0]), (std::vector<int32_t>{1, 6}));

    meshGrid apart(3, 3);
    activate(apart, {7, 0}); // no shared point
    apart.generateEntities();
    ASSERT_EQ(apart.getEntities().size(), 2u);
    // Although 7 is activated first, the region holding triangle 0 is found and named first, so
    // regions follow triangle index order.
    EXPECT_EQ(apart.getEntities()[0].getName(), "TextureMesh0");
    EXPECT_EQ(keysOf(apart.getEntities()[0]), (std::vector<int32_t>{0}));
    EXPECT_EQ(apart.getEntities()[1].getName(), "TextureMesh1");
    EXPECT_EQ(keysOf(apart.getEntities()[1]), (std::vector<int32_t>{7}));
}

TEST(meshGridEntity, NamesAndLookups)
{
    meshGrid g(3, 3);
    EXPECT_TRUE(g.addEntity(meshGridEntity("TextureMesh0")));
    EXPECT_TRUE(g.addEntity(meshGridEntity("TextureMesh2")));
    // A name already in use is refused.
    EXPECT_FALSE(g.addEntity(meshGridEntity("TextureMesh2")));
    // TextureMesh0 and TextureMesh2 are taken, so the lowest free number is 1.
    EXPECT_EQ(g.getUniqueEntityName(), "TextureMesh1");
    g.getEntities().push_back(meshGridEntity());
    g.getEntities().push_back(meshGridEntity());
    // Unnamed regions are named in turn: the first gets 1, and the second skips the taken 2 and
    // gets 3.
    g.nameUnnamedEntities();
    EXPECT_EQ(g.getEntities()[2].getName(), "TextureMesh1");
    EXPECT_EQ(g.getEntities()[3].getName(), "TextureMesh3");
    ASSERT_NE(g.getEntityByName("TextureMesh3"), nullptr);
    EXPECT_EQ(g.getEntityByName("TextureMesh3"), &g.getEntities()[3]);
    EXPECT_EQ(g.getEntityByName("arm"), nullptr);
    // Renaming directly can make duplicates, which countEntitiesWithName reports.
    g.getEntities()[1].setName("TextureMesh0");
    EXPECT_EQ(g.countEntitiesWithName("TextureMesh0"), 2);
}

TEST(meshGridEntity, UniquenessComparesKeysAndCorners)
{
    meshGrid g(3, 3);
    meshGridEntity a("a");
    a.addTri(0, g.getTris()[0]);
    a.addTri(1, g.getTris()[1]);
    g.addEntity(a);
    meshGridEntity same("b");
    same.addTri(0, g.getTris()[0]);
    same.addTri(1, g.getTris()[1]);
    // The same keys and corners make a region not unique, whatever its name.
    EXPECT_FALSE(g.isEntityUnique(same));
    meshGridEntity other("c");
    other.addTri(0, g.getTris()[0]);
    other.addTri(2, g.getTris()[2]);
    EXPECT_TRUE(g.isEntityUnique(other));
    // An empty region is unique until an empty one has been added.
    EXPECT_TRUE(g.isEntityUnique(meshGridEntity("empty"))); // no region of size 0
    g.addEntity(meshGridEntity("none"));
    EXPECT_FALSE(g.isEntityUnique(meshGridEntity("empty")));
}

TEST(meshGridEntity, AddAndRemoveReportWhetherAnythingChanged)
{
    meshGrid g(2, 2);
    meshGridEntity e;
    EXPECT_TRUE(e.addTri(1, g.getTris()[1]));
    EXPECT_FALSE(e.addTri(1, g.getTris()[0]));
    // The second addTri with key 1 is refused, so the stored corners are still those of triangle
    // 1, starting with point 2.
    EXPECT_EQ(e.getTris().at(1).indices[0], 2); // the first copy stays
    EXPECT_TRUE(e.removeTri(1));
    EXPECT_FALSE(e.removeTri(1));
}

TEST(meshGridEntity, SubdivideSplitsTheFirstTriangleOfA2x2Grid)
{
    meshGrid g(2, 2);
    g.getTris()[0].active = true;
    g.generateEntities();
    meshGridEntity& region = g.getEntities()[0];
    vxtest::StdoutCapture out;
    // Triangle 0 (0,1,2) is replaced by four triangles over midpoints 4, 5 and 6; the old triangle
    // 1 moves to index 0 and the new ones follow at 1 to 4.
    region.subdivideRegion(g);
    EXPECT_TRUE(out.contains("Removing: 1 triangles.\n"));
    EXPECT_EQ(g.getPts().size(), 7u);
    EXPECT_EQ(cornerList(g.getTris()),
              (std::vector<triple>{{2, 1, 3}, {0, 4, 6}, {4, 1, 5}, {4, 5, 6}, {6, 5, 2}}));
    EXPECT_EQ(g.getPts()[4], glm::vec2(0.5f, 0.f));
    EXPECT_EQ(g.getPts()[5], glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(g.getPts()[6], glm::vec2(0.f, 0.5f));
    EXPECT_EQ(keysOf(region), (std::vector<int32_t>{1, 2, 3, 4}));
    for (const auto& entry : region.getTris()) {
        EXPECT_TRUE(entry.second.active);
        EXPECT_TRUE(entry.second.sameCorners(g.getTris()[static_cast<size_t>(entry.first)]));
    }
}

TEST(meshGridEntity, SelectedTrianglesSharingAnEdgeShareItsMidpoint)
{
    meshGrid g(2, 2);
    meshGridEntity region;
    region.addTri(0, g.getTris()[0]);
    region.addTri(1, g.getTris()[1]);
    vxtest::StdoutCapture out;
    region.subdivideRegion(g);
    // 4 corners + 5 edge midpoints: the diagonal (1, 2) is split once
    EXPECT_EQ(g.getPts().size(), 9u);
    EXPECT_EQ(g.getTris().size(), 8u);
    EXPECT_TRUE(out.contains("Removing: 2 triangles.\n"));
}

TEST(meshGridEntity, SubdividedTrianglesStayWithTheirRegion)
{
    // Two regions side by side on a 4 x 2 grid: A (cell 0) and B (cell 2),
    // cell 1 free between them.
    meshGrid g(4, 2);
    // A 4 x 2 grid is one row of three cells: cell 0 is triangles 0 and 1, cell 2 is triangles 4
    // and 5.
    activate(g, {0, 1, 4, 5});
    g.generateEntities();
    ASSERT_EQ(g.getEntities().size(), 2u);
    vxtest::StdoutCapture out;
    g.getEntities()[0].subdivideRegion(g);
    const size_t regionA = g.getEntities()[0].getTris().size();
    // A's two triangles become eight.
    EXPECT_EQ(regionA, 8u);
    // the new triangles are active on the grid as well
    for (const auto& entry : g.getEntities()[0].getTris()) {
        EXPECT_TRUE(g.getTris()[static_cast<size_t>(entry.first)].active) << entry.first;
    }
    // B's keys followed the renumbering and still name B's triangles
    const meshGridEntity& b = g.getEntities()[1];
    ASSERT_EQ(b.getTris().size(), 2u);
    for (const auto& entry : b.getTris()) {
        EXPECT_TRUE(entry.second.sameCorners(g.getTris()[static_cast<size_t>(entry.first)]));
    }
    // B grows over the free cell but takes nothing of A
    g.getEntities()[1].growRegion(g);
    for (const auto& entry : g.getEntities()[1].getTris()) {
        EXPECT_FALSE(g.getEntities()[0].hasTri(entry.first)) << entry.first;
    }
    // rebuilding the regions keeps every subdivided triangle
    size_t before = 0;
    for (const auto& t : g.getTris()) {
        before += t.active ? 1 : 0;
    }
    // Rebuilding uses the grid's active flags, which subdivision and growth both kept up to date.
    g.generateEntities();
    size_t after = 0;
    for (const auto& e : g.getEntities()) {
        after += e.getTris().size();
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(after, g.getTris().size()); // every triangle is active now
}

TEST(meshGridEntity, GrowAddsFreeCornerNeighboursAndMarksThemActive)
{
    meshGrid g(3, 3);
    activate(g, {0});
    g.generateEntities();
    meshGridEntity& region = g.getEntities()[0];
    // Triangle 3 (4,2,5) shares no corner with (0,1,3), so it stays out.
    region.growRegion(g);
    // triangle 0 = (0, 1, 3) touches 1 and 2 (point 1), 1 and 4 (point 3)
    EXPECT_EQ(keysOf(region), (std::vector<int32_t>{0, 1, 2, 4}));
    for (int32_t k : {1, 2, 4}) {
        EXPECT_TRUE(g.getTris()[static_cast<size_t>(k)].active);
        EXPECT_TRUE(region.getTris().at(k).active);
    }
    EXPECT_FALSE(g.getTris()[3].active);
}

TEST(meshGridEntity, GrowInsideAnotherRegionAddsNothing)
{
    meshGrid g(3, 3);
    activate(g, {0, 1, 2, 3, 4, 5, 6, 7});
    meshGridEntity inner;
    inner.addTri(1, g.getTris()[1]);
    // Every neighbour is already active on the grid, so growth adds nothing even though no entity
    // holds them.
    inner.growRegion(g);
    EXPECT_EQ(keysOf(inner), (std::vector<int32_t>{1}));
}

TEST(meshGridEntity, CompactionLeavesRegionsOnPrivateGridsAlone)
{
    meshGrid g(4, 2);
    activate(g, {0, 1, 4, 5});
    g.generateEntities();
    ASSERT_EQ(g.getEntities().size(), 2u);
    meshGridEntity& b = g.getEntities()[1];
    // B's keys now index its own 3 x 3 grid over the box (2,0)-(3,1) instead of the document grid.
    b.buildPrivateGrid(g, 3, 3, glm::vec2(2.f, 0.f), glm::vec2(3.f, 1.f));
    const std::vector<int32_t> privateKeys = keysOf(b);
    EXPECT_EQ(privateKeys, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    vxtest::StdoutCapture out;
    g.getEntities()[0].subdivideRegion(g); // document grid renumbered
    // Renumbering the document grid leaves keys into a private grid unchanged.
    EXPECT_EQ(keysOf(g.getEntities()[1]), privateKeys);
    EXPECT_EQ(g.getEntities()[1].getTris().size(), 8u);
}

TEST(meshGridEntity, PrivateGridIsFittedToTheBoxAndFullySelected)
{
    meshGrid g(3, 3);
    meshGridEntity e("arm");
    e.addTri(0, g.getTris()[0]);
    // The earlier key is replaced by every triangle of a 4 x 3 grid whose corner points are the
    // box's minimum and maximum.
    e.buildPrivateGrid(g, 4, 3, glm::vec2(0.2f, 0.4f), glm::vec2(0.8f, 1.f));
    ASSERT_TRUE(e.hasPrivateGrid());
    EXPECT_TRUE(e.getUsePrivateGrid());
    EXPECT_EQ(e.getName(), "arm");
    meshGrid* pg = e.getPrivateGrid();
    EXPECT_EQ(pg->getPts().front(), glm::vec2(0.2f, 0.4f));
    EXPECT_NEAR(pg->getPts().back().x, 0.8f, 1e-6f);
    EXPECT_NEAR(pg->getPts().back().y, 1.f, 1e-6f);
    EXPECT_EQ(e.getTris().size(), pg->getTris().size());
    for (const auto& t : pg->getTris()) {
        EXPECT_TRUE(t.active);
    }
    // copies share the private grid
    meshGridEntity copy = e;
    // Copying the region shares the private grid pointer rather than building a new grid.
    EXPECT_EQ(copy.getPrivateGrid(), pg);
}

TEST(meshGridEntity, PackageOfTwoTrianglesSharingAnEdgeHasFourPoints)
{
    meshGrid g(2, 2);
    meshGridEntity e("body");
    e.addTri(0, g.getTris()[0]);
    e.addTri(1, g.getTris()[1]);
    std::unique_ptr<meshTriPackage> p = e.buildTriPackage(g, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getName(), "body");
    EXPECT_EQ(p->getPts().size(), 4u);
    // The shared edge (1,2) is stored once: four points, with both triangles reusing indices 1 and
    // 2.
    EXPECT_EQ(p->getIndices(), (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(p->getPts()[3], glm::vec2(1.f, 1.f));
}

TEST(meshGridEntity, PackageUvsUndoTheAspectStretch)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("wide.png"), 200, 100, {0, 0, 0, 255}));
    meshGrid g(2, 2);
    g.setTextureFilename(dir.file("wide.png"));
    // Reads the image size, 200 x 100, which stretches the grid's points to the image's aspect.
    g.loadImageSize(false);
    meshGridEntity e("wide");
    e.addTri(1, g.getTris()[1]); // (2, 1, 3): (0, 1), (2, 0), (2, 1) after the stretch
    auto p = e.buildTriPackage(g, true);
    // The UVs are back in 0..1 despite the stretch.
    EXPECT_EQ(p->getUvs(), (std::vector<glm::vec2>{{0.f, 1.f}, {1.f, 0.f}, {1.f, 1.f}}));
    EXPECT_NEAR(p->getCentroid().x, 0.f, 1e-6f); // centred
}

TEST(meshGridEntity, PackageLeavesOutTrianglesWithCornersOutsideTheGrid)
{
    meshGrid g(2, 2);
    meshGridEntity e("broken");
    e.addTri(0, g.getTris()[0]);
    // Corner 99 does not exist in a four-point grid, so this triangle is left out and an error is
    // printed.
    e.addTri(9, meshGridTri(0, 1, 99));
    vxtest::StdoutCapture out;
    auto p = e.buildTriPackage(g, false);
    EXPECT_EQ(p->getIndices().size(), 3u);
    EXPECT_TRUE(out.contains("ERROR! meshGridEntity::buildTriPackage() - 1 triangles"));
}

TEST(meshGridEntity, RemeshKeepsOnlyTrianglesOverTheRegionsPixels)
{
    vxtest::TempDir dir;
    // 500 x 500, opaque on the left half only (x < 250)
    ASSERT_TRUE(meshtest::writePNG(dir.file("half.png"), 500, 500, [](int x, int) {
        return x < 250 ? meshtest::rgba{200, 10, 10, 255} : meshtest::rgba{0, 0, 0, 0};
    }));
    meshGrid g(3, 3);
    g.setTextureFilename(dir.file("half.png"));
    g.loadImageSize(false);
    meshGridEntity e("whole");
    for (int i = 0; i < 8; ++i) {
        e.addTri(i, g.getTris()[static_cast<size_t>(i)]);
    }
    meshTriangleImageSelectCriteria criteria(g.getTextureFilename(false));
    // The right half of the image is zero in every channel.
    criteria.setThresholds(0, 0, 0, 40);
    // Builds an 11 x 11 private grid (121 points) and keeps only the triangles the criteria
    // select.
    e.remeshWithPrivateGrid(g, 11, 11, criteria);
    ASSERT_TRUE(e.hasPrivateGrid());
    const meshGrid* pg = e.getPrivateGrid();
    EXPECT_EQ(pg->getPts().size(), 121u);
    ASSERT_FALSE(e.getTris().empty());
    EXPECT_LT(e.getTris().size(), pg->getTris().size());
    for (const auto& entry : e.getTris()) {
        // every kept triangle starts left of the middle
        const meshGridTri& t = pg->getTris()[static_cast<size_t>(entry.first)];
        float minX = 1.f;
        for (int k = 0; k < 3; ++k) {
            minX = std::min(minX, pg->getPts()[static_cast<size_t>(t.indices[k])].x);
        }
        EXPECT_LT(minX, 0.5f) << entry.first;
    }
}

namespace {

// The flood fill exactly as written down: a scan of every triangle per
// neighbour question, a region look-up per seed.
std::vector<std::vector<int32_t>> referenceRegions(meshGrid& g)
{
    std::vector<meshGridEntity> regions;
    auto inAny = [&](int32_t t) {
        for (const auto& r : regions) {
            if (r.hasTri(t)) {
                return true;
            }
        }
        return false;
    };
    for (int32_t i = 0; i < static_cast<int32_t>(g.getTris().size()); ++i) {
        if (!g.getTris()[static_cast<size_t>(i)].active || inAny(i)) {
            continue;
        }
        meshGridEntity r;
        r.addTri(i, g.getTris()[static_cast<size_t>(i)]);
        std::vector<int32_t> frontier = g.getAdjacentTris(i, true);
        for (;;) {
            std::vector<int32_t> added;
            for (int32_t t : frontier) {
                // addTri refuses keys the region already holds, which ends the loop once no new
                // neighbour turns up.
                if (r.addTri(t, g.getTris()[static_cast<size_t>(t)])) {
                    added.push_back(t);
                }
            }
            if (added.empty()) {
                break;
            }
            frontier.clear();
            for (int32_t t : added) {
                auto more = g.getAdjacentTris(t, true);
                frontier.insert(frontier.end(), more.begin(), more.end());
            }
        }
        regions.push_back(r);
    }
    std::vector<std::vector<int32_t>> out;
    for (const auto& r : regions) {
        out.push_back(keysOf(r));
    }
    return out;
}

} // namespace

TEST(meshGridEntity, IndexedFloodFillFindsTheSameRegionsAsTheScan)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        meshGrid g(14, 11);
        // A fixed seed keeps the pattern reproducible; rand() % 5 < 2 activates about two in five
        // triangles.
        std::srand(seed);
        for (auto& t : g.getTris()) {
            t.active = std::rand() % 5 < 2;
        }
        const auto expected = referenceRegions(g);
        EXPECT_GT(expected.size(), 1u) << "the pattern should split into several regions";
        g.generateEntities();
        ASSERT_EQ(g.getEntities().size(), expected.size()) << seed;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Regions must match in content and order, and be named by position.
            EXPECT_EQ(keysOf(g.getEntities()[i]), expected[i]) << seed << " region " << i;
            EXPECT_EQ(g.getEntities()[i].getName(), "TextureMesh" + std::to_string(i));
        }
        // the one-region constructor agrees as well
        if (!expected.empty()) {
            // Flooding from one triangle of the last region yields that region alone and leaves
            // the name empty.
            meshGridEntity single(g, expected.back().front());
            EXPECT_EQ(keysOf(single), expected.back());
            EXPECT_TRUE(single.getName().empty());
        }
    }
}

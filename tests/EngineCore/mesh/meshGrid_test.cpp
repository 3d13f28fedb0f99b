/*
 * Checks meshGrid, the triangulated point grid: row-major point layout with two triangles per
 * cell, the resolution guard, image-driven aspect stretching, texture path joining, and triangle
 * lookups by corners, by point and by neighbourhood. It also covers bounding-box fitting and
 * region membership. Most cases build a small grid whose point and triangle numbering can be
 * worked out by hand, so expected indices are written literally. One case compares
 * meshGridCornerIndex against the grid's own neighbour scan over a randomly activated grid with
 * irregular triangles added.
 */
#include "EngineCore/mesh/meshGrid.h"
#include "meshTestImages.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace {

using triple = std::tuple<int, int, int>;

// Copies each triangle's three corner indices into a tuple, in stored order, so whole triangle
// lists can be compared with EXPECT_EQ.
std::vector<triple> cornerList(const meshGrid& g)
{
    std::vector<triple> out;
    for (const auto& t : g.getTris()) {
        out.emplace_back(t.indices[0], t.indices[1], t.indices[2]);
    }
    return out;
}

} // namespace

TEST(meshGrid, GeneratesRowMajorPointsAndTwoTrianglesPerCell)
{
    struct gridCase {
        int rx, ry;
        std::vector<glm::vec2> pts;
        std::vector<triple> tris;
    };
    // For 3x2 the x spacing is 1/(3-1) = 0.5. Cell (0,0) gives (0,1,3) then (3,1,4), and cell
    // (1,0) gives (1,2,4) then (4,2,5), so triangles run cell by cell along a row, lower-left one
    // first.
    const gridCase cases[] = {
        {2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1, 2}, {2, 1, 3}}},
        {3, 2, {{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}}, {{0, 1, 3}, {3, 1, 4}, {1, 2, 4}, {4, 2, 5}}},
    };
    for (const auto& c : cases) {
        meshGrid g(c.rx, c.ry);
        EXPECT_EQ(g.getPts(), c.pts) << c.rx << "x" << c.ry;
        EXPECT_EQ(cornerList(g), c.tris) << c.rx << "x" << c.ry;
        for (const auto& t : g.getTris()) {
            // A freshly generated grid has no active triangle.
            EXPECT_FALSE(t.active);
        }
    }
    // 50x40 gives 50*40 = 2000 points and 49*39 cells of two triangles each.
    meshGrid big(50, 40);
    EXPECT_EQ(big.getPts().size(), 2000u);
    EXPECT_EQ(big.getTris().size(), 2u * 49u * 39u);
}

TEST(meshGrid, ResolutionBelowTwoLeavesAnEmptyGridWithAnError)
{
    meshGrid g(3, 3);
    vxtest::StdoutCapture out;
    // A resolution of 1 in x fails the guard, and the earlier 3x3 grid is cleared rather than
    // kept.
    g.setResolution(1, 5);
    EXPECT_TRUE(g.getPts().empty());
    EXPECT_TRUE(g.getTris().empty());
    EXPECT_TRUE(out.contains("ERROR! meshGrid::generateGrid() - res_x < 2 || res_y < 2 !\n"));
}

TEST(meshGrid, AspectStretchFollowsTheImageAndIsAppliedOnce)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("wide.png"), 200, 100, {0, 0, 0, 255}));
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("square.png"), 100, 100, {0, 0, 0, 255}));
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("tall.png"), 100, 400, {0, 0, 0, 255}));

    meshGrid wide(2, 2);
    wide.setTextureFolder(dir.path());
    wide.setTextureFilename("wide.png");
    // With the flag true the x coordinates are stretched by width/height = 200/100 = 2, so the
    // unit grid becomes 2 wide and 1 tall.
    wide.loadImageSize(true);
    EXPECT_EQ(wide.getImageWidth(), 200);
    EXPECT_EQ(wide.getImageHeight(), 100);
    EXPECT_EQ(wide.getPts(), (std::vector<glm::vec2>{{0, 0}, {2, 0}, {0, 1}, {2, 1}}));
    // getAspectScale(1) returns the stretch itself; with argument 0 the same image gives x scaled
    // by 0.5 and y left at 1.
    EXPECT_EQ(wide.getAspectScale(1.f), glm::vec2(2.f, 1.f));
    EXPECT_EQ(wide.getAspectScale(0.f), glm::vec2(0.5f, 1.f));
    // a second load (the editor reloads the image) must not stretch again
    wide.loadImageSize(true);
    // After the repeated load and an explicit applyAspectToPts, the far corner is still (2, 1),
    // not (4, 1).
    wide.applyAspectToPts();
    EXPECT_EQ(wide.getPts()[3], glm::vec2(2.f, 1.f));

    meshGrid square(2, 2);
    // The full file path is given as the filename, with no texture folder set.
    square.setTextureFilename(dir.file("square.png"));
    square.loadImageSize(false);
    // Loading without the stretch flag leaves the far corner at (1, 1).
    EXPECT_EQ(square.getPts()[3], glm::vec2(1.f, 1.f));
    EXPECT_EQ(square.getAspectScale(1.f), glm::vec2(1.f, 1.f));

    // the same grid given a new image is stretched for that image only
    wide.setTextureFilename("tall.png");
    // tall.png is 100x400. The points drop the earlier stretch of 2 in x and take a stretch of 4
    // in y, so the far corner is (1, 4), not (2, 4).
    wide.loadImageSize(true);
    EXPECT_EQ(wide.getPts()[3], glm::vec2(1.f, 4.f));
    // For this image getAspectScale(0) scales y by 100/400 = 0.25.
    EXPECT_EQ(wide.getAspectScale(0.f), glm::vec2(1.f, 0.25f));
}

TEST(meshGrid, UndecodableImageGivesZeroSizeAndNoStretch)
{
    vxtest::TempDir dir;
    // The file exists but holds plain text, so decoding it fails.
    ASSERT_TRUE(vxtest::writeFile(dir.file("bad.png"), "not an image"));
    meshGrid g(2, 2);
    g.setTextureFilename(dir.file("bad.png"));
    vxtest::StdoutCapture out;
    // On failure the size reads 0x0, the points keep their unit layout and an error line is
    // printed.
    g.loadImageSize(false);
    EXPECT_EQ(g.getImageWidth(), 0);
    EXPECT_EQ(g.getImageHeight(), 0);
    EXPECT_EQ(g.getPts()[3], glm::vec2(1.f, 1.f));
    EXPECT_EQ(g.getAspectScale(1.f), glm::vec2(1.f, 1.f));
    EXPECT_TRUE(out.contains("ERROR! loadAppleImage- Cannot load image: "));
}

TEST(meshGrid, TextureFilenameWithoutAFolderIsTheNameAlone)
{
    meshGrid g;
    g.setTextureFilename("character.png");
    // With no folder set, both the full and the bare form are just the filename.
    EXPECT_EQ(g.getTextureFilename(true), "character.png");
    EXPECT_EQ(g.getTextureFilename(false), "character.png");
    g.setTextureFolder("/projects/hero");
    // Folder and name are joined with one slash only in the full form.
    EXPECT_EQ(g.getTextureFilename(true), "/projects/hero/character.png");
    EXPECT_EQ(g.getTextureFilename(false), "character.png");
}

TEST(meshGrid, FindTriMatchesCornersInOrder)
{
    meshGrid g(2, 2);
    EXPECT_EQ(g.findTri(0, 1, 2), 0);
    EXPECT_EQ(g.findTri(2, 1, 3), 1);
    // Corners must match in stored order: (1,0,2) names the same three points as triangle 0 but
    // gives -1.
    EXPECT_EQ(g.findTri(1, 0, 2), -1);
}

TEST(meshGrid, TriAtPointOnlyReturnsActiveTriangles)
{
    meshGrid g(2, 2);
    const glm::vec2 lowerLeft(0.2f, 0.2f);
    // (0.2, 0.2) lies in triangle 0, but inactive triangles are skipped, so nothing is found.
    EXPECT_EQ(g.getTriAtPoint(lowerLeft, 1.f), -1);
    g.getTris()[0].active = true;
    EXPECT_EQ(g.getTriAtPoint(lowerLeft, 1.f), 0);
    // (0.8, 0.8) lies in triangle 1, which is still inactive.
    EXPECT_EQ(g.getTriAtPoint(glm::vec2(0.8f, 0.8f), 1.f), -1);
    g.getTris()[1].active = true;
    // on the shared diagonal: found at full size, in neither when both shrink
    const glm::vec2 onEdge(0.5f, 0.5f);
    EXPECT_NE(g.getTriAtPoint(onEdge, 1.f), -1);
    // At a factor of 0.8 both triangles shrink away from the diagonal, so the point on it falls in
    // neither.
    EXPECT_EQ(g.getTriAtPoint(onEdge, 0.8f), -1);
}

TEST(meshGrid, TrisNearPointIncludeContainingAndCornerDistance)
{
    meshGrid g(3, 3);
    // (0.1, 0.1) lies inside triangle 0 only; no corner within radius 0
    EXPECT_EQ(g.getTrisNearPoint(glm::vec2(0.1f, 0.1f), 0.f), std::set<int32_t>{0});
    // point (0.5, 0) is a corner of triangles 0, 1, 2: exactly 0.25 away from (0.75, 0)
    std::set<int32_t> near = g.getTrisNearPoint(glm::vec2(0.75f, 0.f), 0.25f);
    EXPECT_TRUE(near.count(0));
    EXPECT_TRUE(near.count(1));
    EXPECT_TRUE(near.count(2));
    // Triangle 7 = (7, 5, 8) has no corner within 0.25 of (0.75, 0); its nearest, point 5 at (1,
    // 0.5), is about 0.56 away.
    EXPECT_FALSE(near.count(7));
}

TEST(meshGrid, AdjacentTrisListEdgeNeighboursTwiceAndCornerNeighboursOnce)
{
    meshGrid g(3, 3);
    for (auto& t : g.getTris()) {
        t.active = true;
    }
    // triangle 1 = (3, 1, 4): shares edge (3, 1) with 0, edge (1, 4) with 2,
    // edge (3, 4) with 4, and only point 4 with 3, 5 and 6
    std::vector<int32_t> adj = g.getAdjacentTris(1, true);
    // The list keeps duplicates, one entry for each shared corner, so counts tell edge neighbours
    // from corner neighbours.
    auto count = [&](int32_t t) { return std::count(adj.begin(), adj.end(), t); };
    EXPECT_EQ(count(0), 2);
    EXPECT_EQ(count(2), 2);
    EXPECT_EQ(count(4), 2);
    EXPECT_EQ(count(3), 1);
    EXPECT_EQ(count(6), 1);
    EXPECT_EQ(count(7), 0);
    // The queried triangle itself is not listed.
    EXPECT_EQ(count(1), 0);
    // With false the query returns nothing here, where every triangle is active.
    EXPECT_TRUE(g.getAdjacentTris(1, false).empty());
    meshGrid empty;
    // On a default grid with no triangles, asking about index 0 returns an empty list.
    EXPECT_TRUE(empty.getAdjacentTris(0, true).empty());
}

TEST(meshGrid, CornerIndexGivesTheSameNeighboursAsTheScan)
{
    meshGrid g(9, 7);
    // A fixed seed keeps the active pattern the same on every run; about one triangle in three
    // stays inactive.
    std::mt19937 rng(7);
    for (auto& t : g.getTris()) {
        t.active = (rng() % 3) != 0;
    }
    // irregular corners too: subdivided triangles and a repeated corner
    meshGridEntity part;
    part.addTri(10, g.getTris()[10]);
    part.addTri(11, g.getTris()[11]);
    // Subdividing the region over triangles 10 and 11 gives the grid triangles off the regular
    // cell layout.
    part.subdivideRegion(g);
    // A triangle with point 5 twice is appended last, so the index is built over the final
    // triangle list.
    g.getTris().push_back(meshGridTri(5, 5, 6, true));
    const meshGridCornerIndex index(g);
    for (int32_t t = 0; t < static_cast<int32_t>(g.getTris().size()); ++t) {
        for (bool want : {true, false}) {
            std::vector<int32_t> fast;
            index.appendAdjacentTris(t, want, fast);
            // The indexed result must equal the scan in both contents and order, for every
            // triangle and both flag values.
            EXPECT_EQ(fast, g.getAdjacentTris(t, want)) << t << " " << want;
        }
    }
}

TEST(meshGrid, FitPtsToBoxMapsTheBoundingBox)
{
    meshGrid g(3, 3);
    // Unit coordinates map onto the box from (1,2) to (3,6): centre point 4 at (0.5, 0.5) goes to
    // (1 + 0.5*2, 2 + 0.5*4) = (2, 4).
    g.fitPtsToBox(glm::vec2(1.f, 2.f), glm::vec2(3.f, 6.f));
    EXPECT_EQ(g.getPts().front(), glm::vec2(1.f, 2.f));
    EXPECT_EQ(g.getPts()[4], glm::vec2(2.f, 4.f));
    EXPECT_EQ(g.getPts().back(), glm::vec2(3.f, 6.f));
}

TEST(meshGrid, IsTriInEntityLooksAtEveryRegion)
{
    meshGrid g(3, 3);
    meshGridEntity a("a");
    a.addTri(2, g.getTris()[2]);
    meshGridEntity b("b");
    b.addTri(5, g.getTris()[5]);
    // Each region holds one triangle, and membership is checked across both regions.
    g.addEntity(a);
    g.addEntity(b);
    EXPECT_TRUE(g.isTriInEntity(2));
    EXPECT_TRUE(g.isTriInEntity(5));
    EXPECT_FALSE(g.isTriInEntity(0));
}

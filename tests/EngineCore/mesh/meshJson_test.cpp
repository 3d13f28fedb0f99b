/*
 * Checks the JSON form of meshGrid, meshGridEntity and meshTriPackage through the saveNode and
 * loadNode helpers. One case pins the exact member text for a 2x2 grid. Others round-trip a grid
 * with regions and a private grid, and a package with weights, transforms and ids, and then check
 * that saving the reloaded object gives identical text. The remaining cases feed partial,
 * oversized or malformed members and check what is kept, what is regenerated, and that an error or
 * warning is printed.
 */
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using vxtest::loadNode;
using vxtest::memberText;
using vxtest::saveNode;

TEST(meshGridJson, A2x2GridIsSavedMemberByMember)
{
    meshGrid g(2, 2);
    g.setTextureFilename("character.png");
    // The folder is not written; only texture_filename appears in the text.
    g.setTextureFolder("/not/saved");
    // Points are saved as one flat x,y list in row-major order, and each triangle as its own node
    // with name, type, indices and active flag.
    EXPECT_EQ(memberText(saveNode(g)),
              "{\"name\":\"Mesh Grid\",\"type\":\"meshGrid\",\"res_x\":2,\"res_y\":2,\"image_width\":0,"
              "\"image_height\":0,\"grid_tris\":[{\"name\":\"\",\"type\":\"meshGridTri\",\"indices\":[0,1,2],"
              "\"active\":false},{\"name\":\"\",\"type\":\"meshGridTri\",\"indices\":[2,1,3],\"active\":false}],"
              "\"grid_entities\":[],\"grid_pts\":[0.0,0.0,1.0,0.0,0.0,1.0,1.0,1.0],"
              "\"texture_filename\":\"character.png\"}");
}

TEST(meshGridJson, GridWithRegionsAndAPrivateGridRoundTrips)
{
    meshGrid g(4, 3);
    for (int i : {0, 1, 10, 11}) {
        g.getTris()[static_cast<size_t>(i)].active = true;
    }
    // In the 4x3 grid (six triangles per row), triangles 0, 1 fill cell (0,0) and 10, 11 fill cell
    // (2,1). They share no point, and two regions come out.
    g.generateEntities();
    ASSERT_EQ(g.getEntities().size(), 2u);
    g.getEntities()[1].setName("head");
    // A 3x3 private grid has 2x2 cells, which is why the head is expected to hold 8 triangles
    // after loading.
    g.getEntities()[1].buildPrivateGrid(g, 3, 3, glm::vec2(0.5f, 0.5f), glm::vec2(1.f, 1.f));
    {
        vxtest::StdoutCapture quiet;
        // Subdivision output is captured so it stays out of the test log.
        g.getEntities()[0].subdivideRegion(g);
    }
    const std::string text = saveNode(g);

    meshGrid back;
    {
        vxtest::StdoutCapture quiet;
        loadNode(text, back);
    }
    EXPECT_EQ(back.getResX(), 4);
    EXPECT_EQ(back.getResY(), 3);
    EXPECT_EQ(back.getPts(), g.getPts());
    ASSERT_EQ(back.getTris().size(), g.getTris().size());
    for (size_t i = 0; i < g.getTris().size(); ++i) {
        // Triangles are compared by their corners and active flag rather than as whole objects.
        EXPECT_TRUE(back.getTris()[i].sameCorners(g.getTris()[i])) << i;
        EXPECT_EQ(back.getTris()[i].active, g.getTris()[i].active) << i;
    }
    ASSERT_EQ(back.getEntities().size(), 2u);
    // Region 0 was never renamed, so this is the name it received when generated.
    EXPECT_EQ(back.getEntities()[0].getName(), "TextureMesh0");
    EXPECT_EQ(back.getEntities()[0].getTris().size(), g.getEntities()[0].getTris().size());
    const meshGridEntity& head = back.getEntities()[1];
    EXPECT_EQ(head.getName(), "head");
    ASSERT_TRUE(head.hasPrivateGrid());
    EXPECT_EQ(head.getPrivateGrid()->getPts(), g.getEntities()[1].getPrivateGrid()->getPts());
    EXPECT_EQ(head.getTris().size(), 8u);
    // and saving again gives the same text
    EXPECT_EQ(saveNode(back), text);
}

TEST(meshGridJson, ReadingWithoutTrianglesKeepsTheGeneratedGrid)
{
    meshGrid g;
    vxtest::StdoutCapture out;
    // Only resolution and image size are given. The 3x2 grid generated from res_x and res_y stays,
    // with four inactive triangles, and a warning reports the missing points.
    loadNode("{\"node\":{\"res_x\":3,\"res_y\":2,\"image_width\":30,\"image_height\":20}}", g);
    EXPECT_EQ(g.getTris().size(), 4u);
    for (const auto& t : g.getTris()) {
        EXPECT_FALSE(t.active);
    }
    EXPECT_EQ(g.getImageWidth(), 30);
    EXPECT_TRUE(out.contains("Warning, grid_pts not found!"));
    // the regenerated points stay for the triangles to name
    const std::vector<glm::vec2> expected = {{0.f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {0.5f, 1.f}, {1.f, 1.f}};
    // For res_x 3 the x spacing is 0.5.
    EXPECT_EQ(g.getPts(), expected);
}

TEST(meshGridJson, ResolutionsBeyondTheLimitBuildNoGrid)
{
    // Each case goes past 1024 in at least one axis; one axis at 1025 is already refused.
    const std::pair<int, int> sizes[] = {{200000, 200000}, {1025, 2}, {2, 1025}};
    for (const auto& [x, y] : sizes) {
        meshGrid g;
        vxtest::StdoutCapture out;
        loadNode("{\"node\":{\"res_x\":" + std::to_string(x) + ",\"res_y\":" + std::to_string(y) + "}}", g);
        const std::string printed = out.text();
        EXPECT_TRUE(g.getPts().empty()) << x << " x " << y;
        EXPECT_TRUE(g.getTris().empty()) << x << " x " << y;
        // The grid is left with no points and no triangles, and the generateGrid error names the
        // 1024 limit.
        EXPECT_NE(printed.find("ERROR! meshGrid::generateGrid() - res_x or res_y above 1024 !"), std::string::npos);
    }
}

TEST(meshGridJson, CorruptMembersAreReportedAndNothingCrashes)
{
    // The first text gives grid_tris and grid_entities the wrong JSON types. The second has
    // triangles with too few indices or indices past the four points. The third has a 1x2
    // resolution and a region whose tris map uses a non-numeric key and asks for a private grid.
    const char* texts[] = {
        "{\"node\":{\"res_x\":2,\"res_y\":2,\"grid_tris\":5,\"grid_entities\":\"x\",\"grid_pts\":[0,0,1,0,0,1,1,1]}}",
        "{\"node\":{\"res_x\":2,\"res_y\":2,\"grid_tris\":[{\"indices\":[0,1]},{\"indices\":[7,8,9]}],"
        "\"grid_pts\":[0,0,1,0,0,1,1,1]}}",
        "{\"node\":{\"res_x\":1,\"res_y\":2,\"grid_entities\":[{\"tris\":{\"x\":{\"indices\":[0,1,2]}},"
        "\"use_private_grid\":true}]}}",
    };
    for (const char* text : texts) {
        meshGrid g;
        vxtest::StdoutCapture out;
        loadNode(text, g);
        // Generating regions and building packages after each load pushes the damaged data
        // further. The case only requires some ERROR! or WARNING! line and no crash.
        g.generateEntities();
        for (auto& e : g.getEntities()) {
            e.buildTriPackage(g, true);
        }
        const std::string printed = out.text();
        EXPECT_TRUE(printed.find("ERROR!") != std::string::npos || printed.find("WARNING!") != std::string::npos)
            << text;
    }
}

TEST(meshGridJson, RegionReadWithoutTrisKeepsItsTriangles)
{
    meshGrid g(2, 2);
    meshGridEntity e("arm");
    e.addTri(1, g.getTris()[1]);
    vxtest::StdoutCapture out;
    // A region node with no tris member renames the region but leaves triangle 1 in place.
    loadNode("{\"node\":{\"name\":\"leg\",\"use_private_grid\":false}}", e);
    EXPECT_EQ(e.getName(), "leg");
    EXPECT_TRUE(e.hasTri(1));
    loadNode("{\"node\":{\"name\":\"leg\",\"tris\":{\"0\":{\"indices\":[0,1,2],\"active\":true}},"
             "\"use_private_grid\":false}}",
             e);
    EXPECT_TRUE(e.hasTri(0));
    EXPECT_TRUE(e.hasTri(1)); // the map is added to, not replaced
    // The loaded triangle keeps its active flag.
    EXPECT_TRUE(e.getTris().at(0).active);
}

TEST(meshTriPackageJson, PackageRoundTripsEveryField)
{
    // Four points on a square of side 2, split into triangles (0,1,2) and (2,1,3).
    meshTriPackage p("arm", {{0, 0}, {2, 0}, {0, 2}, {2, 2}}, {0, 1, 2, 2, 1, 3}, glm::vec2(0.5f, 1.f), true);
    p.setTranslate(glm::vec2(3.f, -1.f));
    p.setScale(2.f, 0.5f);
    p.setAngle(0.25f);
    // Final points are computed before saving, so the final points compared after reload are the
    // transformed ones.
    p.computeFinalPts();
    p.initWeights("spine");
    // Only the third weight of spine is changed; hip stays as initialised.
    p.getWeights("spine")[2] = 0.75f;
    p.initWeights("hip");
    p.setTagId(7);
    p.setStringId("arm_7");
    p.getFixedBoneIds() = {3, 4};
    const std::string text = saveNode(p);
    // Only the start of the node is pinned: name, then type, then tri_pts.
    EXPECT_NE(text.find("\"name\":\"arm\",\"type\":\"meshTriPackage\",\"tri_pts\":"), std::string::npos);

    meshTriPackage back;
    loadNode(text, back);
    EXPECT_EQ(back.getName(), "arm");
    EXPECT_EQ(back.getPts(), p.getPts());
    EXPECT_EQ(back.getIndices(), p.getIndices());
    EXPECT_EQ(back.getUvs(), p.getUvs());
    EXPECT_EQ(back.getFinalPts(), p.getFinalPts());
    EXPECT_EQ(back.getWeightMap(), p.getWeightMap());
    EXPECT_EQ(back.getTranslate(), p.getTranslate());
    EXPECT_EQ(back.getScaleX(), 2.f);
    EXPECT_EQ(back.getScaleY(), 0.5f);
    EXPECT_EQ(back.getAngle(), 0.25f);
    // After loading, no recompute is pending.
    EXPECT_FALSE(back.getShouldRecompute());
    EXPECT_EQ(back.getBoundingBox(), p.getBoundingBox());
    EXPECT_EQ(back.getTagId(), 7);
    EXPECT_EQ(back.getStringId(), "arm_7");
    EXPECT_EQ(back.getFixedBoneIds(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(saveNode(back), text);
}

TEST(meshTriPackageJson, ShortWeightListsArePaddedToThePointCount)
{
    meshTriPackage p;
    vxtest::StdoutCapture out;
    // The weight list for bone has one entry for three points.
    loadNode("{\"node\":{\"name\":\"a\",\"tri_pts\":[0,0,1,0,0,1],\"tri_indices\":[0,1,2],\"tri_uvs\":[0,0,1,0,0,1],"
             "\"weight_map\":{\"bone\":[0.5]}}}",
             p);
    // The short list is padded with zeros to three entries, and the warning names the bone, the
    // package and both counts.
    EXPECT_EQ(p.getWeights("bone"), (std::vector<float>{0.5f, 0.f, 0.f}));
    EXPECT_TRUE(out.contains("WARNING! meshTriPackage::dataRead() - weights of bone in a have 1 entries for 3 points"));
}

/*
 * Tests SwapObject, which reads an exported character JSON file, reduces its mesh regions'
 * triangles and writes the result out. gridCharacter builds the input text: grid regions weighted
 * over two bones, plus a clip "move" of frames 0 to 2. retargeted writes that text to a temp
 * directory, constructs a SwapObject from it with a minimum triangle count, per-region-id
 * overrides and a ratio, writes out.json and parses it back. Its helpers then pick regions or clip
 * frames out of the output. The tests check the renumbering of ranges, the values carried over
 * unchanged, the number text and that a simplified output loads and plays.
 */
#include "EngineCore/export/SwapResExport.h"

#include "tests/EngineCore/export/vellixTestJson.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VellixModule;
using vellixtest::num;
using vellixtest::numbers;

namespace {

// One input region: columns x rows grid points, and whether each clip frame carries local and post
// displacements for it.
struct gridRegion {
    std::string name;
    int id;
    int columns, rows;  // points
    bool local, post;   // displacements in the clip
};

// A character of grid regions over one bone pair "root" / "tip" (weights
// running from root to tip across each grid), with one clip "move" of frames
// 0 to 2 whose displacements are (frame, point number) per point.
std::string gridCharacter(const std::vector<gridRegion>& grids, const std::string& numberForm = "%.4f")
{
    // Every float is printed with numberForm, so a test can choose fixed "%.4f" text or round-trip
    // "%.17g" text.
    auto n = [&](float v) {
        char text[64];
        std::snprintf(text, sizeof(text), numberForm.c_str(), static_cast<double>(v));
        return std::string(text);
    };
    auto list = [&](const std::vector<float>& values) {
        std::string out = "[";
        for (size_t i = 0; i < values.size(); ++i)
            out += (i ? "," : "") + n(values[i]);
        return out + "]";
    };
    std::vector<float> points, uvs;
    std::string indices, regions;
    int pointBase = 0, indexBase = 0;
    for (size_t g = 0; g < grids.size(); ++g) {
        const gridRegion& r = grids[g];
        std::vector<float> root, tip;
        for (int y = 0; y < r.rows; ++y) {
            for (int x = 0; x < r.columns; ++x) {
                // Region g is shifted 100*g along x so the grids do not overlap; UVs step by 0.25
                // per point.
                points.insert(points.end(), {static_cast<float>(x) + 100.f * g, static_cast<float>(y)});
                uvs.insert(uvs.end(), {0.25f * x, 0.25f * y});
                // u runs from 0 to 1 across the columns; with 3 columns, tip gets 0, 0.5, 1 and
                // root gets 1, 0.5, 0.
                const float u = static_cast<float>(x) / static_cast<float>(r.columns - 1);
                root.push_back(1.f - u);
                tip.push_back(u);
            }
        }
        int count = 0;
        for (int y = 0; y + 1 < r.rows; ++y) {
            for (int x = 0; x + 1 < r.columns; ++x) {
                // a and b lie in one row and c and d in the next, giving triangles (a,b,c) and
                // (b,d,c) per cell. Indices are global because they include pointBase.
                const int a = pointBase + y * r.columns + x, b = a + 1, c = a + r.columns, d = c + 1;
                for (int i : {a, b, c, b, d, c})
                    indices += (indices.empty() ? "" : ",") + std::to_string(i);
                count += 6;
            }
        }
        const int pts = r.columns * r.rows;
        // End values are inclusive; a 2x2 region at base 0 gets points 0..3 and indices 0..5.
        regions += (g ? ",\"" : "\"") + r.name + "\":{\"start_pt_index\":" + std::to_string(pointBase) +
                   ",\"end_pt_index\":" + std::to_string(pointBase + pts - 1) +
                   ",\"start_index\":" + std::to_string(indexBase) +
                   ",\"end_index\":" + std::to_string(indexBase + count - 1) + ",\"id\":" + std::to_string(r.id) +
                   ",\"weights\":{\"root\":" + list(root) + ",\"tip\":" + list(tip) + "}}";
        pointBase += pts;
        indexBase += count;
    }
    std::string bones, meshes, swaps, opacities;
    for (int f = 0; f <= 2; ++f) {
        const std::string key = (f ? ",\"" : "\"") + std::to_string(f) + "\":";
        // Every frame has the same bone pose.
        bones += key + R"({"root":{"start_pt":[0,0],"end_pt":[2,0]},"tip":{"start_pt":[2,0],"end_pt":[4,0]}})";
        std::string m, s, o;
        for (size_t g = 0; g < grids.size(); ++g) {
            const gridRegion& r = grids[g];
            std::vector<float> d;
            for (int i = 0; i < r.columns * r.rows; ++i)
                d.insert(d.end(), {static_cast<float>(f), static_cast<float>(i)});
            const std::string sep = g ? "," : "";
            m += sep + "\"" + r.name + "\":{\"use_dq\":true,\"use_local_displacements\":" +
                 (r.local ? "true,\"local_displacements\":" + list(d) : "false") + ",\"use_post_displacements\":" +
                 (r.post ? "true,\"post_displacements\":" + list(d) : "false") + "}";
            s += sep + "\"" + r.name +
                 R"(":{"local_offset":[0,0],"global_offset":[0,0],"scale":[-1,-1],"enabled":false})";
            o += sep + "\"" + r.name + "\":{\"opacity\":" + n(0.25f) + "}";
        }
        meshes += key + "{" + m + "}";
        swaps += key + "{" + s + "}";
        opacities += key + "{" + o + "}";
    }
    // Both bones have identity rest matrices, and root lists tip's id 3 as its child.
    return "{\"mesh\":{\"points\":" + list(points) + ",\"uvs\":" + list(uvs) + ",\"indices\":[" + indices +
           "],\"regions\":{" + regions + "}},\"skeleton\":{\"root\":{\"name\":\"root\",\"id\":2,\"restParentMat\":" +
           list({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) +
           ",\"localRestStartPt\":[0,0],\"localRestEndPt\":[2,0],\"children\":[3]},\"tip\":{\"name\":\"tip\","
           "\"id\":3,\"restParentMat\":" + list({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) +
           ",\"localRestStartPt\":[0,0],\"localRestEndPt\":[2,0],\"children\":[]}},\"animation\":{\"move\":{"
           "\"bones\":{" + bones + "},\"meshes\":{" + meshes + "},\"uv_swaps\":{" + swaps +
           "},\"mesh_opacities\":{" + opacities + "}}},\"uv_swap_items\":{},\"anchor_points_items\":"
           "{\"AnchorPoints\":[]}}";
}

struct retargeted {
    vxtest::TempDir dir;
    std::unique_ptr<SwapObject> swap;
    JsonDataHolder output;
    std::string text;

    retargeted(const std::string& input, int minTriangles, float ratio, const std::map<int32_t, float>& overrides = {})
    {
        EXPECT_TRUE(vxtest::writeFile(dir.file("in.json"), input));
        // StdoutCapture keeps the messages out of the log and lets the constructor check the write
        // confirmation.
        vxtest::StdoutCapture quiet;
        swap = std::make_unique<SwapObject>(dir.file("in.json"), minTriangles, overrides, ratio);
        EXPECT_TRUE(swap->writeToFile(dir.file("out.json")));
        EXPECT_TRUE(quiet.contains("SwapObject::writeToFile() - Wrote to: " + dir.file("out.json") + "\n"));
        text = vxtest::readFile(dir.file("out.json"));
        // The output is parsed back so the tests can read it like any loaded export.
        EXPECT_TRUE(LoadVellixJSONData(text, output));
    }
    // Returns a reference into output, valid only while this object lives.
    const rapidjson::Value& region(const char* name) const { return output.getRoot()["mesh"]["regions"][name]; }
    const rapidjson::Value& meshFrame(int f, const char* name) const
    {
        return output.getRoot()["animation"]["move"]["meshes"][std::to_string(f).c_str()][name];
    }
};

} // namespace

TEST(SwapObject, UnsimplifiedRegionsAreRenumberedOneAfterAnother)
{
    // "four" is 2x2 (one cell, 6 indices) and "six" is 3x2 (two cells, 12 indices). A minimum of
    // 1000 triangles leaves both whole.
    retargeted r(gridCharacter({{"four", 1, 2, 2, false, false}, {"six", 2, 3, 2, true, false}}), 1000, 0.5f);
    ASSERT_TRUE(r.swap->isValid());
    const auto range = [&](const char* name) {
        const rapidjson::Value& v = r.region(name);
        return std::vector<int>{v["start_pt_index"].GetInt(), v["end_pt_index"].GetInt(), v["start_index"].GetInt(),
                                v["end_index"].GetInt()};
    };
    EXPECT_EQ(range("four"), (std::vector<int>{0, 3, 0, 5}));
    // "six" follows "four": points 4..9 and indices 6..17.
    EXPECT_EQ(range("six"), (std::vector<int>{4, 9, 6, 17}));
    const rapidjson::Value& indices = r.output.getRoot()["mesh"]["indices"];
    // The first index of "six" was its local point 0; shifted by the 4 points of "four", it
    // becomes 4.
    EXPECT_EQ(indices[6].GetInt(), 4) << "the second region's indices are offset by 4";
    // Values carried over unchanged: weights, UVs and each frame's displacements.
    EXPECT_EQ(r.region("six")["weights"]["tip"].Size(), 6u);
    // Point 1 of a 3-column row has tip weight 1/2.
    EXPECT_DOUBLE_EQ(r.region("six")["weights"]["tip"][1].GetDouble(), 0.5);
    // "four" fills uvs 0..7, so uvs 10 is the u of point 1 of "six": 0.25*1.
    EXPECT_DOUBLE_EQ(r.output.getRoot()["mesh"]["uvs"][10].GetDouble(), 0.25);
    EXPECT_TRUE(r.meshFrame(2, "six")["use_local_displacements"].GetBool());
    // Entry 11 is the y of point 5, which gridCharacter sets to the point number, 5.
    EXPECT_DOUBLE_EQ(r.meshFrame(2, "six")["local_displacements"][11].GetDouble(), 5.0);
    EXPECT_FALSE(r.meshFrame(2, "four")["use_local_displacements"].GetBool());
    EXPECT_FALSE(r.meshFrame(2, "four").HasMember("local_displacements"));
}

TEST(SwapObject, RegionWhoseFirstPointIsInNoTriangleKeepsItsTriangles)
{
    std::string input = gridCharacter({{"four", 1, 2, 2, false, false}});
    const std::string grid = "\"indices\":[0,1,2,1,3,2]";
    const size_t at = input.find(grid);
    ASSERT_NE(at, std::string::npos);
    // The one cell becomes triangle (1,3,2) twice, so point 0 appears in no triangle.
    input.replace(at, grid.size(), "\"indices\":[1,3,2,1,3,2]");
    retargeted r(input, 1000, 0.5f);
    const rapidjson::Value& indices = r.output.getRoot()["mesh"]["indices"];
    ASSERT_EQ(indices.Size(), 6u);
    // The indices are expected unchanged, not shifted as if point 0 had been dropped.
    const int expected[6] = {1, 3, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i].GetInt(), expected[i]) << i;
}

TEST(SwapObject, KeepsTheNumberFormTheExportWasWrittenIn)
{
    retargeted four(gridCharacter({{"a", 1, 3, 3, false, false}}), 1000, 1.f);
    EXPECT_NE(four.text.find("\"opacity\":0.2500"), std::string::npos);
    // The identity "id":2 has no decimal point, so integers must come out without one too.
    EXPECT_NE(four.text.find("\"id\":2,"), std::string::npos) << "integers stay integers";
    EXPECT_NE(four.text.find("\"localRestEndPt\":[2,0]"), std::string::npos);

    // The same character printed with "%.17g" shows 0.25 plainly, and the output must not pad it
    // to 0.2500.
    retargeted full(gridCharacter({{"a", 1, 3, 3, false, false}}, "%.17g"), 1000, 1.f);
    EXPECT_NE(full.text.find("\"opacity\":0.25"), std::string::npos);
    EXPECT_EQ(full.text.find("0.2500"), std::string::npos);
}

TEST(SwapObject, SimplifiedRegionsCarryBothDisplacementKindsAndPlay)
{
    // 11 x 6 points: 100 triangles.
    retargeted r(gridCharacter({{"big", 7, 11, 6, true, true}, {"kept", 8, 11, 6, false, true}}), 10, 0.5f,
                 {{8, 1.f}});
    ASSERT_EQ(r.swap->getRegions().size(), 2u);
    const SwapRegionData& big = r.swap->getRegions()[0];
    const size_t triangles = big.newMesh->getIndices().size() / 3;
    EXPECT_LT(triangles, 100u);
    // Anything from 40 up to 99 triangles is accepted for "big".
    EXPECT_GE(triangles, 40u);
    EXPECT_EQ(r.swap->getRegions()[1].newMesh->getIndices().size(), 300u) << "the override keeps every triangle";

    const size_t points = big.newMesh->getPoints().size();
    for (int f = 0; f <= 2; ++f) {
        EXPECT_TRUE(r.meshFrame(f, "big")["use_local_displacements"].GetBool());
        EXPECT_TRUE(r.meshFrame(f, "big")["use_post_displacements"].GetBool()) << "post kept beside local";
        // Each surviving point has an x and a y value.
        EXPECT_EQ(r.meshFrame(f, "big")["local_displacements"].Size(), 2 * points);
        EXPECT_EQ(r.meshFrame(f, "big")["post_displacements"].Size(), 2 * points);
        // x of every displacement is the frame number, whatever the point
        EXPECT_NEAR(r.meshFrame(f, "big")["post_displacements"][0].GetDouble(), f, 1e-3);
    }

    Vellix character(r.output);
    ASSERT_TRUE(character.isValid()) << character.getLoadError();
    // The count is the surviving points of "big" plus the 66 untouched points of "kept".
    EXPECT_EQ(character.getNumPoints(), static_cast<int32_t>(points + 66));
    auto shared = std::make_shared<Vellix>(r.output);
    VellixManager player(shared);
    ASSERT_TRUE(player.createAnimation(r.output, "move"));
    player.setActiveAnimationName("move");
    player.setIsPlaying(true);
    player.update(1.f / 30.f);
    const meshRenderRegion* region = shared->getRenderComposition()->getRegionsMap().at("big");
    EXPECT_TRUE(region->getUseLocalDisplacements());
    EXPECT_TRUE(region->getUsePostDisplacements());
    // The first point is a grid corner that survives: at frame 1 it moves by
    // (1, 0) before and (1, 0) after skinning with unturned bones.
    const float* p = shared->getRenderPoints();
    // The local (1,0) and the post (1,0) add 2 to the first point's x.
    EXPECT_NEAR(p[0], big.newMesh->getPoints()[0].x + 2.f, 1e-3f);
}

TEST(SwapObject, UnreadableInputIsRefused)
{
    vxtest::TempDir dir;
    vxtest::StdoutCapture out;
    // Captures stderr so the load error printed for the missing file stays out of the test log.
    testing::internal::CaptureStderr();
    SwapObject swap(dir.file("missing.json"), 0, {}, 0.5f);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(swap.isValid());
    EXPECT_FALSE(swap.writeToFile(dir.file("out.json")));
    // The failure shows up as a message on stdout.
    EXPECT_TRUE(out.contains("SwapObject::initData() - Error!"));
}

/*
 * Tests the runtime JSON character export: writing to a file, building the same text in memory,
 * number printing and the low-precision writer. A fixture bakes a small rig, wraps its caches in
 * two clip packets, and holds swap items and anchor points. Its write and text helpers pass the
 * same arguments to writeCharacterExportJSON and buildCharacterExportJSONText, so a written file
 * can be compared with the in-memory text. Output is parsed with rapidjson or, when python3 is
 * installed, checked by an external script. The tests cover scale, winding, empty parts, missing
 * opacity, duplicate names, unwritable paths and cancelled progress.
 */
#include "EngineCore/export/JSONExport.h"

#include "EngineCore/animation/anchorPoint.h"
#include "EngineCore/animation/json/rapidjsonConfig.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "tests/EngineCore/document/bakeTestRig.h"
#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Rig layout for the fixture, with no warp or physics.
baketest::rigShape smallShape()
{
    baketest::rigShape shape;
    shape.chains = 2;
    shape.bonesPerChain = 2;
    shape.regions = 3;
    shape.columns = 3;
    shape.rows = 2;
    shape.fkMotors = 2;
    shape.deformMotors = 1;  // one ripple: local displacements on region0
    shape.warp = false;
    shape.physics = false;
    return shape;
}

// A small baked character and its packets: "walk" over the baked frames
// 0 to 5, "run" over -1 to 2 (the cache reads its first frame for -1).
struct exportFixture {
    baketest::character rig{smallShape()};
    std::vector<meshBoneExportPacket> packets;
    meshUVSwapItemTable swapItems;
    anchorPointHolder anchors;

    exportFixture()
    {
        // Bakes frames 0 to 5 into the caches that both packets are built from.
        rig.bake(0, 5);
        packets.emplace_back(rig.boneCache, rig.displacementCache, rig.uvWarpCache, rig.opacityCache, "walk", 0, 5);
        packets.emplace_back(rig.boneCache, rig.displacementCache, rig.uvWarpCache, rig.opacityCache, "run", -1, 2);
        // Only walk gets an anchor point.
        anchors.setAnchorPoint("walk", {1.5f, -2.f});
    }

    // UVs hold two floats per point, so the point count is half their size; rest positions hold
    // three floats per point.
    int32_t pointCount() const { return static_cast<int32_t>(rig.uvs.size() / 2); }
    int32_t indexCount() const { return static_cast<int32_t>(rig.indices.size()); }

    bool write(const std::string& path, bool fullPrecision = false, bool ccw = false, float scale = 1.f,
               std::string* error = nullptr, const exportProgressCallback& progress = nullptr)
    {
        // Writes to a file and returns false, filling error when one is given, on failure;
        // progress receives fractions and can cancel, as the last test shows.
        return writeCharacterExportJSON(packets, rig.composition, indexCount(), pointCount(), rig.indices.data(),
                                        rig.rest.data(), scale, rig.uvs.data(), path, fullPrecision, swapItems,
                                        anchors, ccw, progress, error);
    }
    std::string text(bool fullPrecision = false, bool ccw = false, float scale = 1.f)
    {
        std::string out;
        // Builds the same JSON in memory; a failed build is reported through EXPECT, and out keeps
        // whatever it holds.
        EXPECT_TRUE(buildCharacterExportJSONText(packets, rig.composition, indexCount(), pointCount(),
                                                 rig.indices.data(), rig.rest.data(), scale, rig.uvs.data(),
                                                 fullPrecision, swapItems, anchors, ccw, out));
        return out;
    }
};

rapidjson::Document parse(const std::string& text)
{
    rapidjson::Document doc;
    // Parsed with the explicit length; a parse error fails the calling test, but the document is
    // still returned.
    doc.Parse(text.c_str(), text.size());
    EXPECT_FALSE(doc.HasParseError());
    return doc;
}

std::string checkWithPython(const std::string& path, const std::string& ranges, bool fourDecimals)
{
    const std::string script = std::string(VX_TEST_DATA_DIR) + "/checkRuntimeJson.py";
    // The script gets the file, the clip frame ranges, and 1 for four-decimal numbers or 0 for
    // full precision, each single-quoted for the shell; its output is returned for comparison with
    // OK and a newline.
    return vxtest::runTool("python3 '" + script + "' '" + path + "' '" + ranges + "' " + (fourDecimals ? "1" : "0"));
}

std::string fixed4(double v)
{
    char buffer[JSONExport::maxNumberChars];
    // printFixed4 returns the number of characters written, which bounds the string.
    return std::string(buffer, JSONExport::printFixed4(buffer, v));
}

std::string full(double v)
{
    char buffer[JSONExport::maxNumberChars];
    return std::string(buffer, JSONExport::printFullPrecision(buffer, v));
}

} // namespace

TEST(runtimeJson, FileReadsBackInPythonWithTheLayoutPlayersExpect)
{
    if (!vxtest::haveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    exportFixture fixture;
    // A bone the rig gave no weights still gets one (zero) weight per point.
    fixture.rig.region(1)->getWeights()["c0b0"].clear();
    fixture.swapItems["region2"] = {meshUVSwapItem{}};
    fixture.swapItems["Region1"] = {meshUVSwapItem{}};
    vxtest::TempDir dir;
    const std::string ranges = R"({"walk":[0,5],"run":[-1,2]})";
    // Both precisions go through the script; its four-decimal flag is the opposite of
    // fullPrecision.
    for (const bool fullPrecision : {false, true}) {
        const std::string path = dir.path() + (fullPrecision ? "/full.json" : "/short.json");
        ASSERT_TRUE(fixture.write(path, fullPrecision));
        EXPECT_EQ(checkWithPython(path, ranges, !fullPrecision), "OK\n") << (fullPrecision ? "full" : "four");
    }
    const rapidjson::Document doc = parse(vxtest::readFile(dir.path() + "/short.json"));
    const auto& weights = doc["mesh"]["regions"]["region1"]["weights"]["c0b0"];
    ASSERT_EQ(weights.Size(), 6u);
    for (const auto& w : weights.GetArray())
        EXPECT_EQ(w.GetDouble(), 0.0);
    // The ripple displaces region0 only: its local displacements are written,
    // the others have false flags.
    const auto& frame = doc["animation"]["walk"]["meshes"]["3"];
    EXPECT_TRUE(frame["region0"]["use_local_displacements"].GetBool());
    EXPECT_FALSE(frame["region1"]["use_local_displacements"].GetBool());
}

TEST(runtimeJson, NumbersFollowPrintfFourDecimalsOrRoundTripFully)
{
    // 0.03125 and 0.09375 are exact ties at the fifth decimal and round as printf does, to 0.0312
    // and 0.0938; -0.0 and tiny negatives keep the sign; NaN prints as 0.0000; 1e20f prints every
    // integer digit.
    const std::vector<std::pair<double, std::string>> fourDecimalCases = {
        {0.5, "0.5000"}, {1.0, "1.0000"}, {-0.0, "-0.0000"}, {-1e-7, "-0.0000"}, {20.f, "20.0000"},
        {0.03125, "0.0312"}, {0.09375, "0.0938"}, {1e20f, "100000002004087734272.0000"},
        {std::nan(""), "0.0000"}};
    for (const auto& [value, text] : fourDecimalCases)
        EXPECT_EQ(fixed4(value), text) << value;
    // Every float agrees with printf, ties included.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-3000.f, 3000.f);
    char expected[64];
    for (int i = 0; i < 100000; ++i) {
        float value = spread(random);
        if (i % 3 == 0)
            value = std::ldexp(std::round(std::ldexp(value, 5)), -5);  // multiples of 1/32: exact ties
        // printf's own %.4f output is the reference.
        std::snprintf(expected, sizeof(expected), "%.4f", double(value));
        ASSERT_EQ(fixed4(value), expected) << value;
    }
    // Full precision prints the shortest text that reads back to the double: 0.1f widened to
    // double needs 17 digits, and whole values keep .0.
    EXPECT_EQ(full(0.5), "0.5");
    EXPECT_EQ(full(double(0.1f)), "0.10000000149011612");
    EXPECT_EQ(full(0.0), "0.0");
}

TEST(runtimeJson, LowPrecisionWriterPrintsOnlyFloatingPointNumbersWithFourDecimals)
{
    rapidjson::Document doc;
    doc.Parse(R"({"a":2,"b":0.25,"c":[1.5,-3]})");
    rapidjson::StringBuffer buffer;
    lowPrecisionJsonWriter<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    // Integers stay as written (2, -3), while every double, 1.5 included, gets four decimals.
    EXPECT_STREQ(buffer.GetString(), R"({"a":2,"b":0.2500,"c":[1.5000,-3]})");

    rapidjson::Document built;
    built.SetObject();
    rapidjson::Value inner(rapidjson::kObjectType);
    rapidjson::Value one(1);
    // Builds a nested member with the two helpers and reads it back through the root.
    JSONExport::addToObject(built, inner, "x", one);
    JSONExport::addToRoot(built, "inner", inner);
    EXPECT_EQ(built["inner"]["x"].GetInt(), 1);
}

TEST(runtimeJson, ScaleMovesPositionsButNotUVsAndCounterClockwiseSwapsCorners)
{
    exportFixture fixture;
    // full precision: the numbers read back exactly
    const rapidjson::Document plain = parse(fixture.text(true));
    // flipped uses counter-clockwise winding and scale 2; plain uses the default winding and scale
    // 1, both at full precision.
    const rapidjson::Document flipped = parse(fixture.text(true, true, 2.f));
    const auto& points = flipped["mesh"]["points"];
    const auto& uvs = flipped["mesh"]["uvs"];
    for (int32_t p = 0; p < fixture.pointCount(); ++p) {
        // Points take x and y from each three-float rest position, times the scale; UVs are
        // written unscaled.
        EXPECT_EQ(points[2 * p].GetFloat(), 2.f * fixture.rig.rest[3 * p]);
        EXPECT_EQ(points[2 * p + 1].GetFloat(), 2.f * fixture.rig.rest[3 * p + 1]);
        EXPECT_EQ(uvs[2 * p + 1].GetFloat(), fixture.rig.uvs[2 * p + 1]);
    }
    const auto& a = plain["mesh"]["indices"];
    const auto& b = flipped["mesh"]["indices"];
    ASSERT_EQ(a.Size(), b.Size());
    // Counter-clockwise keeps each triangle's first index and swaps the other two, as
    // flipTriangleWinding does below: 0,1,2 becomes 0,2,1.
    for (rapidjson::SizeType t = 0; t < a.Size(); t += 3) {
        EXPECT_EQ(b[t].GetInt(), a[t].GetInt());
        EXPECT_EQ(b[t + 1].GetInt(), a[t + 2].GetInt());
        EXPECT_EQ(b[t + 2].GetInt(), a[t + 1].GetInt());
    }
    // Bone rest end points are scaled too.
    EXPECT_EQ(flipped["skeleton"]["c0b0"]["localRestEndPt"][0].GetFloat(),
                    2.f * plain["skeleton"]["c0b0"]["localRestEndPt"][0].GetFloat());
    EXPECT_EQ(meshBoneUtil::flipTriangleWinding(std::vector<uint32_t>{0, 1, 2, 3, 4, 5}.data(), 6),
              (std::vector<uint32_t>{0, 2, 1, 3, 5, 4}));
}

TEST(runtimeJson, EmptyPartsAreEmptyObjectsAndLeafBonesHaveNoChildren)
{
    exportFixture fixture;
    // With no packets and no anchors, animation and uv_swap_items become empty objects and
    // AnchorPoints an empty array.
    fixture.packets.clear();
    fixture.anchors.anchors.clear();
    const std::string text = fixture.text();
    EXPECT_NE(text.find(R"("animation":{},"uv_swap_items":{},"anchor_points_items":{"AnchorPoints":[]}})"),
              std::string::npos);
    // c1b1 is written with id 5 and, as a leaf, an empty children array.
    EXPECT_NE(text.find(R"("c1b1","id":5,)"), std::string::npos);
    EXPECT_NE(text.find(R"("children":[]})"), std::string::npos);
}

TEST(runtimeJson, OpacityMissingFromTheCacheIsWrittenFullyOpaque)
{
    exportFixture fixture;
    // Keeps only walk and gives it an empty opacity cache, so every region's opacity must come out
    // as 100.
    fixture.packets.pop_back();
    fixture.packets[0].opacityCache = meshOpacityCacheManager();
    const rapidjson::Document doc = parse(fixture.text());
    for (const auto& frame : doc["animation"]["walk"]["mesh_opacities"].GetObject())
        for (const auto& region : frame.value.GetObject())
            EXPECT_EQ(region.value["opacity"].GetDouble(), 100.0);
}

TEST(runtimeJson, DuplicateRegionOrClipNamesAreRefusedNamingThem)
{
    vxtest::TempDir dir;
    const std::string path = dir.path() + "/out.json";
    {
        exportFixture fixture;
        // Renaming region2 to region0 makes two regions share a name.
        fixture.rig.region(2)->setName("region0");
        std::string error;
        EXPECT_FALSE(fixture.write(path, false, false, 1.f, &error));
        EXPECT_NE(error.find("Duplicate region names: \"region0\""), std::string::npos) << error;
    }
    {
        exportFixture fixture;
        fixture.packets[1].clipName = "walk";
        std::string error;
        EXPECT_FALSE(fixture.write(path, false, false, 1.f, &error));
        EXPECT_NE(error.find("Duplicate clip names: \"walk\""), std::string::npos) << error;
    }
    // Neither refused export created the file.
    EXPECT_FALSE(fs::exists(path));
}

TEST(runtimeJson, FailedOrCancelledWriteIsReportedAndKeepsTheEarlierFile)
{
    exportFixture fixture;
    vxtest::TempDir dir;
    // a regular file where a folder should be: unwritable even for root
    const std::string blocker = dir.path() + "/file";
    std::ofstream(blocker) << "x";
    std::string error;
    // Writing under a regular file fails with a Cannot write message.
    EXPECT_FALSE(fixture.write(blocker + "/out.json", false, false, 1.f, &error));
    EXPECT_NE(error.find("Cannot write"), std::string::npos);

    const std::string path = dir.path() + "/out.json";
    std::ofstream(path) << "earlier";
    std::vector<float> fractions;
    // Returning false cancels: the callback lets the write go on below one half and stops it at
    // the first fraction of 0.5 or more, which the last recorded fraction confirms.
    const auto cancelHalfWay = [&fractions](float fraction) {
        fractions.push_back(fraction);
        return fraction < 0.5f;
    };
    EXPECT_FALSE(fixture.write(path, false, false, 1.f, &error, cancelHalfWay));
    // The cancelled write left the earlier file's contents in place.
    EXPECT_EQ(vxtest::readFile(path), "earlier");
    ASSERT_FALSE(fractions.empty());
    EXPECT_GE(fractions.back(), 0.5f);

    fractions.clear();
    EXPECT_TRUE(fixture.write(path, false, false, 1.f, nullptr, [&fractions](float f) {
        fractions.push_back(f);
        return true;
    }));
    // A completed write reports non-decreasing fractions ending at 1, and the file equals the
    // in-memory text for the same settings.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_FLOAT_EQ(fractions.back(), 1.f);
    EXPECT_EQ(vxtest::readFile(path), fixture.text());
}

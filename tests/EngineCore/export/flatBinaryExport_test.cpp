/*
 * Tests exportFlatBinary, which turns a runtime character JSON into a FlatBuffers file that is
 * read back through the generated runtimeCharacterFlat header. Each test writes the fixture JSON,
 * or a copy edited with runtimefixture::replaced, into a TempDir and exports it. It then checks
 * the buffer with the generated verifier before walking its tables, or it checks what was printed.
 * Refused inputs must print an error and leave any existing target untouched. Sections missing
 * from the JSON must leave their tables out. One test also generates Python readers with flatc and
 * compares them against the JSON.
 */
#include "EngineCore/export/flatBinaryExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "tests/EngineCore/export/runtimeJsonFixture.h"

#include "runtimeCharacterFlat_generated.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using exporttest::quoted;
using runtimefixture::characterJson;
using runtimefixture::writeCharacterJson;
using vxtest::TempDir;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path)
{
    const std::vector<unsigned char> bytes = vxtest::readBytes(path);
    // This converts readBytes' unsigned char vector to uint8_t for the flatbuffers API.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A buffer of a whole character holds far more tables than the verifier's
// default of a million allows for a long clip; the fixture does not.
bool verified(const std::vector<uint8_t>& bytes)
{
    // The verifier checks that offsets and sizes stay inside bytes before any GetRootData walk.
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    return VerifyRootDataBuffer(verifier);
}

} // namespace

TEST(flatBinaryExport, GeneratedPythonReaderSeesEveryJsonFieldAsA32BitValue)
{
    // Machines without these tools skip the test instead of failing it.
    if (!exporttest::haveTool("flatc") || !runtimefixture::havePythonModule("flatbuffers")) {
        GTEST_SKIP() << "flatc or the Python flatbuffers package is not installed";
    }
    TempDir dir;
    const std::string json = writeCharacterJson(dir);
    const std::string flat = dir.file("hero_character_data.bytes");
    vxtest::StdoutCapture out;
    ASSERT_TRUE(exportFlatBinary(json, flat));
    const std::string size = std::to_string(fileBytes(flat).size());
    // The success line is all of stdout, and its size comes from the file actually written.
    EXPECT_EQ(out.text(), "Serialized Flat Binary File to: " + flat + " with file size of: " + size + " bytes.\n");

    const std::string generated = dir.file("py");
    ASSERT_TRUE(vxtest::runQuietly("flatc --python -o " + quoted(generated) + " " + quoted(VX_FLAT_SCHEMA)));
    EXPECT_EQ(runtimefixture::runPythonReader("checkFlatBinary.py", {generated, json, flat}), "OK\n");
}

TEST(flatBinaryExport, GeneratedVerifierAcceptsTheBufferWhoseRootOffsetComesFirst)
{
    TempDir dir;
    const std::string flat = dir.file("out.bytes");
    ASSERT_TRUE(exportFlatBinary(writeCharacterJson(dir), flat));
    const std::vector<uint8_t> bytes = fileBytes(flat);
    ASSERT_TRUE(verified(bytes));

    // No file identifier: the first four bytes are the root table's offset.
    uint32_t rootOffset = 0;
    // memcpy reads the offset without an unaligned access into the byte vector.
    std::memcpy(&rootOffset, bytes.data(), 4);
    const RootData* root = GetRootData(bytes.data());
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(root), bytes.data() + rootOffset);
    // An identifier would sit at bytes 4 to 7, so finding RTCH there would mean one was written.
    EXPECT_FALSE(flatbuffers::BufferHasIdentifier(bytes.data(), "RTCH"));

    // The JSON's four-decimal 0.1235 (from 0.12345), as the nearest float.
    ASSERT_EQ(root->mesh()->points()->size(), 12u);
    // The comparison is against a float literal, so the stored value must be exactly the float
    // nearest 0.1235.
    EXPECT_EQ(root->mesh()->points()->Get(4), 0.1235f);
    // Region ids keep their sign, so -1 comes back as -1.
    EXPECT_EQ(root->mesh()->regions()->Get(1)->id(), -1);

    const auto* clips = root->animation()->clips();
    ASSERT_EQ(clips->size(), 3u);
    const AnimationClipData* walk = clips->Get(0);
    EXPECT_EQ(walk->name()->str(), "walk");
    // Frame -1 is stored; frame 0 is left out of its table and reads as 0.
    const auto* meshFrames = walk->meshes()->frames();
    ASSERT_EQ(meshFrames->size(), 3u);
    EXPECT_EQ(meshFrames->Get(0)->frame(), -1);
    EXPECT_EQ(meshFrames->Get(1)->frame(), 0);
    // An offset of 0 means the field is absent from the vtable, not that it was stored as zero.
    EXPECT_EQ(reinterpret_cast<const flatbuffers::Table*>(meshFrames->Get(1))->GetOptionalFieldOffset(MeshesFrameData::VT_FRAME), 0);
    // A region without "local_displacements" has no vector and a false flag.
    const MeshFrameData* head = meshFrames->Get(0)->meshes()->Get(1);
    EXPECT_EQ(head->name()->str(), "head");
    EXPECT_EQ(head->local_displacements(), nullptr);
    EXPECT_FALSE(head->use_local_displacements());
    // The first region does carry displacements, six values of them.
    EXPECT_EQ(meshFrames->Get(0)->meshes()->Get(0)->local_displacements()->size(), 6u);

    // The third clip has no frames. Each of its four tracks is still a table with an empty frames
    // vector, not null.
    const AnimationClipData* empty = clips->Get(2);
    EXPECT_EQ(empty->bones()->frames()->size(), 0u);
    EXPECT_EQ(empty->meshes()->frames()->size(), 0u);
    EXPECT_EQ(empty->uv_swaps()->frames()->size(), 0u);
    EXPECT_EQ(empty->mesh_opacities()->frames()->size(), 0u);

    // The second item of the first swap region has tag 7, matching the JSON's second head item.
    EXPECT_EQ(root->uv_swap_items()->regions()->Get(0)->items()->Get(1)->tag(), 7);
    EXPECT_EQ(root->anchor_points_items()->AnchorPoints()->Get(0)->anim_clip_name()->str(), "walk");
}

TEST(flatBinaryExport, JsonWithoutSwapItemsOrAnchorsLeavesThoseTablesOut)
{
    TempDir dir;
    // This cuts the text of both optional sections, leading comma included. The match depends on
    // the fixture's exact formatting and number digits.
    const std::string text = runtimefixture::replaced(
        R"(,"uv_swap_items":{"head":[{"local_offset":[0.0000,0.0000],"global_offset":[0.2500,0.0000],"scale":[1.0000,1.0000],"tag":3},{"local_offset":[0.1000,0.1000],"global_offset":[0.5000,0.0000],"scale":[0.5000,0.5000],"tag":7}]},"anchor_points_items":{"AnchorPoints":[{"point":[5.0000,2.0000],"anim_clip_name":"walk"}]})",
        "");
    const std::string flat = dir.file("out.bytes");
    ASSERT_TRUE(exportFlatBinary(writeCharacterJson(dir, text), flat));
    const std::vector<uint8_t> bytes = fileBytes(flat);
    ASSERT_TRUE(verified(bytes));
    // Absent sections give null table pointers, not empty tables.
    EXPECT_EQ(GetRootData(bytes.data())->uv_swap_items(), nullptr);
    EXPECT_EQ(GetRootData(bytes.data())->anchor_points_items(), nullptr);
}

TEST(flatBinaryExport, JsonMissingAMainMemberIsRefusedWithItsMessage)
{
    // Renaming a main member to "other" removes it while the JSON stays valid.
    for (const char* member : {"\"mesh\"", "\"skeleton\"", "\"animation\""}) {
        SCOPED_TRACE(member);
        TempDir dir;
        const std::string flat = dir.file("out.bytes");
        const std::string json = writeCharacterJson(dir, runtimefixture::replaced(member, "\"other\""));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(exportFlatBinary(json, flat));
        // The message is the whole of stderr.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Invalid Input Vellix JSON!\n");
        // A refused input creates no output file.
        EXPECT_FALSE(fileExists(flat));
    }
}

TEST(flatBinaryExport, MalformedInputIsRefusedAndLeavesTheOldFile)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", characterJson().substr(0, 300)},
        {"root is an array", "[" + characterJson() + "]"},
        {"points hold a string", runtimefixture::replaced("[0.0000,0.0000,10.0000", "[\"x\",0.0000,10.0000")},
        {"points is a number", runtimefixture::replaced("\"points\":[", "\"points\":7,\"x\":[")},
        {"an index is fractional", runtimefixture::replaced("\"indices\":[0,", "\"indices\":[0.5,")},
        {"an index passes 32 bits", runtimefixture::replaced("\"indices\":[0,", "\"indices\":[4294967296,")},
        {"a region is an array", runtimefixture::replaced("\"body\":{\"start_pt_index\"", "\"body\":[],\"x\":{\"a\"")},
        {"a track is an array", runtimefixture::replaced("\"bones\":{}", "\"bones\":[]")},
        {"a flag is a number", runtimefixture::replaced("\"use_dq\":true", "\"use_dq\":1")},
        {"an opacity is a string", runtimefixture::replaced("\"opacity\":50.5000", "\"opacity\":\"50\"")},
        {"swap items are an object",
         runtimefixture::replaced("\"uv_swap_items\":{\"head\":[", "\"uv_swap_items\":{\"head\":{},\"x\":[")},
        {"a clip name is a number", runtimefixture::replaced("\"anim_clip_name\":\"walk\"", "\"anim_clip_name\":3")},
    };
    // Each case starts with a target holding "old", and a refusal must neither truncate it nor
    // overwrite it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string flat = dir.file("out.bytes");
        ASSERT_TRUE(vxtest::writeFile(flat, "old"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(exportFlatBinary(writeCharacterJson(dir, c.text), flat));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("exportFlatBinary() - Error"), std::string::npos);
        EXPECT_EQ(vxtest::readFile(flat), "old");
    }
    TempDir dir;
    testing::internal::CaptureStderr();
    // A missing input file is refused with a "cannot read" message.
    EXPECT_FALSE(exportFlatBinary(dir.file("missing.json"), dir.file("out.bytes")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);

    // Text far denser in values than an export (two bytes a number) is
    // refused before its tree is built, saying why.
    std::string dense;
    // This adds two million values at two bytes each, about 4 MB of text.
    for (int i = 0; i < 2000000; ++i)
        dense += "0,";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(exportFlatBinary(writeCharacterJson(dir, runtimefixture::replaced("\"indices\":[0,",
                                                                                   "\"indices\":[" + dense)),
                                  dir.file("out.bytes")));
    // The refusal message must mention values.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("values"), std::string::npos);
}

TEST(flatBinaryExport, UnwritableTargetIsReportedAsFailure)
{
    TempDir dir;
    const std::string json = writeCharacterJson(dir);
    vxtest::StdoutCapture out;
    testing::internal::CaptureStderr();
    // A failed write prints "cannot write" to stderr and nothing to stdout, so no success line
    // appears.
    EXPECT_FALSE(exportFlatBinary(json, dir.file("no/such/folder/out.bytes")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
    EXPECT_EQ(out.text(), "");
}

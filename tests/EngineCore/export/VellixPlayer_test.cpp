/*
 * Tests that character JSON text loads into a Vellix character and that a VellixManager poses and
 * plays it. Text is parsed into a JsonDataHolder, and Vellix checks it and builds the point
 * buffers and the bone and region composition. A VellixManager sharing that character then takes
 * one clip per animation name from the same holder. Posing writes xyz triples into a caller's
 * buffer, while update() advances the run time and writes the character's own render points. The
 * `loaded` helper builds that chain in the order it needs, and the fixture builders from the
 * included test headers supply the JSON.
 */
#include "EngineCore/animation/anchorPoint.h"
#include "EngineCore/export/JSONExport.h"
#include "EngineCore/export/Vellix.h"
#include "EngineCore/export/VellixAnimation.h"
#include "EngineCore/export/VellixManager.h"
#include "EngineCore/mesh/meshBone.h"
#include "tests/EngineCore/document/bakeTestRig.h"
#include "tests/EngineCore/export/vellixTestJson.h"
#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

using namespace VellixModule;
using namespace vellixtest;

namespace {

// Bundles the parsed holder, the character and its player so each test can reach all three;
// construction runs in dependency order because each stage reads the one before it.
struct loaded {
    JsonDataHolder holder;
    std::shared_ptr<Vellix> character;
    std::unique_ptr<VellixManager> player;

    explicit loaded(const std::string& text)
    {
        // The parse result is not checked here; tests that need a valid character assert isValid()
        // themselves.
        LoadVellixJSONData(text, holder);
        character = std::make_shared<Vellix>(holder);
        // The player shares ownership of the character, so both pointers see the same render
        // buffers that the tests read back.
        player = std::make_unique<VellixManager>(character);
        for (const std::string& name : character->getAnimationNames())
            player->createAnimation(holder, name);
    }
    // at() throws std::out_of_range when no bone has that name, so a misspelt name fails the test
    // rather than returning null.
    meshBone* bone(const std::string& name) { return character->getRenderComposition()->getBonesMap().at(name); }
    // "body" is the region name the character fixture uses; any other JSON makes this throw.
    meshRenderRegion* body() { return character->getRenderComposition()->getRegionsMap().at("body"); }
    glm::vec3 renderPoint(int i) const
    {
        // Render points are packed three floats per point (x, y, z), so point i starts at offset 3
        // * i; for example, point 2 reads floats 6, 7 and 8.
        const float* p = character->getRenderPoints() + 3 * i;
        return glm::vec3(p[0], p[1], p[2]);
    }
};

// A skeleton-only file: one region over one point, bones as given.
std::string skeletonJson(const std::string& bones)
{
    // The bone records are spliced inside the "skeleton" object. The mesh has a single (0, 0)
    // point with a single UV pair, no indices and an empty regions map, and there are no clips.
    return R"({"mesh":{"points":[0,0],"uvs":[0,0],"indices":[],"regions":{}},"skeleton":{)" + bones +
           R"(},"animation":{}})";
}

// Builds one bone record keyed by `name`, with an identity rest matrix and a rest segment from (0,
// 0) to (1, 0); `children` is a comma-separated id list, so boneJson("a", 2, "5") lists id 5 as
// a's child.
std::string boneJson(const std::string& name, int id, const std::string& children)
{
    return "\"" + name + "\":{\"id\":" + std::to_string(id) +
           ",\"restParentMat\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],\"localRestStartPt\":[0,0],"
           "\"localRestEndPt\":[1,0],\"children\":[" + children + "]}";
}

// Compares only x and y of a 4-vector world point against a 2-D expectation; z and w are ignored.
void expectNear(const glm::vec4& actual, const glm::vec2& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

// Six point numbers become three rest points whose z is filled with 0, and each point gets four
// colour bytes of 255, hence the 12 checked values.
TEST(Vellix, LoadsPointsBuffersAndColours)
{
    JsonDataHolder holder;
    ASSERT_TRUE(LoadVellixJSONData(
        R"({"mesh":{"points":[1,2,3,4,5,6],"uvs":[0,0,1,0,0,1],"indices":[0,1,2],"regions":{"tri":{"start_pt_index":0,"end_pt_index":2,"start_index":0,"end_index":2,"id":4,"weights":{"b":[1,1,1],"c":[0,0,0]}}}},"skeleton":{"b":{"name":"b","id":0,"restParentMat":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"localRestStartPt":[0,0],"localRestEndPt":[1,0],"children":[]}},"animation":{"idle":{},"run":{}},"anchor_points_items":{"AnchorPoints":[{"point":[1,1],"anim_clip_name":"run"},{"point":[5,2],"anim_clip_name":"run"}]}})",
        holder));
    Vellix character(holder);
    ASSERT_TRUE(character.isValid()) << character.getLoadError();
    ASSERT_EQ(character.getNumPoints(), 3);
    EXPECT_EQ(character.getNumIndices(), 3);
    const float expected[9] = {1, 2, 0, 3, 4, 0, 5, 6, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(character.getRestPoints()[i], expected[i]) << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(character.getRenderColors()[i], 255) << i;
    EXPECT_EQ(character.getAnimationNames(), (std::vector<std::string>{"idle", "run"}));
    meshRenderRegion* region = character.getRenderComposition()->getRegionsMap().at("tri");
    EXPECT_EQ(region->getTagId(), 4);
    // Two entries are expected because the region lists weights for bones "b" and "c", even though
    // c's weights are all zero.
    EXPECT_EQ(region->getWeights().size(), 2u);
    EXPECT_TRUE(character.getUvSwapItems().empty());
    EXPECT_EQ(character.getAnchorPoint("run"), glm::vec2(5, 2)) << "the later entry of a name is the one kept";
    // A clip with no anchor point entry reads back as the origin.
    EXPECT_EQ(character.getAnchorPoint("idle"), glm::vec2(0, 0));
}

// The root is the bone with the lowest id that no bone lists as a child, whatever order the
// records appear in.
TEST(Vellix, RootIsTheLowestIdThatIsNobodysChild)
{
    struct {
        std::string bones;
        int rootId;
    } cases[] = {
        {boneJson("a", 2, "5") + "," + boneJson("b", 5, "7") + "," + boneJson("c", 7, ""), 2},
        {boneJson("c", 7, "") + "," + boneJson("b", 5, "7") + "," + boneJson("a", 2, "5"), 2},
        {boneJson("child", 1, "") + "," + boneJson("parent", 3, "1"), 3},
    };
    for (const auto& c : cases) {
        JsonDataHolder holder;
        LoadVellixJSONData(skeletonJson(c.bones), holder);
        Vellix character(holder);
        ASSERT_TRUE(character.isValid()) << character.getLoadError();
        meshBone* root = character.getRenderComposition()->getRootBone();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTagId(), c.rootId) << c.bones;
    }
    // The chain is loaded again to check that children links set the parent pointer: c is b's
    // child.
    JsonDataHolder holder;
    LoadVellixJSONData(skeletonJson(boneJson("a", 2, "5") + "," + boneJson("b", 5, "7") + "," + boneJson("c", 7, "")),
                       holder);
    Vellix character(holder);
    const meshBoneMap& bones = character.getRenderComposition()->getBonesMap();
    EXPECT_EQ(bones.at("c")->getParent(), bones.at("b"));
}

TEST(Vellix, MalformedFilesAreRefusedWithTheirReason)
{
    // Every malformed case except the hand-written ones edits one spot in a known-good character
    // file, so the reason found is the only fault in it.
    const std::string good = characterJson(waveClip());
    // Replaces the first occurrence of `from`. The EXPECT_NE fails loudly if the fixture text ever
    // changes so the pattern is gone, and in that case the text is returned untouched.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    std::string deepChain;
    // Builds kMaxBoneDepth + 1 bones, b0 to bN, each the single child of the next id, so the chain
    // is one bone deeper than allowed.
    for (int i = 0; i <= kMaxBoneDepth; ++i)
        deepChain += (i ? "," : "") + boneJson("b" + std::to_string(i), i, i < kMaxBoneDepth ? std::to_string(i + 1) : "");
    struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"not json", "did not parse"},
        {"[1,2]", "not a JSON object"},
        {replaced("\"uvs\":[0.0000,0.0000,", "\"uvs\":["), "differ in length"},
        {replaced("\"points\":[0.0000,0.0000,", "\"points\":[0.0000,"), "pairs"},
        {replaced("\"indices\":[0,1,3,", "\"indices\":[0,1,4,"), "names a point"},
        {replaced("\"indices\":[0,1,3,", "\"indices\":[0,1,"), "whole triangles"},
        {replaced("\"end_pt_index\":3", "\"end_pt_index\":4"), "point range"},
        {replaced("\"start_pt_index\":0", "\"start_pt_index\":-1"), "point range"},
        {replaced("\"end_index\":5", "\"end_index\":6"), "index range"},
        {replaced("\"end_index\":5", "\"end_index\":3"), "whole triangles"},
        {replaced("\"end_pt_index\":3", "\"end_pt_index\":1e10"), "out of range"},
        {replaced("\"children\":[5]", "\"children\":[9]"), "no bone has"},
        {replaced("\"children\":[5]", "\"children\":[5,5]"), "child twice"},
        {replaced("\"children\":[]", "\"children\":[2]"), "no root"},
        {replaced("\"children\":[]", "\"children\":[5]"), "child twice"},
        {replaced("\"id\":5", "\"id\":2"), "another bone has"},
        {replaced("\"arm\":{\"name\"", "\"root\":{\"name\""), "two bones are named"},
        {replaced("\"regions\":{\"body\":{",
                  "\"regions\":{\"body\":{\"start_pt_index\":0,\"end_pt_index\":0,\"start_index\":0,\"end_index\":-1,"
                  "\"id\":3,\"weights\":{}},\"body\":{"),
         "two regions are named"},
        {replaced("\"arm\":[0.0000,0.0000,1.0000,0.5000]", "\"arm\":[0.0000,1.0000,0.5000]"), "one weight per"},
        {replaced("\"restParentMat\":[1.0000,", "\"restParentMat\":["), "16 numbers"},
        {replaced("\"localRestEndPt\":[10.0000,0.0000]", "\"localRestEndPt\":[10.0000]"), "two numbers"},
        {replaced("\"skeleton\":{", "\"skeleton\":[],\"x\":{"), "not an object"},
        {replaced("\"mesh\":{", "\"nomesh\":{"), "has no \"mesh\""},
        {replaced("\"animation\":{", "\"animations\":{"), "has no \"animation\""},
        {characterJson(waveClip(), ",\"uv_swap_items\":{\"body\":[{\"tag\":1}]}"), "local_offset"},
        {characterJson(waveClip(), ",\"anchor_points_items\":{\"AnchorPoints\":[{\"point\":[1,2]}]}"),
         "anim_clip_name"},
        {skeletonJson(boneJson("a", 1, "2") + "," + boneJson("b", 2, "3") + "," + boneJson("c", 3, "2")),
         "child twice"},
        {skeletonJson(boneJson("a", 1, "") + "," + boneJson("b", 2, "3") + "," + boneJson("c", 3, "2")),
         "not one tree"},
        {skeletonJson(boneJson("a", 1, "") + "," + boneJson("b", 2, "3") + "," + boneJson("c", 3, "4") + "," +
                      boneJson("d", 4, "3")),
         "child twice"},
        {skeletonJson(boneJson("a", 1, "") + "," + boneJson("b", 2, "")), "not one tree"},
        {skeletonJson(deepChain), "deeper than"},
    };
    // Each refused file must print the invalid-character line on stderr, carry the expected words
    // in getLoadError(), and leave no points, no regions and no root bone.
    for (const auto& c : cases) {
        JsonDataHolder holder;
        testing::internal::CaptureStderr();
        LoadVellixJSONData(c.text, holder);
        Vellix character(holder);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(character.isValid()) << c.text.substr(0, 200);
        EXPECT_NE(character.getLoadError().find(c.reason), std::string::npos)
            << character.getLoadError() << " / expected " << c.reason;
        EXPECT_NE(printed.find("Vellix::initFromJSON() - Invalid character file: "), std::string::npos);
        EXPECT_EQ(character.getNumPoints(), 0);
        EXPECT_TRUE(character.getRenderComposition()->getRegions().empty());
        EXPECT_EQ(character.getRenderComposition()->getRootBone(), nullptr);

        // A refused character is safe to play: nothing is posed.
        auto shared = std::make_shared<Vellix>(holder);
        VellixManager player(shared);
        player.createAnimation(holder, "wave");
        player.setActiveAnimationName("wave");
        player.setIsPlaying(true);
        player.update(1.f / 30.f);
    }
}

TEST(Vellix, TextThatIsNotJsonPrintsTheParseLine)
{
    JsonDataHolder holder;
    testing::internal::CaptureStderr();
    // The text is cut off after the first key, so it fails to parse; the holder stays unparsed
    // with a null root.
    EXPECT_FALSE(LoadVellixJSONData("{\"mesh\":", holder));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("LoadVellixJSONData() - Error parsing JSON!"),
              std::string::npos);
    EXPECT_FALSE(holder.isParsed());
    EXPECT_TRUE(holder.getRoot().IsNull());

    // A path that is not a readable file reads as empty text.
    vxtest::TempDir dir;
    // A missing file, a directory and a device path all fail the same way and print the same parse
    // message.
    for (const std::string& path : {dir.file("missing.json"), dir.path(), std::string("/dev/zero")}) {
        JsonDataHolder unread;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadVellixJSONFile(path, unread)) << path;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("LoadVellixJSONData() - Error parsing JSON!"),
                  std::string::npos);
    }
}

TEST(Vellix, ZipArchiveLoadsLikeThePlainFile)
{
    // The archive is made with the system zip tool, so the test is skipped where that tool is
    // absent.
    if (!vxtest::haveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    vxtest::TempDir dir;
    const std::string text = characterJson(waveClip());
    ASSERT_TRUE(vxtest::writeFile(dir.file("c_character_data.json"), text));
    ASSERT_TRUE(vxtest::runQuietly("cd '" + dir.path() + "' && zip -q c.zip c_character_data.json"));

    JsonDataHolder plain, zipped;
    ASSERT_TRUE(loadVellixJSONFile(dir.file("c_character_data.json"), plain));
    ASSERT_TRUE(loadVellixZipJSONFile(dir.file("c.zip"), zipped));
    // The archive entry must inflate to exactly the same text and the same parsed tree as the
    // plain file.
    EXPECT_EQ(zipped.getText(), text);
    EXPECT_TRUE(zipped.getRoot() == plain.getRoot());
    Vellix character(zipped);
    EXPECT_TRUE(character.isValid()) << character.getLoadError();
    EXPECT_EQ(character.getNumPoints(), 4);

    struct {
        std::string path;
        std::string line;
    } failures[] = {
        {dir.file("c_character_data.json"), "unzOpen64() failed!"},
        {dir.file("missing.zip"), "unzOpen64() failed!"},
    };
    // A plain JSON file is not an archive, and a missing path cannot be opened; both fail at the
    // open step with a line on stdout and leave the holder unparsed.
    for (const auto& f : failures) {
        JsonDataHolder holder;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(loadVellixZipJSONFile(f.path, holder));
        EXPECT_TRUE(out.contains(f.line + "\n")) << out.text();
        EXPECT_FALSE(holder.isParsed());
    }

    // An archive whose entry is cut short does not inflate to its declared size.
    std::string bytes = vxtest::readFile(dir.file("c.zip"));
    // The central directory signature marks where entry data ends. Bytes between the first 40 and
    // the last 40 before it are XORed, so the archive still opens but reading the entry fails.
    const size_t central = bytes.find("PK\1\2");
    ASSERT_NE(central, std::string::npos);
    std::string damaged = bytes;
    for (size_t i = 40; i < central - 40; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    ASSERT_TRUE(vxtest::writeFile(dir.file("damaged.zip"), damaged));
    JsonDataHolder holder;
    vxtest::StdoutCapture out;
    EXPECT_FALSE(loadVellixZipJSONFile(dir.file("damaged.zip"), holder));
    EXPECT_TRUE(out.contains("unzReadCurrentFile() failed!")) << out.text();
}

TEST(VellixManager, RunTimeLoopsOrStopsAtTheRangeEnds)
{
    loaded c(characterJson(waveClip()));
    VellixManager& player = *c.player;
    player.setActiveAnimationName("wave");
    player.setIsPlaying(true);
    struct {
        bool loop;
        bool custom;
        float from;
        float delta;  // frames
        float expected;
    } cases[] = {
        {true, false, 9.5f, 1.f, 0.f},  {false, false, 9.5f, 1.f, 10.f}, {true, false, 0.5f, -1.f, 10.f},
        {false, false, 0.5f, -1.f, 0.f}, {true, true, 3.5f, 1.f, 2.f},   {false, true, 3.5f, 1.f, 4.f},
        {true, false, 3.f, 1.f, 4.f},    {true, false, 3.f, 0.f, 3.f},
    };
    for (const auto& k : cases) {
        player.setShouldLoop(k.loop);
        player.setUseCustomTimeRange(k.custom);
        // The custom range is set every case but is used only when `custom` is true.
        player.setCustomTimeRange(2, 4);
        player.setRunTime(k.from);
        player.update(k.delta / 30.f);
        EXPECT_FLOAT_EQ(player.getRunTime(), k.expected) << k.from << " + " << k.delta << " loop " << k.loop;
    }
}

TEST(VellixManager, PosingBlendsBonesButTakesUvWarpAndOpacityFromTheFloorFrame)
{
    loaded c(characterJson(waveClip()));
    c.player->setActiveAnimationName("wave");
    // Prefilling with -7 shows that posing writes every coordinate of all four points, including
    // z.
    std::vector<float> target(12, -7.f);
    c.player->PoseVellix("wave", target.data(), 3.25f);

    // At time 3.25 the floor frame 3 has weight 1 - 0.25 = 0.75 and frame 4 has weight 0.25.
    const glm::vec2 expected = waveArmEnd(3) * 0.75f + waveArmEnd(4) * 0.25f;
    expectNear(c.bone("arm")->getWorldEndPt(), expected);
    // Opacity and UV warp come from frame 3 alone, not a blend of frames 3 and 4.
    EXPECT_FLOAT_EQ(c.body()->getOpacity(), 30.f);
    EXPECT_EQ(c.body()->getUvWarpLocalOffset(), glm::vec2(3.f, 0.f));
    EXPECT_TRUE(c.body()->getUseUvWarp());
    // UVs warped by the frame-3 offset: (uv - (3, 0)) * 1 + 0
    EXPECT_FLOAT_EQ(c.character->getUVs()[4], 1.f - 3.f);

    // Point 2 rides the arm: its start plus the arm's length along the blended direction.
    const glm::vec2 dir = glm::normalize(expected - glm::vec2(10.f, 0.f));
    EXPECT_NEAR(target[6], 10.f + 10.f * dir.x, 1e-3f);
    EXPECT_NEAR(target[7], 10.f * dir.y, 1e-3f);
    // Point 0 stays at the origin while the arm moves.
    EXPECT_NEAR(target[0], 0.f, 1e-5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target[3 * i + 2], 1.f) << "posed points have z = 1";
}

TEST(VellixManager, FramesListingRecordsInAnotherOrderPoseTheSame)
{
    // Frame 4 of the wave clip lists the root record first and then the arm; this rewrites it with
    // the arm first to show that record order inside a frame does not change the pose.
    const std::string text = characterJson(waveClip());
    std::string reordered = text;
    const std::string rootRecord = "\"root\":{\"start_pt\":[0.0000,0.0000],\"end_pt\":[10.0000,0.0000]},";
    const size_t frame4 = reordered.find("\"4\":{" + rootRecord);
    ASSERT_NE(frame4, std::string::npos);
    // 5 is the length of the frame key text "4":{, so armStart is just past the root record.
    const size_t armStart = frame4 + 5 + rootRecord.size();
    // The search finds the arm record's closing brace followed by the frame's; the + 1 keeps only
    // the arm's brace.
    const size_t armEnd = reordered.find("}}", armStart) + 1;
    const std::string armRecord = reordered.substr(armStart, armEnd - armStart);
    // The root record is re-added without its trailing comma because it now ends the frame.
    reordered.replace(frame4 + 5, armEnd - frame4 - 5, armRecord + "," + rootRecord.substr(0, rootRecord.size() - 1));

    loaded plain(text), shuffled(reordered);
    std::vector<float> a(12), b(12);
    plain.player->PoseVellix("wave", a.data(), 3.25f);
    shuffled.player->PoseVellix("wave", b.data(), 3.25f);
    // Both buffers and the arm's world end point must match exactly, not just closely.
    EXPECT_EQ(a, b);
    EXPECT_EQ(plain.bone("arm")->getWorldEndPt(), shuffled.bone("arm")->getWorldEndPt());
}

TEST(VellixManager, MissingClipThrowsAnExceptionNamingIt)
{
    loaded c(characterJson(waveClip()));
    std::vector<float> target(12);
    testing::internal::CaptureStderr();
    // Posing an unknown clip prints the missing name on stderr and throws an exception whose
    // message says the name is invalid.
    try {
        c.player->PoseVellix("jump", target.data(), 0.f);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid animation name!"), std::string::npos);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VellixManager::PoseVellix() - Animation not found: jump\n"),
              std::string::npos);
    EXPECT_EQ(c.player->getAnimation("jump"), nullptr);
    // The cached-points pose path throws the specific invalidAnimationName type.
    EXPECT_THROW(c.player->poseWithCachedPoints("jump", 0.f), invalidAnimationName);
}

TEST(VellixManager, UpdateWithoutAValidClipDoesNothing)
{
    const std::string broken = clipJson("broken", 0, 2, [](int) { return clipFrame(); });
    std::string text = characterJson(waveClip() + "," + broken);
    // The 17 replaced characters are exactly "broken":{"bones", so only the clip's "bones" key is
    // renamed and the clip has no bone frames.
    text.replace(text.find("\"broken\":{\"bones\""), 17, "\"broken\":{\"bonez\"");
    loaded c(text);
    ASSERT_TRUE(c.character->isValid());
    EXPECT_EQ(c.player->getAnimation("broken"), nullptr) << "a clip that failed to load is not taken";
    // Render points are prefilled with 42 so that any write by update() would show.
    std::fill(c.character->getRenderPoints(), c.character->getRenderPoints() + 12, 42.f);
    // An empty name, a clip that failed to load and an unknown name all leave both the run time
    // and the render points unchanged.
    for (const char* active : {"", "broken", "jump"}) {
        c.player->setActiveAnimationName(active);
        c.player->setIsPlaying(true);
        c.player->setRunTime(3.f);
        c.player->update(1.f / 30.f);
        EXPECT_EQ(c.player->getRunTime(), 3.f);
        EXPECT_EQ(c.renderPoint(2), glm::vec3(42.f));
    }
}

TEST(VellixManager, PointCacheHoldsOneBufferPerFrameBlendedBetweenSamples)
{
    // The "short" clip has frames 0 to 7, so the cache holds 8 buffers.
    loaded c(characterJson(waveClip("short", 7)));
    VellixManager& player = *c.player;
    player.setActiveAnimationName("short");
    player.setRunTime(5.5f);
    // Frames are posed every 3 frames (0, 3, 6) plus the last frame 7; the frames between them are
    // filled by linear blending.
    player.makePointCache("short", 3);
    EXPECT_EQ(player.getRunTime(), 5.5f) << "the run time is restored";
    auto clip = player.getAnimation("short");
    const auto& frames = clip->getCachedPoints();
    ASSERT_EQ(frames.size(), 8u);

    auto poseAt = [&](float t) {
        std::vector<float> out(12);
        player.PoseVellix("short", out.data(), t);
        return out;
    };
    const std::vector<float> f0 = poseAt(0.f), f3 = poseAt(3.f), f6 = poseAt(6.f), f7 = poseAt(7.f);
    EXPECT_EQ(frames[0], f0);
    EXPECT_EQ(frames[3], f3);
    EXPECT_EQ(frames[6], f6);
    EXPECT_EQ(frames[7], f7);
    for (int i = 0; i < 12; ++i) {
        // Frame 1 is one third of the way from frame 0 to frame 3, so f3 has weight 1/3 and f0 has
        // weight 2/3; frame 2 has the weights the other way round.
        EXPECT_FLOAT_EQ(frames[1][i], f3[i] * (1.f / 3.f) + f0[i] * (2.f / 3.f));
        EXPECT_FLOAT_EQ(frames[2][i], f3[i] * (2.f / 3.f) + f0[i] * (1.f / 3.f));
    }

    // The cached path blends two buffers and still moves the bones.
    player.setUseCachedPoints(true);
    player.setIsPlaying(true);
    player.setRunTime(2.f);
    // Half a frame from time 2 lands at 2.5, so the render points are an even blend of cached
    // frames 2 and 3.
    player.update(0.5f / 30.f);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(c.character->getRenderPoints()[i], frames[3][i] * 0.5f + frames[2][i] * 0.5f);
    // The bones are still posed from the clip in the cached path, here blended halfway between
    // frames 2 and 3.
    expectNear(c.bone("arm")->getWorldEndPt(), (waveArmEnd(2) + waveArmEnd(3)) * 0.5f);
    // An index past the end is clamped to the last cached frame, 7.
    EXPECT_EQ(clip->getCachedPointsIndex(100), 7);

    player.clearPointCache("short");
    EXPECT_FALSE(clip->hasCachedPoints());
}

TEST(VellixManager, AnchorPointsMirrorAndSwapItemsMoveTheOutput)
{
    loaded c(characterJson(waveClip(), ",\"uv_swap_items\":{\"body\":[{\"local_offset\":[0.5,0.5],"
                                       "\"global_offset\":[0.25,0.25],\"scale\":[0.5,0.5],\"tag\":3}]},"
                                       "\"anchor_points_items\":{\"AnchorPoints\":[{\"point\":[5,2],"
                                       "\"anim_clip_name\":\"wave\"}]}"));
    ASSERT_TRUE(c.character->isValid()) << c.character->getLoadError();
    VellixManager& player = *c.player;
    player.setActiveAnimationName("wave");
    player.setIsPlaying(true);
    // A zero-length update poses frame 0 without moving the run time; this gives the reference
    // position of point 2.
    player.update(0.f);
    const glm::vec3 plain = c.renderPoint(2);

    // With anchor points on, the whole pose is shifted by the negated anchor (5, 2) of the active
    // clip, so the root starts at (-5, -2) and every point moves by the same amount.
    c.character->setAnchorPointsActive(true);
    player.update(0.f);
    expectNear(c.bone("root")->getWorldStartPt(), glm::vec2(-5.f, -2.f));
    EXPECT_NEAR(c.renderPoint(2).x, plain.x - 5.f, 1e-4f);
    EXPECT_NEAR(c.renderPoint(2).y, plain.y - 2.f, 1e-4f);

    // Mirroring negates the anchored x, while z stays 1.
    player.setMirrorX(true);
    player.update(0.f);
    EXPECT_NEAR(c.renderPoint(2).x, -(plain.x - 5.f), 1e-4f);
    EXPECT_EQ(c.renderPoint(2).z, 1.f);

    const float uvBefore = c.character->getUVs()[2];
    // Tag 9 matches no swap item of "body", so the UVs are left as they were.
    c.character->setActiveItemSwap("body", 9);
    player.update(0.f);
    EXPECT_EQ(c.character->getUVs()[2], uvBefore) << "no item of that tag";
    c.character->setActiveItemSwap("body", 3);
    player.update(0.f);
    // reference UV (0.5, 0): ((0.5, 0) - (0.5, 0.5)) * 0.5 + (0.25, 0.25)
    EXPECT_FLOAT_EQ(c.character->getUVs()[2], 0.25f);
    EXPECT_FLOAT_EQ(c.character->getUVs()[3], 0.f);
}

// The "still" clip holds every bone at rest for frames 0 to 10.
TEST(VellixManager, AutoBlendFadesToTheNewClipInTenUpdates)
{
    const std::string still = clipJson("still", 0, 10, [](int) { return clipFrame(); });
    loaded c(characterJson(waveClip() + "," + still));
    VellixManager& player = *c.player;
    player.setActiveAnimationName("still");
    player.setIsPlaying(true);
    player.setAutoBlending(true);
    // The fade step is 0.1 per update, so the fade completes after ten updates; the active name
    // switches to the target at once.
    player.autoBlendTo("wave", 0.1f);
    EXPECT_EQ(player.getActiveAnimationName(), "wave");
    player.autoBlendTo("wave", 0.5f);  // already fading to it: nothing changes

    // Update k advances both clips' own run times to frame k and the factor to k / 10.
    std::vector<float> still0(12), wave(12);
    // Both clips are posed into separate buffers at frame k before the update so the expected mix
    // can be built. Each update moves one frame at 30 frames a second and raises the factor by
    // 0.1; for example, at k = 4 the wave pose has weight 0.4.
    for (int k = 1; k <= 10; ++k) {
        player.PoseVellix("still", still0.data(), static_cast<float>(k));
        player.PoseVellix("wave", wave.data(), static_cast<float>(k));
        player.update(1.f / 30.f);
        const float f = std::min(1.f, 0.1f * static_cast<float>(k));
        EXPECT_NEAR(c.renderPoint(2).x, f * wave[6] + (1.f - f) * still0[6], 1e-3f) << k;
        EXPECT_NEAR(c.renderPoint(2).y, f * wave[7] + (1.f - f) * still0[7], 1e-3f) << k;
    }
    // After ten one-frame updates the wave clip's own run time is 10.
    EXPECT_FLOAT_EQ(player.getActualRunTime(), 10.f);
}

TEST(VellixManager, BoneHitTestFindsTheBoneUnderThePoint)
{
    loaded c(characterJson(waveClip()));
    c.player->setActiveAnimationName("wave");
    c.player->setIsPlaying(true);
    // A zero-length update poses frame 0, where root runs from (0, 0) to (10, 0) and the arm
    // continues from (10, 0).
    c.player->update(0.f);
    // Points just off a bone's segment hit it; (15, 3) is far enough from both bones that the
    // result is the empty string.
    EXPECT_EQ(c.player->getBoneNameAtPoint(glm::vec2(5.f, 0.5f), glm::mat4(1.f), 1.f), "root");
    EXPECT_EQ(c.player->getBoneNameAtPoint(glm::vec2(15.f, -0.5f), glm::mat4(1.f), 1.f), "arm");
    EXPECT_EQ(c.player->getBoneNameAtPoint(glm::vec2(15.f, 3.f), glm::mat4(1.f), 1.f), "");
    glm::mat4 shifted(1.f);
    // The matrix translates by 100 in x, so (105, 0) falls back onto the root's segment.
    shifted[3] = glm::vec4(100.f, 0.f, 0.f, 1.f);
    EXPECT_EQ(c.player->getBoneNameAtPoint(glm::vec2(105.f, 0.f), shifted, 1.f), "root");
}

TEST(VellixManager, ExportedCharacterPosesAsTheEditorBakedItAtEveryFrame)
{
    // Every motor kind the bake drives: FK swings, bend physics, ripple
    // (local displacements), flap, blink, a soft body and a sphere warp.
    baketest::character rig{baketest::rigShape()};
    const int32_t first = 0, last = 40;
    // Bakes frames 0 to 40 into the rig's bone, displacement, UV warp and opacity caches, and
    // these become one exported clip named "swing".
    rig.bake(first, last);
    std::vector<meshBoneExportPacket> packets;
    packets.emplace_back(rig.boneCache, rig.displacementCache, rig.uvWarpCache, rig.opacityCache, "swing", first, last);
    // UVs are two floats per point, so their count halved is the point count checked after reload.
    const int32_t points = static_cast<int32_t>(rig.uvs.size() / 2);
    vxtest::TempDir dir;
    const std::string path = dir.file("rig_character_data.json");
    anchorPointHolder anchors;
    ASSERT_TRUE(writeCharacterExportJSON(packets, rig.composition, static_cast<int32_t>(rig.indices.size()), points,
                                         rig.indices.data(), rig.rest.data(), 1.f, rig.uvs.data(), path, false,
                                         meshUVSwapItemTable(), anchors, false));

    // Read back from a zip archive the zip tool made, when there is one.
    JsonDataHolder holder;
    if (vxtest::haveTool("zip")) {
        ASSERT_TRUE(vxtest::runQuietly("cd '" + dir.path() + "' && zip -q rig.zip rig_character_data.json"));
        ASSERT_TRUE(loadVellixZipJSONFile(dir.file("rig.zip"), holder));
    } else {
        ASSERT_TRUE(loadVellixJSONFile(path, holder));
    }
    auto character = std::make_shared<Vellix>(holder);
    ASSERT_TRUE(character->isValid()) << character->getLoadError();
    ASSERT_EQ(character->getNumPoints(), points);
    VellixManager player(character);
    ASSERT_TRUE(player.createAnimation(holder, "swing"));
    player.setActiveAnimationName("swing");

    // The editor's pose of a baked frame: the caches read into its own
    // composition, then every region skinned.
    meshRenderBoneComposition& editor = rig.composition;
    std::vector<float> baked(rig.rest.size()), played(rig.rest.size());
    float moved = 0.f;
    // Each frame is posed twice: by the editor, from its caches into its own composition and
    // skinned region by region, and by the player from the reloaded file. Only x and y are
    // compared, within 1e-3.
    for (int32_t f = first; f <= last; ++f) {
        rig.boneCache.retrieveValuesAtTime(editor.getBonesMap(), static_cast<float>(f));
        rig.displacementCache.retrieveValuesAtTime(editor.getRegionsMap(), static_cast<float>(f));
        editor.updateAllTransforms(true);
        for (const auto& region : editor.getRegions())
            region->poseFinalPts(baked.data() + 3 * region->getStartPtIndex(), editor.getBonesMap());

        player.PoseVellix("swing", played.data(), static_cast<float>(f));
        float worst = 0.f;
        for (int32_t i = 0; i < points; ++i) {
            worst = std::max(worst, std::fabs(played[3 * i] - baked[3 * i]));
            worst = std::max(worst, std::fabs(played[3 * i + 1] - baked[3 * i + 1]));
            // The largest distance of any played point from its rest position is tracked so that a
            // clip which never moves cannot pass trivially.
            moved = std::max(moved, glm::distance(glm::vec2(played[3 * i], played[3 * i + 1]),
                                                  glm::vec2(rig.rest[3 * i], rig.rest[3 * i + 1])));
        }
        EXPECT_LT(worst, 1e-3f) << "frame " << f;
    }
    EXPECT_GT(moved, 0.5f) << "the clip moves the character";
    // The deform motors reach the file as post displacements, the warp as a UV warp.
    meshRegionMap& regions = character->getRenderComposition()->getRegionsMap();
    EXPECT_TRUE(regions.at("region0")->getUsePostDisplacements());
    EXPECT_TRUE(regions.at("region3")->getUseUvWarp());
}

namespace {

// A random character: `bones` bones, each under a random earlier one, with
// rest segments anywhere; `points` points in three regions, each point
// weighted to up to four random bones (some weights under the fast lists'
// threshold); two clips "a" and "b" over frames 0 to 8 that turn and shift
// every bone at random. `postOnB` gives clip "b" post displacements on the
// first region.
std::string randomCharacterJson(unsigned seed, int bones, int points, bool postOnB)
{
    // The text depends only on `seed`, because every random draw comes from this one engine in a
    // fixed order; two loads of the same seed are therefore identical.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-150.f, 150.f), unit(0.f, 1.f), turn(-0.8f, 0.8f);
    std::vector<glm::vec2> starts, ends;
    std::string skeleton;
    std::vector<std::vector<int>> children(bones);
    // Each bone after the first gets a parent with a lower id, so the bones form one tree rooted
    // at b0, matching the lowest-id root rule.
    for (int b = 1; b < bones; ++b)
        children[std::uniform_int_distribution<int>(0, b - 1)(rng)].push_back(b);
    for (int b = 0; b < bones; ++b) {
        starts.emplace_back(coord(rng), coord(rng));
        // Rest segments are short: the end is the start plus a random offset scaled by 0.2.
        ends.push_back(starts.back() + glm::vec2(coord(rng), coord(rng)) * 0.2f);
        std::string kids;
        for (int k : children[b])
            kids += (kids.empty() ? "" : ",") + std::to_string(k);
        skeleton += (b ? "," : "") + std::string("\"b") + std::to_string(b) + "\":{\"name\":\"b" + std::to_string(b) +
                    "\",\"id\":" + std::to_string(b) +
                    ",\"restParentMat\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],\"localRestStartPt\":" +
                    numbers({starts[b].x, starts[b].y}) + ",\"localRestEndPt\":" + numbers({ends[b].x, ends[b].y}) +
                    ",\"children\":[" + kids + "]}";
    }
    std::vector<float> xy, uv;
    for (int i = 0; i < points; ++i) {
        xy.insert(xy.end(), {coord(rng), coord(rng)});
        uv.insert(uv.end(), {unit(rng), unit(rng)});
    }
    // The points are split into three consecutive regions: from 0 to points / 5, then to points /
    // 2, then to the end. With 57 points the cuts are 0, 11, 28 and 57.
    const int cuts[4] = {0, points / 5, points / 2, points};
    std::string regions;
    for (int r = 0; r < 3; ++r) {
        const int n = cuts[r + 1] - cuts[r];
        std::vector<std::vector<float>> weights(bones, std::vector<float>(n, 0.f));
        for (int i = 0; i < n; ++i) {
            // Each point draws one to four bone picks, which may repeat a bone. The fourth pick
            // always gets weight 0.005, so some weights fall under the small threshold mentioned
            // above.
            const int taken = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int k = 0; k < taken; ++k)
                weights[std::uniform_int_distribution<int>(0, bones - 1)(rng)][i] = k == 3 ? 0.005f : unit(rng);
        }
        std::string lists;
        for (int b = 0; b < bones; ++b)
            lists += (b ? ",\"b" : "\"b") + std::to_string(b) + "\":" + numbers(weights[b]);
        regions += (r ? ",\"r" : "\"r") + std::to_string(r) + "\":{\"start_pt_index\":" + std::to_string(cuts[r]) +
                   ",\"end_pt_index\":" + std::to_string(cuts[r + 1] - 1) +
                   ",\"start_index\":0,\"end_index\":-1,\"id\":" + std::to_string(r) + ",\"weights\":{" + lists + "}}";
    }
    auto clip = [&](const std::string& name, bool post) {
        std::string frames, meshes, swaps, opacities;
        for (int f = 0; f <= 8; ++f) {
            std::string frame, regionMeshes, regionSwaps, regionOpacities;
            for (int b = 0; b < bones; ++b) {
                const float a = turn(rng);
                const glm::vec2 shift(coord(rng) * 0.05f, coord(rng) * 0.05f);
                const glm::vec2 d = ends[b] - starts[b];
                // Rotates the rest segment about its start by an angle in (-0.8, 0.8), then shifts
                // both ends by the same offset.
                const glm::vec2 e = starts[b] + glm::vec2(d.x * std::cos(a) - d.y * std::sin(a),
                                                          d.x * std::sin(a) + d.y * std::cos(a));
                frame += (b ? ",\"b" : "\"b") + std::to_string(b) + "\":{\"start_pt\":" +
                         numbers({starts[b].x + shift.x, starts[b].y + shift.y}) +
                         ",\"end_pt\":" + numbers({e.x + shift.x, e.y + shift.y}) + "}";
            }
            for (int r = 0; r < 3; ++r) {
                const std::string key = (r ? ",\"r" : "\"r") + std::to_string(r) + "\":";
                const bool displaced = post && r == 0;
                std::vector<float> moves;
                // Post displacements are given only on region 0 of a clip built with `post`, two
                // floats for each point of that region.
                for (int i = 0; displaced && i < 2 * (cuts[1] - cuts[0]); ++i)
                    moves.push_back(coord(rng) * 0.01f);
                regionMeshes += key + "{\"use_dq\":true,\"use_local_displacements\":false,\"use_post_displacements\":" +
                                (displaced ? "true,\"post_displacements\":" + numbers(moves) : "false") + "}";
                // Only region 1 has an enabled UV warp with unit scale; the other regions' warps
                // are disabled.
                const bool warp = r == 1;
                regionSwaps += key + "{\"local_offset\":" + numbers({unit(rng), 0.f}) +
                               ",\"global_offset\":[0,0],\"scale\":" + (warp ? "[1,1]" : "[-1,-1]") +
                               ",\"enabled\":" + (warp ? "true" : "false") + "}";
                regionOpacities += key + "{\"opacity\":" + num(100.f * unit(rng)) + "}";
            }
            const std::string key = (f ? ",\"" : "\"") + std::to_string(f) + "\":";
            frames += key + "{" + frame + "}";
            meshes += key + "{" + regionMeshes + "}";
            swaps += key + "{" + regionSwaps + "}";
            opacities += key + "{" + regionOpacities + "}";
        }
        return "\"" + name + "\":{\"bones\":{" + frames + "},\"meshes\":{" + meshes + "},\"uv_swaps\":{" + swaps +
               "},\"mesh_opacities\":{" + opacities + "}}";
    };
    return "{\"mesh\":{\"points\":" + numbers(xy) + ",\"uvs\":" + numbers(uv) + ",\"indices\":[],\"regions\":{" +
           regions + "}},\"skeleton\":{" + skeleton + "},\"animation\":{" + clip("a", false) + "," +
           clip("b", postOnB) + "}}";
}

} // namespace

// A cross-fade shows the two clips each posed on its own and their points
// blended; the update poses them in one pass per region, which must give
// those very points (and leave UVs and opacities as posing the second clip
// last leaves them). The reference poses an identical character clip by clip.
TEST(VellixManager, CrossFadeGivesTheTwoClipsPosedApartAndBlended)
{
    struct fadeCase {
        std::string json, from, to;
    };
    // The still clip swings the arm the other way as the frame grows. From frame 5 on it also adds
    // post displacements, so the fade crosses both a change of region flags and a change of
    // displacement use.
    const std::string still = clipJson("still", 0, 10, [](int f) {
        clipFrame c;
        c.armEnd = waveArmEnd(-f);
        if (f > 4)
            c.postDisplacements = {0.f, 1.f, 0.5f, 0.f, 0.f, 0.f, 0.f, -2.f};
        return c;
    });
    std::vector<fadeCase> cases = {
        {characterJson(waveClip() + "," + waveClip("late", 14)), "late", "wave"},
        {characterJson(waveClip() + "," + still), "wave", "still"},
        {characterJson(waveClip() + "," + still), "still", "wave"},
    };
    // Six random characters grow with the seed, from 8 bones and 57 points up to 33 bones and 257
    // points; seeds 3 and 6 give clip "b" post displacements.
    for (unsigned seed = 1; seed <= 6; ++seed)
        cases.push_back({randomCharacterJson(seed, 3 + 5 * seed, 17 + 40 * seed, seed % 3 == 0), "a", "b"});

    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE("case " + std::to_string(n));
        // `ref` is loaded from the same text, so it can pose each clip on its own without touching
        // the fading player's state.
        loaded c(cases[n].json), ref(cases[n].json);
        ASSERT_TRUE(c.character->isValid()) << c.character->getLoadError();
        VellixManager& player = *c.player;
        player.setActiveAnimationName(cases[n].from);
        player.setIsPlaying(true);
        player.setAutoBlending(true);
        player.autoBlendTo(cases[n].to, 0.07f);
        const size_t floats = 3 * size_t(c.character->getNumPoints());
        const size_t uvCount = 2 * size_t(c.character->getNumPoints());
        std::vector<float> first(floats), second(floats);
        float timeFrom = 0.f, timeTo = 0.f, f = 0.f;
        for (int k = 1; k <= 16; ++k) {
            // A 1/60 s update moves each clip half a frame. The reference times below wrap to 0
            // only when the next step would pass the clip's last frame, so landing exactly on the
            // last frame is kept.
            player.update(1.f / 60.f);
            // Each clip's run time advances half a frame an update and loops.
            timeFrom = timeFrom + 0.5f > (cases[n].from == "late" ? 14.f : cases[n].from == "a" ? 8.f : 10.f)
                           ? 0.f
                           : timeFrom + 0.5f;
            timeTo = timeTo + 0.5f > (cases[n].to == "b" ? 8.f : 10.f) ? 0.f : timeTo + 0.5f;
            // Applying each clip's region flags before posing it matches what posing that clip
            // alone would use; doing the target last leaves the UVs and opacities the fade is
            // expected to match.
            ref.player->applyRegionFlags(cases[n].from);
            ref.player->PoseVellix(cases[n].from, first.data(), timeFrom);
            ref.player->applyRegionFlags(cases[n].to);
            ref.player->PoseVellix(cases[n].to, second.data(), timeTo);
            // The factor rises 0.07 per update and is capped at 1, which it reaches on update 15.
            f = std::min(1.f, f + 0.07f);
            const std::vector<float> expected = VellixManager::blendPointBuffers(first.data(), second.data(), floats, f);
            const float* actual = c.character->getRenderPoints();
            size_t differing = 0;
            for (size_t i = 0; i < floats; ++i)
                differing += actual[i] == expected[i] ? 0 : 1;
            EXPECT_EQ(differing, 0u) << "update " << k;
            EXPECT_TRUE(std::equal(c.character->getUVs(), c.character->getUVs() + uvCount, ref.character->getUVs()))
                << "update " << k;
            for (const auto& region : c.character->getRenderComposition()->getRegions())
                EXPECT_EQ(region->getOpacity(),
                          ref.character->getRenderComposition()->getRegionsMap().at(region->getName())->getOpacity());
        }
    }
}

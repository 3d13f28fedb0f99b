/*
 * Checks two export paths: texture atlases and the runtime JSON of the open document. The atlas
 * tests cover an image that does not fit, which leaves the atlas unchanged but uses up an id. They
 * also cover the search for the smallest export resolution, and remapping a baked rig's UVs into
 * an atlas while the rig's own UVs stay as they were. The document tests start from the two-clip
 * fixture and write the runtime JSON, checking its tables, progress reports and clip restoration.
 * They then rebuild each clip's bone poses the way the editor bakes a live clip and require the
 * exported frames to match within 1e-4.
 */
#include "EngineCore/export/runtimeExport.h"
#include "EngineCore/export/textureAtlasExport.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/image/appleImage.h"
#include "tests/EngineCore/document/bakeTestRig.h"
#include "tests/EngineCore/export/twoClipDocument.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A w x h PNG of one opaque colour.
std::string writeImage(const vxtest::TempDir& dir, const std::string& name, int w, int h)
{
    // The size_t casts make the byte count w * h * 4 multiply in size_t rather than int; every
    // channel of every pixel is 200.
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4, 200);
    const std::string path = dir.file(name);
    EXPECT_TRUE(writeApplePNG(path, pixels.data(), w, h));
    return path;
}

// A 64 x 64 sprite atlas of a 16 x 16 and a 16 x 8 image, as the sprite-swap
// window saves it.
struct spriteAtlasFiles {
    std::string json, png;
    // Builds a 64-pixel atlas, adds the 16 x 16 and 16 x 8 images with the flag false, and writes
    // the layout JSON and the PNG. Each test then loads these two files back.
    explicit spriteAtlasFiles(const vxtest::TempDir& dir) : json(dir.file("atlas.json")), png(dir.file("atlas.png"))
    {
        auto atlas = createTextureAtlas(64);
        EXPECT_TRUE(addImageToTextureAtlas(*atlas, writeImage(dir, "a.png", 16, 16), false));
        EXPECT_TRUE(addImageToTextureAtlas(*atlas, writeImage(dir, "b.png", 16, 8), false));
        EXPECT_TRUE(writeTextureAtlasImage(*atlas, json, png));
    }
};

} // namespace

TEST(textureAtlasExport, ImageThatDoesNotFitLeavesTheAtlasAsItWasButUsesAnId)
{
    vxtest::TempDir dir;
    const spriteAtlasFiles files(dir);
    const auto atlas = loadTextureAtlas(files.json, files.png);
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getMembers().size(), 2u);
    // Records each member's position so the test can show the failed add moved nothing.
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const auto& m : atlas->getMembers())
        places.emplace_back(m->x, m->y);
    const int32_t counter = atlas->getImgIdCounter();

    // A 100 x 100 image cannot fit in a 64-pixel atlas, so the add returns a null result.
    EXPECT_FALSE(addImageToTextureAtlas(*atlas, writeImage(dir, "big.png", 100, 100), true));
    // the rejected image took the counter's next id, which stays used
    const int32_t rejectedId = atlas->getImgIdCounter();
    EXPECT_EQ(rejectedId, counter + 1);
    ASSERT_EQ(atlas->getMembers().size(), 2u);
    for (size_t k = 0; k < places.size(); ++k)
        EXPECT_EQ(std::make_pair(atlas->getMembers()[k]->x, atlas->getMembers()[k]->y), places[k]);
    // The next image that fits gets the id after the rejected one, so the counter is never rolled
    // back.
    const auto next = addImageToTextureAtlas(*atlas, writeImage(dir, "small.png", 8, 8), true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->getImgId(), rejectedId + 1);
}

// findMinTextureExportRes takes the atlas layout and image, the new image, a maximum resolution
// and a number of steps. A missing layout file or zero steps returns the maximum.
TEST(textureAtlasExport, ResolutionSearchFindsTheSmallestCandidateThatHoldsTheImage)
{
    vxtest::TempDir dir;
    const spriteAtlasFiles files(dir);
    const std::string small = writeImage(dir, "small.png", 8, 8);
    // no atlas layout: the maximum, nothing loaded
    EXPECT_EQ(findMinTextureExportRes(dir.file("none.json"), files.png, small, 1600, 45), 1600);
    EXPECT_EQ(findMinTextureExportRes(files.json, files.png, small, 1600, 0), 1600);
    // candidates 800, 817, 835, ...: a small image fits the first
    EXPECT_EQ(findMinTextureExportRes(files.json, files.png, small, 1600, 45), 800);
    // an image that only fits at full size: the maximum, which is never tried
    EXPECT_EQ(findMinTextureExportRes(files.json, files.png, writeImage(dir, "full.png", 64, 64), 64, 4), 64);
    // 40 x 40 beside a 16 x 16 needs 56 of the candidates 32, 40, 48, 56
    EXPECT_EQ(findMinTextureExportRes(files.json, files.png, writeImage(dir, "mid.png", 40, 40), 64, 4), 56);
}

// Bakes a rig without warp or physics over frames 0 to 4, then builds an export atlas from the
// sprite atlas plus a 32 x 32 character image.
TEST(textureAtlasExport, ExportRemapsIntoTheAtlasAndLeavesTheCharacterUVsAsTheyWere)
{
    vxtest::TempDir dir;
    const spriteAtlasFiles files(dir);
    const std::string character = writeImage(dir, "character.png", 32, 32);
    baketest::rigShape shape;
    shape.warp = false;
    shape.physics = false;
    baketest::character rig(shape);
    rig.bake(0, 4);
    const std::vector<float> before = rig.uvs;
    const int32_t points = int32_t(rig.uvs.size() / 2);
    meshUVSwapItemTable items;

    const std::string output = dir.file("out.png");
    // The call gets the rig's UV array by pointer along with its point count. It must not write
    // through that pointer: the remapped UVs go to packet->atlasUvs, and the originals are kept in
    // packet->savedUvs.
    const auto packet = buildExportTextureAtlas(files.json, files.png, character, output, 0, 128.9f, 4,
                                                rig.composition.getRegionsMap(), &rig.uvMotors, rig.uvs.data(),
                                                points, items);
    ASSERT_TRUE(packet->ready);
    EXPECT_EQ(rig.uvs, before);
    EXPECT_EQ(packet->savedUvs, before);
    ASSERT_EQ(packet->atlasUvs.size(), before.size());
    EXPECT_NE(packet->atlasUvs, before);
    // The export added a swap item for region3 to the caller's table.
    EXPECT_EQ(items.count("region3"), 1u);
    EXPECT_EQ(packet->uvWarpCache.getStartTime(), 0);
    EXPECT_EQ(packet->uvWarpCache.getEndTime(), 4);
    int w = 0, h = 0;
    // loadAppleImage returns a malloc'd pixel buffer; only its size is wanted here, so it is freed
    // right away.
    free(loadAppleImage(output, w, h));
    EXPECT_EQ(w, 128);  // the resolution truncated to whole pixels
    EXPECT_EQ(h, 128);

    // a character image larger than the resolution: nothing written
    const std::string refused = dir.file("refused.png");
    // A resolution of 24 is smaller than the 32 x 32 character image. The packet comes back not
    // ready, no output file is created and the rig's UVs are still unchanged.
    const auto failed = buildExportTextureAtlas(files.json, files.png, character, refused, 0, 24.f, 4,
                                                rig.composition.getRegionsMap(), &rig.uvMotors, rig.uvs.data(),
                                                points, items);
    EXPECT_FALSE(failed->ready);
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_EQ(rig.uvs, before);
}

// Exports every clip of the two-clip fixture. idle gets a frame range of {0, 1}, and a progress
// callback records each fraction it is given; returning true lets the export go on.
TEST(runtimeExport, DocumentExportBakesEveryClipAndRestoresTheCurrentOne)
{
    using namespace EngineAppUtilities;
    ASSERT_NO_FATAL_FAILURE(exporttest::fillTwoClipDocument());

    vxtest::TempDir dir;
    const std::string path = dir.file("x_character_data.json");
    runtimeExportSettings settings;
    settings.frameRanges["idle"] = {0, 1};
    std::vector<float> fractions;
    std::string error;
    ASSERT_TRUE(writeDocumentRuntimeJSON(path, settings, nullptr,
                                         [&fractions](float f) {
                                             fractions.push_back(f);
                                             return true;
                                         },
                                         &error))
        << error;
    // Exporting switches through every clip, but afterwards walk, which was current before, is
    // current again and the bone composition is still there.
    EXPECT_EQ(getCurrentClipName(), "walk");
    ASSERT_TRUE(getBoneComposition());
    // Progress fractions only go up and end at exactly 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    ASSERT_FALSE(fractions.empty());
    EXPECT_FLOAT_EQ(fractions.back(), 1.f);

    rapidjson::Document doc;
    const std::string text = vxtest::readFile(path);
    doc.Parse(text.c_str(), text.size());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(doc["skeleton"].MemberCount(), 3u);
    EXPECT_EQ(doc["mesh"]["regions"].MemberCount(), 2u);
    EXPECT_EQ(doc["mesh"]["points"].Size(), 2u * 2u * 9u);
    ASSERT_TRUE(doc["animation"].HasMember("walk"));
    // walk spans frames 0 to 4, so its bones table has five frame keys.
    EXPECT_EQ(doc["animation"]["walk"]["bones"].MemberCount(), 5u);
    // the frame-range entry wins over the clip's own range
    EXPECT_EQ(doc["animation"]["idle"]["mesh_opacities"].MemberCount(), 2u);
    EXPECT_TRUE(doc["animation"]["idle"]["bones"].HasMember("0"));

    // no clips: the character alone, "animation" empty
    getAnimClips().clear();
    // With the clip list empty, the export still succeeds, writes an empty animation object and
    // leaves the three-bone rig in place.
    ASSERT_TRUE(writeDocumentRuntimeJSON(path, settings, nullptr, nullptr, &error)) << error;
    EXPECT_NE(vxtest::readFile(path).find(R"("animation":{},)"), std::string::npos);
    EXPECT_EQ(getBoneComposition()->getAllBones().size(), 3u);

    // no rig: an error, nothing written
    resetDocumentState();
    // After resetDocumentState there is no rig: the export returns false and creates no file.
    EXPECT_FALSE(writeDocumentRuntimeJSON(dir.file("none.json"), settings, nullptr, nullptr, &error));
    EXPECT_FALSE(fs::exists(dir.file("none.json")));
}

namespace {

// One clip's bone points per frame, x and y of start then end, by bone name.
using bonePoses = std::map<int32_t, std::map<std::string, std::vector<float>>>;

// The clip switched in and baked as the editor bakes the live clip: the
// document's rig posed by an entity that steps the live managers.
bonePoses editorBake(const meshAnimClip& clip)
{
    using namespace EngineAppUtilities;
    // Switches the clip in, makes it current, then builds a render entity on the document's bone
    // composition. It hands the entity every live motor manager and binds them. It bakes the
    // caches over the clip's start to end and reads back each bone's start and end points at every
    // whole frame. The result is keyed by frame and then bone name, like the output of
    // exportedBones.
    bonePoses poses;
    EXPECT_TRUE(switchAnimClip(clip.name, true));
    EXPECT_TRUE(setCurrentClip(clip.name));
    renderPoseMeshEntity entity(nullptr, nullptr);
    meshBoneRenderManager renderData;
    renderData.addComposition(getBoneComposition());
    entity.initFromBoneComposition(&renderData, false, true);
    entity.setBonesMotorManager(getBonesMotorManager());
    entity.setDeformMotorManager(getDeformMotorManager());
    entity.setUVMotorManager(getUVMotorManager());
    entity.setWarpMotorManager(getWarpMotorManager());
    entity.setOpacityMotorManager(getOpacityMotorManager());
    entity.setForceFieldMotorManager(getForceFieldMotorManager());
    entity.bindMotorManagers();
    meshRenderBoneComposition* composition = entity.getRenderCompositions().front();
    EXPECT_TRUE(bakeAnimationCaches(clip.start_time, clip.end_time, entity.getBoneCacheManager(),
                                    entity.getBonesMotorManager(), entity.getDisplacementCacheManager(),
                                    entity.getUVWarpCacheManager(), entity.getOpacityCacheManager(),
                                    entity.getDeformMotorManager(), entity.getUVMotorManager(),
                                    entity.getWarpMotorManager(), entity.getOpacityMotorManager(),
                                    entity.getForceFieldMotorManager(), composition->getRootBone(),
                                    composition->getBonesMap(), composition->getRegionsMap(), true));
    for (int32_t f = clip.start_time; f <= clip.end_time; ++f) {
        for (const auto& bone : composition->getBonesMap()) {
            const auto pts = entity.getBoneCacheManager()->retrieveSingleBoneValueAtTime(bone.first, float(f));
            poses[f][bone.first] = {pts.first.x, pts.first.y, pts.second.x, pts.second.y};
        }
    }
    return poses;
}

// The same from the exported file's "bones" table of the clip.
bonePoses exportedBones(const rapidjson::Value& clip)
{
    bonePoses poses;
    for (const auto& frame : clip["bones"].GetObject()) {
        for (const auto& bone : frame.value.GetObject()) {
            // Frame keys in the file are strings such as "-1", so std::stoi turns them back into
            // the integer keys used by editorBake.
            std::vector<float>& out = poses[std::stoi(frame.name.GetString())][bone.name.GetString()];
            for (const char* member : {"start_pt", "end_pt"}) {
                out.push_back(bone.value[member][0].GetFloat());
                out.push_back(bone.value[member][1].GetFloat());
            }
        }
    }
    return poses;
}

// The largest difference of any coordinate between two frames of a clip.
float largestMove(const bonePoses& poses, int32_t a, int32_t b)
{
    // poses.at throws if frame a or b, or a bone of frame a in frame b, is missing, so both frames
    // must hold the same bones.
    float largest = 0.f;
    for (const auto& bone : poses.at(a)) {
        for (size_t i = 0; i < bone.second.size(); ++i)
            largest = std::max(largest, std::fabs(bone.second[i] - poses.at(b).at(bone.first)[i]));
    }
    return largest;
}

} // namespace

TEST(runtimeExport, EachClipOfADocumentExportMovesAsTheEditorBakesIt)
{
    using namespace EngineAppUtilities;
    ASSERT_NO_FATAL_FAILURE(exporttest::fillTwoClipDocument());
    vxtest::TempDir dir;
    const std::string path = dir.file("x_character_data.json");
    std::string error;
    // Default settings: each clip is exported over its own start and end.
    ASSERT_TRUE(writeDocumentRuntimeJSON(path, runtimeExportSettings(), nullptr, nullptr, &error)) << error;
    rapidjson::Document doc;
    const std::string text = vxtest::readFile(path);
    doc.Parse(text.c_str(), text.size());
    ASSERT_FALSE(doc.HasParseError());

    std::map<std::string, bonePoses> exported;
    const std::vector<meshAnimClip> clips = getAnimClips(); // a copy: switching reads the list afresh
    for (const meshAnimClip& clip : clips) {
        SCOPED_TRACE(clip.name);
        ASSERT_TRUE(doc["animation"].HasMember(clip.name.c_str()));
        const bonePoses fromFile = exportedBones(doc["animation"][clip.name.c_str()]);
        const bonePoses baked = editorBake(clip);
        // One pose per whole frame of the clip, e.g. walk 0 to 4 gives 5 and idle -1 to 1 gives 3.
        ASSERT_EQ(fromFile.size(), size_t(clip.end_time - clip.start_time + 1));
        ASSERT_EQ(baked.size(), fromFile.size());
        for (const auto& frame : baked) {
            ASSERT_EQ(fromFile.count(frame.first), 1u) << "frame " << frame.first;
            for (const auto& bone : frame.second) {
                const std::vector<float>& written = fromFile.at(frame.first).at(bone.first);
                for (size_t i = 0; i < 4; ++i)
                    EXPECT_NEAR(written[i], bone.second[i], 1e-4f) << "frame " << frame.first << " " << bone.first;
            }
        }
        // the clip moves: its last frame is not its first
        EXPECT_GT(largestMove(fromFile, clip.start_time, clip.end_time), 0.05f);
        exported[clip.name] = fromFile;
    }
    // and the two clips move differently at a frame they share
    EXPECT_GT(largestMove({{1, exported["walk"].at(1)}, {2, exported["idle"].at(1)}}, 1, 2), 0.05f);
}

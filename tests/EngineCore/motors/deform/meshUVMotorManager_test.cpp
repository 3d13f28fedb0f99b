/*
 * Tests the image table and UV swap motors of meshUVMotorManager. Positive image keys come from
 * addImage or setImage, and atlas members are stored under negated keys. Each swap motor is bound
 * to one region and keys image tags by frame. Stepping the manager rewrites that region's UV warp
 * scale, offsets and texture slot from the image shown at that frame. Other tests cover turning
 * named timings into keys, the JSON round trip, rebinding to a composition, and buildUVAtlasPacket
 * baking into atlas space while leaving the character and table as they were.
 */
#include "EngineCore/motors/deform/meshUVMotorManager.h"

#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/mesh/TextureAtlas.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshUVAtlasPacket.h"
#include "tests/EngineCore/motors/deform/deformTestRig.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace deformtest;

namespace {

// Sets the motors' time to first, then steps once per frame from first to last inclusive.
// stepTo(m, 0, 9) therefore makes ten steps, and the next single step shows frame 10.
void stepTo(meshUVMotorManager& manager, int first, int last)
{
    manager.setMotorsTime(static_cast<float>(first));
    for (int frame = first; frame <= last; ++frame)
        manager.step();
}

// Copies the image track's key map into (frame, tag) pairs in the map's own order, so comparisons
// against expected vectors also check that order.
std::vector<std::pair<int32_t, int32_t>> keysOf(const meshUVSwapMotor& motor)
{
    const auto& map = motor.getImageTrack()->getKeyMap();
    return {map.begin(), map.end()};
}

} // namespace

TEST(meshUVMotorManager, AddImageTakesTheNextPositiveKey)
{
    meshUVMotorManager manager;
    // An empty table hands out key 1.
    EXPECT_EQ(manager.addImage({0.f, 0.f}, {0.5f, 0.5f}), 1);

    // Atlas image 4 is stored under -4 (atlas tag 5 is read back as -5 below), so it does not
    // raise the next positive key.
    meshUVMotorManager atlasOnly;
    atlasOnly.setAtlasImage(4, 0, 0, 10, 10, 64, 64);
    EXPECT_EQ(atlasOnly.addImage({0.f, 0.f}, {0.5f, 0.5f}), 1);

    meshUVMotorManager gaps;
    gaps.setImage(2, {0.f, 0.f}, {0.1f, 0.1f});
    gaps.setImage(7, {0.f, 0.f}, {0.1f, 0.1f});
    gaps.setImage(1, {0.f, 0.f}, {0.1f, 0.1f});
    // With keys 1, 2 and 7 taken, the new key is the largest plus one (8), not the gap at 3.
    EXPECT_EQ(gaps.addImage({0.f, 0.f}, {0.2f, 0.3f}), 8);
    ASSERT_NE(gaps.getImage(8), nullptr);
    EXPECT_EQ(gaps.getImage(8)->getTagId(), 8);
    // Height is upper y minus lower y: 0.3 - 0 = 0.3.
    EXPECT_FLOAT_EQ(gaps.getImage(8)->getHeight(), 0.3f);
}

TEST(meshUVMotorManager, NewMotorNamesTakeTheFirstFreeNumber)
{
    meshUVMotorManager manager;
    for (const char* name : {"mesh_uv_1", "mesh_uv_3", "mesh_uv_2"}) {
        auto motor = std::make_unique<meshUVSwapMotor>();
        motor->setName(name);
        manager.addMotor(std::move(motor));
    }
    // Names 1, 2 and 3 are taken, so 4 is next; unlike addImage, freed numbers are reused, which
    // is why removing 1 and 3 gives back 1.
    EXPECT_EQ(manager.getNewMotorName(), "mesh_uv_4");
    manager.removeMotor(manager.getMotorByName("mesh_uv_1"));
    manager.removeMotor(manager.getMotorByName("mesh_uv_3"));
    EXPECT_EQ(manager.getNewMotorName(), "mesh_uv_1");
}

TEST(meshUVMotorManager, AtlasMemberRectangleUsesTheSizeMinusOne)
{
    meshUVMotorManager manager;
    // Pixel corners are divided by the atlas size minus one (1023), and y is flipped. Pixel 511
    // gives u = 511/1023, pixel row 0 gives v = 1, and row 511 gives v = 1 - 511/1023.
    manager.setAtlasImage(5, 0, 0, 511, 511, 1024, 1024);
    const meshUVImage* image = manager.getImage(-5);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTagId(), -5);
    EXPECT_FLOAT_EQ(image->getLowerPt().x, 0.f);
    EXPECT_FLOAT_EQ(image->getLowerPt().y, 1.f - 511.f / 1023.f);
    EXPECT_FLOAT_EQ(image->getUpperPt().x, 511.f / 1023.f);
    EXPECT_FLOAT_EQ(image->getUpperPt().y, 1.f);
}

TEST(meshUVSwapMotor, ImageKeysSwitchTheWarpAndTheTextureSlot)
{
    character c(1, 4);
    meshRenderRegion* region = c.region(0);
    meshUVMotorManager manager;
    manager.setImage(3, {0.5f, 0.25f}, {0.75f, 0.75f});
    manager.setAtlasImage(5, 0, 0, 511, 511, 1024, 1024);
    meshUVSwapMotor* motor = manager.addMotorForRegion(region);
    ASSERT_NE(motor, nullptr);
    // A region takes at most one motor: a second request for the same region returns nullptr.
    EXPECT_EQ(manager.addMotorForRegion(region), nullptr);
    region->setUseUvWarp(true);
    motor->setImageKey(10, 3);
    motor->setImageKey(20, -5);
    // What an earlier bake left on the region.
    region->setUvWarpScale({7.f, 7.f});
    region->setUvWarpGlobalOffset({0.3f, 0.3f});
    region->setTextureSlot(1);

    // No key lies before frame 10, so tag 0 is shown. The warp is reset to scale 1 with zero
    // offsets and slot 0, replacing what the earlier bake left.
    stepTo(manager, 0, 9);
    EXPECT_EQ(motor->getImageTag(), 0);
    EXPECT_EQ(region->getUvWarpScale(), glm::vec2(1.f));
    EXPECT_EQ(region->getUvWarpGlobalOffset(), glm::vec2(0.f));
    EXPECT_EQ(region->getUvWarpLocalOffset(), glm::vec2(0.f));
    EXPECT_EQ(region->getTextureSlot(), 0);

    manager.step();  // frame 10
    const meshUVImage* three = manager.getImage(3);
    // A positive (UV-space) image keeps texture slot 0.
    EXPECT_EQ(region->getTextureSlot(), 0);
    EXPECT_EQ(region->getUvWarpLocalOffset(), motor->getRegionUVCenter());
    // The global offset is image 3's centre, ((0.5+0.75)/2, (0.25+0.75)/2) = (0.625, 0.5). The
    // local offset is the region's own UV centre, and the scale is the image size over the
    // region's UV size.
    EXPECT_EQ(region->getUvWarpGlobalOffset(), glm::vec2(0.625f, 0.5f));
    EXPECT_FLOAT_EQ(region->getUvWarpScale().x, three->getWidth() / motor->getRegionUVSize().x);
    EXPECT_FLOAT_EQ(region->getUvWarpScale().y, three->getHeight() / motor->getRegionUVSize().y);
    // The warp lands the region's UV box on the image rectangle.
    region->runUvWarp();
    // The u range of the warped points must span exactly image 3's x range, 0.5 to 0.75.
    float low = 1.f, high = 0.f;
    for (int i = 0; i < region->getNumPts(); ++i) {
        low = std::min(low, region->getUvs()[2 * i]);
        high = std::max(high, region->getUvs()[2 * i]);
    }
    EXPECT_NEAR(low, 0.5f, 1e-6f);
    EXPECT_NEAR(high, 0.75f, 1e-6f);

    for (int frame = 11; frame <= 20; ++frame)
        manager.step();
    // At frame 20 the atlas image -5 is shown, which switches the region to slot 1 and centres it
    // on that atlas rectangle.
    EXPECT_EQ(motor->getImageTag(), -5);
    EXPECT_EQ(region->getTextureSlot(), 1);
    EXPECT_EQ(region->getUvWarpGlobalOffset(), manager.getImage(-5)->getTexCenter());
}

TEST(meshUVSwapMotor, RegionWithoutUVExtentGetsAFiniteScale)
{
    character c(1, 3);
    meshRenderRegion* region = c.region(0);
    // All three points share UV (0.4, 0.6), so the region's UV size is zero and a width over size
    // would divide by zero.
    for (int i = 0; i < 3; ++i) {
        region->getUvs()[2 * i] = 0.4f;
        region->getUvs()[2 * i + 1] = 0.6f;
    }
    region->initUvWarp();
    meshUVMotorManager manager;
    manager.setImage(1, {0.f, 0.f}, {0.5f, 0.5f});
    meshUVSwapMotor* motor = manager.addMotorForRegion(region);
    EXPECT_EQ(motor->getRegionUVSize(), glm::vec2(0.f));
    motor->setImageKey(0, 1);
    stepTo(manager, 0, 0);
    // With a zero region size the scale stays at 1 instead of becoming infinite.
    EXPECT_EQ(region->getUvWarpScale(), glm::vec2(1.f));
    region->runUvWarp();
    // Every point collapses onto one spot, whose u of 0.25 is image 1's centre x.
    EXPECT_FLOAT_EQ(region->getUvs()[0], 0.25f);
    EXPECT_FLOAT_EQ(region->getUvs()[1], 0.75f);
}

TEST(meshUVSwapMotor, TimedImageKeysReplaceExactlyTheirRun)
{
    const std::map<std::string, int32_t> images{{"A", 1}, {"E", 2}};
    struct timedCase {
        std::vector<std::pair<int32_t, std::string>> timing;
        float speed;
        std::vector<int32_t> before;  // keys present first, all of image 9
        std::vector<std::pair<int32_t, int32_t>> after;
    };
    // Case one: timings 3, 5 and 9 land at 103, 105 and 109, so the image-9 keys at 104 and 107
    // inside that run go and those at 102 and 110 stay. Case two: the first timing is below zero
    // and the keys start at 100 (100, 102, 106), so 101 goes while 99 and 107 stay.
    const std::vector<timedCase> cases{
        {{{3, "A"}, {5, "E"}, {9, "A"}}, 1.f, {102, 104, 107, 110},
         {{102, 9}, {103, 1}, {105, 2}, {109, 1}, {110, 9}}},
        {{{-2, "A"}, {0, "E"}, {4, "A"}}, 1.f, {99, 101, 107}, {{99, 9}, {100, 1}, {102, 2}, {106, 1}, {107, 9}}},
        // 3 * 1.5 truncates to 4: the run is 104..107, so 103 stays and the
        // stale key at 107 (an unmapped tag lands there) goes.
        {{{3, "A"}, {5, "silence"}}, 1.5f, {103, 107, 108}, {{103, 9}, {104, 1}, {108, 9}}},
    };
    for (const timedCase& tc : cases) {
        meshUVSwapMotor motor;
        for (int32_t frame : tc.before)
            motor.setImageKey(frame, 9);
        auto timing = tc.timing;
        // Keys start from frame 100. Each timing name is looked up in images, and the frame offset
        // is scaled by tc.speed.
        motor.applyTimedImageKeys(100, timing, images, tc.speed);
        EXPECT_EQ(keysOf(motor), tc.after) << "first frame " << tc.timing.front().first;
    }
}

TEST(meshUVMotorManager, SavedManagerReadsBackTheSame)
{
    // Registers the wave motor type before the save.
    registerWaveMotorType();
    character c(2, 4);
    meshUVMotorManager manager;
    manager.setName("walk");
    manager.addImage({0.1f, 0.2f}, {0.3f, 0.4f});
    manager.setAtlasImage(6, 10, 20, 30, 60, 128, 128);
    // Image 1 is unlisted but stays in the table: it is saved and read back, giving two images.
    manager.unlistImage(1);
    // Region 1 (tag id 11) gets its motor first, so it is named mesh_uv_1 and comes first on
    // reading.
    manager.addMotorForRegion(c.region(1))->setImageKey(4, -6);
    manager.addMotorForRegion(c.region(0))->setImageKey(0, 1);
    const std::string json = vxtest::saveNode(manager);
    // Images are saved as an object keyed by tag id, with the atlas image under "-6".
    EXPECT_NE(json.find(R"("images":{"-6":{"name":"meshUVImage","type":"meshUVImage","tag_id":-6,)"),
              std::string::npos)
        << json;

    meshUVMotorManager read;
    read.setName("walk");  // the document state names managers after their clip
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(json));
    read.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
    ASSERT_EQ(read.getImages().size(), 2u);
    EXPECT_EQ(read.getImage(-6)->getLowerPt(), manager.getImage(-6)->getLowerPt());
    EXPECT_EQ(read.getImage(1)->getUpperPt(), glm::vec2(0.3f, 0.4f));
    ASSERT_EQ(read.getMotors().size(), 2u);
    EXPECT_EQ(read.getMotors()[0]->getName(), "mesh_uv_1");
    EXPECT_EQ(read.getMotors()[0]->getRegionId(), 11);
    // Reading restores only the region id; the region pointer stays null until the manager is
    // bound to a composition.
    EXPECT_EQ(read.getMotors()[0]->getRegion(), nullptr);
    EXPECT_EQ(keysOf(*read.getMotors()[0]), (std::vector<std::pair<int32_t, int32_t>>{{4, -6}}));
    // The restored image track keeps the sprite-swap image kind, not a plain value track.
    EXPECT_EQ(read.getMotors()[0]->getImageTrack()->kindTag, basicInterpolator::kSpriteSwapImageTag);
    // Saving the read manager must give the same text byte for byte.
    EXPECT_EQ(vxtest::saveNode(read), json);
}

TEST(meshUVMotorManager, ReadSkipsMotorsOfOtherTypes)
{
    meshUVMotorManager manager;
    manager.addImage({0.f, 0.f}, {1.f, 1.f});
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(R"({"m":{"motors":{
        "mesh_uv_1":{"name":"mesh_uv_1","type":"meshOpacityMotor","region_id":3},
        "mesh_uv_2":{"name":"mesh_uv_2","type":"meshUVSwapMotor","region_id":4}}}})"));
    vxtest::StdoutCapture out;
    manager.dataReadBack(doc.getDocument(), doc.getDocument()["m"]);
    // An entry whose type is not a UV swap motor is reported and dropped, while the other entry
    // under the same "motors" object is still read.
    EXPECT_TRUE(out.contains("Unknown motor type \"meshOpacityMotor\" of motor mesh_uv_1, skipped."));
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotors()[0]->getRegionId(), 4);
    // Without "images" the table stays.
    EXPECT_EQ(manager.getImages().size(), 1u);
    // The UV swap factory returns nullptr for any other motor type.
    EXPECT_EQ(meshBoneUtil::createUVSwapMotor("meshOpacityMotor"), nullptr);
}

TEST(buildUVAtlasPacket, BakesAgainstTheAtlasAndRestoresTheCharacter)
{
    character c(2, 4);
    meshUVMotorManager manager;
    manager.setImage(2, {0.25f, 0.5f}, {0.5f, 0.75f});
    manager.setAtlasImage(1, 0, 0, 63, 63, 256, 256);
    // Image 2 is unlisted, yet it must still be baked and get an item below.
    manager.unlistImage(2);
    meshUVSwapMotor* motor = manager.addMotorForRegion(c.region(1));
    motor->setImageKey(0, 2);
    motor->setImageKey(2, -1);
    c.region(1)->setUseUvWarp(true);

    // The container's first member takes image id 1 and is placed at (0, 0), matching atlas image
    // 1.
    TextureAtlas::Container atlas(512);
    auto member = atlas.addMember(100, 50, nullptr);  // image id 1, placed at (0, 0)
    ASSERT_NE(member, nullptr);
    const std::vector<float> uvsBefore = c.uvs;
    const meshUVMotorManager::imageTable imagesBefore = manager.getImages();
    const glm::vec2 centreBefore = motor->getRegionUVCenter();

    meshUVAtlasPacket packet;
    meshUVSwapItemTable items;
    items["region1"] = {meshUVSwapItem{}};
    const glm::vec2 characterPos(200.f, 100.f), characterSize(256.f, 128.f), atlasSize(512.f, 512.f);
    buildUVAtlasPacket(packet, 0, 3, c.composition.getRegionsMap(), &manager, characterSize, atlasSize, atlas,
                       c.uvs.data(), 8, characterPos, items);

    EXPECT_TRUE(packet.ready);
    // The bake must put back the character's UVs, the motor's reference centre and the whole image
    // table, including the listed flags.
    EXPECT_EQ(c.uvs, uvsBefore);
    EXPECT_EQ(packet.savedUvs, uvsBefore);
    // Character UVs map into the atlas as (uv * character size + character position) / atlas size.
    // For u that is (u*256 + 200) / 512.
    EXPECT_FLOAT_EQ(packet.atlasUvs[4], (uvsBefore[4] * 256.f + 200.f) / 512.f);
    EXPECT_FLOAT_EQ(packet.atlasUvs[5], (uvsBefore[5] * 128.f + 100.f) / 512.f);
    EXPECT_EQ(motor->getRegionUVCenter(), centreBefore);
    ASSERT_EQ(manager.getImages().size(), imagesBefore.size());
    for (const auto& entry : imagesBefore) {
        const meshUVImage* now = manager.getImage(entry.first);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getLowerPt(), entry.second.getLowerPt());
        EXPECT_EQ(now->getUpperPt(), entry.second.getUpperPt());
        EXPECT_EQ(now->getListed(), entry.second.getListed());
    }
    // After the re-bake the region shows, in character space, the image of
    // the last frame.
    EXPECT_EQ(c.region(1)->getUvWarpGlobalOffset(), manager.getImage(-1)->getTexCenter());

    // The cache holds the atlas-space warps: image 2 moved into the atlas.
    ASSERT_TRUE(packet.uvWarpCache.allReady());
    const auto& frame0 = packet.uvWarpCache.getCacheTable()[0];
    const auto record = std::find_if(frame0.begin(), frame0.end(), [](const auto& r) { return r.name == "region1"; });
    ASSERT_NE(record, frame0.end());
    // Image 2's centre (0.375, 0.625) moves to x = (96 + 200) / 512 = 0.578125 and y = 1 - (48 +
    // 100) / 512 = 0.7109375. The cached offset's y is checked as 1 - y = 0.2890625.
    const glm::vec2 movedCentre((0.375f * 256.f + 200.f) / 512.f, 1.f - ((1.f - 0.625f) * 128.f + 100.f) / 512.f);
    EXPECT_NEAR(record->global_offset.x, movedCentre.x, 1e-6f);
    EXPECT_NEAR(record->global_offset.y, 1.f - movedCentre.y, 1e-6f);
    EXPECT_EQ(record->textureSlot, 0);
    // At frame 2, where the atlas image is keyed, exactly one of the two regions' records is on
    // slot 1.
    EXPECT_EQ(packet.uvWarpCache.getCacheTable()[2][0].textureSlot + packet.uvWarpCache.getCacheTable()[2][1].textureSlot, 1);

    // One item per image, listed or not, in key order, replacing what was there.
    ASSERT_EQ(items["region1"].size(), 2u);
    EXPECT_EQ(items["region1"][0].tag, -1);
    EXPECT_EQ(items["region1"][1].tag, 2);
    EXPECT_NEAR(items["region1"][1].globalOffset.x, movedCentre.x, 1e-6f);
    // Region 0 has no motor, so it gets no item.
    EXPECT_EQ(items.count("region0"), 0u);
}

TEST(meshUVMotorManager, RebindingMeasuresTheReferenceUVsNotTheShownImage)
{
    character c(2, 5);
    meshUVMotorManager manager;
    manager.setImage(1, {0.f, 0.f}, {0.1f, 0.1f});
    auto motor = std::make_unique<meshUVSwapMotor>();
    motor->setName("mesh_uv_1");
    manager.addMotor(std::move(motor));
    dataExSerialize::baseNode doc(1, "test");
    // Region id 11 makes the bind below pick region 1 of the rig.
    ASSERT_TRUE(doc.readFromString(R"({"region_id":11})"));
    manager.getMotors()[0]->dataReadBack(doc.getDocument(), doc.getDocument());
    manager.getMotors()[0]->setImageKey(0, 1);

    manager.bindToComposition(c.composition);
    meshUVSwapMotor* bound = manager.getMotors()[0].get();
    ASSERT_EQ(bound->getRegion(), c.region(1));
    // Binding switches the region's UV warp on.
    EXPECT_TRUE(c.region(1)->getUseUvWarp());
    const glm::vec2 centre = bound->getRegionUVCenter();
    const glm::vec2 size = bound->getRegionUVSize();
    stepTo(manager, 0, 0);
    c.region(1)->runUvWarp();  // posing wrote the image's UVs into the buffer
    EXPECT_NEAR(c.region(1)->getUvs()[0], 0.f, 1e-6f);

    // A second bind must reuse the measured reference UVs. Measuring the buffer now, which holds
    // image 1's UVs, would change the centre and size.
    manager.bindToComposition(c.composition);  // the managers attached again
    EXPECT_EQ(bound->getRegionUVCenter(), centre);
    EXPECT_EQ(bound->getRegionUVSize(), size);
}

TEST(meshUVSwapMotor, EmptyTimingChangesNoKey)
{
    meshUVSwapMotor motor;
    motor.setImageKey(100, 4);
    std::vector<std::pair<int32_t, std::string>> timing;
    motor.applyTimedImageKeys(100, timing, {{"A", 1}}, 1.f);
    // An empty timing neither adds nor removes a key.
    EXPECT_EQ(keysOf(motor), (std::vector<std::pair<int32_t, int32_t>>{{100, 4}}));
}

TEST(meshUVSwapMotor, ExtremeTimingsLandInsideTheIntRange)
{
    meshUVSwapMotor motor;
    std::vector<std::pair<int32_t, std::string>> timing{{-2000000000, "A"}, {2000000000, "E"}};
    motor.applyTimedImageKeys(100, timing, {{"A", 1}, {"E", 2}}, 3.f);
    // -2000000000 lands on the start frame 100. 2000000000 scaled by 3 runs past the int32 range
    // and is clamped to 2147483647.
    EXPECT_EQ(keysOf(motor), (std::vector<std::pair<int32_t, int32_t>>{{100, 1}, {2147483647, 2}}));

    meshUVSwapMotor notANumber;
    std::vector<std::pair<int32_t, std::string>> one{{4, "A"}};
    notANumber.applyTimedImageKeys(100, one, {{"A", 1}}, std::nanf(""));
    // With a NaN speed the single timing still lands on the start frame.
    EXPECT_EQ(keysOf(notANumber), (std::vector<std::pair<int32_t, int32_t>>{{100, 1}}));
}

/*
 * Tests the process-wide document state reached through the EngineAppUtilities free functions: its
 * defaults, the clamping of the playback range and current frame, clip selection, the lazily made
 * motor managers, character image names, item visibility, bone-motor selection, invalid-motor
 * repair and sound asset loading. Every test reads and writes one shared state, so the fixture
 * resets it around each test and nothing carries over between tests. The document fixture's
 * helpers fill that same state with a rig and motors before the selection and repair tests.
 */
#include "EngineCore/document/EngineAppUtilities.h"

#include "EngineCore/game/soundAssetManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace EngineAppUtilities;

namespace {

class documentState : public ::testing::Test {
protected:
    // Resetting in both SetUp and TearDown means each test starts from the defaults checked below,
    // even if an earlier suite left state behind, and leaves none for the next.
    void SetUp() override { resetDocumentState(); }
    void TearDown() override { resetDocumentState(); }
};

} // namespace

TEST_F(documentState, StartsWithOneDefaultClipAndInitialSettings)
{
    ASSERT_EQ(getAnimClips().size(), 1u);
    EXPECT_EQ(getCurrentClipName(), "default");
    // The default clip spans frames 0 to 280, and the key tests in this directory clamp pasted
    // keys and report move limits against that 280.
    EXPECT_EQ(getPlaybackRange(), std::make_pair(0, 280));
    EXPECT_EQ(getCurrentFrame(), 0);
    EXPECT_EQ(getBoneEditMode(), 1);
    EXPECT_EQ(getCharacterImageFilename(), "character.png");
    EXPECT_EQ(getPackExportFrameStep(), 3);
    float ox, oy, sx, sy, opacity;
    getOverlayImageSettings(ox, oy, sx, sy, opacity);
    EXPECT_FLOAT_EQ(opacity, 0.85f);
    EXPECT_FLOAT_EQ(sx, 1.f);
    // Neither a texture mesh grid nor a bone motor manager exists until something creates one;
    // fillState supplies the rig and a bone motor manager in later tests.
    EXPECT_EQ(getTextureMeshGrid(), nullptr);
    EXPECT_EQ(getBonesMotorManager(), nullptr);
}

TEST_F(documentState, PlaybackRangeAndCurrentFrameAreClamped)
{
    struct step {
        int start, end, frame;
        std::pair<int, int> range;
        int expectedFrame;
    };
    // Each row sets the range, then the frame; the frame read afterwards.
    const step steps[] = {
        {10, 20, 15, {10, 20}, 15}, {10, 20, 5, {10, 20}, 10},  {10, 20, 99, {10, 20}, 20},
        {30, 30, 25, {10, 20}, 20}, {40, 35, 12, {10, 20}, 12}, {-5, 0, 3, {-5, 0}, 0},
    };
    // Rows run in order against the same state, so a refused range keeps the range left by the row
    // before: {30, 30} and {40, 35} both leave 10..20, because a range is only taken when its
    // start is below its end. The frame is then clamped into whatever range holds, e.g. 25 becomes
    // 20 and 5 becomes 10, and with -5..0 the frame 3 becomes 0, showing that a negative start is
    // accepted.
    for (const step& s : steps) {
        setPlaybackRange(s.start, s.end);
        setCurrentFrame(s.frame);
        EXPECT_EQ(getPlaybackRange(), s.range) << s.start << ".." << s.end;
        EXPECT_EQ(getCurrentFrame(), s.expectedFrame) << s.start << ".." << s.end << " frame " << s.frame;
    }
}

TEST_F(documentState, NarrowingTheRangeClampsTheCurrentFrame)
{
    // The frame is set first, inside the default 0..280, then each narrowing range pulls it to the
    // nearer bound: 200 drops to 100, then rises to 150.
    setCurrentFrame(200);
    setPlaybackRange(0, 100);
    EXPECT_EQ(getCurrentFrame(), 100);
    setPlaybackRange(150, 250);
    EXPECT_EQ(getCurrentFrame(), 150);
}

TEST_F(documentState, ClipSelectionFollowsNamesAndRanges)
{
    // Clips are edited directly through the vector the getter returns; index 0 stays the default
    // clip, so walk is index 1 and flat index 2.
    getAnimClips().emplace_back("walk", 10, 40);
    getAnimClips().emplace_back("flat", 50, 50);

    EXPECT_TRUE(setCurrentClip("walk"));
    EXPECT_EQ(getCurrentClipName(), "walk");
    EXPECT_EQ(getPlaybackRange(), std::make_pair(10, 40));

    // An unknown name changes nothing.
    EXPECT_FALSE(setCurrentClip("run"));
    EXPECT_EQ(getCurrentClipName(), "walk");
    EXPECT_EQ(getPlaybackRange(), std::make_pair(10, 40));

    // A clip whose start is not below its end keeps the range.
    EXPECT_TRUE(setCurrentClip("flat"));
    EXPECT_EQ(getPlaybackRange(), std::make_pair(10, 40));

    // storePlaybackRangeInClip writes the live range into the current clip, which is walk again
    // here, so walk's start and end become 12 and 30.
    setCurrentClip("walk");
    setPlaybackRange(12, 30);
    storePlaybackRangeInClip();
    EXPECT_EQ(getAnimClips()[1].start_time, 12);
    EXPECT_EQ(getAnimClips()[1].end_time, 30);

    // Shrinking the vector erases walk while it is current; the current name then reads empty
    // instead of naming a clip that no longer exists, and only default remains.
    getAnimClips().resize(1);
    EXPECT_EQ(getCurrentClipName(), "");
    EXPECT_TRUE(hasAnimClip("default"));
    EXPECT_FALSE(hasAnimClip("walk"));
}

// Each of these getters creates its manager on the first read and returns the same object
// afterwards, while the bone motor manager stays null until something sets it.
TEST_F(documentState, LazilyMadeManagersAreNeverNull)
{
    ASSERT_NE(getWarpMotorManager(), nullptr);
    ASSERT_NE(getPathMotorManager(), nullptr);
    ASSERT_NE(getGuideMotorManager(), nullptr);
    ASSERT_NE(getSoundAssetManager(), nullptr);
    ASSERT_NE(getLayerMotorManager(), nullptr);
    // A fresh layer manager is named default, and a fresh sound motor manager starts with one
    // motor and points at the same sound asset manager the state hands out.
    EXPECT_EQ(getLayerMotorManager()->getName(), "default");
    soundMotorManager* sounds = getSoundMotorManager();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->getMotors().size(), 1u);
    EXPECT_EQ(sounds->getSoundAssetManager(), getSoundAssetManager());
    // The same objects on the next read.
    EXPECT_EQ(getWarpMotorManager(), getWarpMotorManager());
    EXPECT_EQ(getSoundMotorManager(), sounds);

    // After a reset the layer manager is new, the others are made again.
    meshLayerMotorManager* layers = getLayerMotorManager();
    // The layer manager is shared: after resetLayerMotorManager the next read gives a different
    // manager, while this extra reference keeps the old one alive, so its raw pointer can still be
    // compared.
    std::shared_ptr<meshLayerMotorManager> held = getLayerMotorManagerShared();
    resetLayerMotorManager();
    EXPECT_NE(getLayerMotorManager(), layers);
    EXPECT_EQ(held.get(), layers); // still alive for its other holder
    // After resetMotorManagers the warp manager is still made on demand, while the bone motor
    // manager stays null.
    resetMotorManagers();
    EXPECT_NE(getWarpMotorManager(), nullptr);
    EXPECT_EQ(getBonesMotorManager(), nullptr);
}

TEST_F(documentState, CharacterImageNameAndFreeNames)
{
    // An empty name is refused and the default character.png remains. The path's flag is false
    // here, turns true once other.png is set under a project folder, and only
    // resetCharacterImageFilename turns it off again.
    setCharacterImageFilename("");
    EXPECT_EQ(getCharacterImageFilename(), "character.png");
    EXPECT_FALSE(getCharacterImagePath().second);
    setProjectFolder("/projects/a");
    setCharacterImageFilename("other.png");
    EXPECT_EQ(getCharacterImagePath(), std::make_pair(std::string("/projects/a/other.png"), true));
    setCharacterImageFilename("character.png");
    EXPECT_TRUE(getCharacterImagePath().second); // never cleared by a set
    resetCharacterImageFilename();
    EXPECT_FALSE(getCharacterImagePath().second);
    // The PSD layout file name is joined to the project folder with a slash, like the character
    // image path.
    EXPECT_EQ(getPsdLayoutDataPath(), "/projects/a/psd_layout_data.json");

    // In a real temporary folder makeFreeCharacterImageFilename returns the lowest
    // character_img_<n>.png not on disk: 0 when the folder is empty, 1 when 0 and 2 exist, and 3
    // once 0, 1 and 2 all exist, so gaps are filled before the number grows.
    vxtest::TempDir dir;
    setProjectFolder(dir.path());
    EXPECT_EQ(makeFreeCharacterImageFilename(), "character_img_0.png");
    vxtest::writeFile(dir.file("character_img_0.png"), "x");
    vxtest::writeFile(dir.file("character_img_2.png"), "x");
    EXPECT_EQ(makeFreeCharacterImageFilename(), "character_img_1.png");
    vxtest::writeFile(dir.file("character_img_1.png"), "x");
    EXPECT_EQ(makeFreeCharacterImageFilename(), "character_img_3.png");
}

// Visibility is recorded per list name and item name, so hiding bone_0 under animateBones leaves
// bone_1 and rigBones' bone_0 visible; items never recorded, and all items after clearVisibility,
// read as visible.
TEST_F(documentState, UnrecordedItemsAreVisible)
{
    EXPECT_TRUE(isItemVisible("animateBones", "bone_0"));
    setItemVisible("animateBones", "bone_0", false);
    EXPECT_FALSE(isItemVisible("animateBones", "bone_0"));
    EXPECT_TRUE(isItemVisible("animateBones", "bone_1"));
    EXPECT_TRUE(isItemVisible("rigBones", "bone_0"));
    clearVisibility();
    EXPECT_TRUE(isItemVisible("animateBones", "bone_0"));
}

TEST_F(documentState, SelectedBonesPickTheirOneMotor)
{
    docfixture::fillState(4, 1, 3, 3, 0, 0, 0);
    const std::vector<meshBone*> bones = getBoneComposition()->getAllBones();
    meshBonesMotorManager* manager = getBonesMotorManager();
    docfixture::addBoneMotors(*manager, *getBoneComposition(), 2, 0, 0); // motor_1 on bone 0, motor_2 on bone 1
    std::vector<meshBone*>& selected = getSelectedBones();

    // With one selected bone, updateSelectedBoneMotor returns that bone's motors and, since there
    // is exactly one, also makes it the selected bone motor.
    selected = {bones[0]};
    EXPECT_EQ(updateSelectedBoneMotor().size(), 1u);
    EXPECT_EQ(getSelectedBoneMotor(), manager->findMotor("motor_1"));

    // Two bones with different motors give two motors and no single selected motor; an empty
    // selection gives neither.
    selected = {bones[0], bones[1]};
    EXPECT_EQ(updateSelectedBoneMotor().size(), 2u);
    EXPECT_EQ(getSelectedBoneMotor(), nullptr);

    selected.clear();
    EXPECT_TRUE(updateSelectedBoneMotor().empty());
    EXPECT_EQ(getSelectedBoneMotor(), nullptr);
}

TEST_F(documentState, BoneSelectionWithoutABoneMotorManagerSelectsNothing)
{
    docfixture::fillState(4, 1, 3, 2, 0, 0, 0);
    // The test frees the manager that fillState made and then clears the state's pointer to it, so
    // the calls below run with bones selected and no manager, and each reports nothing.
    delete getBonesMotorManager();
    setBonesMotorManager(nullptr);
    getSelectedBones() = getBoneComposition()->getAllBones();
    EXPECT_TRUE(updateSelectedBoneMotor().empty());
    EXPECT_TRUE(getMotorsOfSelectedBones().empty());
    EXPECT_EQ(getSelectedRegionDeformMotor(), nullptr);
}

TEST_F(documentState, FixingInvalidMotorsNeedsAManagerAndACharacter)
{
    {
        vxtest::StdoutCapture out;
        // The checks run in order (manager, then character render entity, then its composition),
        // and each absent piece makes the call print its reason and return false.
        EXPECT_FALSE(fixInvalidBoneMotors());
        EXPECT_TRUE(out.contains("No bone motor manager"));
    }
    docfixture::fillState(4, 1, 3, 3, 0, 0, 0);
    {
        vxtest::StdoutCapture out;
        EXPECT_FALSE(fixInvalidBoneMotors());
        EXPECT_TRUE(out.contains("No character render entity"));
    }
    {
        // An entity that has not built its compositions yet.
        renderPoseMeshEntity entity(nullptr, nullptr);
        setCharacterRenderEntity(&entity);
        vxtest::StdoutCapture out;
        EXPECT_FALSE(fixInvalidBoneMotors());
        EXPECT_TRUE(out.contains("No character composition"));
        setCharacterRenderEntity(nullptr);
    }

    // On a composition: an IK motor left with one bone becomes an FK motor
    // keyed at the playback start.
    meshBoneComposition* rig = getBoneComposition();
    std::unique_ptr<meshBonesMotor> ik = meshBoneUtil::createBoneMotorByType("meshIKMotor");
    ik->addBones({rig->getAllBones()[1]});
    getBonesMotorManager()->addMotor(std::move(ik));
    setPlaybackRange(5, 50);
    // Passing a composition built on the rig's root bone lets the call work without a render
    // entity; the lone-bone IK motor is replaced, leaving one FK motor and no invalid motors.
    meshRenderBoneComposition composition;
    composition.setRootBone(rig->getRootBone());
    composition.initBonesMap();
    vxtest::StdoutCapture out;
    EXPECT_TRUE(fixInvalidBoneMotors(&composition));
    out.text();
    ASSERT_EQ(getBonesMotorManager()->getMotors().size(), 1u);
    EXPECT_TRUE(getBonesMotorManager()->getInvalidMotors().empty());
    EXPECT_NE(dynamic_cast<meshFKMotor*>(getBonesMotorManager()->getMotors()[0].get()), nullptr);
    // The root bone came from the state's rig, so it is detached before the local composition is
    // destroyed.
    composition.setRootBone(nullptr);
}

TEST_F(documentState, LoadingSoundAssetsReplacesThePreviousProjectsSounds)
{
    vxtest::TempDir dir;
    setProjectFolder(dir.path());
    const std::string list = dir.file("sounds.data");
    // After loading this JSON list the asset manager holds one sound and takes the current project
    // folder.
    vxtest::writeFile(list, "{\"sounds\":{\"1\":{\"name\":\"step\",\"filename\":\"vellix_sound_1.wav\"}}}");
    loadSoundAssets(list);
    EXPECT_EQ(getSoundAssetManager()->getSounds().size(), 1u);
    EXPECT_EQ(getSoundAssetManager()->getProjectFolder(), dir.path());

    // Loading a list that is not on disk leaves no sounds, so sounds from the previous load do not
    // linger; what that load prints goes into the capture instead of the test log.
    vxtest::StdoutCapture out;
    loadSoundAssets(dir.file("other/sounds.data"));
    out.text();
    EXPECT_TRUE(getSoundAssetManager()->getSounds().empty());
}

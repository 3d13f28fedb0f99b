/*
 * Checks the animation-clip functions of EngineAppUtilities against a document state filled by
 * docfixture. Each clip's motor managers are stored as members of the document text, named by a
 * manager prefix, a dot and the clip name. One set of live managers belongs to the current clip,
 * and create, duplicate, switch and delete move motors between those live managers and the text.
 * The tests call setCurrentClip after each create or switch, and TearDown resets the shared
 * document state so no test sees another's clips.
 */
#include "EngineCore/document/EngineAppUtilities.h"

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace EngineAppUtilities;

namespace {

class animClips : public ::testing::Test {
protected:
    void SetUp() override { docfixture::fillState(4, 2, 3, 6, 2, 1, 4); }
    void TearDown() override { resetDocumentState(); }

    // Counts the motors in the live bones manager, the figure by which each clip's contents are
    // told apart.
    static size_t motorCount() { return getBonesMotorManager()->getMotors().size(); }

    // Parses the stored document text and lists its top-level member names, which inText then
    // searches for an exact match.
    static std::vector<std::string> textMembers()
    {
        dataExSerialize::baseNode node(1, "");
        EXPECT_TRUE(node.readFromString(getDocumentText()));
        std::vector<std::string> names;
        for (const auto& m : node.getDocument().GetObject()) names.emplace_back(m.name.GetString());
        return names;
    }

    static bool inText(const std::string& key)
    {
        const std::vector<std::string> names = textMembers();
        return std::find(names.begin(), names.end(), key) != names.end();
    }

    // Makes the current clip (named as the managers are) a clip named run
    // with motors of its own.
    static void becomeRun()
    {
        // resetAnimClips leaves one clip named default. Duplicating it as run and erasing the
        // first entry leaves run alone, and the text is rewritten from the live state to match.
        resetAnimClips();
        ASSERT_TRUE(duplicateAnimClip("run"));
        getAnimClips().erase(getAnimClips().begin());
        setCurrentClip("run");
        setDocumentText(docfixture::writeStateText());
    }

    // Prefixes of the manager members that deleting a clip removes from the text.
    static const char* const perClipPrefixes[5];
};

const char* const animClips::perClipPrefixes[5] = {"BonesMotorManager.", "DeformMotorManager.", "UVMotorManager.",
                                                   "WarpMotorManager.", "OpacityMotorManager."};

} // namespace

TEST_F(animClips, SuggestedNamesFillTheFirstGap)
{
    struct nameCase {
        std::vector<std::string> clips;
        std::string suggested;
    };
    // The suggestion is default plus the smallest unused number from 0; a clip named plain default
    // takes no number, and other names are ignored.
    const nameCase cases[] = {{{}, "default0"},
                              {{"default"}, "default0"},
                              {{"default0", "default2"}, "default1"},
                              {{"default1", "default0", "walk"}, "default2"}};
    for (const nameCase& c : cases) {
        getAnimClips().clear();
        for (const std::string& name : c.clips) getAnimClips().emplace_back(name, 0, 10);
        EXPECT_EQ(makeUniqueClipName(), c.suggested);
    }
    // resetAnimClips makes one clip named default that spans the playback range, 10 to 90, and
    // makes it current.
    setPlaybackRange(10, 90);
    resetAnimClips();
    ASSERT_EQ(getAnimClips().size(), 1u);
    EXPECT_EQ(getAnimClips()[0].name, "default");
    EXPECT_EQ(getAnimClips()[0].start_time, 10);
    EXPECT_EQ(getAnimClips()[0].end_time, 90);
    EXPECT_EQ(getCurrentClipName(), "default");
}

TEST_F(animClips, CreatingAClipStoresTheCurrentOneAndStartsEmpty)
{
    becomeRun();
    renderPoseMeshEntity entity(nullptr, nullptr);
    // A render entity is attached so the test can see which managers it is given by create; it is
    // detached before the checks.
    setCharacterRenderEntity(&entity);
    meshBonesMotorManager* oldBones = getBonesMotorManager();
    // Creating walk writes run's managers to the text and replaces the live managers with empty
    // ones named walk; a name already in the list is refused.
    ASSERT_TRUE(createAnimClip("walk"));
    setCharacterRenderEntity(nullptr);
    // The entity steps the new managers, never the deleted ones.
    EXPECT_EQ(entity.getBonesMotorManager(), getBonesMotorManager());
    EXPECT_EQ(entity.getForceFieldMotorManager(), getForceFieldMotorManager());
    EXPECT_FALSE(createAnimClip("walk"));
    EXPECT_FALSE(createAnimClip("run"));
    ASSERT_EQ(getAnimClips().size(), 2u);

    EXPECT_TRUE(inText("BonesMotorManager.run"));
    EXPECT_NE(getBonesMotorManager(), oldBones);
    EXPECT_EQ(motorCount(), 0u);
    docfixture::expectClipManagersNamed("walk");
    // The sound motor manager keeps its one motor across the create.
    EXPECT_EQ(getSoundMotorManager()->getMotors().size(), 1u);
    // The bone motors reach the new clip's force fields, not the deleted ones.
    EXPECT_EQ(getBonesMotorManager()->getForceFieldMotorManager(), getForceFieldMotorManager());
}

TEST_F(animClips, DuplicatingMovesTheLiveMotorsToTheNewClip)
{
    becomeRun();
    // The two live motors now belong to run2, whose managers are renamed. Run's stored member
    // stays, and run2 has none in the text yet.
    ASSERT_TRUE(duplicateAnimClip("run2"));
    EXPECT_FALSE(duplicateAnimClip("run"));
    EXPECT_EQ(motorCount(), 2u);
    EXPECT_EQ(getBonesMotorManager()->getName(), "run2");
    EXPECT_EQ(getLayerMotorManager()->getName(), "run2");
    EXPECT_TRUE(inText("BonesMotorManager.run"));
    EXPECT_FALSE(inText("BonesMotorManager.run2"));
}

TEST_F(animClips, SwitchingKeepsEachClipsMotors)
{
    becomeRun();
    ASSERT_TRUE(createAnimClip("walk"));
    setCurrentClip("walk");
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 5, 1, 3);

    // Switching with true writes walk's five motors to the text before run's two are read.
    ASSERT_TRUE(switchAnimClip("run", true));
    setCurrentClip("run");
    EXPECT_EQ(motorCount(), 2u);
    EXPECT_EQ(getBonesMotorManager()->getName(), "run");
    ASSERT_TRUE(switchAnimClip("walk", true));
    setCurrentClip("walk");
    EXPECT_EQ(motorCount(), 5u);

    // Without writing first, the edits since the last write are dropped.
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 1, 1, 3);
    // The stored walk member still holds five motors, so the sixth is lost.
    ASSERT_TRUE(switchAnimClip("walk", false));
    EXPECT_EQ(motorCount(), 5u);
}

TEST_F(animClips, DeletingRemovesTheClipsMotorMembers)
{
    becomeRun();
    ASSERT_TRUE(createAnimClip("walk"));
    setCurrentClip("walk");
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 1, 1, 3);
    ASSERT_TRUE(switchAnimClip("run", true));
    setCurrentClip("run");
    ASSERT_TRUE(inText("BonesMotorManager.walk"));

    // Deleting walk removes it from the clip list and its members under the five per-clip
    // prefixes. Its force-field, layer and sound members stay.
    ASSERT_TRUE(deleteAnimClip("walk"));
    ASSERT_EQ(getAnimClips().size(), 1u);
    EXPECT_EQ(getAnimClips()[0].name, "run");
    for (const char* prefix : perClipPrefixes) EXPECT_FALSE(inText(std::string(prefix) + "walk")) << prefix;
    for (const char* prefix : {"ForceFieldMotorManager.", "LayerMotorManager.", "soundMotorManager."}) {
        EXPECT_TRUE(inText(std::string(prefix) + "walk")) << prefix;
    }
    EXPECT_TRUE(inText("BonesMotorManager.run"));
    // Run's stored motors can still be read after the delete.
    ASSERT_TRUE(switchAnimClip("run", false));
    EXPECT_EQ(motorCount(), 2u);
}

TEST_F(animClips, DeletingTheOnlyClipOrAnUnknownNameIsRefused)
{
    becomeRun();
    const std::string textBefore = getDocumentText();
    meshBonesMotorManager* liveBones = getBonesMotorManager();
    // run is the only clip, so deleting it is refused.
    EXPECT_FALSE(deleteAnimClip("run"));
    ASSERT_TRUE(createAnimClip("walk"));
    setCurrentClip("walk");
    liveBones = getBonesMotorManager();
    const std::string textWithWalk = getDocumentText();
    EXPECT_FALSE(deleteAnimClip("jump"));
    // Refused before any switch: the live managers and the text are as they were.
    EXPECT_EQ(getBonesMotorManager(), liveBones);
    EXPECT_EQ(getDocumentText(), textWithWalk);
    EXPECT_EQ(getAnimClips().size(), 2u);
    EXPECT_NE(textBefore, textWithWalk);
}

TEST_F(animClips, EveryClipSurvivesAWriteAndRead)
{
    becomeRun();
    ASSERT_TRUE(createAnimClip("walk"));
    setCurrentClip("walk");
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 3, 1, 3);
    ASSERT_TRUE(createAnimClip("jump"));
    setCurrentClip("jump");
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 4, 1, 3);
    // Writes every clip to a file in a temporary directory, then resets all state before reading
    // the file back.
    const std::string saved = docfixture::writeStateText();
    vxtest::TempDir dir;
    const std::string file = dir.file("character.qdf");
    ASSERT_TRUE(vxtest::writeFile(file, saved));

    resetDocumentState();
    // loadAnimClips reads the clip list and readDocument reads run's managers. The saved text is
    // then restored so switching can find the other clips' members.
    ASSERT_TRUE(loadAnimClips(file));
    dataExSerialize::baseNode node(1, "");
    ASSERT_TRUE(node.readFile(file));
    ASSERT_TRUE(readDocument(node, "run"));
    setDocumentText(saved);
    ASSERT_EQ(getAnimClips().size(), 3u);

    const std::pair<const char*, size_t> expected[] = {{"run", 2u}, {"walk", 3u}, {"jump", 4u}};
    // Each clip is switched in, and its own motor count and manager name are checked.
    for (const auto& [clip, motors] : expected) {
        ASSERT_TRUE(switchAnimClip(clip, true));
        setCurrentClip(clip);
        EXPECT_EQ(motorCount(), motors) << clip;
        EXPECT_EQ(getBonesMotorManager()->getName(), clip);
    }
}

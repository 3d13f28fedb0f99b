/*
 * Exercises the document's per-mode undo and redo stacks through edits on a rig built by the test
 * fixture. Each test starts from the filled state with a cached base document, which light
 * checkpoints are taken against. Each test ends by resetting the shared document state. An edit
 * adds a checkpoint first and then changes bone motors or tri packages. The tests then call undo
 * and redo with the animate mode and a clip name, and check motor and package counts, selections,
 * stack sizes, the modified flag and the serialized document text.
 */
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/documentState.h"

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <gtest/gtest.h>

using namespace EngineAppUtilities;

namespace {

// The undo mode every test works in; stacks are kept per mode, so checkpoints, undos and redos
// must all pass this same value.
const int animateMode = 2;

class undoRedo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds the shared document; the counts below assume it starts with one bone motor on the
        // default clip, since 25 edits give 26 motors.
        docfixture::fillState(4, 2, 3, 6, 1, 1, 4);
        // Cached after the fill so that light checkpoints start from the filled document.
        cacheUndoBaseDocument();
    }
    // Resets the global document so nothing from this test reaches the next SetUp.
    void TearDown() override { resetDocumentState(); }

    static size_t motorCount() { return getBonesMotorManager()->getMotors().size(); }

    // A motor edit: one bone motor more, after a light checkpoint.
    static void addMotorEdit()
    {
        // Second argument true makes the checkpoint light; with the third true, a new edit leaves
        // nothing to redo, as ANewEditClearsRedo checks.
        addUndoCheckpoint(animateMode, true, true);
        // Adds one motor per call, so the motor count is the starting one plus edits minus undos.
        docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 1, 1, 3);
    }

    static size_t packageCount() { return getBoneComposition()->getTriPackages().size(); }

    // The document text's member of that key, compact.
    static std::string textMember(const std::string& key)
    {
        // Parses the current document text and returns one top-level member rewritten without
        // whitespace, or an empty string when the key is absent; a parse failure is reported
        // through EXPECT, but the lookup still runs.
        dataExSerialize::baseNode node(1, "");
        EXPECT_TRUE(node.readFromString(getDocumentText()));
        rapidjson::Document& doc = node.getDocument();
        auto it = doc.FindMember(key.c_str());
        if (it == doc.MemberEnd()) return "";
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        it->value.Accept(writer);
        return buffer.GetString();
    }
};

} // namespace

TEST_F(undoRedo, TwentyFiveEditsAllowTwentyUndos)
{
    // 25 edits against a 20-step limit: only the latest 20 checkpoints survive, so undo stops at
    // 26 - 20 = 6 motors.
    for (int i = 0; i < 25; ++i) addMotorEdit();
    ASSERT_EQ(motorCount(), 26u);
    int undone = 0;
    while (undo(animateMode, "default")) ++undone;
    EXPECT_EQ(undone, 20);
    EXPECT_EQ(motorCount(), 6u);
    EXPECT_FALSE(canUndo(animateMode));
    EXPECT_FALSE(undo(animateMode, "default"));
    // Every undo put its present state on the redo stack.
    EXPECT_EQ(getRedoStackSize(animateMode), 20u);
    // One redo brings back the edit undone last: 6 + 1 = 7 motors.
    ASSERT_TRUE(redo(animateMode, "default"));
    EXPECT_EQ(motorCount(), 7u);
    // Other modes have stacks of their own.
    EXPECT_FALSE(canUndo(0));
}

TEST_F(undoRedo, ANewEditClearsRedo)
{
    addMotorEdit();
    addMotorEdit();
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_TRUE(canRedo(animateMode));
    addMotorEdit();
    EXPECT_FALSE(canRedo(animateMode));
    EXPECT_FALSE(redo(animateMode, "default"));
    // 1 + 2 edits - 1 undo + 1 edit = 3 motors; the undone edit cannot come back.
    EXPECT_EQ(motorCount(), 3u);
}

TEST_F(undoRedo, UndoLeavesTheOtherClipsBoneMotorsAlone)
{
    getAnimClips().emplace_back("walk", 0, 50);
    ASSERT_TRUE(switchAnimClip("walk", true));
    // walk gets two motors before the checkpoint; default keeps its one.
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 2, 1, 3);
    ASSERT_TRUE(switchAnimClip("default", true));
    addMotorEdit();

    // walk changes after the checkpoint: one more motor in the text.
    ASSERT_TRUE(switchAnimClip("walk", true));
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 1, 1, 3);
    ASSERT_TRUE(switchAnimClip("default", true));
    const std::string walkBefore = textMember("BonesMotorManager.walk");
    ASSERT_FALSE(walkBefore.empty());

    // Undo must take default back to one motor while walk's text member, changed after the
    // checkpoint, stays as it was.
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_EQ(motorCount(), 1u);
    EXPECT_EQ(textMember("BonesMotorManager.walk"), walkBefore);
    ASSERT_TRUE(switchAnimClip("walk", false));
    // walk's two motors plus the one added after the checkpoint: 3, so the undo did not roll walk
    // back.
    EXPECT_EQ(motorCount(), 3u);
}

TEST_F(undoRedo, UndoAndRedoAfterASaveLeaveTheDocumentModified)
{
    addMotorEdit();
    EXPECT_TRUE(isDocumentModified());
    // Clears the flag as a save would; undo and redo must set it again because the document then
    // differs from the saved one.
    setDocumentModified(false); // saved
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_TRUE(isDocumentModified());
    setDocumentModified(false);
    ASSERT_TRUE(redo(animateMode, "default"));
    EXPECT_TRUE(isDocumentModified());
}

TEST_F(undoRedo, ALightCheckpointAfterARigEditKeepsTheRigEdit)
{
    const size_t packagesBefore = packageCount();
    // A rig edit in place, after its full checkpoint.
    addUndoCheckpoint(animateMode, false, true);
    getBoneComposition()->addTriPackage(docfixture::makePackage("extra", 3, 1.f));
    // A motor edit with a light checkpoint: the cached base is older than the rig edit.
    addMotorEdit();

    // The first undo removes only the motor (2 - 1 = 1), and the extra package must survive.
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_EQ(motorCount(), 1u);
    EXPECT_EQ(packageCount(), packagesBefore + 1) << "the motor undo reverted the rig edit";
    // The second undo reaches the full checkpoint and removes the package.
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_EQ(packageCount(), packagesBefore);
}

TEST_F(undoRedo, SelectionsIntoTheReplacedDocumentAreCleared)
{
    addMotorEdit();
    // Points the selections into the current document, which undo replaces, so undo must empty
    // them.
    getSelectedBones() = getBoneComposition()->getAllBones();
    setSelectedBoneMotor(getBonesMotorManager()->getMotors().front().get());
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_TRUE(getSelectedBones().empty());
    EXPECT_TRUE(getSelectedRegions().empty());
    EXPECT_EQ(getSelectedBoneMotor(), nullptr);
}

TEST_F(undoRedo, DroppingTheLastCheckpointLeavesRedoAlone)
{
    addMotorEdit();
    addMotorEdit();
    ASSERT_TRUE(undo(animateMode, "default"));
    // Third argument false: the undo stack grows to 2 and the redo entry from the undo above
    // stays.
    addUndoCheckpoint(animateMode, true, false);
    EXPECT_EQ(getUndoStackSize(animateMode), 2u);
    // Dropping removes only the newest undo entry; the redo count stays at 1.
    dropLastUndoCheckpoint(animateMode);
    EXPECT_EQ(getUndoStackSize(animateMode), 1u);
    EXPECT_EQ(getRedoStackSize(animateMode), 1u);
    // Both clears are needed before neither undo nor redo is possible.
    clearUndoStacks();
    clearRedoStacks();
    EXPECT_FALSE(canUndo(animateMode));
    EXPECT_FALSE(canRedo(animateMode));
}

// Compares two JSON texts by parsed value; rapidjson object equality ignores member order, and a
// parse error in either text gives false.
bool sameDocument(const std::string& a, const std::string& b)
{
    rapidjson::Document da;
    rapidjson::Document db;
    da.Parse(a.c_str());
    db.Parse(b.c_str());
    return !da.HasParseError() && !db.HasParseError() && da == db;
}

// The same bytes, not only the same content: the other clips' members keep
// their places, so a save after undo and redo records nothing new.
TEST_F(undoRedo, UndoingAnUnchangedDocumentGivesTheSameDocument)
{
    getAnimClips().emplace_back("walk", 0, 50);
    getAnimClips().emplace_back("run", 0, 30);
    for (const char* clip : {"walk", "run"}) {
        ASSERT_TRUE(switchAnimClip(clip, true));
        docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 2, 1, 3);
    }
    ASSERT_TRUE(switchAnimClip("default", true));
    // Byte-exact text of the three-clip state, which every undo and redo below must reproduce.
    const std::string before = docfixture::writeStateText();
    // Full, then light: each checkpoint is taken on an unchanged document, so undo and redo must
    // both write the same bytes.
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "full");
        addUndoCheckpoint(animateMode, light, true);
        ASSERT_TRUE(undo(animateMode, "default"));
        EXPECT_EQ(docfixture::writeStateText(), before);
        ASSERT_TRUE(redo(animateMode, "default"));
        EXPECT_EQ(docfixture::writeStateText(), before);
    }
    // An edit undone and redone gives back the edited bytes.
    addMotorEdit();
    const std::string edited = docfixture::writeStateText();
    ASSERT_NE(edited, before);
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_EQ(docfixture::writeStateText(), before);
    ASSERT_TRUE(redo(animateMode, "default"));
    EXPECT_EQ(docfixture::writeStateText(), edited);
}

TEST_F(undoRedo, LightCheckpointsOverOneBaseEachRestoreTheirOwnState)
{
    // The first renews the base after the undo; the next two share it.
    addMotorEdit();
    ASSERT_TRUE(undo(animateMode, "default"));
    addMotorEdit();
    addMotorEdit();
    addMotorEdit();
    // The three edits build on the single motor left after the undo: 1 + 3 = 4.
    ASSERT_EQ(motorCount(), 4u);
    // Each undo must restore its own checkpoint's count, even though the last two light
    // checkpoints share one base.
    for (size_t expected : {3u, 2u, 1u}) {
        ASSERT_TRUE(undo(animateMode, "default"));
        EXPECT_EQ(motorCount(), expected);
    }
    for (size_t expected : {2u, 3u, 4u}) {
        ASSERT_TRUE(redo(animateMode, "default"));
        EXPECT_EQ(motorCount(), expected);
    }
}

TEST_F(undoRedo, TheKeptParseOfTheDocumentTextMatchesTheTextAfterUndoAndClipWork)
{
    // Writes the kept parse compactly and compares it by value with the current text, so a kept
    // parse left stale by a clip change or an undo shows as a mismatch.
    const auto keptParseMatchesText = [] {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        parsedDocumentText().Accept(writer);
        return sameDocument(buffer.GetString(), getDocumentText());
    };
    getAnimClips().emplace_back("walk", 0, 50);
    ASSERT_TRUE(switchAnimClip("walk", true));
    EXPECT_TRUE(keptParseMatchesText()) << "after a clip switch";
    docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 2, 1, 3);
    ASSERT_TRUE(createAnimClip("run"));
    EXPECT_TRUE(keptParseMatchesText()) << "after a new clip";
    addMotorEdit();
    ASSERT_TRUE(undo(animateMode, "run"));
    EXPECT_TRUE(keptParseMatchesText()) << "after an undo";
}

TEST_F(undoRedo, RedoAfterARigEditAndAMotorEditBringsBackBoth)
{
    const size_t packagesBefore = packageCount();
    addUndoCheckpoint(animateMode, false, true);
    getBoneComposition()->addTriPackage(docfixture::makePackage("extra", 3, 1.f));
    addMotorEdit();
    // Two undos go back past both checkpoints; the redos then bring back the rig edit first and
    // the motor edit second.
    ASSERT_TRUE(undo(animateMode, "default"));
    ASSERT_TRUE(undo(animateMode, "default"));
    EXPECT_EQ(packageCount(), packagesBefore);
    ASSERT_TRUE(redo(animateMode, "default"));
    EXPECT_EQ(packageCount(), packagesBefore + 1);
    EXPECT_EQ(motorCount(), 1u);
    ASSERT_TRUE(redo(animateMode, "default"));
    EXPECT_EQ(packageCount(), packagesBefore + 1);
    EXPECT_EQ(motorCount(), 2u);
}

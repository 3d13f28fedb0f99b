/*
 * Tests the project sound table. An import copies a source file into the project folder under a
 * file name built from a numeric id and records the name under that id. The table is written to,
 * and read back from, a compact JSON list. soundProject sets up a temporary project folder, a list
 * path and a source file, and points a manager at that folder. The tests then drive import,
 * rename, delete, the missing-file sweep, reading and writing, and check both the table and the
 * files on disk.
 */
#include "EngineCore/game/soundAssetManager.h"

#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A project folder with a source WAV beside it (the content only has to be
// copied, not decoded).
struct soundProject {
    // root is declared first, so folder and source, which are built from it in their initialisers,
    // see a constructed TempDir.
    vxtest::TempDir root;
    std::string folder = root.file("proj.vlxProj");
    std::string source = root.file("source.wav");
    soundAssetManager assets;

    soundProject()
    {
        std::filesystem::create_directory(folder);
        vxtest::writeFile(source, "RIFF-test-bytes");
        // The folder is created before the manager is pointed at it.
        assets.setProjectFolder(folder);
    }
    std::string inProject(const std::string& name) const { return folder + "/" + name; }
    std::string list() const { return inProject("sounds.data"); }
};

} // namespace

TEST(soundAssetManager, FirstImportCopiesTheFileUnderIdOne)
{
    soundProject p;
    // An empty table starts at id 1. getSoundFile gives the bare file name with false and the full
    // path inside the project with true.
    EXPECT_EQ(p.assets.nextSoundId(), 1);
    ASSERT_TRUE(p.assets.importSound("step", p.source));
    EXPECT_EQ(p.assets.getSoundId("step"), 1);
    EXPECT_EQ(p.assets.getSoundFile(1, false), "vellix_sound_1.wav");
    EXPECT_EQ(p.assets.getSoundFile(1, true), p.inProject("vellix_sound_1.wav"));
    EXPECT_EQ(vxtest::readFile(p.inProject("vellix_sound_1.wav")), "RIFF-test-bytes");
}

TEST(soundAssetManager, NextIdFollowsTheLargestHeld)
{
    soundProject p;
    vxtest::writeFile(p.list(), R"({"sounds":{"1":{"name":"a","filename":"vellix_sound_1.wav"},)"
                                R"("2":{"name":"b","filename":"vellix_sound_2.wav"},)"
                                R"("5":{"name":"c","filename":"vellix_sound_5.wav"}}})");
    p.assets.readSounds(p.list());
    ASSERT_EQ(p.assets.getSounds().size(), 3u);
    // The next id is one above the largest held, 5 + 1 = 6; the gaps at 3 and 4 are not filled.
    EXPECT_EQ(p.assets.nextSoundId(), 6);
    ASSERT_TRUE(p.assets.importSound("d", p.source));
    EXPECT_EQ(p.assets.getSoundFile(6, false), "vellix_sound_6.wav");
}

TEST(soundAssetManager, DeletingTheLargestIdFreesItForTheNextImport)
{
    soundProject p;
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(p.assets.importSound(name, p.source));
    }
    // Deleting id 3 removes its file, and the largest remaining id drops to 2, so the next import
    // gets 3 again; the new content "second" shows the file is a fresh copy.
    ASSERT_TRUE(p.assets.deleteSound("c"));
    EXPECT_FALSE(std::filesystem::exists(p.inProject("vellix_sound_3.wav")));
    vxtest::writeFile(p.source, "second");
    ASSERT_TRUE(p.assets.importSound("again", p.source));
    EXPECT_EQ(p.assets.getSoundId("again"), 3);
    EXPECT_EQ(vxtest::readFile(p.inProject("vellix_sound_3.wav")), "second");
}

TEST(soundAssetManager, ImportRefusalsCopyNothing)
{
    soundProject p;
    ASSERT_TRUE(p.assets.importSound("taken", p.source));
    // Each case switches the folder and tries an import. A missing folder, a name already taken
    // and a name of only spaces or a tab are all refused, and no second sound file appears.
    struct refusal {
        const char* what;
        std::string folder;
        std::string name;
    } cases[] = {
        {"no project folder", "", "fresh"},
        {"name taken", p.folder, "taken"},
        {"blank name", p.folder, "  \t "},
        {"empty name", p.folder, ""},
    };
    for (const refusal& c : cases) {
        p.assets.setProjectFolder(c.folder);
        EXPECT_FALSE(p.assets.importSound(c.name, p.source)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(p.inProject("vellix_sound_2.wav"))) << c.what;
    }
    EXPECT_EQ(p.assets.getSounds().size(), 1u);
}

TEST(soundAssetManager, ImportReportsAFailedCopyAndAddsNoEntry)
{
    soundProject p;
    vxtest::StdoutCapture out;
    // A missing source prints the copy error and leaves no entry, no id and no file.
    EXPECT_FALSE(p.assets.importSound("ghost", p.root.file("missing.wav")));
    EXPECT_TRUE(out.contains("soundAssetManager::importSound() - ERROR! could not copy"));
    EXPECT_TRUE(p.assets.getSounds().empty());
    EXPECT_EQ(p.assets.getSoundId("ghost"), -1);
    EXPECT_FALSE(std::filesystem::exists(p.inProject("vellix_sound_1.wav")));
}

TEST(soundAssetManager, NamesAreKeptAsTypedAndCompareExactly)
{
    soundProject p;
    // Names are neither trimmed nor case-folded, so "  Boom " and "boom" are two entries and
    // "Boom" matches neither.
    ASSERT_TRUE(p.assets.importSound("  Boom ", p.source));
    ASSERT_TRUE(p.assets.importSound("boom", p.source));
    EXPECT_EQ(p.assets.getSounds().at(1).name, "  Boom ");
    EXPECT_EQ(p.assets.getSoundId("Boom"), -1);
    EXPECT_EQ(p.assets.getSoundId("boom"), 2);
    EXPECT_TRUE(p.assets.hasSoundName("  Boom "));
}

TEST(soundAssetManager, RenameRefusesTakenBlankAndUnknownNames)
{
    soundProject p;
    ASSERT_TRUE(p.assets.importSound("a", p.source));
    ASSERT_TRUE(p.assets.importSound("b", p.source));
    // Rename is refused for a taken name, a blank name or an unknown source name. A name like " z
    // " is kept as typed, and the id and file name stay the same.
    EXPECT_FALSE(p.assets.renameSound("a", "b"));
    EXPECT_FALSE(p.assets.renameSound("a", "   "));
    EXPECT_FALSE(p.assets.renameSound("nobody", "free"));
    EXPECT_EQ(p.assets.getSoundId("free"), -1);
    ASSERT_TRUE(p.assets.renameSound("a", " z "));
    EXPECT_EQ(p.assets.getSoundId(" z "), 1);
    EXPECT_EQ(p.assets.getSoundFile(1, false), "vellix_sound_1.wav"); // the file keeps its name
}

TEST(soundAssetManager, DeleteRemovesTheEntryEvenWhenItsFileIsGone)
{
    soundProject p;
    ASSERT_TRUE(p.assets.importSound("a", p.source));
    // Delete succeeds even when the file is already gone. A second delete of the same name returns
    // false, and without a project folder delete is refused and the entry stays.
    std::filesystem::remove(p.inProject("vellix_sound_1.wav"));
    EXPECT_TRUE(p.assets.deleteSound("a"));
    EXPECT_TRUE(p.assets.getSounds().empty());
    EXPECT_FALSE(p.assets.deleteSound("a"));
    ASSERT_TRUE(p.assets.importSound("b", p.source));
    p.assets.setProjectFolder("");
    EXPECT_FALSE(p.assets.deleteSound("b"));
    EXPECT_EQ(p.assets.getSounds().size(), 1u);
}

TEST(soundAssetManager, FileOfAnIdIsEmptyWithoutEntryOrFile)
{
    soundProject p;
    // Unknown, zero and negative ids give an empty string.
    EXPECT_EQ(p.assets.getSoundFile(4, false), "");
    EXPECT_EQ(p.assets.getSoundFile(4, true), "");
    EXPECT_EQ(p.assets.getSoundFile(0, true), "");
    EXPECT_EQ(p.assets.getSoundFile(-1, true), "");
    ASSERT_TRUE(p.assets.importSound("a", p.source));
    std::filesystem::remove(p.inProject("vellix_sound_1.wav"));
    // Once the file is gone the bare name is still reported, but the full path comes back empty.
    EXPECT_EQ(p.assets.getSoundFile(1, false), "vellix_sound_1.wav");
    EXPECT_EQ(p.assets.getSoundFile(1, true), "");
}

TEST(soundAssetManager, RemoveMissingFilesDropsOnlyEntriesWithoutFiles)
{
    soundProject p;
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(p.assets.importSound(name, p.source));
    }
    std::filesystem::remove(p.inProject("vellix_sound_2.wav"));
    // The sweep drops only b, whose file is missing, and does not renumber a or c.
    p.assets.removeMissingFiles();
    EXPECT_EQ(p.assets.getSoundId("a"), 1);
    EXPECT_EQ(p.assets.getSoundId("b"), -1);
    EXPECT_EQ(p.assets.getSoundId("c"), 3);
}

TEST(soundAssetManager, WritesTheExactCompactList)
{
    soundProject p;
    ASSERT_TRUE(p.assets.importSound("step", p.source));
    // The quotes in this name must be escaped in the written JSON, and reading it back restores
    // them.
    ASSERT_TRUE(p.assets.importSound("say \"hi\"", p.source));
    ASSERT_TRUE(p.assets.writeSounds(p.list()));
    EXPECT_EQ(vxtest::readFile(p.list()),
              R"({"sounds":{"1":{"name":"step","filename":"vellix_sound_1.wav"},)"
              R"("2":{"name":"say \"hi\"","filename":"vellix_sound_2.wav"}}})");

    soundAssetManager reread;
    reread.readSounds(p.list());
    ASSERT_EQ(reread.getSounds().size(), 2u);
    EXPECT_EQ(reread.getSounds().at(2).name, "say \"hi\"");
    EXPECT_EQ(reread.getSounds().at(2).fileName, "vellix_sound_2.wav");
}

TEST(soundAssetManager, WritingAnEmptyTableDeletesTheList)
{
    soundProject p;
    // An empty table writes nothing and deletes an existing list, still reporting success.
    vxtest::writeFile(p.list(), "{}");
    EXPECT_TRUE(p.assets.writeSounds(p.list()));
    EXPECT_FALSE(std::filesystem::exists(p.list()));
}

TEST(soundAssetManager, WriteGoesThroughATemporaryFileAndReportsFailure)
{
    soundProject p;
    ASSERT_TRUE(p.assets.importSound("a", p.source));
    vxtest::writeFile(p.list(), "old contents");
    ASSERT_TRUE(p.assets.writeSounds(p.list()));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(p.folder)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // the sound and the list: no temporary left behind

    vxtest::StdoutCapture out;
    // A target in a folder that does not exist makes the write fail with a printed error.
    EXPECT_FALSE(p.assets.writeSounds(p.root.file("no/such/folder/sounds.data")));
    EXPECT_TRUE(out.contains("soundAssetManager::writeSounds() - ERROR! could not write"));
}

TEST(soundAssetManager, ReadingKeepsOrReplacesTheTableAsTheFileSays)
{
    soundProject p;
    ASSERT_TRUE(p.assets.importSound("a", p.source));
    struct readCase {
        const char* what;
        const char* text; // null: no file
        size_t sizeAfter;
        const char* printed; // null: nothing printed
    } cases[] = {
        {"missing file", nullptr, 1, nullptr},
        {"no sounds member", R"({"other":1})", 1, nullptr},
        {"not JSON", "{\"sounds\": {", 1, "is not JSON"},
        {"root not an object", "[1,2]", 1, "is not a JSON object"},
        {"sounds not an object", R"({"sounds":[]})", 1, "\"sounds\" is not an object"},
        {"empty sounds", R"({"sounds":{}})", 0, nullptr},
    };
    for (const readCase& c : cases) {
        soundAssetManager m;
        m.setProjectFolder(p.folder);
        ASSERT_TRUE(m.importSound("a", p.source));
        // Removes any list left from the previous case, so a null text really means no file.
        std::filesystem::remove(p.list());
        if (c.text) {
            vxtest::writeFile(p.list(), c.text);
        }
        vxtest::StdoutCapture out;
        m.readSounds(p.list());
        const std::string printed = out.text();
        // The table is kept whenever the file is missing, malformed or has no usable "sounds"
        // member; only a valid "sounds" object replaces it, and an empty one leaves zero entries.
        EXPECT_EQ(m.getSounds().size(), c.sizeAfter) << c.what;
        if (c.printed) {
            EXPECT_NE(printed.find(c.printed), std::string::npos) << c.what << ": " << printed;
        } else {
            EXPECT_EQ(printed, "") << c.what;
        }
    }
}

TEST(soundAssetManager, CraftedFileNamesOutsideTheProjectAreRefused)
{
    soundProject p;
    const std::string outside = p.root.file("keep.wav");
    vxtest::writeFile(outside, "not yours");
    vxtest::writeFile(p.inProject("vellix_sound_9.wav"), "ok");
    // Entry 9 alone survives. The others are refused for a parent path, an absolute path, "..", a
    // subfolder, an empty name, a non-string name or an embedded NUL. Ids 0, -1 and "x" are
    // refused as not ids.
    vxtest::writeFile(p.list(), R"({"sounds":{)"
                                R"("1":{"name":"up","filename":"../keep.wav"},)"
                                R"("2":{"name":"abs","filename":")" +
                                    outside + R"("},)"
                                R"("3":{"name":"dot","filename":".."},)"
                                R"("4":{"name":"sub","filename":"sub/x.wav"},)"
                                R"("5":{"name":"empty","filename":""},)"
                                R"("6":{"name":"num","filename":6},)"
                                R"("7":{"name":"nul","filename":"a\u0000/../../keep.wav"},)"
                                R"("0":{"name":"zero","filename":"vellix_sound_9.wav"},)"
                                R"("-1":{"name":"neg","filename":"vellix_sound_9.wav"},)"
                                R"("x":{"name":"text","filename":"vellix_sound_9.wav"},)"
                                R"("9":{"name":"good","filename":"vellix_sound_9.wav"}}})");
    vxtest::StdoutCapture out;
    p.assets.readSounds(p.list());
    const std::string printed = out.text();
    ASSERT_EQ(p.assets.getSounds().size(), 1u);
    EXPECT_EQ(p.assets.getSoundId("good"), 9);
    EXPECT_NE(printed.find("soundAssetManager::readSounds() - Warning, skipping sound 1: filename is not a file in "
                           "the project folder"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("skipping sound 6: \"name\" or \"filename\" missing"), std::string::npos);
    EXPECT_NE(printed.find("skipping sound \"-1\": not a sound id"), std::string::npos);

    // None of the refused names made it into the table, so deleting them fails and the file
    // outside the project is left untouched.
    for (const char* name : {"up", "abs", "dot", "sub", "nul"}) {
        EXPECT_FALSE(p.assets.deleteSound(name)) << name;
    }
    EXPECT_EQ(vxtest::readFile(outside), "not yours");
    EXPECT_EQ(p.assets.getSoundFile(9, true), p.inProject("vellix_sound_9.wav"));
}

TEST(soundAssetManager, ClearingForANewProjectForgetsThePreviousSounds)
{
    soundProject first;
    ASSERT_TRUE(first.assets.importSound("a", first.source));
    soundProject second;

    // the process-wide manager moves from the first project to the second one,
    // which has no sound list of its own
    soundAssetManager& shared = first.assets;
    // clearSounds empties both the table and the project folder. Reading the second project's
    // missing list keeps the table empty, and writing an empty table creates no list file.
    shared.clearSounds();
    EXPECT_TRUE(shared.getSounds().empty());
    EXPECT_EQ(shared.getProjectFolder(), "");
    shared.readSounds(second.list());
    shared.setProjectFolder(second.folder);
    EXPECT_EQ(shared.nextSoundId(), 1);
    ASSERT_TRUE(shared.writeSounds(second.list()));
    EXPECT_FALSE(std::filesystem::exists(second.list()));
}

TEST(soundAssetManager, HostileSoundListsReadAsNoSounds)
{
    // Each entry puts one text from hostileJsonTexts in the name slot of an otherwise valid entry;
    // every one must leave the table empty, and the printed output is swallowed.
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        soundProject p;
        vxtest::writeFile(p.list(), "{\"sounds\":{\"1\":{\"name\":" + text + ",\"filename\":\"vellix_sound_1.wav\"}}}");
        {
            vxtest::StdoutCapture out;
            p.assets.readSounds(p.list());
        }
        EXPECT_TRUE(p.assets.getSounds().empty()) << what;
    }
}

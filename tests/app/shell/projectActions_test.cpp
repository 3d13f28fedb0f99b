// The project actions of the main window over the engine's own project files
// (the other shell tests use recording services).
#include "shellFixture.h"

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/projectFiles.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"

#include <QDir>

#include <fstream>

namespace {

// Runs the main window over the engine's real project and archive files instead of the fixture's
// recording services.
class ProjectActionsTest : public ShellTest {
protected:
    // The program as it runs: the delegate with its default services.
    void launchWithEngine() {
        // The fixture's delegate is replaced before launch, so the window is built by the delegate
        // with its default services.
        delegate = std::make_unique<ShellAppDelegate>();
        launch();
    }

    // Uses EXPECT rather than ASSERT because the helper returns a value. The folder path comes
    // back even when creation fails, so later checks fail instead of the test stopping here.
    std::string createdProject(const QString& name) {
        const std::string folder = dir.filePath(name).toStdString();
        EXPECT_TRUE(window().createProjectFromPath(folder, ""));
        return folder;
    }

    // Returns 0 when the archive cannot be read, so a missing or unreadable archive shows as zero
    // changes.
    static size_t archiveChangeCount(const std::string& folder) {
        VersionArchiver::archiverDoc archive;
        return archive.readFile(EngineAppUtilities::getCharacterArchivePath(folder)) ? archive.getChangeDates().size()
                                                                                     : 0;
    }

    // An edit the document records: the first clip one frame longer.
    static void editFirstClip() {
        // Lengthening the first clip by one frame gives a value that shows whether a later save,
        // load or restore carried the edit.
        EngineAppUtilities::getAnimClips().front().end_time += 1;
        EngineAppUtilities::setDocumentModified(true);
    }
};

TEST_F(ProjectActionsTest, CreatingAProjectWritesItsDocumentAndStartsItsArchive) {
    launchWithEngine();
    // Setting mode 2 first lets the later check show that creating a project resets the main mode
    // to 0.
    EngineAppUtilities::setMainMode(2);
    // The "nested" parent folder does not exist yet, so creation is expected to make the
    // intermediate folders as well.
    const std::string folder = createdProject("nested/New.vlxProj");
    EXPECT_TRUE(fileExists(folder + "/character.qdf"));
    EXPECT_TRUE(fileExists(folder + "/character.png"));
    // Creating a project saves its first checkpoint, so the archive starts with one change and the
    // history and modified flag are clear.
    EXPECT_EQ(archiveChangeCount(folder), 1u);
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), folder);
    EXPECT_EQ(EngineAppUtilities::getLastSavedCharacterFile(), folder + "/character.qdf");
    EXPECT_EQ(EngineAppUtilities::getMainMode(), 0);
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
    EXPECT_FALSE(EngineAppUtilities::canUndo(0));
    EXPECT_TRUE(alerts->alerts.empty());
}

TEST_F(ProjectActionsTest, AProjectWithoutARigOpensInTheMeshMode) {
    launchWithEngine();
    const std::string folder = createdProject("Plain.vlxProj");
    // The open document has a rig and is animated; the project on disk has none.
    auto* rig = new meshBoneComposition();
    rig->setRootBone(new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(10, 0, 0, 1)));
    rig->addTriPackage(new meshTriPackage());
    // The document's previous composition is freed before the new rig replaces it.
    deleteBoneComposition(EngineAppUtilities::getBoneComposition());
    EngineAppUtilities::setBoneComposition(rig);
    window().switchMainMode(2);
    ASSERT_EQ(EngineAppUtilities::getMainMode(), 2);

    ASSERT_TRUE(window().loadProjectFromPath(folder, false));
    EXPECT_EQ(EngineAppUtilities::getMainMode(), 0);
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getRootBone(), nullptr);
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
    // After the queued load work runs, the texture view must be drawing.
    QTest::qWait(20);
    EXPECT_TRUE(window().getTextureRenderView()->getDrawActive());
}

TEST_F(ProjectActionsTest, AFolderWithoutItsDocumentOrWithADamagedOneChangesNothing) {
    launchWithEngine();
    const std::string open = createdProject("Open.vlxProj");
    // The edit marks the document modified. Its end time is used to show that neither failed open
    // touched the clip.
    editFirstClip();
    const int end = EngineAppUtilities::getAnimClips().front().end_time;

    const QString empty = dir.filePath("Empty.vlxProj");
    QDir().mkpath(empty);
    // A folder without character.qdf is refused with the "Invalid Folder" alert, and the document
    // remains modified, so the failed load left it alone.
    EXPECT_FALSE(window().loadProjectFromPath(empty.toStdString(), false));
    ASSERT_FALSE(alerts->alerts.empty());
    EXPECT_EQ(alerts->alerts.back().messageText, "Invalid Folder");
    EXPECT_EQ(alerts->alerts.back().informativeText, "Could not find valid character.qdf in folder.");

    EXPECT_TRUE(EngineAppUtilities::isDocumentModified());

    // Opened by the system (which saves the open project first): the damaged
    // document is refused, and so is the answer.
    const std::string damaged = makeProjectFolder("Damaged.vlxProj");
    // The truncated JSON makes this document unreadable.
    writeStringToFile(damaged + "/character.qdf", "{\"MeshGrid\":");
    // Opening through the system returns false. The modified flag clears because of the save that
    // comes first, while the open project folder and the clip's end time stay unchanged.
    EXPECT_FALSE(delegate->applicationOpenFile(damaged));
    EXPECT_EQ(alerts->alerts.back().messageText, "Could not open the project");
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());

    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), open);
    EXPECT_EQ(EngineAppUtilities::getAnimClips().front().end_time, end);
}

TEST_F(ProjectActionsTest, QuittingWithUnsavedChangesSavesThemWhenAsked) {
    launchWithEngine();
    const std::string folder = createdProject("Dirty.vlxProj");
    editFirstClip();
    const int end = EngineAppUtilities::getAnimClips().front().end_time;

    // The quit prompt's reply 2 cancels, so close() returns false and nothing is saved. Reply 0
    // saves and closes, adding a second archive change after the one from creation.
    alerts->alertReplies.push_back(2); // Cancel
    EXPECT_FALSE(window().close());
    alerts->alertReplies.push_back(0); // Save
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
    EXPECT_EQ(archiveChangeCount(folder), 2u);

    // The document state is reset and the project reloaded from disk, proving the edited end time
    // was written. clip is passed for loadProject to use.
    EngineAppUtilities::resetDocumentState();
    std::string clip = "default";
    ASSERT_TRUE(EngineAppUtilities::loadProject(folder, false, clip));
    EXPECT_EQ(EngineAppUtilities::getAnimClips().front().end_time, end);
}

TEST_F(ProjectActionsTest, ARestoredCheckpointIsOpenedAsUnsaved) {
    launchWithEngine();
    const std::string folder = createdProject("Kept.vlxProj");
    const int createdEnd = EngineAppUtilities::getAnimClips().front().end_time;
    editFirstClip();
    // Saving the edit adds a second change, so the archive holds the created state and the edited
    // state.
    window().saveDocument();
    ASSERT_EQ(archiveChangeCount(folder), 2u);

    // Change 0 is the created state, so restoring it brings back the original end time. The
    // document is marked modified while still pointing at the project's character.qdf.
    ASSERT_TRUE(window().restoreProject(EngineAppUtilities::getCharacterArchivePath(folder), 0));
    EXPECT_EQ(EngineAppUtilities::getAnimClips().front().end_time, createdEnd);
    EXPECT_TRUE(EngineAppUtilities::isDocumentModified());
    EXPECT_EQ(EngineAppUtilities::getLastSavedCharacterFile(), folder + "/character.qdf");

    // The next save makes the checkpoint the project's document.
    window().saveDocument();
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
    // Saving the restored state appends a third change rather than replacing one.
    EXPECT_EQ(archiveChangeCount(folder), 3u);

    // Index 9 is beyond the three changes, so the restore fails with an alert. The document keeps
    // the unmodified state left by the previous save.
    EXPECT_FALSE(window().restoreProject(EngineAppUtilities::getCharacterArchivePath(folder), 9));
    EXPECT_EQ(alerts->alerts.back().messageText, "Unable to restore to Checkpoint");
    EXPECT_EQ(alerts->alerts.back().informativeText, "Could not restore to the checkpoint, archive corrupted.");
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
}

// Save As writes the project into a new folder (made for it) even when
// nothing changed, makes it the open project, and the copy opens.
TEST_F(ProjectActionsTest, SaveAsIntoANewFolderWritesACopyThatOpens) {
    launchWithEngine();
    createdProject("Hero.vlxProj");
    editFirstClip();
    window().saveDocument();
    const int end = EngineAppUtilities::getAnimClips().front().end_time;
    ASSERT_FALSE(EngineAppUtilities::isDocumentModified());

    // The reply has no extension and sits in a "copies" folder that does not exist yet. The
    // expected copy is HeroCopy.vlxProj inside that folder.
    alerts->savePanelReplies.push_back(dir.filePath("copies/HeroCopy"));
    window().saveDocumentAs();
    const std::string copy = dir.filePath("copies/HeroCopy.vlxProj").toStdString();
    // Any alert fails the test and prints its informative text.
    for (const auto& alert : alerts->alerts) ADD_FAILURE() << alert.informativeText.toStdString();
    for (const char* name : {"character.qdf", "character.png"}) {
        EXPECT_TRUE(fileExists(copy + "/" + name)) << name;
    }
    // The copy's archive starts fresh with one change instead of carrying the original's two.
    EXPECT_EQ(archiveChangeCount(copy), 1u);
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), copy);
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
    ASSERT_FALSE(RecentDocuments::recentDocuments().empty());
    EXPECT_EQ(RecentDocuments::recentDocuments().front(), copy);

    // An edit is made after Save As and the copy is then loaded. The loaded end time is the saved
    // one, so the later edit does not appear.
    editFirstClip();
    ASSERT_TRUE(window().loadProjectFromPath(copy, false));
    EXPECT_EQ(EngineAppUtilities::getAnimClips().front().end_time, end);
    EXPECT_EQ(EngineAppUtilities::getProjectFolder(), copy);
}

// Save As takes a new name, an empty folder or a project folder; a file or a
// folder holding other things is refused with the reason, and nothing of the
// open project changes.
TEST_F(ProjectActionsTest, SaveAsRefusesAPlaceThatIsNotForAProject) {
    launchWithEngine();
    const std::string open = createdProject("Open.vlxProj");
    QDir().mkpath(dir.filePath("Empty.vlxProj"));
    QDir().mkpath(dir.filePath("Photos.vlxProj"));
    std::ofstream(dir.filePath("Photos.vlxProj/beach.jpg").toStdString()) << "jpeg";
    std::ofstream(dir.filePath("Note.vlxProj").toStdString()) << "text";

    // A folder holding another file and a plain file are refused, and an empty folder is accepted.
    // Empty comes last, so the folder captured for each refused case is still the original
    // project.
    const std::pair<const char*, bool> cases[] = {
        {"Photos.vlxProj", false}, {"Note.vlxProj", false}, {"Empty.vlxProj", true}};
    for (const auto& [name, saved] : cases) {
        SCOPED_TRACE(name);
        alerts->alerts.clear();
        const std::string before = EngineAppUtilities::getProjectFolder();
        alerts->savePanelReplies.push_back(dir.filePath(name));
        window().saveDocumentAs();
        const std::string target = dir.filePath(name).toStdString();
        EXPECT_EQ(fileExists(target + "/character.qdf"), saved);
        EXPECT_EQ(EngineAppUtilities::getProjectFolder(), saved ? target : before);
        EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
        if (saved) {
            EXPECT_TRUE(alerts->alerts.empty());
        } else {
            ASSERT_EQ(alerts->alerts.size(), 1u);
            EXPECT_EQ(alerts->alerts[0].messageText, "Could not save the project there");
            EXPECT_TRUE(alerts->alerts[0].informativeText.contains(name));
        }
    }
    // The refused targets are left as they were: the photo folder still holds only its file, and
    // the plain file still holds its text.
    EXPECT_EQ(QDir(dir.filePath("Photos.vlxProj")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"beach.jpg"});
    EXPECT_EQ(readFileToString(dir.filePath("Note.vlxProj").toStdString()), "text");
    EXPECT_TRUE(fileExists(open + "/character.qdf"));
}

// A save that finds the change archive damaged keeps it aside, saves, and
// tells the user where the old checkpoints went.
TEST_F(ProjectActionsTest, ASaveOverADamagedArchiveSucceedsAndSaysWhereTheOldOneWent) {
    launchWithEngine();
    const std::string folder = createdProject("Worn.vlxProj");
    // An empty archive file counts as damaged. The save moves it aside as archive.data.damaged,
    // starts a new archive with one change, and raises one alert naming that file.
    writeStringToFile(EngineAppUtilities::getCharacterArchivePath(folder), "");
    editFirstClip();
    window().saveDocument();
    EXPECT_FALSE(EngineAppUtilities::isDocumentModified());
    EXPECT_EQ(archiveChangeCount(folder), 1u);
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_TRUE(alerts->alerts[0].informativeText.contains("archive.data.damaged"));
    EXPECT_TRUE(fileExists(folder + "/archive.data.damaged"));
}

} // namespace

/*
 * Tests project creation, saving, opening, restoring and archive handling against real files in a
 * temporary folder per test. The fixture clears the document state and the save fault hook before
 * and after each test, so state from one test cannot reach the next. `makeSavedProject` builds a
 * saved two-clip project that most tests start from, and `edit` makes the document differ so the
 * next save writes. `archiveChanges` reads every recorded change back for comparison.
 * `recordingCanvas` stands in for the guide canvas so saves and loads of strokes can be observed,
 * and some tests fork a child process or put pipes among the project files to check that no call
 * blocks or reads too much.
 */
#include "EngineCore/document/projectFiles.h"

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/GuideCanvas.h"
#include "EngineCore/game/soundAssetManager.h"
#include "platform/codec/fastlzCodec.h"
#include "platform/image/appleImage.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace EngineAppUtilities;
namespace fs = std::filesystem;

namespace {

// Strokes kept as "<clip>:<text>" lines, so a test sees which clip was saved
// or loaded and whether the file's other clips survived.
class recordingCanvas : public GuideCanvas {
public:
    // Text appended for every clip saved; with the default, saving clip "default" adds the line
    // "default:stroke".
    std::string strokes = "stroke";
    // Clip names passed to `loadFromFile`, in call order, so a test can check which clip's strokes
    // an open asked for.
    std::vector<std::string> loadedClips;

    // Ignores the file entirely and always reports success; only the requested clip is recorded.
    bool loadFromFile(const std::string& path, const std::string& clipName) override
    {
        loadedClips.push_back(clipName);
        return true;
    }
    bool saveToFile(const std::string& path, const std::string& clipName) override
    {
        // Appends to what the file already holds instead of replacing it, so other clips' lines
        // survive; a file holding "content of guide_canvas.data" becomes "content of
        // guide_canvas.datadefault:stroke\n".
        return writeStringToFile(path, readFileToString(path) + clipName + ":" + strokes + "\n");
    }
};

// Lists only the folder's top level, by bare file name; a set makes comparisons independent of
// directory iteration order.
std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A 64 x 64 image, transparent but for an opaque square in its middle.
void writeSquareImage(const std::string& path)
{
    // Four bytes per pixel, all zero; the loops below fill rows and columns 16 to 47, a 32 x 32
    // square centred in the 64 x 64 image.
    std::vector<unsigned char> pixels(64 * 64 * 4, 0);
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            for (int c = 0; c < 4; ++c) pixels[size_t((y * 64 + x) * 4 + c)] = 255;
    // An assertion failure here returns from this helper only, but it still fails the test.
    ASSERT_TRUE(writeApplePNG(path, pixels.data(), 64, 64));
}

// Returns the data of each change in index order, without the base; an archive that cannot be read
// gives an empty list.
std::vector<std::string> archiveChanges(const std::string& archivePath)
{
    VersionArchiver::archiverDoc archive;
    std::vector<std::string> changes;
    if (!archive.readFile(archivePath)) return changes;
    // The count of change dates bounds the indexes passed to `getChangeData`.
    for (size_t i = 0; i < archive.getChangeDates().size(); ++i) changes.push_back(archive.getChangeData(int(i)));
    return changes;
}

class projectFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No earlier test's document, folder or sounds may leak into this one.
        resetDocumentState();
        // Cleared here and again in `TearDown`, so a test that stops at a failed assertion with a
        // hook installed cannot make the next test's saves fail.
        setProjectSaveFaultHook(nullptr);
    }
    void TearDown() override
    {
        setProjectSaveFaultHook(nullptr);
        resetDocumentState();
    }

    // A project with a rig, bone motors and two clips, saved once.
    std::string makeSavedProject(const std::string& folder)
    {
        // Callers pass subfolders of the temporary folder that do not exist yet.
        fs::create_directories(folder);
        EXPECT_TRUE(createProject(folder, ""));
        docfixture::fillState(6, 3, 3, 5, 4, 2, 5);
        setProjectFolder(folder);
        // `restoreProject` refuses to run when the last saved character file is missing, so this
        // is recorded as a save would.
        setLastSavedCharacterFile(getCharacterFilePath(folder));
        // A second clip, so the saved document holds two clips; the round-trip test counts them.
        getAnimClips().emplace_back("walk", 5, 60);
        // Without a modification the save below would write nothing and report "Nothing changed".
        edit();
        std::string error;
        EXPECT_TRUE(saveProject(folder, &error)) << error;
        // The document as written to disk, for later comparison with what a load or a failed save
        // leaves.
        return readFileToString(getCharacterFilePath(folder));
    }

    // An edit the document records: the first clip gets one frame longer.
    static void edit()
    {
        // Changing `end_time` changes the document text, so successive saves record distinct
        // changes.
        getAnimClips().front().end_time += 1;
        setDocumentModified(true);
    }

    // A sound "beep" in the project folder (the file as "vellix_sound_1.wav").
    bool importBeep()
    {
        const std::string wav = dir.file("beep.wav");
        // The bytes are only a placeholder, not a playable WAV; the import copies the file into
        // the project folder.
        return vxtest::writeFile(wav, "RIFF....WAVE") && getSoundAssetManager()->importSound("beep", wav);
    }

    // The document of the state through a full write.
    static std::string stateText() { return docfixture::writeStateText(); }

    // A fixture member, so each test gets its own empty folder.
    vxtest::TempDir dir;
};

TEST_F(projectFiles, ANewProjectWithoutAnImageHoldsItsFirstFilesAndNoRegions)
{
    vxtest::StdoutCapture out;
    ASSERT_TRUE(createProject(dir.path(), ""));
    // With no image given, no texture regions are cut.
    EXPECT_TRUE(out.contains("Number of entities: 0"));
    // No sounds.data: the sound list of a project without sounds is no file.
    EXPECT_EQ(filesIn(dir.path()),
              (std::set<std::string>{"character.png", "character.qdf", "archive.data", "vellix_blank_1_img.png"}));
    // The folder now counts as a project, and the project globals point at it.
    EXPECT_TRUE(isProjectFolder(dir.path()));
    EXPECT_EQ(getProjectFolder(), dir.path());
    EXPECT_EQ(getLastSavedCharacterFile(), dir.file("character.qdf"));
    EXPECT_FALSE(isDocumentModified());
    ASSERT_NE(getTextureMeshGrid(), nullptr);
    EXPECT_TRUE(getTextureMeshGrid()->getEntities().empty());
    ASSERT_NE(getBoneComposition(), nullptr);
    EXPECT_EQ(getAnimClips().size(), 1u);
    EXPECT_EQ(getCurrentClipName(), "default");

    // The first archive holds the created document both as its base and as its only change.
    const std::string document = readFileToString(dir.file("character.qdf"));
    EXPECT_NE(document.find("\"comments\":\"None\""), std::string::npos);
    VersionArchiver::archiverDoc archive;
    ASSERT_TRUE(archive.readFile(dir.file("archive.data")));
    EXPECT_TRUE(archive.getBaseData() == document);
    EXPECT_TRUE(archiveChanges(dir.file("archive.data")) == std::vector<std::string>{document});
}

TEST_F(projectFiles, ANewProjectCutsRegionsFromItsImageAndForgetsThePreviousProject)
{
    const std::string image = dir.file("square.png");
    writeSquareImage(image);
    // Stale rig, document text and image name from an earlier project, which `createProject` must
    // replace.
    docfixture::fillState(6, 3, 3, 5, 4, 2, 5);
    setDocumentText("{\"stale\":1}");
    setCharacterImageFilename("character_img_3.png");
    const std::string folder = dir.file("New.vlxProj");
    fs::create_directories(folder);
    ASSERT_TRUE(createProject(folder, image));

    // An image was given, so no blank image is written.
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"character.png", "character.qdf", "archive.data"}));
    const auto& regions = getTextureMeshGrid()->getEntities();
    ASSERT_EQ(regions.size(), 1u);
    // The one opaque square yields exactly one region.
    EXPECT_EQ(regions[0].getName(), "TextureMesh0");
    EXPECT_EQ(getCharacterImageFilename(), "character.png");
    EXPECT_FALSE(getCharacterImagePath().second);
    // The fixture's rig, packages and bone motors are gone after creation.
    EXPECT_EQ(getBoneComposition()->getRootBone(), nullptr);
    EXPECT_TRUE(getBoneComposition()->getTriPackages().empty());
    EXPECT_EQ(getBonesMotorManager(), nullptr);
    // The stale document text did not reach the new file.
    EXPECT_EQ(readFileToString(getCharacterFilePath(folder)).find("stale"), std::string::npos);
}

TEST_F(projectFiles, CreatingOrOpeningAProjectDropsThePreviousProjectsSounds)
{
    const std::string first = dir.file("First.vlxProj");
    makeSavedProject(first);
    ASSERT_TRUE(importBeep());
    // Without the edit the save would write nothing, and "sounds.data" would not appear.
    edit();
    ASSERT_TRUE(saveProject(first));
    // The sound list is written only once the project has a sound.
    ASSERT_TRUE(fileExists(first + "/sounds.data"));

    const std::string second = dir.file("Second.vlxProj");
    fs::create_directories(second);
    ASSERT_TRUE(createProject(second, ""));
    // Creating a project empties the sound list and points the manager at the new folder.
    EXPECT_TRUE(getSoundAssetManager()->getSounds().empty());
    EXPECT_EQ(getSoundAssetManager()->getProjectFolder(), second);

    std::string clip = "default";
    // `loadProject` reads and rewrites its clip argument, so it is reset to "default" before each
    // call.
    ASSERT_TRUE(loadProject(first, false, clip));
    ASSERT_EQ(getSoundAssetManager()->getSounds().size(), 1u);
    clip = "default";
    ASSERT_TRUE(loadProject(second, false, clip));
    // Opening a project without sounds also empties the list the previous project left.
    EXPECT_TRUE(getSoundAssetManager()->getSounds().empty());
}

TEST_F(projectFiles, SaveThenLoadRoundTripsTheDocument)
{
    const std::string saved = makeSavedProject(dir.path());
    EXPECT_FALSE(isDocumentModified());
    EXPECT_FALSE(fileExists(dir.file("tmp.qdf")));
    const std::string before = stateText();

    // The file on disk equals a fresh full write of the in-memory state.
    EXPECT_TRUE(before == saved);

    resetDocumentState();
    std::string clip = "default";
    std::string error;
    ASSERT_TRUE(loadProject(dir.path(), false, clip, &error)) << error;
    // The requested clip exists, so it is kept.
    EXPECT_EQ(clip, "default");
    EXPECT_EQ(getCurrentClipName(), "default");
    EXPECT_TRUE(getDocumentText() == saved);
    EXPECT_FALSE(isDocumentModified());
    EXPECT_EQ(getProjectFolder(), dir.path());
    EXPECT_EQ(getLastSavedCharacterFile(), dir.file("character.qdf"));
    // Every clip manager exists after a read, so the loaded document is
    // compared with itself through a second save and load.
    const std::string loaded = stateText();
    // A second folder, so the loaded state is written and read once more.
    const std::string other = dir.file("Other.vlxProj");
    fs::create_directories(other);
    // The loaded document counts as unmodified, so it is marked modified to make the save write.
    setDocumentModified(true);
    ASSERT_TRUE(saveProject(other, &error)) << error;
    resetDocumentState();
    clip = "default";
    ASSERT_TRUE(loadProject(other, false, clip, &error)) << error;
    EXPECT_TRUE(stateText() == loaded);
    // "default" and "walk", the two clips `makeSavedProject` made.
    EXPECT_EQ(getAnimClips().size(), 2u);
    ASSERT_NE(getBonesMotorManager(), nullptr);
    EXPECT_EQ(getBonesMotorManager()->getMotors().size(), 4u);
}

TEST_F(projectFiles, AnUnmodifiedSaveWritesNothing)
{
    const std::string saved = makeSavedProject(dir.path());
    // The document's modification time and the archive's exact bytes, taken to show that the next
    // save touches neither.
    const auto stamp = fs::last_write_time(dir.file("character.qdf"));
    const auto archiveBytes = vxtest::readFile(dir.file("archive.data"));
    vxtest::StdoutCapture out;
    // An unmodified save still reports success.
    EXPECT_TRUE(saveProject(dir.path()));
    EXPECT_TRUE(out.contains("MainWindowController::saveProjectFromPath() - Nothing changed so not saving."));
    EXPECT_EQ(fs::last_write_time(dir.file("character.qdf")), stamp);
    EXPECT_EQ(vxtest::readFile(dir.file("archive.data")), archiveBytes);
}

TEST_F(projectFiles, SixteenSavesKeepFifteenChangesTheNewestBeingTheDocument)
{
    // Creation records one change and the sixteen saves would make seventeen; a limit of 15 drops
    // the two oldest.
    ASSERT_TRUE(setBackupLimit(15));
    ASSERT_TRUE(createProject(dir.path(), ""));
    for (int i = 0; i < 16; ++i) {
        edit();
        vxtest::StdoutCapture quiet;
        ASSERT_TRUE(saveProject(dir.path()));
    }
    const std::vector<std::string> changes = archiveChanges(dir.file("archive.data"));
    ASSERT_EQ(changes.size(), 15u);
    // The newest kept change is the document on disk.
    EXPECT_TRUE(changes.back() == readFileToString(dir.file("character.qdf")));
}

// Saves over an archive this process has not read (another writer's file)
// record straight into it; the saves right after wait for it to be read.
TEST_F(projectFiles, SavesOverAnotherWritersArchiveKeepTheLimitAndTheNewestDocument)
{
    // Creation plus the two saves below give three changes, exactly the limit.
    ASSERT_TRUE(setBackupLimit(3));
    ASSERT_TRUE(createProject(dir.path(), ""));
    const std::string archivePath = dir.file("archive.data");
    for (int i = 0; i < 2; ++i) {
        edit();
        vxtest::StdoutCapture quiet;
        ASSERT_TRUE(saveProject(dir.path()));
    }
    std::vector<std::string> expected = archiveChanges(archivePath);
    ASSERT_EQ(expected.size(), 3u);
    for (int round = 0; round < 2; ++round) {
        // The same bytes written back as a new file, which this process has not read.
        const std::vector<unsigned char> bytes = vxtest::readBytes(archivePath);
        fs::remove(archivePath);
        ASSERT_TRUE(writeBytesToFile(bytes, archivePath));
        for (int save = 0; save < 3; ++save) {
            edit();
            vxtest::StdoutCapture quiet;
            ASSERT_TRUE(saveProject(dir.path()));
            // Each save drops the oldest change and appends the new document, so the count stays
            // at three; after the three saves of a round, every change is from that round.
            expected.erase(expected.begin());
            expected.push_back(readFileToString(dir.file("character.qdf")));
            ASSERT_TRUE(archiveChanges(archivePath) == expected) << "round " << round << ", save " << save;
        }
    }
}

// The archive is read on another thread when a project opens; the first save
// adds to what was read, or reads the file again when another writer has
// replaced it since.
TEST_F(projectFiles, TheFirstSaveAfterOpeningRecordsOntoTheArchiveOnDisk)
{
    makeSavedProject(dir.path());
    const std::string archivePath = dir.file("archive.data");
    const std::vector<std::string> before = archiveChanges(archivePath);
    ASSERT_FALSE(before.empty());

    // The first pass opens over the archive as written; the second pass has another writer replace
    // it after the open.
    for (bool replacedAfterOpening : {false, true}) {
        SCOPED_TRACE(replacedAfterOpening ? "archive replaced after opening" : "archive as opened");
        std::string clip = "walk";
        std::string error;
        vxtest::StdoutCapture quiet;
        // the same archive as a new file: what this process saved is not trusted from memory
        const std::vector<unsigned char> bytes = vxtest::readBytes(archivePath);
        fs::remove(archivePath);
        ASSERT_TRUE(writeBytesToFile(bytes, archivePath));
        ASSERT_TRUE(loadProject(dir.path(), false, clip, &error)) << error;
        // What the open read, before the save adds to it.
        std::vector<std::string> expected = archiveChanges(archivePath);
        if (replacedAfterOpening) {
            // another writer keeps only the first change (a new file)
            VersionArchiver::archiverDoc other;
            ASSERT_TRUE(other.readFile(archivePath));
            while (other.getChangeDates().size() > 1) other.removeChangeAt(1);
            fs::remove(archivePath);
            ASSERT_TRUE(other.writeArchiveFile(archivePath));
            expected.resize(1);
        }
        edit();
        ASSERT_TRUE(saveProject(dir.path(), &error)) << error;
        // Whichever archive is on disk at save time gets exactly one more change, the new
        // document.
        expected.push_back(readFileToString(dir.file("character.qdf")));
        EXPECT_TRUE(archiveChanges(archivePath) == expected);
    }
}

TEST_F(projectFiles, RestoringAChangeReproducesItAndMarksItForSaving)
{
    ASSERT_TRUE(createProject(dir.path(), ""));
    std::vector<int> ends;
    // Four saves, each after one edit; `ends` keeps the clip end each save wrote.
    for (int i = 0; i < 4; ++i) {
        edit();
        ends.push_back(getAnimClips().front().end_time);
        ASSERT_TRUE(saveProject(dir.path()));
    }
    const std::string current = readFileToString(dir.file("character.qdf"));
    const std::vector<std::string> changes = archiveChanges(dir.file("archive.data"));
    ASSERT_EQ(changes.size(), 5u); // the creation and four saves

    // Change 0 is the creation, so change k is save k, whose clip end is ends[k - 1].
    for (int k = 1; k < 5; ++k) {
        bool alerted = false;
        // A restore that succeeds raises no alert.
        ASSERT_TRUE(restoreProject(dir.file("archive.data"), k, [&](const projectAlert&) { alerted = true; }));
        EXPECT_FALSE(alerted);
        EXPECT_TRUE(getDocumentText() == changes[size_t(k)]);
        EXPECT_EQ(getAnimClips().front().end_time, ends[size_t(k - 1)]);
        // The restored document is marked modified, but "character.qdf" stays as it was until a
        // save.
        EXPECT_TRUE(isDocumentModified());
        EXPECT_TRUE(readFileToString(dir.file("character.qdf")) == current);
    }
    // The restored checkpoint is what the next save writes.
    ASSERT_TRUE(restoreProject(dir.file("archive.data"), 1, nullptr));
    ASSERT_TRUE(saveProject(dir.path()));
    resetDocumentState();
    std::string clip = "default";
    ASSERT_TRUE(loadProject(dir.path(), false, clip));
    EXPECT_EQ(getAnimClips().front().end_time, ends[0]);
}

TEST_F(projectFiles, ADamagedDocumentIsRefusedAndTheOpenDocumentStays)
{
    const std::string damagedFolder = dir.file("Damaged.vlxProj");
    const std::string saved = makeSavedProject(damagedFolder);
    const std::string openFolder = dir.file("Open.vlxProj");
    makeSavedProject(openFolder);
    edit();
    // After the edit, so the open document is modified and differs from both saved projects.
    const std::string before = stateText();
    const std::string documentText = getDocumentText();

    // Each case damages the document differently: a cut file, no content, text that is not JSON,
    // JSON of the wrong kind, and sections of the wrong type.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", saved.substr(0, saved.size() / 2)},
        {"empty", ""},
        {"not JSON", "character"},
        {"an array", "[1,2,3]"},
        {"a mesh grid that is no object", "{\"MeshGrid\":5}"},
        {"a rig that is no object", "{\"MeshBoneComposition\":[]}"},
        {"a clip list that is no object", "{\"AnimClips\":\"default\"}"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(vxtest::writeFile(getCharacterFilePath(damagedFolder), text));
        std::string clip = "default";
        std::string error;
        {
            vxtest::StdoutCapture quiet;
            EXPECT_FALSE(loadProject(damagedFolder, false, clip, &error));
        }
        EXPECT_FALSE(error.empty());
        // A refused open leaves the previous project open, still modified and unchanged.
        EXPECT_EQ(getProjectFolder(), openFolder);
        EXPECT_TRUE(getDocumentText() == documentText);
        EXPECT_TRUE(isDocumentModified());
        EXPECT_TRUE(stateText() == before);
    }
    std::string clip = "default";
    std::string error;
    // A folder without a document is refused with this exact message.
    EXPECT_FALSE(loadProject(dir.file("Missing.vlxProj"), false, clip, &error));
    EXPECT_EQ(error, "Could not find valid character.qdf in folder.");
    EXPECT_TRUE(stateText() == before);
}

TEST_F(projectFiles, ADamagedArchiveIsReportedAndTheOpenDocumentStays)
{
    makeSavedProject(dir.path());
    edit();
    const std::string before = stateText();
    const std::string archivePath = dir.file("archive.data");
    const std::vector<unsigned char> good = vxtest::readBytes(archivePath);

    // The change restored is the newest, in the last third of the file.
    std::vector<unsigned char> flipped = good;
    // XOR with 0x5a at every 97th byte from two thirds of the size up to 8 bytes before the end; a
    // 3000-byte file has bytes 2000, 2097, through 2970 changed, eleven in all.
    for (size_t i = flipped.size() * 2 / 3; i + 8 < flipped.size(); i += 97) flipped[i] ^= 0x5a;
    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"truncated", std::vector<unsigned char>(good.begin(), good.begin() + long(good.size() / 2))},
        {"flipped bytes", flipped},
        {"too short", std::vector<unsigned char>{54, 0, 0}},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(writeBytesToFile(bytes, archivePath));
        std::vector<projectAlert> alerts;
        {
            vxtest::StdoutCapture quiet;
            // Every damaged archive gives exactly one alert and leaves the open document, still
            // modified, unchanged.
            EXPECT_FALSE(restoreProject(archivePath, 1, [&](const projectAlert& a) { alerts.push_back(a); }));
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, "Unable to restore to Checkpoint");
        EXPECT_EQ(alerts[0].informativeText, "Could not restore to the checkpoint, archive corrupted.");
        EXPECT_EQ(alerts[0].button, "OK");
        EXPECT_TRUE(stateText() == before);
        EXPECT_TRUE(isDocumentModified());
    }
    // A change index the archive does not hold is refused the same way.
    ASSERT_TRUE(writeBytesToFile(good, archivePath));
    int alerts = 0;
    // The intact archive has no change 99; the refusal looks the same, with one alert and no
    // change to the document.
    EXPECT_FALSE(restoreProject(archivePath, 99, [&](const projectAlert&) { ++alerts; }));
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(stateText() == before);
}

TEST_F(projectFiles, RestoringWithoutTheLastSavedDocumentIsRefused)
{
    makeSavedProject(dir.path());
    // Points the last saved document at a file that does not exist.
    setLastSavedCharacterFile(dir.file("gone.qdf"));
    vxtest::StdoutCapture out;
    EXPECT_FALSE(restoreProject(dir.file("archive.data"), 0, nullptr));
    EXPECT_TRUE(out.contains("MainWindowController::restoreProject() - ERROR! " + dir.file("gone.qdf") +
                             " not found. Cannot restore!"));
    // The refusal happens before any "restore.qdf" is written.
    EXPECT_FALSE(fileExists(dir.file("restore.qdf")));
}

TEST_F(projectFiles, ASaveFailingAtAnyStepLeavesTheLastGoodProjectLoadable)
{
    // Each step of a save, made to fail in turn.
    const projectSaveStep steps[] = {projectSaveStep::writeDocument, projectSaveStep::writeSoundList,
                                     projectSaveStep::writeGuideCanvas, projectSaveStep::verifyDocument,
                                     projectSaveStep::replaceDocument, projectSaveStep::recordChange};
    for (projectSaveStep failing : steps) {
        SCOPED_TRACE(int(failing));
        // Each pass builds a new project in its own temporary folder from a cleared state.
        resetDocumentState();
        vxtest::TempDir folder;
        const std::string good = makeSavedProject(folder.path());
        recordingCanvas canvas;
        // Gives the save a guide canvas to write.
        setGuideCanvas(&canvas);
        const std::string archivePath = folder.file("archive.data");
        const size_t changesBefore = archiveChanges(archivePath).size();
        edit();
        const std::string edited = stateText();

        // A killed write leaves a partial file where it was writing.
        setProjectSaveFaultHook([&](projectSaveStep step, const std::string& path) {
            if (step != failing) return false;
            if (step == projectSaveStep::writeDocument || step == projectSaveStep::verifyDocument) {
                vxtest::writeFile(path, good.substr(0, good.size() / 3));
            }
            return true;
        });
        std::string error;
        {
            vxtest::StdoutCapture quiet;
            EXPECT_FALSE(saveProject(folder.path(), &error));
        }
        // Cleared before the retry below, which must succeed.
        setProjectSaveFaultHook(nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(isDocumentModified());
        EXPECT_FALSE(fileExists(folder.file("tmp.qdf")));

        // The project on disk is the last good save, or this one whole when
        // only the archive failed; the archive still reads.
        const std::string onDisk = readFileToString(folder.file("character.qdf"));
        const std::vector<std::string> changes = archiveChanges(archivePath);
        ASSERT_EQ(changes.size(), changesBefore);
        EXPECT_TRUE(changes.back() == good);
        // Only when recording fails has the document already been replaced; every earlier failure
        // leaves the previous save on disk.
        if (failing == projectSaveStep::recordChange) {
            EXPECT_TRUE(onDisk != good);
        } else {
            EXPECT_TRUE(onDisk == good);
        }

        // The open document is untouched and the next save completes.
        EXPECT_TRUE(stateText() == edited);
        // A failed save keeps the document modified, so the retry writes and records it.
        ASSERT_TRUE(saveProject(folder.path(), &error)) << error;
        EXPECT_FALSE(isDocumentModified());
        EXPECT_TRUE(archiveChanges(archivePath).back() == readFileToString(folder.file("character.qdf")));

        resetDocumentState();
        std::string clip = "default";
        ASSERT_TRUE(loadProject(folder.path(), false, clip, &error)) << error;
        EXPECT_TRUE(getDocumentText() == readFileToString(folder.file("character.qdf")));
    }
}

TEST_F(projectFiles, SaveIntoAnotherFolderCarriesEveryProjectFileAndStartsANewArchive)
{
    const std::string from = dir.file("From.vlxProj");
    makeSavedProject(from);
    ASSERT_TRUE(importBeep());
    // Files a save into another folder takes along.
    const char* const carried[] = {"atlas.json", "atlas.png", "psd_layout_data.json", "guide_canvas.data"};
    // The contents are placeholders, only compared as bytes.
    for (const char* name : carried) vxtest::writeFile(from + "/" + name, std::string("content of ") + name);
    recordingCanvas canvas;
    setGuideCanvas(&canvas);
    edit();

    const std::string to = dir.file("To.vlxProj");
    fs::create_directories(to);
    std::string error;
    // Saving into another folder moves the project folder, the last saved file, the sound folder
    // and the texture path to it.
    ASSERT_TRUE(saveProject(to, &error)) << error;
    EXPECT_EQ(getProjectFolder(), to);
    EXPECT_EQ(getLastSavedCharacterFile(), to + "/character.qdf");
    EXPECT_EQ(getSoundAssetManager()->getProjectFolder(), to);
    EXPECT_EQ(getTextureMeshGrid()->getTextureFilename(true), to + "/character.png");
    for (const char* name : {"atlas.json", "atlas.png", "psd_layout_data.json"}) {
        EXPECT_EQ(readFileToString(to + "/" + name), std::string("content of ") + name);
    }
    // The whole sketch file came along, then this clip's strokes were saved into it.
    EXPECT_EQ(readFileToString(to + "/guide_canvas.data"), "content of guide_canvas.datadefault:stroke\n");
    // The imported sound's file was copied under its project name.
    EXPECT_EQ(readFileToString(to + "/vellix_sound_1.wav"), "RIFF....WAVE");
    EXPECT_TRUE(fileExists(to + "/sounds.data"));
    EXPECT_EQ(vxtest::readBytes(to + "/character.png"), vxtest::readBytes(from + "/character.png"));
    // The new folder's archive starts over, with the saved document as its only change.
    const std::vector<std::string> changes = archiveChanges(to + "/archive.data");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0] == readFileToString(to + "/character.qdf"));
    setGuideCanvas(nullptr);
}

TEST_F(projectFiles, ASaveIntoAFolderThatCannotBeWrittenKeepsTheProjectWhereItWas)
{
    const std::string from = dir.file("From.vlxProj");
    const std::string saved = makeSavedProject(from);
    edit();
    std::string error;
    vxtest::StdoutCapture quiet;
    // The parent "Missing" does not exist, so the save cannot write there.
    EXPECT_FALSE(saveProject(dir.file("Missing/Deeper.vlxProj"), &error));
    EXPECT_FALSE(error.empty());
    // After the failed save, every project path still points at the old folder and the old
    // document is untouched.
    EXPECT_EQ(getProjectFolder(), from);
    EXPECT_EQ(getLastSavedCharacterFile(), from + "/character.qdf");
    EXPECT_EQ(getTextureMeshGrid()->getTextureFilename(true), from + "/character.png");
    EXPECT_TRUE(isDocumentModified());
    EXPECT_TRUE(readFileToString(from + "/character.qdf") == saved);
}

TEST_F(projectFiles, LoadingFallsBackToTheFirstClipAndLoadsThatClipsStrokes)
{
    makeSavedProject(dir.path());
    // After the rename, the first clip is "run" and there is no "default" clip.
    getAnimClips().front().name = "run";
    switchAnimClip("run", false);
    setCurrentClip("run");
    edit();
    ASSERT_TRUE(saveProject(dir.path()));

    recordingCanvas canvas;
    setGuideCanvas(&canvas);
    std::string clip = "default";
    // "default" is missing, so the open falls back to the first clip and writes its name back into
    // `clip`.
    ASSERT_TRUE(loadProject(dir.path(), false, clip));
    EXPECT_EQ(clip, "run");
    EXPECT_EQ(getCurrentClipName(), "run");
    // The canvas was asked only for the clip that opened.
    EXPECT_EQ(canvas.loadedClips, std::vector<std::string>{"run"});
    docfixture::expectClipManagersNamed("run");
    setGuideCanvas(nullptr);
}

TEST_F(projectFiles, ADocumentWithoutClipsOpensOneDefaultClip)
{
    makeSavedProject(dir.path());
    // A document whose clip list is empty.
    ASSERT_TRUE(vxtest::writeFile(dir.file("character.qdf"),
                                  "{\"name\":\"root\",\"type\":\"root\",\"comments\":\"None\",\"version\":1,"
                                  "\"AnimClips\":{\"name\":\"Anim Clips\",\"type\":\"meshAnimClipHolder\",\"anim_clips\":[]}}"));
    std::string clip = "walk";
    vxtest::StdoutCapture quiet;
    ASSERT_TRUE(loadProject(dir.path(), false, clip));
    // The requested "walk" is not there, so one "default" clip is made and reported.
    EXPECT_EQ(clip, "default");
    ASSERT_EQ(getAnimClips().size(), 1u);
    EXPECT_EQ(getCurrentClipName(), "default");
}

TEST_F(projectFiles, AnImageNameLeavingTheProjectFolderIsNotFollowed)
{
    const std::string folder = dir.file("Crafted.vlxProj");
    std::string text = makeSavedProject(folder);
    // The image name as the saved document stores it.
    const std::string member = "\"character_img_base_filename\":\"character.png\"";
    ASSERT_NE(text.find(member), std::string::npos);
    // An image name that climbs out of the project folder.
    text.replace(text.find(member), member.size(), "\"character_img_base_filename\":\"../outside.png\"");
    ASSERT_TRUE(vxtest::writeFile(getCharacterFilePath(folder), text));

    std::string clip = "default";
    vxtest::StdoutCapture quiet;
    ASSERT_TRUE(loadProject(folder, false, clip));
    // The name leaving the folder is replaced by the default image name.
    EXPECT_EQ(getCharacterImageFilename(), "character.png");
    edit();
    EXPECT_TRUE(saveProject(folder));
    // The save wrote nothing outside the project folder.
    EXPECT_FALSE(fileExists(dir.file("outside.png")));
}

} // namespace

// A save killed after "character.qdf" was replaced and before the archive
// recorded it: opening the project records the document (once), so the
// newest checkpoint is the document again. A document whose file is newer
// but whose content the archive holds is not recorded twice.
TEST_F(projectFiles, OpeningAProjectRecordsADocumentItsArchiveLacks)
{
    makeSavedProject(dir.path());
    const std::string archivePath = dir.file("archive.data");
    edit();
    // Only recording fails, so "character.qdf" is replaced but the archive lacks the new document.
    setProjectSaveFaultHook([](projectSaveStep step, const std::string&) {
        return step == projectSaveStep::recordChange;
    });
    {
        vxtest::StdoutCapture quiet;
        ASSERT_FALSE(saveProject(dir.path()));
    }
    setProjectSaveFaultHook(nullptr);
    const std::string document = readFileToString(dir.file("character.qdf"));
    const size_t recorded = archiveChanges(archivePath).size();
    // The archive's newest change is still the previous save.
    ASSERT_TRUE(archiveChanges(archivePath).back() != document);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // the second time the document's file is newer than the archive, its content is not
        if (opening == 1) {
            // The same content rewritten, so the file's modification time is newer than the
            // archive's.
            ASSERT_TRUE(writeStringToFile(dir.file("character.qdf"), document));
        }
        resetDocumentState();
        std::string clip = "default";
        vxtest::StdoutCapture quiet;
        ASSERT_TRUE(loadProject(dir.path(), false, clip));
        // Waits for the archive work the open started before the archive is read here.
        finishArchiveReads();
        const std::vector<std::string> changes = archiveChanges(archivePath);
        // Recorded once in total: the second open finds the content already there and adds
        // nothing.
        ASSERT_EQ(changes.size(), recorded + 1);
        EXPECT_TRUE(changes.back() == document);
    }
    // The next save adds to the archive as recorded.
    edit();
    ASSERT_TRUE(saveProject(dir.path()));
    const std::vector<std::string> changes = archiveChanges(archivePath);
    // The save after the recovery adds one change on top of the recovered one.
    ASSERT_EQ(changes.size(), recorded + 2);
    EXPECT_TRUE(changes[recorded] == document);
    EXPECT_TRUE(changes.back() == readFileToString(dir.file("character.qdf")));
}

// What killed writes leave beside the project files goes when it opens;
// other hidden or similarly named files stay.
TEST_F(projectFiles, OpeningAProjectRemovesTheTemporaryFilesOfKilledSaves)
{
    makeSavedProject(dir.path());
    // The stale names start with a dot and end in ".tmp" and eight lower-case hex digits, or are
    // "tmp.qdf" itself.
    const char* const stale[] = {".archive.data.tmp0a1b2c3d", ".tmp.qdf.tmpdeadbeef", ".sounds.data.tmp00000000",
                                 "tmp.qdf"};
    // Kept: one name has no ".tmp" suffix, one has no leading dot, one has seven digits and one
    // has upper-case digits.
    const char* const kept[] = {".hidden", "notes.tmp12345678", ".x.tmp1234567", ".archive.data.tmpDEADBEEF"};
    for (const char* name : stale) ASSERT_TRUE(vxtest::writeFile(dir.file(name), "partial"));
    for (const char* name : kept) ASSERT_TRUE(vxtest::writeFile(dir.file(name), "mine"));
    const std::set<std::string> before = filesIn(dir.path());

    resetDocumentState();
    std::string clip = "default";
    vxtest::StdoutCapture quiet;
    ASSERT_TRUE(loadProject(dir.path(), false, clip));
    // Waits for the archive read the open started before the folder is listed.
    finishArchiveReads();
    std::set<std::string> expected = before;
    for (const char* name : stale) expected.erase(name);
    EXPECT_EQ(filesIn(dir.path()), expected);
}

// An "archive.data" that cannot be read is kept aside under a new name, the
// user is told, and the save starts a new archive instead of failing.
TEST_F(projectFiles, ADamagedArchiveIsKeptAsideAndTheSaveSucceeds)
{
    const std::string saved = makeSavedProject(dir.path());
    const std::string archivePath = dir.file("archive.data");
    const std::vector<unsigned char> good = vxtest::readBytes(archivePath);
    // One byte past 8 plus the largest compressed size of `maxArchiveLength`, so the size alone
    // exceeds what the format allows.
    const uint64_t tooLarge = 8 + fastlzMaxCompressedSize(VersionArchiver::archiverDoc::maxArchiveLength) + 1;

    const char* const cases[] = {"empty", "truncated", "not an archive", "too large", "a pipe"};
    int kept = 0;
    for (const char* what : cases) {
        SCOPED_TRACE(what);
        // Removed first, so a pipe can be made at the path and no earlier file remains.
        fs::remove(archivePath);
        const std::string name = what;
        std::vector<unsigned char> bytes;
        if (name == "truncated") bytes.assign(good.begin(), good.begin() + long(good.size() / 2));
        // The good bytes reversed: the right size, but not an archive.
        if (name == "not an archive") bytes.assign(good.rbegin(), good.rend());
        if (name == "a pipe") {
            ASSERT_EQ(::mkfifo(archivePath.c_str(), 0600), 0);
        } else if (name == "too large") {
            // sparse: the size alone must refuse it
            ASSERT_TRUE(writeBytesToFile(good, archivePath));
            // `resize_file` extends the file without writing data, so the large file costs little
            // disk.
            fs::resize_file(archivePath, tooLarge);
        } else {
            ASSERT_TRUE(writeBytesToFile(bytes, archivePath));
        }
        const std::string before = readFileToString(dir.file("character.qdf"));
        edit();
        std::string error;
        {
            vxtest::StdoutCapture quiet;
            // A damaged archive does not fail the save.
            ASSERT_TRUE(saveProject(dir.path(), &error)) << error;
        }
        EXPECT_FALSE(isDocumentModified());
        // The first file set aside is "archive.data.damaged", later ones get "-2", "-3" and so on;
        // the third case, "not an archive", becomes "archive.data.damaged-3".
        const std::string keptName = ++kept == 1 ? "archive.data.damaged" : "archive.data.damaged-" + std::to_string(kept);
        struct stat aside {};
        // `lstat` inspects the name without opening it, so the pipe is never opened here.
        ASSERT_EQ(::lstat(dir.file(keptName).c_str(), &aside), 0) << keptName;
        if (name == "a pipe") {
            EXPECT_TRUE(S_ISFIFO(aside.st_mode));
        } else if (name == "too large") {
            EXPECT_EQ(uint64_t(aside.st_size), tooLarge);
        } else {
            EXPECT_EQ(vxtest::readBytes(dir.file(keptName)), bytes);
        }
        // Taking the notices empties them: exactly one per save, naming the file set aside, and
        // none afterwards.
        const std::vector<projectAlert> notices = takeProjectNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].informativeText.find(keptName), std::string::npos) << notices[0].informativeText;
        EXPECT_TRUE(takeProjectNotices().empty());

        // the new archive: the document before this save as its base, this save as its change
        VersionArchiver::archiverDoc fresh;
        // The new archive's base is the document before this save, so the save that replaced the
        // damaged archive is itself its only change.
        ASSERT_TRUE(fresh.readFile(archivePath));
        EXPECT_TRUE(fresh.getBaseData() == before);
        const std::vector<std::string> changes = archiveChanges(archivePath);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_TRUE(changes[0] == readFileToString(dir.file("character.qdf")));
    }
}

namespace {

// Opens and closes the other end of the pipes after a while, which frees a
// reader blocked on one: a fault shows as a slow call, not a hung test.
class pipeRelease {
public:
    // The worker sleeps up to 600 times 10 ms, about six seconds, or less once `done` is set, then
    // opens and closes each pipe.
    explicit pipeRelease(std::vector<std::string> pipes) : pipes(std::move(pipes))
    {
        worker = std::thread([this] {
            for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const std::string& pipe : this->pipes) {
                // On Linux, opening a FIFO read-write with O_NONBLOCK does not wait; the open
                // supplies the other end a blocked reader waits for.
                const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        });
    }
    // Setting `done` cuts the sleep short; the worker still opens each pipe once, so any reader
    // left blocked is freed before the join returns.
    ~pipeRelease()
    {
        done = true;
        worker.join();
    }

private:
    std::vector<std::string> pipes;
    // Atomic because the destructor writes it on one thread while the worker reads it on another.
    std::atomic<bool> done{false};
    std::thread worker;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // Elapsed wall time measured on the steady clock, which system clock changes do not affect.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// A pipe or a device among the project files is never opened: the folder is
// not a project, or the file counts as absent; nothing waits on it.
TEST_F(projectFiles, PipesAndDevicesInAProjectFolderAreNeverOpened)
{
    makeSavedProject(dir.path());
    const std::string document = readFileToString(dir.file("character.qdf"));
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A call that blocked on the pipe would be freed only after about six seconds, past the
    // four-second limit checked at the end.
    pipeRelease release({pipe});

    const auto start = std::chrono::steady_clock::now();
    for (const char* target : {"pipe", "/dev/zero"}) {
        SCOPED_TRACE(target);
        fs::remove(dir.file("character.qdf"));
        // A relative target resolves beside the link, so the document becomes the FIFO, then a
        // device.
        fs::create_symlink(target, dir.file("character.qdf"));
        // A document that is a pipe or a device neither makes the folder a project nor opens.
        EXPECT_FALSE(isProjectFolder(dir.path()));
        std::string clip = "default";
        bool loaded = true;
        {
            vxtest::StdoutCapture quiet;
            loaded = loadProject(dir.path(), false, clip);
        }
        EXPECT_FALSE(loaded);
    }
    fs::remove(dir.file("character.qdf"));
    // A regular document again, for the loop over the other files.
    ASSERT_TRUE(writeStringToFile(dir.file("character.qdf"), document));

    // The other files: the project opens and its archive read ends. A save
    // keeps an archive that is a pipe aside and refuses to read the strokes
    // file to add to it, saying which.
    for (const char* name : {"archive.data", "sounds.data", "guide_canvas.data"}) {
        SCOPED_TRACE(name);
        fs::remove(dir.file(name));
        // One project file at a time becomes a link to the pipe.
        fs::create_symlink("pipe", dir.file(name));
        resetDocumentState();
        recordingCanvas canvas;
        setGuideCanvas(&canvas);
        std::string clip = "default";
        std::string error;
        bool loaded = false;
        bool saved = false;
        {
            vxtest::StdoutCapture quiet;
            loaded = loadProject(dir.path(), false, clip);
            finishArchiveReads();
            edit();
            saved = saveProject(dir.path(), &error);
        }
        setGuideCanvas(nullptr);
        EXPECT_TRUE(loaded);
        if (std::string(name) == "archive.data") {
            EXPECT_TRUE(saved) << error;
            // The pipe standing in for the archive is set aside, with one notice.
            EXPECT_EQ(takeProjectNotices().size(), 1u);
        } else if (std::string(name) == "sounds.data") {
            // a project without sounds has no sound list: the name goes
            EXPECT_TRUE(saved) << error;
            // The save replaced the link rather than writing through it.
            EXPECT_FALSE(fs::is_symlink(dir.file(name)));
        } else {
            // The strokes file cannot be read to add to, so the save fails, and the error names
            // it.
            EXPECT_FALSE(saved);
            EXPECT_NE(error.find(name), std::string::npos) << error;
            fs::remove(dir.file(name));
        }
    }
    // The whole test stays under four seconds only if no call waited for `pipeRelease`.
    EXPECT_LT(secondsSince(start), 4.0) << "a call waited on the pipe";
}

namespace {

// The address space this process has mapped now, in bytes.
uint64_t mappedBytes()
{
    // Linux only: "VmSize" in "/proc/self/status" is given in kB.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // `stoull` skips the leading spaces and stops at " kB"; the kB count times 1024 gives
        // bytes.
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    // Zero when the line is missing; the test asserts a non-zero result.
    return 0;
}

} // namespace

// An archive larger than the format can hold is refused by its size: a
// child process with little room to allocate restores from it and saves
// over it, both refusing it without reading it into memory.
TEST_F(projectFiles, AnArchiveLargerThanTheFormatHoldsIsRefusedBeforeItIsRead)
{
    makeSavedProject(dir.path());
    const std::string archivePath = dir.file("archive.data");
    const std::vector<unsigned char> good = vxtest::readBytes(archivePath);
    // Written back, then grown past the format's limit.
    ASSERT_TRUE(writeBytesToFile(good, archivePath));
    fs::resize_file(archivePath, 8 + fastlzMaxCompressedSize(VersionArchiver::archiverDoc::maxArchiveLength) + 1);
    // Measured before the fork, so the child's limit is what it has mapped plus a margin.
    const uint64_t mapped = mappedBytes();
    ASSERT_GT(mapped, 0u);

    // the child has none of this process's threads: nothing of theirs may be pending
    finishArchiveReads();
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
        // far less than the file: reading it whole would fail
        const rlimit room{mapped + (256u << 20), mapped + (256u << 20)};
        ::setrlimit(RLIMIT_AS, &room);
        int alerts = 0;
        // Restoring change 0 must be refused by the file size, with exactly one alert.
        const bool restored = restoreProjectChange(archivePath, 0, [&](const projectAlert&) { ++alerts; });
        edit();
        // The save sets the oversized archive aside instead of reading it.
        const bool saved = saveProject(dir.path());
        ::_exit(!restored && alerts == 1 && saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The file set aside by the child's save is visible to the parent.
    EXPECT_TRUE(fs::exists(dir.file("archive.data.damaged")));
}

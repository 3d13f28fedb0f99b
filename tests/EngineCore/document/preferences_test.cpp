/*
 * Checks preference loading and saving through fileSettingsStore, the checks on stored limits, the
 * per-project logger, and help-page lookup for motor types. Preferences live in global document
 * state, so the fixture resets it before and after each test to stop values leaking between tests.
 * Each test gets its own temporary folder for settings files and logs.
 */
#include "EngineCore/document/EngineAppUtilities.h"

#include "tests/EngineCore/document/fileSettingsStore.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <set>

using namespace EngineAppUtilities;

namespace {

class preferences : public ::testing::Test {
protected:
    void SetUp() override { resetDocumentState(); }
    void TearDown() override { resetDocumentState(); }
    // Settings files and log folders are placed here, one folder per test.
    vxtest::TempDir dir;
};

} // namespace

TEST_F(preferences, EmptySettingsGiveTheDefaults)
{
    // Values unlike the defaults first, so the load must set every one.
    setClearColor(1.f, 1.f, 1.f, 1.f);
    setGhostPrevColor(0.5f, 0.5f, 0.5f);
    setGhostNextColor(0.5f, 0.5f, 0.5f);
    setUndoStackLimit(3);
    setBackupLimit(4);
    setBoneSize(9.f);
    setPlaybackSpeed(4);
    setAnimPreview(false);

    fileSettingsStore store(dir.file("empty.conf"));
    // An empty file has no keys, so every preference falls back to its default.
    loadPreferences(store);
    float r, g, b, a;
    getClearColor(r, g, b, a);
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({0.3f, 0.3f, 0.3f, 0.3f}));
    getGhostPrevColor(r, g, b);
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({1.f, 0.f, 0.f}));
    getGhostNextColor(r, g, b);
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({0.f, 1.f, 1.f}));
    EXPECT_EQ(getUndoStackLimit(), 20);
    EXPECT_EQ(getBackupLimit(), 15);
    EXPECT_EQ(getBoneSize(), 1.f);
    EXPECT_EQ(getPlaybackSpeed(), 0);
    EXPECT_TRUE(getAnimPreview());
    EXPECT_TRUE(getFastRender());
    // No recent file is stored, so the lookup gives an empty string.
    EXPECT_EQ(getRecentOpenFile(store), "");
}

TEST_F(preferences, SavedPreferencesComeBackAfterARelaunch)
{
    const std::string file = dir.file("prefs.conf");
    {
        // The store lives only in this block, so it is closed before the relaunch reads the same
        // file.
        fileSettingsStore store(file);
        setClearColor(0.1f, 0.2f, 0.25f, 1.f);
        setGhostPrevColor(0.5f, 0.25f, 0.f);
        setGhostNextColor(0.f, 0.75f, 0.125f);
        setUndoStackLimit(7);
        setBackupLimit(3);
        setBoneSize(2.5f);
        setPlaybackSpeed(2);
        setAnimPreview(false);
        savePreferences(store);
        setRecentOpenFile(store, "/home/anna/projects/fox");
        // One synchronize covers both the save and the recent-file write.
        EXPECT_EQ(store.synchronizeCount, 1);
    }
    // Clears the in-memory values, so everything checked below can only come from the file.
    resetDocumentState();
    fileSettingsStore relaunched(file);
    loadPreferences(relaunched);
    float r, g, b, a;
    getClearColor(r, g, b, a);
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({0.1f, 0.2f, 0.25f, 1.f}));
    getGhostPrevColor(r, g, b);
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({0.5f, 0.25f, 0.f}));
    getGhostNextColor(r, g, b);
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({0.f, 0.75f, 0.125f}));
    EXPECT_EQ(getUndoStackLimit(), 7);
    EXPECT_EQ(getBackupLimit(), 3);
    EXPECT_EQ(getBoneSize(), 2.5f);
    EXPECT_EQ(getPlaybackSpeed(), 2); // "20fps"
    EXPECT_FALSE(getAnimPreview());
    EXPECT_EQ(getRecentOpenFile(relaunched), "/home/anna/projects/fox");
}

// Zero and negative limits are refused, and the current value stays as it was.
TEST_F(preferences, LimitsOfZeroOrLessAreRefused)
{
    for (int limit : {0, -1, -20}) {
        EXPECT_FALSE(setUndoStackLimit(limit)) << limit;
        EXPECT_FALSE(setBackupLimit(limit)) << limit;
    }
    EXPECT_EQ(getUndoStackLimit(), 20);
    EXPECT_EQ(getBackupLimit(), 15);
    // 1 is the smallest limit accepted.
    EXPECT_TRUE(setUndoStackLimit(1));
    EXPECT_EQ(getUndoStackLimit(), 1);

    // Stored by hand (or by an older version): the defaults are taken instead.
    fileSettingsStore store(dir.file("bad.conf"));
    // Bad values written straight into the store, skipping the setters' checks.
    store.writeInt("UNDO_STACK_LIMIT", 0);
    store.writeInt("BACKUP_LIMIT", -5);
    store.writeInt("PLAYBACK_SPEED", 6);
    store.writeString("BONE_SIZE", "big"); // the wrong kind
    // Each bad stored value is replaced by its default rather than loaded.
    loadPreferences(store);
    EXPECT_EQ(getUndoStackLimit(), 20);
    EXPECT_EQ(getBackupLimit(), 15);
    // 6 is not an accepted playback speed, so it falls back to 0.
    EXPECT_EQ(getPlaybackSpeed(), 0);
    // A string stored where a number is expected falls back to the default size.
    EXPECT_EQ(getBoneSize(), 1.f);
}

TEST_F(preferences, TheProjectLogFollowsTheProjectFolder)
{
    namespace fs = std::filesystem;
    const std::string first = dir.file("first");
    const std::string second = dir.file("second");
    fs::create_directories(first);
    fs::create_directories(second);

    std::shared_ptr<spdlog::logger> log = getProjectLogger(first);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->name(), "VellixLogger");
    // The same folder gives back the same logger object.
    EXPECT_EQ(getProjectLogger(first), log);

    std::shared_ptr<spdlog::logger> other = getProjectLogger(second);
    ASSERT_TRUE(other);
    // A new folder gives a new logger that writes to a log file in that folder.
    EXPECT_NE(other, log);
    other->info("opened");
    other->flush();
    EXPECT_TRUE(fs::exists(second + "/vellix_log.txt"));
    // The old log still works for whoever holds it.
    log->info("still here");
    log->flush();
    // The old logger still writes to the first folder's file after the switch.
    EXPECT_NE(vxtest::readFile(first + "/vellix_log.txt").find("still here"), std::string::npos);
    // Back to the first folder: replaced again without a duplicate-name error.
    EXPECT_TRUE(getProjectLogger(first));
    // The registry holds only the current logger under the fixed name, so switching back replaces
    // it rather than failing on a duplicate name.
    EXPECT_EQ(spdlog::get("VellixLogger"), getProjectLogger(first));
}

TEST_F(preferences, MotorHelpPagesCoverTheBoneAndDeformMotors)
{
    const char* const motors[] = {"meshFKMotor", "meshIKMotor", "meshIKRotateMotor", "meshSmoothIKMotor",
                                  "meshSmoothIKRotateMotor", "meshRotateCycleMotor", "meshMoveBounceMotor",
                                  "meshBendPhysicsMotor", "meshSmoothBendPhysicsMotor", "meshPinRopePhysicsMotor",
                                  "meshDeformBlinkMotor", "meshDeformCageMotor", "meshDeformControlPtsMotor",
                                  "meshDeformFlapMotor", "meshDeformPhysicsMotor"};
    std::set<std::string> pages;
    for (const char* motor : motors) {
        const std::string page = getMotorHelpPage(motor);
        // Each page is a full web address starting with the secure scheme.
        EXPECT_EQ(page.rfind("https://", 0), 0u) << motor;
        pages.insert(page);
    }
    // All 15 motors have distinct pages.
    EXPECT_EQ(pages.size(), 15u);
    // A motor type with no page gives an empty string.
    EXPECT_EQ(getMotorHelpPage("meshWarpMotor"), "");
}

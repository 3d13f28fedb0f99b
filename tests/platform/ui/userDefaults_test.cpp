#include "platform/ui/userDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets an empty store of its own.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::setStoreFile(dir.filePath("defaults.ini").toStdString());
        getUserPreferences() = UserPreferences{};
    }
    void TearDown() override { UserDefaults::setStoreFile(dir.filePath("unused.ini").toStdString()); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(UserDefaultsTest, FirstLaunchGivesTheDefaultOfEveryKey) {
    getUserPreferences().boneSize = 7.0f;
    loadPreferences();
    const UserPreferences& prefs = getUserPreferences();
    for (float channel : prefs.clearColor) {
        EXPECT_FLOAT_EQ(channel, 0.3f);
    }
    EXPECT_FLOAT_EQ(prefs.ghostPrevColor[0], 1.0f);
    EXPECT_FLOAT_EQ(prefs.ghostPrevColor[1], 0.0f);
    EXPECT_FLOAT_EQ(prefs.ghostPrevColor[2], 0.0f);
    EXPECT_FLOAT_EQ(prefs.ghostNextColor[0], 0.0f);
    EXPECT_FLOAT_EQ(prefs.ghostNextColor[1], 1.0f);
    EXPECT_FLOAT_EQ(prefs.ghostNextColor[2], 1.0f);
    EXPECT_EQ(prefs.undoStackLimit, 20);
    EXPECT_EQ(prefs.backupLimit, 15);
    EXPECT_FLOAT_EQ(prefs.boneSize, 1.0f);
    EXPECT_EQ(prefs.playbackSpeed, 0);
    EXPECT_TRUE(prefs.animPreview);
    EXPECT_EQ(getRecentOpenFile(), "");
    EXPECT_FALSE(UserDefaults::hasObjectForKey("GL_CLEAR_R"));
}

TEST_F(UserDefaultsTest, SavedValuesComeBackAfterTheStoreIsReopened) {
    UserPreferences& prefs = getUserPreferences();
    prefs.clearColor[2] = 0.75f;
    prefs.playbackSpeed = 2;
    prefs.undoStackLimit = 5;
    prefs.animPreview = false;
    savePreferences();
    setRecentOpenFile("/home/someone/cat.vlxProj");
    // Reopen: the values must have reached the file.
    UserDefaults::setStoreFile(dir.filePath("defaults.ini").toStdString());
    getUserPreferences() = UserPreferences{};
    loadPreferences();
    EXPECT_FLOAT_EQ(getUserPreferences().clearColor[2], 0.75f);
    EXPECT_FLOAT_EQ(getUserPreferences().clearColor[0], 0.3f);
    EXPECT_EQ(getUserPreferences().playbackSpeed, 2);
    EXPECT_EQ(getUserPreferences().undoStackLimit, 5);
    EXPECT_FALSE(getUserPreferences().animPreview);
    EXPECT_EQ(getRecentOpenFile(), "/home/someone/cat.vlxProj");
}

TEST_F(UserDefaultsTest, TypedReadsOfAbsentOrMistypedKeysGiveZeroValues) {
    EXPECT_FLOAT_EQ(UserDefaults::floatForKey("MISSING"), 0.0f);
    EXPECT_EQ(UserDefaults::integerForKey("MISSING"), 0);
    EXPECT_FALSE(UserDefaults::boolForKey("MISSING"));
    UserDefaults::setInteger("APPLE_RECENT_OPEN_FILE", 12);
    EXPECT_EQ(getRecentOpenFile(), "");
    UserDefaults::setString("PLAYBACK_SPEED", "fast");
    EXPECT_EQ(UserDefaults::integerForKey("PLAYBACK_SPEED"), 0);
}

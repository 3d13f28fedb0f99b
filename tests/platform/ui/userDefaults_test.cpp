/*
 * Tests UserDefaults, a typed key-value store kept in an INI file chosen with setStoreFile, and
 * the RecentDocuments list built on it. The fixture gives every test an empty store in its own
 * temporary folder. Calling setStoreFile again with the same path reopens the file, which is how
 * the tests check that values persist.
 */
#include "platform/ui/userDefaults.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Each test gets an empty store of its own.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::setStoreFile(storeFile());
    }
    // Moves the store off defaults.ini before the temporary folder is removed.
    void TearDown() override { UserDefaults::setStoreFile(dir.filePath("unused.ini").toStdString()); }
    std::string storeFile() const { return dir.filePath("defaults.ini").toStdString(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(UserDefaultsTest, TypedValuesComeBackAfterTheStoreIsReopened) {
    UserDefaults::setFloat("BONE_SIZE", 0.53f);
    UserDefaults::setInteger("PLAYBACK_SPEED", 2);
    UserDefaults::setBool("ANIM_PREVIEW", false);
    UserDefaults::setString("APPLE_RECENT_OPEN_FILE", "/home/someone/cat.vlxProj");
    // Reopened, the INI file hands every value back as text.
    UserDefaults::setStoreFile(storeFile());
    EXPECT_TRUE(UserDefaults::hasObjectForKey("BONE_SIZE"));
    // Exact float equality holds after the text round trip: 0.53f read back from the INI text
    // gives the same float.
    EXPECT_EQ(UserDefaults::readFloat("BONE_SIZE"), 0.53f);
    EXPECT_EQ(UserDefaults::readInteger("PLAYBACK_SPEED"), 2);
    EXPECT_EQ(UserDefaults::readBool("ANIM_PREVIEW"), false);
    EXPECT_EQ(UserDefaults::readString("APPLE_RECENT_OPEN_FILE"), "/home/someone/cat.vlxProj");
}

TEST_F(UserDefaultsTest, AbsentOrMistypedKeysReadAsNothing) {
    // The read functions return an empty result for an absent key, while the ForKey functions
    // return 0 or false.
    EXPECT_FALSE(UserDefaults::readFloat("MISSING"));
    EXPECT_FALSE(UserDefaults::readInteger("MISSING"));
    EXPECT_FALSE(UserDefaults::readBool("MISSING"));
    EXPECT_FALSE(UserDefaults::readString("MISSING"));
    EXPECT_FLOAT_EQ(UserDefaults::floatForKey("MISSING"), 0.0f);
    EXPECT_EQ(UserDefaults::integerForKey("MISSING"), 0);
    EXPECT_FALSE(UserDefaults::boolForKey("MISSING"));

    // A value stored as one type does not read as another. An integer is not a string, "fast" and
    // "2.5" are not integers, "2.5" is a float, a bool is not an integer, and "maybe" is not a
    // bool.
    UserDefaults::setInteger("APPLE_RECENT_OPEN_FILE", 12);
    EXPECT_FALSE(UserDefaults::readString("APPLE_RECENT_OPEN_FILE"));
    UserDefaults::setString("PLAYBACK_SPEED", "fast");
    EXPECT_FALSE(UserDefaults::readInteger("PLAYBACK_SPEED"));
    EXPECT_EQ(UserDefaults::integerForKey("PLAYBACK_SPEED"), 0);
    UserDefaults::setString("BONE_SIZE", "2.5");
    EXPECT_FALSE(UserDefaults::readInteger("BONE_SIZE"));
    EXPECT_EQ(UserDefaults::readFloat("BONE_SIZE"), 2.5f);
    UserDefaults::setBool("UNDO_STACK_LIMIT", true);
    EXPECT_FALSE(UserDefaults::readInteger("UNDO_STACK_LIMIT"));
    UserDefaults::setString("ANIM_PREVIEW", "maybe");
    EXPECT_FALSE(UserDefaults::readBool("ANIM_PREVIEW"));
}

TEST_F(UserDefaultsTest, RecentDocumentsKeepTheNewestFirstWithoutRepeats) {
    EXPECT_TRUE(RecentDocuments::recentDocuments().empty());
    // Twelve paths go in and /p/5 is noted again. The list keeps kMaxRecentDocuments entries, /p/5
    // moves to the front ahead of the newest (/p/11), and it appears only once. The list is read
    // after a reopen, so it must have been saved to the file.
    for (int i = 0; i < 12; ++i) {
        RecentDocuments::noteNewRecentDocument("/p/" + std::to_string(i) + ".vlxProj");
    }
    RecentDocuments::noteNewRecentDocument("/p/5.vlxProj");
    UserDefaults::setStoreFile(storeFile());
    const std::vector<std::string> recent = RecentDocuments::recentDocuments();
    ASSERT_EQ(recent.size(), RecentDocuments::kMaxRecentDocuments);
    EXPECT_EQ(recent[0], "/p/5.vlxProj");
    EXPECT_EQ(recent[1], "/p/11.vlxProj");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/p/5.vlxProj"), 1);
}

/*
 * Checks that a launched delegate routes the engine's preferences through the test's user-defaults
 * file, both for reading and for saving. It also checks that destroying the delegate puts back a
 * settings store that writes nothing to the user defaults.
 */
#include "shellFixture.h"

#include "EngineCore/game/settingsStore.h"

TEST_F(ShellTest, LaunchReadsTheEnginePreferencesFromTheUserDefaults) {
    UserDefaults::setInteger("PLAYBACK_SPEED", 2);
    UserDefaults::setFloat("BONE_SIZE", 0.5f);
    UserDefaults::synchronize();
    launch();
    EXPECT_EQ(EngineAppUtilities::getPlaybackSpeed(), 2);
    // The values were written and synchronized before launch(), so they can only have come from
    // the defaults file at launch.
    EXPECT_FLOAT_EQ(EngineAppUtilities::getBoneSize(), 0.5f);

    // Saves go to the same store, and reach the file.
    EngineAppUtilities::setUndoStackLimit(7);
    EngineAppUtilities::savePreferences();
    EngineAppUtilities::setRecentOpenFile("/home/anna/fox.vlxProj");
    // Pointing the defaults at the same file again before reading means the checks below see what
    // was saved to the file, not only what was set in memory.
    UserDefaults::setStoreFile(dir.filePath("defaults.ini").toStdString());
    EXPECT_EQ(UserDefaults::readInteger("UNDO_STACK_LIMIT"), 7);
    EXPECT_EQ(UserDefaults::readString("APPLE_RECENT_OPEN_FILE"), "/home/anna/fox.vlxProj");
}

TEST_F(ShellTest, TheDelegateTakesItsSettingsStoreAwayWhenItGoes) {
    launch();
    settingsStore* installed = &processSettings();
    delegate.reset();
    // A different address shows the delegate's store was replaced when the delegate was destroyed,
    // not merely emptied.
    EXPECT_NE(&processSettings(), installed);
    // The engine's memory store again: nothing reaches the user defaults.
    processSettings().writeInt("PLAYBACK_SPEED", 4);
    EXPECT_FALSE(UserDefaults::hasObjectForKey("PLAYBACK_SPEED"));
}

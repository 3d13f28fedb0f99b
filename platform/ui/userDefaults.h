#pragma once
// The user defaults: a per-user key-value store (QSettings underneath) and the
// preference values the program reads once at launch.

#include <string>

namespace UserDefaults {

// Points the store at an INI file instead of the per-user settings; tests use
// a file of their own. An empty path goes back to the per-user store.
void setStoreFile(const std::string& path);

bool hasObjectForKey(const std::string& key);
// Typed reads: 0, 0, false or "" when the key holds nothing of that kind.
float floatForKey(const std::string& key);
long integerForKey(const std::string& key);
bool boolForKey(const std::string& key);
// Empty unless the key holds a string.
std::string stringForKey(const std::string& key);
void setFloat(const std::string& key, float value);
void setInteger(const std::string& key, long value);
void setBool(const std::string& key, bool value);
void setString(const std::string& key, const std::string& value);
void removeObjectForKey(const std::string& key);
// Writes pending changes to disk now.
void synchronize();

} // namespace UserDefaults

// The stored preferences. Colours are 0..1 per channel; playbackSpeed indexes
// the frame-rate choices "60fps", "30fps", "20fps", "15fps", "12fps", "10fps".
struct UserPreferences {
    float clearColor[4] = {0.3f, 0.3f, 0.3f, 0.3f};
    float ghostPrevColor[3] = {1.0f, 0.0f, 0.0f};
    float ghostNextColor[3] = {0.0f, 1.0f, 1.0f};
    int undoStackLimit = 20;
    int backupLimit = 15;
    float boneSize = 1.0f;
    int playbackSpeed = 0;
    bool animPreview = true;
    // Not stored in the user defaults.
    bool fastRender = true;
};

// The process-wide values, as last loaded or changed.
UserPreferences& getUserPreferences();
// Reads every key; a key that holds nothing gives its default.
void loadPreferences();
// Writes every key back (no synchronise).
void savePreferences();
// "APPLE_RECENT_OPEN_FILE": the folder of the project last created or loaded.
std::string getRecentOpenFile();
// Stores the folder and synchronises at once.
void setRecentOpenFile(const std::string& folder);

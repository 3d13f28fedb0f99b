#pragma once
// The user defaults: a per-user key-value store (QSettings underneath). The
// preferences themselves are the engine's; the application hands it this
// store at launch.

#include <optional>
#include <string>
#include <vector>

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
// Nothing when the key holds nothing of that kind. An INI file gives every
// value back as text: text that reads wholly as the kind counts as it.
std::optional<float> readFloat(const std::string& key);
std::optional<long> readInteger(const std::string& key);
std::optional<bool> readBool(const std::string& key);
std::optional<std::string> readString(const std::string& key);
void setFloat(const std::string& key, float value);
void setInteger(const std::string& key, long value);
void setBool(const std::string& key, bool value);
void setString(const std::string& key, const std::string& value);
// Empty unless the key holds a list of strings (or one string).
std::vector<std::string> stringListForKey(const std::string& key);
void setStringList(const std::string& key, const std::vector<std::string>& values);
void removeObjectForKey(const std::string& key);
// Writes pending changes to disk now.
void synchronize();

} // namespace UserDefaults

// The shared document controller's recent documents: project folders, newest
// first, at most kMaxRecentDocuments, kept in the user defaults.
namespace RecentDocuments {
constexpr size_t kMaxRecentDocuments = 10;
void noteNewRecentDocument(const std::string& path);
std::vector<std::string> recentDocuments();
} // namespace RecentDocuments

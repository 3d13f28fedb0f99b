/*
 * Implements the settings store by passing each typed read and write straight to UserDefaults,
 * except that readInt narrows the stored long to int.
 */
#include "app/shell/UserDefaultsSettingsStore.h"

#include "platform/ui/userDefaults.h"

#include <limits>

std::optional<float> UserDefaultsSettingsStore::readFloat(const std::string& key) {
    return UserDefaults::readFloat(key);
}

void UserDefaultsSettingsStore::writeFloat(const std::string& key, float value) {
    UserDefaults::setFloat(key, value);
}

std::optional<int> UserDefaultsSettingsStore::readInt(const std::string& key) {
    const std::optional<long> stored = UserDefaults::readInteger(key);
    // A value beyond an int is not one the program wrote.
    if (!stored || *stored < std::numeric_limits<int>::min() || *stored > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*stored);
}

void UserDefaultsSettingsStore::writeInt(const std::string& key, int value) {
    UserDefaults::setInteger(key, value);
}

std::optional<bool> UserDefaultsSettingsStore::readBool(const std::string& key) {
    return UserDefaults::readBool(key);
}

void UserDefaultsSettingsStore::writeBool(const std::string& key, bool value) {
    UserDefaults::setBool(key, value);
}

std::optional<std::string> UserDefaultsSettingsStore::readString(const std::string& key) {
    return UserDefaults::readString(key);
}

void UserDefaultsSettingsStore::writeString(const std::string& key, const std::string& value) {
    UserDefaults::setString(key, value);
}

// Forwards to UserDefaults::synchronize; the write methods above do not call it themselves.
void UserDefaultsSettingsStore::synchronize() {
    UserDefaults::synchronize();
}

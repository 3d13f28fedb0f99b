#include "platform/ui/userDefaults.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

namespace UserDefaults {

namespace {

std::mutex storeMutex;
std::unique_ptr<QSettings> store;
std::string storeFile;

// Called with storeMutex held.
QSettings& settings() {
    if (!store) {
        if (storeFile.empty()) {
            store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Vellix", "Vellix");
        } else {
            store = std::make_unique<QSettings>(QString::fromStdString(storeFile), QSettings::IniFormat);
        }
    }
    return *store;
}

QVariant valueFor(const std::string& key) {
    std::lock_guard<std::mutex> lock(storeMutex);
    return settings().value(QString::fromStdString(key));
}

void setValue(const std::string& key, const QVariant& value) {
    std::lock_guard<std::mutex> lock(storeMutex);
    settings().setValue(QString::fromStdString(key), value);
}

} // namespace

void setStoreFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(storeMutex);
    if (store) {
        store->sync();
    }
    store.reset();
    storeFile = path;
}

bool hasObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(storeMutex);
    return settings().contains(QString::fromStdString(key));
}

float floatForKey(const std::string& key) {
    bool ok = false;
    const float value = valueFor(key).toFloat(&ok);
    return ok ? value : 0.0f;
}

long integerForKey(const std::string& key) {
    bool ok = false;
    const long long value = valueFor(key).toLongLong(&ok);
    return ok ? static_cast<long>(value) : 0;
}

bool boolForKey(const std::string& key) {
    const QVariant value = valueFor(key);
    // INI files hand every value back as text.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == "true" || text == "yes" || text.toLongLong() != 0;
    }
    return value.toBool();
}

std::string stringForKey(const std::string& key) {
    const QVariant value = valueFor(key);
    if (value.typeId() != QMetaType::QString) {
        return std::string();
    }
    return value.toString().toStdString();
}

void setFloat(const std::string& key, float value) {
    setValue(key, QVariant(static_cast<double>(value)));
}

void setInteger(const std::string& key, long value) {
    setValue(key, QVariant(static_cast<qlonglong>(value)));
}

void setBool(const std::string& key, bool value) {
    setValue(key, QVariant(value));
}

void setString(const std::string& key, const std::string& value) {
    setValue(key, QVariant(QString::fromStdString(value)));
}

void removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(storeMutex);
    settings().remove(QString::fromStdString(key));
}

void synchronize() {
    std::lock_guard<std::mutex> lock(storeMutex);
    settings().sync();
}

} // namespace UserDefaults

namespace {

const char* const kClearKeys[4] = {"GL_CLEAR_R", "GL_CLEAR_G", "GL_CLEAR_B", "GL_CLEAR_A"};
const char* const kGhostPrevKeys[3] = {"GHOST_PREV_R", "GHOST_PREV_G", "GHOST_PREV_B"};
const char* const kGhostNextKeys[3] = {"GHOST_NEXT_R", "GHOST_NEXT_G", "GHOST_NEXT_B"};
const char* const kRecentOpenFileKey = "APPLE_RECENT_OPEN_FILE";

float readFloat(const char* key, float fallback) {
    return UserDefaults::hasObjectForKey(key) ? UserDefaults::floatForKey(key) : fallback;
}

int readInt(const char* key, int fallback) {
    return UserDefaults::hasObjectForKey(key) ? static_cast<int>(UserDefaults::integerForKey(key)) : fallback;
}

} // namespace

UserPreferences& getUserPreferences() {
    static UserPreferences preferences;
    return preferences;
}

void loadPreferences() {
    const UserPreferences defaults;
    UserPreferences& prefs = getUserPreferences();
    for (int i = 0; i < 4; ++i) {
        prefs.clearColor[i] = readFloat(kClearKeys[i], defaults.clearColor[i]);
    }
    for (int i = 0; i < 3; ++i) {
        prefs.ghostPrevColor[i] = readFloat(kGhostPrevKeys[i], defaults.ghostPrevColor[i]);
        prefs.ghostNextColor[i] = readFloat(kGhostNextKeys[i], defaults.ghostNextColor[i]);
    }
    prefs.undoStackLimit = readInt("UNDO_STACK_LIMIT", defaults.undoStackLimit);
    prefs.backupLimit = readInt("BACKUP_LIMIT", defaults.backupLimit);
    prefs.boneSize = readFloat("BONE_SIZE", defaults.boneSize);
    prefs.playbackSpeed = readInt("PLAYBACK_SPEED", defaults.playbackSpeed);
    prefs.animPreview =
        UserDefaults::hasObjectForKey("ANIM_PREVIEW") ? UserDefaults::boolForKey("ANIM_PREVIEW") : defaults.animPreview;
}

void savePreferences() {
    const UserPreferences& prefs = getUserPreferences();
    for (int i = 0; i < 4; ++i) {
        UserDefaults::setFloat(kClearKeys[i], prefs.clearColor[i]);
    }
    for (int i = 0; i < 3; ++i) {
        UserDefaults::setFloat(kGhostPrevKeys[i], prefs.ghostPrevColor[i]);
        UserDefaults::setFloat(kGhostNextKeys[i], prefs.ghostNextColor[i]);
    }
    UserDefaults::setInteger("UNDO_STACK_LIMIT", prefs.undoStackLimit);
    UserDefaults::setInteger("BACKUP_LIMIT", prefs.backupLimit);
    UserDefaults::setFloat("BONE_SIZE", prefs.boneSize);
    UserDefaults::setInteger("PLAYBACK_SPEED", prefs.playbackSpeed);
    UserDefaults::setBool("ANIM_PREVIEW", prefs.animPreview);
}

std::string getRecentOpenFile() {
    return UserDefaults::stringForKey(kRecentOpenFileKey);
}

void setRecentOpenFile(const std::string& folder) {
    UserDefaults::setString(kRecentOpenFileKey, folder);
    UserDefaults::synchronize();
}

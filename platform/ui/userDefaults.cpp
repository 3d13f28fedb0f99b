/*
 * Keeps the user defaults in one QSettings object built on first use behind a mutex, with typed
 * reads and writes and a recent-documents list layered on top. Every access goes through
 * settings(), which builds the store when there is none: the per-user native settings, or an INI
 * file once setStoreFile has named one. setStoreFile syncs and drops the current store, so the
 * next access opens the new location. Typed reads fetch the raw QVariant under the lock, then
 * convert it outside the lock, so text read back from an INI file can still count as a number or a
 * flag.
 */
#include "platform/ui/userDefaults.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>

namespace UserDefaults {

namespace {

// Guards store and storeFile; the public functions and the two helpers lock it, and settings()
// itself never does.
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
    // Pending writes go to the old location before the store is dropped; the next access rebuilds
    // the store from storeFile.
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

std::optional<float> readFloat(const std::string& key) {
    const QVariant value = valueFor(key);
    // Bools are refused so that a stored true does not read as the number 1; a missing key gives
    // an invalid variant and so nothing.
    if (!value.isValid() || value.typeId() == QMetaType::Bool) {
        return std::nullopt;
    }
    bool ok = false;
    const float number = value.toFloat(&ok);
    return ok ? std::optional<float>(number) : std::nullopt;
}

std::optional<long> readInteger(const std::string& key) {
    const QVariant value = valueFor(key);
    if (!value.isValid() || value.typeId() == QMetaType::Bool) {
        return std::nullopt;
    }
    bool ok = false;
    const long long number = value.toLongLong(&ok);
    // Text that is not wholly a number, such as "12a" from an INI file, fails the conversion and
    // gives nothing.
    return ok ? std::optional<long>(static_cast<long>(number)) : std::nullopt;
}

std::optional<bool> readBool(const std::string& key) {
    const QVariant value = valueFor(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    // An INI file gives every value back as text, so words and numbers are read here: " Yes "
    // gives true, "0" gives false, "2" gives true, anything else gives nothing.
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        if (text == "true" || text == "yes") {
            return true;
        }
        if (text == "false" || text == "no") {
            return false;
        }
        bool ok = false;
        const long long number = text.toLongLong(&ok);
        return ok ? std::optional<bool>(number != 0) : std::nullopt;
    }
    default:
        // Other kinds count only when the variant holds something convertible to bool; a stored
        // integer 0 reads as false.
        return value.canConvert<bool>() && value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt;
    }
}

std::optional<std::string> readString(const std::string& key) {
    const QVariant value = valueFor(key);
    // Only stored text counts; a number is not turned into its digits.
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

float floatForKey(const std::string& key) { return readFloat(key).value_or(0.0f); }

long integerForKey(const std::string& key) { return readInteger(key).value_or(0); }

bool boolForKey(const std::string& key) { return readBool(key).value_or(false); }

std::string stringForKey(const std::string& key) { return readString(key).value_or(std::string()); }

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

std::vector<std::string> stringListForKey(const std::string& key) {
    const QVariant value = valueFor(key);
    std::vector<std::string> values;
    // A single string comes back as a one-element list.
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QString) {
        return values;
    }
    for (const QString& text : value.toStringList()) {
        values.push_back(text.toStdString());
    }
    return values;
}

void setStringList(const std::string& key, const std::vector<std::string>& values) {
    QStringList list;
    for (const std::string& text : values) {
        list.append(QString::fromStdString(text));
    }
    setValue(key, QVariant(list));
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

namespace RecentDocuments {

namespace {
const char* const kRecentDocumentsKey = "RECENT_DOCUMENTS";
} // namespace

void noteNewRecentDocument(const std::string& path) {
    if (path.empty()) {
        return;
    }
    // Builds the list with the new path first, then the earlier paths in their order without any
    // copy of it, stopping at kMaxRecentDocuments: noting B over [A, B, C] gives [B, A, C].
    std::vector<std::string> list{path};
    for (const std::string& kept : UserDefaults::stringListForKey(kRecentDocumentsKey)) {
        if (kept != path && list.size() < kMaxRecentDocuments) {
            list.push_back(kept);
        }
    }
    UserDefaults::setStringList(kRecentDocumentsKey, list);
}

std::vector<std::string> recentDocuments() {
    return UserDefaults::stringListForKey(kRecentDocumentsKey);
}

} // namespace RecentDocuments

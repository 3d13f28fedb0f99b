/*
 * memorySettingsStore keeps one variant value (float, int, bool or string) per key in a map
 * guarded by a mutex. Every typed accessor forwards to the read template or to write.
 * processSettings returns the installed store, or otherwise a memory store created on first use.
 */
#include "EngineCore/game/settingsStore.h"

#include <atomic>
#include <type_traits>

template <class T>
std::optional<T> memorySettingsStore::read(const std::string& key)
{
    std::lock_guard<std::mutex> lock(valuesMutex);
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    // A stored value of another kind gives nothing; for example, writeInt then readBool gives
    // nothing.
    if (const T* stored = std::get_if<T>(&it->second)) return *stored;
    // A whole number read as a float, as the application's store allows.
    if constexpr (std::is_same_v<T, float>) {
        if (const int* whole = std::get_if<int>(&it->second)) return static_cast<float>(*whole);
    }
    return std::nullopt;
}

void memorySettingsStore::write(const std::string& key, value stored)
{
    std::lock_guard<std::mutex> lock(valuesMutex);
    // A write replaces whatever kind was stored under the key.
    values[key] = std::move(stored);
}

std::optional<float> memorySettingsStore::readFloat(const std::string& key) { return read<float>(key); }
void memorySettingsStore::writeFloat(const std::string& key, float v) { write(key, v); }
std::optional<int> memorySettingsStore::readInt(const std::string& key) { return read<int>(key); }
void memorySettingsStore::writeInt(const std::string& key, int v) { write(key, v); }
std::optional<bool> memorySettingsStore::readBool(const std::string& key) { return read<bool>(key); }
void memorySettingsStore::writeBool(const std::string& key, bool v) { write(key, v); }
std::optional<std::string> memorySettingsStore::readString(const std::string& key) { return read<std::string>(key); }
void memorySettingsStore::writeString(const std::string& key, const std::string& v) { write(key, v); }

namespace {

memorySettingsStore& memoryStore()
{
    // Built once, on the first call, by the language's rule for function-local statics.
    static memorySettingsStore store;
    return store;
}

std::atomic<settingsStore*> installedStore{nullptr};

} // namespace

settingsStore& processSettings()
{
    // An atomic load, so a store installed from another thread is seen without a lock.
    settingsStore* store = installedStore.load();
    return store ? *store : memoryStore();
}

void setProcessSettings(settingsStore* store)
{
    installedStore.store(store);
}

#include "EngineCore/game/settingsStore.h"

#include <atomic>

std::optional<float> memorySettingsStore::readFloat(const std::string& key)
{
    std::lock_guard<std::mutex> lock(valuesMutex);
    auto it = values.find(key);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

void memorySettingsStore::writeFloat(const std::string& key, float value)
{
    std::lock_guard<std::mutex> lock(valuesMutex);
    values[key] = value;
}

namespace {

memorySettingsStore& memoryStore()
{
    static memorySettingsStore store;
    return store;
}

std::atomic<settingsStore*> installedStore{nullptr};

} // namespace

settingsStore& processSettings()
{
    settingsStore* store = installedStore.load();
    return store ? *store : memoryStore();
}

void setProcessSettings(settingsStore* store)
{
    installedStore.store(store);
}

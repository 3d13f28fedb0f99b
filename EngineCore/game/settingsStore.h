#pragma once
// The engine's small key-value store of user settings (volumes and the like).
// The application backs it with its preferences; until it does, the
// process-wide store keeps values in memory for the life of the process.

#include <map>
#include <mutex>
#include <optional>
#include <string>

class settingsStore {
public:
    virtual ~settingsStore() = default;

    // Nothing when no value is stored under the key or it is not a number.
    virtual std::optional<float> readFloat(const std::string& key) = 0;
    virtual void writeFloat(const std::string& key, float value) = 0;
    // Makes written values durable, where the store has anything to flush.
    virtual void synchronize() {}
};

// Values in memory only; safe to use from several threads.
class memorySettingsStore : public settingsStore {
public:
    std::optional<float> readFloat(const std::string& key) override;
    void writeFloat(const std::string& key, float value) override;

private:
    std::mutex valuesMutex;  // guards values
    std::map<std::string, float> values;
};

// The store the engine reads and writes; a memory store until the
// application installs its own.
settingsStore& processSettings();
// The store is not owned and must outlive its use; null restores the memory
// store.
void setProcessSettings(settingsStore* store);

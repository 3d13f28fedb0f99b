#pragma once
// The engine's small key-value store of user settings (volumes and the like).
// The application backs it with its preferences; until it does, the
// process-wide store keeps values in memory for the life of the process.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

class settingsStore {
public:
    virtual ~settingsStore() = default;

    // Nothing when no value is stored under the key or it is not a number.
    virtual std::optional<float> readFloat(const std::string& key) = 0;
    virtual void writeFloat(const std::string& key, float value) = 0;
    // Nothing when no value is stored under the key or it has another kind.
    virtual std::optional<int> readInt(const std::string& key) = 0;
    virtual void writeInt(const std::string& key, int value) = 0;
    virtual std::optional<bool> readBool(const std::string& key) = 0;
    virtual void writeBool(const std::string& key, bool value) = 0;
    virtual std::optional<std::string> readString(const std::string& key) = 0;
    virtual void writeString(const std::string& key, const std::string& value) = 0;
    // Makes written values durable, where the store has anything to flush.
    virtual void synchronize() {}
};

// Values in memory only; safe to use from several threads.
class memorySettingsStore : public settingsStore {
public:
    std::optional<float> readFloat(const std::string& key) override;
    void writeFloat(const std::string& key, float value) override;
    std::optional<int> readInt(const std::string& key) override;
    void writeInt(const std::string& key, int value) override;
    std::optional<bool> readBool(const std::string& key) override;
    void writeBool(const std::string& key, bool value) override;
    std::optional<std::string> readString(const std::string& key) override;
    void writeString(const std::string& key, const std::string& value) override;

private:
    using value = std::variant<float, int, bool, std::string>;
    template <class T>
    std::optional<T> read(const std::string& key);
    void write(const std::string& key, value stored);

    std::mutex valuesMutex;  // guards values
    std::map<std::string, value> values;
};

// The store the engine reads and writes; a memory store until the
// application installs its own.
settingsStore& processSettings();
// The store is not owned and must outlive its use; null restores the memory
// store.
void setProcessSettings(settingsStore* store);

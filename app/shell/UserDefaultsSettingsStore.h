#pragma once
// The engine's settings store backed by the user defaults (QSettings): the
// application installs one at launch, before the preferences are read, so
// the engine's preferences are the only ones and they persist per user.

#include "EngineCore/game/settingsStore.h"

class UserDefaultsSettingsStore : public settingsStore {
public:
    std::optional<float> readFloat(const std::string& key) override;
    void writeFloat(const std::string& key, float value) override;
    std::optional<int> readInt(const std::string& key) override;
    void writeInt(const std::string& key, int value) override;
    std::optional<bool> readBool(const std::string& key) override;
    void writeBool(const std::string& key, bool value) override;
    std::optional<std::string> readString(const std::string& key) override;
    void writeString(const std::string& key, const std::string& value) override;
    void synchronize() override;
};

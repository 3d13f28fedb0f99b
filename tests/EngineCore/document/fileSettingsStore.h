/*
 * Implements the settingsStore read and write calls over an in-memory map of typed entries that
 * mirrors a text file. The constructor fills the map from the file, every write updates the map
 * and rewrites the whole file, and reads only consult the map. Each entry keeps a one-letter kind
 * beside its text, and a read returns nothing when the key is absent or its kind does not fit the
 * type asked for.
 */
#pragma once
// A settings store kept in a text file, standing in for the application's
// preferences: one "<kind> <key> <value>" line per key, rewritten on every
// write and read when the store is made (a relaunch reads what was saved).

#include "EngineCore/game/settingsStore.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

class fileSettingsStore : public settingsStore {
public:
    // A file that cannot be opened leaves the map empty. Each line splits at its first two fields,
    // so a string value may itself hold spaces, and one separating space is stripped from the
    // rest. Lines without a key are skipped, and a later line for the same key wins.
    explicit fileSettingsStore(std::string filePath) : path(std::move(filePath))
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind, key;
            fields >> kind >> key;
            std::string rest;
            std::getline(fields, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            if (!key.empty()) entries[key] = {kind, rest};
        }
    }

    std::optional<float> readFloat(const std::string& key) override
    {
        const entry* e = find(key);
        // An entry written as an int also reads as a float, so writeInt(k, 3) then readFloat(k)
        // gives 3.0; readInt refuses an entry written as a float.
        if (!e || (e->kind != "f" && e->kind != "i")) return std::nullopt;
        return std::stof(e->text);
    }
    void writeFloat(const std::string& key, float value) override
    {
        std::ostringstream text;
        // Nine significant digits are enough for a float to read back unchanged through std::stof.
        text.precision(9);
        text << value;
        store(key, "f", text.str());
    }
    std::optional<int> readInt(const std::string& key) override
    {
        const entry* e = find(key);
        if (!e || e->kind != "i") return std::nullopt;
        return std::stoi(e->text);
    }
    void writeInt(const std::string& key, int value) override { store(key, "i", std::to_string(value)); }
    std::optional<bool> readBool(const std::string& key) override
    {
        const entry* e = find(key);
        if (!e || e->kind != "b") return std::nullopt;
        // Only the exact text 1 reads as true; any other text of kind b reads false.
        return e->text == "1";
    }
    void writeBool(const std::string& key, bool value) override { store(key, "b", value ? "1" : "0"); }
    std::optional<std::string> readString(const std::string& key) override
    {
        const entry* e = find(key);
        if (!e || e->kind != "s") return std::nullopt;
        return e->text;
    }
    void writeString(const std::string& key, const std::string& value) override { store(key, "s", value); }
    // Every write already rewrote the file, so nothing is flushed here; the counter lets tests
    // check how often synchronize was called.
    void synchronize() override { ++synchronizeCount; }

    int synchronizeCount = 0;

private:
    struct entry {
        std::string kind;
        std::string text;
    };

    const entry* find(const std::string& key) const
    {
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }

    void store(const std::string& key, const std::string& kind, const std::string& text)
    {
        entries[key] = {kind, text};
        std::ofstream out(path, std::ios::trunc);
        // std::map keeps entries sorted, so the file is written in key order whatever the order of
        // the writes.
        for (const auto& [k, e] : entries) out << e.kind << ' ' << k << ' ' << e.text << '\n';
    }

    std::string path;
    std::map<std::string, entry> entries;
};

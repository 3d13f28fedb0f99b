/*
 * Keeps a table that maps each sound id to a user-facing name and a bare file name inside the
 * project folder. Importing copies a file into that folder under a name generated from the next
 * id. Deleting removes both the table entry and the file, while renaming changes only the name.
 * readSounds and writeSounds move the table to and from JSON through a document kept between
 * calls. Every join of a stored name onto the folder is guarded by isPlainFileName.
 */
#include "EngineCore/game/soundAssetManager.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// Trims a copy, so the caller's name is stored as typed.
bool isBlank(std::string text) { return trimString(text).empty(); }

} // namespace

soundAssetManager::soundAssetManager() { document.SetObject(); }

void soundAssetManager::clearSounds()
{
    sounds.clear();
    document.SetObject();
    projectFolder.clear();
}

int soundAssetManager::nextSoundId() const
{
    // std::map keeps its keys in order, so rbegin holds the largest id. Ids {1, 4} give 5 and an
    // empty table gives 1; after id 4 is deleted from {1, 4}, the next id is 2.
    const int largest = sounds.empty() ? 0 : sounds.rbegin()->first;
    return (largest > 0 ? largest : 0) + 1;
}

bool soundAssetManager::hasSoundName(const std::string& name) const
{
    for (const auto& entry : sounds) {
        // The comparison is exact and untrimmed, so " drum" and "drum" are different names.
        if (entry.second.name == name) {
            return true;
        }
    }
    return false;
}

std::map<int, soundAsset>::iterator soundAssetManager::findByName(const std::string& name)
{
    for (auto it = sounds.begin(); it != sounds.end(); ++it) {
        if (it->second.name == name) {
            return it;
        }
    }
    return sounds.end();
}

std::string soundAssetManager::soundFileNameForId(int id) { return "vellix_sound_" + intToString(id) + ".wav"; }

bool soundAssetManager::isPlainFileName(const std::string& fileName)
{
    // The explicit length of 3 keeps the NUL among the searched characters; a plain literal would
    // end at it. "x.wav" passes, while "a/b.wav" and ".." fail.
    return !fileName.empty() && fileName != "." && fileName != ".." &&
           fileName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool soundAssetManager::importSound(const std::string& name, const std::string& sourcePath)
{
    if (projectFolder.empty() || hasSoundName(name) || isBlank(name)) {
        return false;
    }
    const int id = nextSoundId();
    const std::string fileName = soundFileNameForId(id);
    // The copy happens before the entry is added, so a failed copy leaves the table unchanged.
    if (!fileCopy(sourcePath, pathInFolder(fileName))) {
        std::cout << "soundAssetManager::importSound() - ERROR! could not copy " << sourcePath << " into "
                  << projectFolder << std::endl;
        return false;
    }
    sounds[id] = soundAsset{name, fileName};
    return true;
}

bool soundAssetManager::renameSound(const std::string& oldName, const std::string& newName)
{
    // Renaming a sound to its own name fails, because that name is already taken.
    if (hasSoundName(newName) || isBlank(newName)) {
        return false;
    }
    auto it = findByName(oldName);
    if (it == sounds.end()) {
        return false;
    }
    it->second.name = newName;
    return true;
}

bool soundAssetManager::deleteSound(const std::string& name)
{
    if (projectFolder.empty()) {
        return false;
    }
    auto it = findByName(name);
    if (it == sounds.end()) {
        return false;
    }
    // Only a plain file name is ever joined to the folder; the table holds
    // nothing else, but a file outside the project must never be removed.
    if (isPlainFileName(it->second.fileName)) {
        const std::string path = pathInFolder(it->second.fileName);
        if (fileExists(path)) {
            // The result of remove is ignored; the entry is erased even when the file stays.
            std::remove(path.c_str());
        }
    }
    sounds.erase(it);
    return true;
}

void soundAssetManager::removeMissingFiles()
{
    if (projectFolder.empty()) {
        return;
    }
    for (auto it = sounds.begin(); it != sounds.end();) {
        const bool present = isPlainFileName(it->second.fileName) && fileExists(pathInFolder(it->second.fileName));
        // erase returns the following iterator, so the loop continues without stepping past an
        // entry.
        it = present ? std::next(it) : sounds.erase(it);
    }
}

int soundAssetManager::getSoundId(const std::string& name) const
{
    for (const auto& entry : sounds) {
        if (entry.second.name == name) {
            return entry.first;
        }
    }
    return -1;
}

std::string soundAssetManager::getSoundFile(int id, bool fullPath) const
{
    auto it = sounds.find(id);
    if (it == sounds.end()) {
        return std::string();
    }
    if (!fullPath) {
        // Without fullPath the stored name is returned with no check that it is plain or that the
        // file exists.
        return it->second.fileName;
    }
    if (!isPlainFileName(it->second.fileName)) {
        return std::string();
    }
    const std::string path = pathInFolder(it->second.fileName);
    return fileExists(path) ? path : std::string();
}

void soundAssetManager::readSounds(const std::string& path)
{
    if (!fileExists(path)) {
        return;
    }
    const std::string text = readFileToString(path);
    rapidjson::Document parsed;
    std::string error;
    // Parses into a local document first; the kept document is replaced only once the text is
    // valid JSON.
    if (!dataExSerialize::parseJson(parsed, text, error)) {
        std::cout << "soundAssetManager::readSounds() - ERROR! " << path << " is not JSON: " << error << std::endl;
        return;
    }
    document.Swap(parsed);
    if (!document.IsObject()) {
        std::cout << "soundAssetManager::readSounds() - ERROR! " << path << " is not a JSON object" << std::endl;
        return;
    }
    if (!document.HasMember("sounds")) {
        return;
    }
    const rapidjson::Value& list = document["sounds"];
    if (!list.IsObject()) {
        std::cout << "soundAssetManager::readSounds() - ERROR! \"sounds\" is not an object in " << path << std::endl;
        return;
    }

    // The table is cleared only after every check on the document has passed.
    sounds.clear();
    for (auto member = list.MemberBegin(); member != list.MemberEnd(); ++member) {
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        // leading decimal digits as atoi reads them; ids run from 1 and stay
        // below INT_MAX so that the next id is still an int
        const long parsedId = std::strtol(key.c_str(), nullptr, 10);
        // strtol reads leading digits, so "12abc" gives 12, while "abc" and "0" give 0 and are
        // skipped. Keys such as "7" and "07" both give 7, and the later member replaces the
        // earlier one.
        const int id = (parsedId > 0 && parsedId < INT_MAX) ? int(parsedId) : 0;
        const rapidjson::Value& entry = member->value;
        auto stringMember = [&entry](const char* field, std::string& out) {
            if (!entry.IsObject()) {
                return false;
            }
            auto found = entry.FindMember(field);
            if (found == entry.MemberEnd() || !found->value.IsString()) {
                return false;
            }
            out.assign(found->value.GetString(), found->value.GetStringLength());
            return true;
        };
        soundAsset asset;
        if (id <= 0) {
            std::cout << "soundAssetManager::readSounds() - Warning, skipping sound \"" << key
                      << "\": not a sound id" << std::endl;
            continue;
        }
        if (!stringMember("name", asset.name) || !stringMember("filename", asset.fileName)) {
            std::cout << "soundAssetManager::readSounds() - Warning, skipping sound " << key
                      << ": \"name\" or \"filename\" missing" << std::endl;
            continue;
        }
        if (!isPlainFileName(asset.fileName)) {
            std::cout << "soundAssetManager::readSounds() - Warning, skipping sound " << key
                      << ": filename is not a file in the project folder" << std::endl;
            continue;
        }
        sounds[id] = asset;
    }
}

bool soundAssetManager::writeSounds(const std::string& path)
{
    // The result of remove is ignored, so a missing file still counts as success.
    if (sounds.empty()) {
        std::remove(path.c_str());
        return true;
    }
    // Rebuilds the document from scratch, dropping any members that readSounds parsed.
    document.SetObject();
    auto& alloc = document.GetAllocator();
    rapidjson::Value list(rapidjson::kObjectType);
    for (const auto& entry : sounds) {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("name", rapidjson::Value(entry.second.name, alloc), alloc);
        item.AddMember("filename", rapidjson::Value(entry.second.fileName, alloc), alloc);
        list.AddMember(rapidjson::Value(intToString(entry.first), alloc), item, alloc);
    }
    document.AddMember("sounds", list, alloc);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    if (!writeFileAtomically(path, buffer.GetString(), buffer.GetSize())) {
        std::cout << "soundAssetManager::writeSounds() - ERROR! could not write " << path << std::endl;
        return false;
    }
    return true;
}

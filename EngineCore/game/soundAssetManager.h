#pragma once
// The sound assets of the open project: WAV files imported into the project
// folder as "vellix_sound_<id>.wav" and known to the user by a name. The
// animation refers to a sound only by its id (the value of a sound motor's
// key); ids start at 1, so 0 and -1 never name an asset.
//
// The sound list "sounds.data" is compact JSON:
//   {"sounds":{"<id>":{"name":"...","filename":"vellix_sound_<id>.wav"},...}}
// one member per sound in ascending id order. A project without sounds has no
// sound list file.
//
// One instance serves the process (the document state owns it); it has no
// lock and is used on the main thread and by the sound motors during playback.

#include "EngineCore/animation/json/rapidjsonConfig.h"
#include "EngineCore/motors/bone/soundAssetLookup.h"

#include <map>
#include <string>

struct soundAsset {
    // as the user typed it, untrimmed
    std::string name;
    // bare file name inside the project folder
    std::string fileName;
};

class soundAssetManager : public soundAssetLookup {
public:
    soundAssetManager();
    ~soundAssetManager() override = default;
    soundAssetManager(const soundAssetManager&) = delete;
    soundAssetManager& operator=(const soundAssetManager&) = delete;

    // Stored without a check; paths are the folder, "/", then the file name.
    void setProjectFolder(const std::string& folder) { projectFolder = folder; }
    const std::string& getProjectFolder() const { return projectFolder; }

    // Forgets every sound and the project folder: called when a project is
    // created or opened, so one project's sounds never carry into the next.
    void clearSounds();

    // 1 + the largest id held (1 when none is above 0).
    int nextSoundId() const;
    bool hasSoundName(const std::string& name) const;

    // Copies the file into the project folder under the next id and adds the
    // entry. False, with nothing added, when there is no project folder, the
    // name is taken or blank, or the copy failed (printed).
    bool importSound(const std::string& name, const std::string& sourcePath);
    // False when the new name is taken or blank, or no entry has the old name.
    // The file keeps its name.
    bool renameSound(const std::string& oldName, const std::string& newName);
    // Removes the first entry of the name and its file. False when there is no
    // project folder or no entry of the name.
    bool deleteSound(const std::string& name);
    // Drops every entry whose file is not in the project folder (files are not
    // touched); nothing without a project folder.
    void removeMissingFiles();

    // The id of the first entry (ascending id) of the name, -1 when none.
    int getSoundId(const std::string& name) const;
    std::string getSoundFile(int id, bool fullPath) const override;

    // Replaces the table by the file's "sounds". A missing file or a document
    // without "sounds" keeps the table; so does text that is not JSON, a root
    // that is not an object or a "sounds" that is not an object, each with a
    // printed error. Entries whose id is not in [1, INT_MAX), or whose
    // "name" or "filename" is not a string, or whose "filename" is not a plain
    // file name (no folder part, not "." or "..") are skipped with a warning:
    // a crafted list must not reach files outside the project folder.
    void readSounds(const std::string& path);
    // Writes the table through a temporary file, or deletes the file when the
    // table is empty. False (printed) when the file could not be written.
    bool writeSounds(const std::string& path);

    // The table in ascending id order; the sound window lists it directly.
    const std::map<int, soundAsset>& getSounds() const { return sounds; }

    // "vellix_sound_" + id + ".wav"
    static std::string soundFileNameForId(int id);
    // True for a non-empty name with no folder separator or NUL that is not
    // "." or "..": the only file names the manager joins to its folder.
    static bool isPlainFileName(const std::string& fileName);

private:
    std::string pathInFolder(const std::string& fileName) const { return projectFolder + "/" + fileName; }
    std::map<int, soundAsset>::iterator findByName(const std::string& name);

    std::map<int, soundAsset> sounds;
    // kept between calls: readSounds parses into it, writeSounds builds it
    rapidjson::Document document;
    std::string projectFolder;
};

#pragma once
// The game runtime's sound engine: short effects decoded once into buffers and
// played on a fixed pool of sources, and one streamed music track at a time,
// with an effects volume and a music volume that can be kept in the settings
// store. A machine without an audio device decodes and logs as usual and
// plays nothing.
//
// No locks: calls must come from one thread at a time.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class audioFileHandle;
class gameAudioDevice;
class gameAudioStream;
class settingsStore;

class SoundManager {
public:
    // Nothing opened: effects volume 1, music volume 0.5.
    SoundManager();
    // releaseOpenAL when the device is open, then the music player goes.
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    static constexpr int kSourceCount = 30;

    // Opens the default device and makes the pool of kSourceCount sources;
    // without a device there is no context and no source.
    void initOpenAL();
    // Decodes the resource <name>.<type> into the key's buffer, in the file's
    // own channel count and rate; sampleRate names the rate the set was made
    // for and is not imposed on the data.
    void loadSoundWithKey(int key, const std::string& name, const std::string& type, int sampleRate);
    void loadMusicWithKey(int key, const std::string& name, const std::string& type);
    // Plays the key's buffer on a free source of [firstIndex, lastIndex]
    // (indices into the pool, clamped to it); nothing when none is free.
    virtual void playSound(int key, int firstIndex, int lastIndex, float gain, float pitch);
    // The first source of the clamped index range not playing.
    bool findFreeSource(int firstIndex, int lastIndex, uint32_t& source);
    void removeFinishedSounds();
    // The playing list as last refreshed (by playSound), not the device.
    bool isSoundPlaying(int key) const;
    void stopSound(int key);
    // keep: a running track of the same key goes on. loopCount: further runs
    // after the first, negative without end.
    void playMusic(int key, bool keep, int loopCount);
    // Stops the music; the player stays and plays again from where it stopped.
    void stopMusic();
    void saveSettings();
    void loadSettings();
    // Null (with a printed line) when the file cannot be opened.
    std::unique_ptr<audioFileHandle> openAudioFile(const std::string& path);
    int64_t getAudioDataByteCount(const audioFileHandle* file) const;
    void releaseOpenAL();

    // The store saveSettings and loadSettings use; the process-wide one
    // unless set. Not owned.
    void setSettingsStore(settingsStore* store) { settings = store; }

    bool hasDevice() const { return device != nullptr; }
    gameAudioDevice* getDevice() { return device.get(); }
    const std::vector<uint32_t>& getSources() const { return sources; }
    // 0 when the key has no buffer.
    uint32_t getBuffer(int key) const;
    // Empty when the key has no music file.
    std::string getMusicFile(int key) const;
    const std::list<std::pair<uint32_t, int>>& getPlayingList() const { return playing; }
    gameAudioStream* getMusicPlayer() { return musicPlayer.get(); }
    int getCurrentMusicKey() const { return currentMusicKey; }

    float effectsVolume = 1.f;
    float musicVolume = 0.5f;

protected:
    // The device with its context; null until initOpenAL succeeds and again
    // after releaseOpenAL.
    std::unique_ptr<gameAudioDevice> device;
    std::vector<uint32_t> sources;
    // (source, key), newest first
    std::list<std::pair<uint32_t, int>> playing;
    std::unordered_map<int, uint32_t> buffers;
    std::unordered_map<int, std::string> musicFiles;
    std::unique_ptr<gameAudioStream> musicPlayer;
    // Names no music until the first playMusic.
    int currentMusicKey = -1;
    settingsStore* settings = nullptr;
};

// Selects the sound set GameSoundManager loads; 3 to 11 name a set, any
// other value loads nothing.
extern int gameSoundSetSelector;

// The process-wide sound manager of the game runtime, built on first use with
// effects volume 0.35 and music volume 0.5.
class GameSoundManager : public SoundManager {
public:
    static GameSoundManager* getInstance();
    // The next getInstance builds a new one.
    static void destroyInstance();

    void loadGameSounds();

private:
    GameSoundManager();
};

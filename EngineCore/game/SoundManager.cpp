/*
 * Turns effect resources into device buffers and music resources into remembered paths, both keyed
 * by int, and plays them. loadSoundWithKey decodes a file to 16-bit PCM and fills one buffer per
 * key. playSound attaches a key's buffer to the first idle source in an index range and records
 * the (source, key) pair in the playing list; removeFinishedSounds prunes that list, and
 * isSoundPlaying and stopSound read it. initOpenAL must run before loading for buffers to exist,
 * since loads without a device keep the key with buffer 0. GameSoundManager, at the end, is the
 * singleton that opens the device and loads the set chosen by gameSoundSetSelector.
 */
#include "EngineCore/game/SoundManager.h"

#include "EngineCore/game/settingsStore.h"
#include "platform/image/platformFiles.h"
#include "platform/sound/gameAudio.h"

#include <cstdio>
#include <iostream>

namespace {

// Settings keys for the two volumes. saveSettings and loadSettings must agree on them, and
// changing a key leaves values saved under the old one unread.
const char* const effectsVolumeKey = "SOUND_EFFECTS_SERIALIZE_VOLUME";
const char* const musicVolumeKey = "MUSIC_SERIALIZE_VOLUME";

// Decodes the file into 16-bit samples, printing the failed step.
bool getOpenALAudioData(const std::string& path, pcm16Sound& sound)
{
    // Decoding either succeeds or names the stage that failed. Each failing stage prints its error
    // code and returns false, so loadSoundWithKey only has to check the result.
    const pcmDecodeResult result = decodePcm16(path, sound);
    switch (result.failed) {
    case pcmDecodeStage::done:
        break;
    case pcmDecodeStage::open:
        printf("getOpenALAudioData: ExtAudioFileOpenURL FAILED, Error = %ld\n", result.error);
        return false;
    case pcmDecodeStage::dataFormat:
        printf("getOpenALAudioData: ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = "
               "%ld\n",
               result.error);
        return false;
    case pcmDecodeStage::length:
        printf("getOpenALAudioData: ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = "
               "%ld\n",
               result.error);
        return false;
    case pcmDecodeStage::read:
        printf("getOpenALAudioData: ExtAudioFileRead FAILED, Error = %ld\n", result.error);
        return false;
    }
    // Only mono and stereo pass. The samples are cleared so a rejected file leaves no decoded data
    // in the caller's sound.
    if (sound.channels > 2) {
        printf("getOpenALAudioData - Unsupported Format, channel count is greater than stereo\n");
        sound.samples.clear();
        return false;
    }
    return true;
}

} // namespace

SoundManager::SoundManager()
{
    // With a maximum load factor of 1, reserving 193 buckets lets at least 193 keys go in without
    // a rehash.
    buffers.max_load_factor(1.f);
    buffers.rehash(193);
    musicFiles.max_load_factor(1.f);
    musicFiles.rehash(193);
}

SoundManager::~SoundManager()
{
    // Sources and buffers are deleted through the device before it is reset; the music player is
    // released last.
    if (device) {
        releaseOpenAL();
    }
    if (musicPlayer) {
        printf("Releasing music player.\n");
        musicPlayer.reset();
    }
}

void SoundManager::initOpenAL()
{
    if (device) {
        return;  // already open: the pool stays as it is
    }
    device = gameAudioDevice::openDefault();
    if (!device) {
        return;
    }
    // Requests up to kSourceCount (30) sources. A returned id of 0 ends the loop, so the pool can
    // be smaller than 30, and findFreeSource clamps to its real size.
    for (int i = 0; i < kSourceCount; ++i) {
        const uint32_t source = device->generateSource();
        if (source == 0) {
            break;
        }
        printf("Initializing sound source: %d\n", static_cast<int>(source));
        sources.push_back(source);
    }
}

// sampleRate is not read here. Decoding comes before the device check, so an unreadable file
// leaves the key as it was, device or not.
void SoundManager::loadSoundWithKey(int key, const std::string& name, const std::string& type, int sampleRate)
{
    printf("SoundManager::loadSoundWithKey: %s\n", name.c_str());
    const std::string path = getResourcePathString(name, type);
    pcm16Sound sound;
    // a resource that is not there fails at the open step
    if (!getOpenALAudioData(path, sound)) {
        printf("ERROR SoundEngine: Cannot load sound: %s\n", name.c_str());
        return;
    }
    if (!device) {
        // Decoded and kept under the key without a buffer: finds no source.
        buffers[key] = 0;
    } else {
        const uint32_t buffer = device->generateBuffer();
        // A failed generate or fill deletes any buffer just made and returns, so the key keeps its
        // earlier buffer, if it had one.
        if (buffer == 0 || !device->fillBuffer(buffer, sound)) {
            if (buffer != 0) {
                device->deleteBuffer(buffer);
            }
            printf("ERROR SoundEngine: Cannot load sound: %s\n", name.c_str());
            return;
        }
        // Reloading a key deletes its previous buffer only after the new one is filled, so the map
        // holds one buffer per key.
        auto it = buffers.find(key);
        if (it != buffers.end()) {
            device->deleteBuffer(it->second);
            it->second = buffer;
        } else {
            buffers.emplace(key, buffer);
        }
    }
    printf("Loaded sound: %s\n", name.c_str());
}

void SoundManager::loadMusicWithKey(int key, const std::string& name, const std::string& type)
{
    // An empty path is taken as a missing resource. A found one overwrites any path already under
    // the key, and nothing is opened until playMusic.
    const std::string path = getResourcePathString(name, type);
    if (path.empty()) {
        std::cout << "SoundManager::loadMusicWithKey() - Warning. " << name << " not found." << std::endl;
        return;
    }
    musicFiles[key] = path;
}

// Example with a pool of 30: (0, 27) searches indices 0 to 27, and (-1, 40) becomes 0 to 29. With
// a pool of 20, (0, 27) becomes 0 to 19. If firstIndex still exceeds lastIndex after clamping,
// nothing is searched and the result is false; source is written only on success.
bool SoundManager::findFreeSource(int firstIndex, int lastIndex, uint32_t& source)
{
    const int n = static_cast<int>(sources.size());
    if (n == 0 || !device) {
        return false;
    }
    if (firstIndex < 0 || firstIndex > n - 1) {
        firstIndex = 0;
    }
    if (lastIndex < 0 || lastIndex > n - 1) {
        lastIndex = n - 1;
    }
    for (int i = firstIndex; i <= lastIndex; ++i) {
        if (!device->isSourcePlaying(sources[static_cast<size_t>(i)])) {
            source = sources[static_cast<size_t>(i)];
            return true;
        }
    }
    return false;
}

void SoundManager::playSound(int key, int firstIndex, int lastIndex, float gain, float pitch)
{
    // Key 0 is the no-sound key and is ignored silently; an unknown key is logged.
    if (key == 0) {
        return;
    }
    auto it = buffers.find(key);
    if (it == buffers.end()) {
        std::cout << "Invalid sound key " << key << std::endl;
        return;
    }
    // Pruning first drops entries whose sources have finished, so the list does not grow with
    // every play and isSoundPlaying sees current data after this call.
    removeFinishedSounds();
    uint32_t source = 0;
    if (!findFreeSource(firstIndex, lastIndex, source)) {
        return;
    }
    playing.emplace_front(source, key);
    // The source is first detached from whatever buffer it last played, then given this key's. A
    // key loaded without a device maps to buffer 0 but never reaches here, since findFreeSource
    // fails without a device.
    device->attachBuffer(source, 0);
    device->attachBuffer(source, it->second);
    device->setPitch(source, pitch);
    // Gain is scaled by effectsVolume: gain 1 under GameSoundManager's 0.35 gives 0.35, and gain 2
    // gives 0.7.
    device->setGain(source, gain * effectsVolume);
    device->setLooping(source, false);
    device->play(source);
}

void SoundManager::removeFinishedSounds()
{
    // Without a device nothing can be playing, so the whole list is dropped.
    if (!device) {
        playing.clear();
        return;
    }
    playing.remove_if([this](const std::pair<uint32_t, int>& entry) { return !device->isSourcePlaying(entry.first); });
}

bool SoundManager::isSoundPlaying(int key) const
{
    // A match stays true until a later playSound or removeFinishedSounds prunes the entry, even
    // after the device has finished that source.
    for (const auto& entry : playing) {
        if (entry.second == key) {
            return true;
        }
    }
    return false;
}

void SoundManager::stopSound(int key)
{
    if (!device) {
        return;
    }
    // Only entries of the key whose sources are still playing are stopped and removed. Finished
    // entries of the key stay until the next prune, and without a device nothing happens.
    playing.remove_if([this, key](const std::pair<uint32_t, int>& entry) {
        if (entry.second != key || !device->isSourcePlaying(entry.first)) {
            return false;
        }
        device->stop(entry.first);
        return true;
    });
}

void SoundManager::playMusic(int key, bool keep, int loopCount)
{
    // The lookup comes first, so an unknown key is logged and leaves the current track and
    // currentMusicKey alone.
    auto it = musicFiles.find(key);
    if (it == musicFiles.end()) {
        std::cout << "Invalid sound key " << key << std::endl;
        return;
    }
    // keep compares keys only. After stopMusic the key is still current, so keep with that key
    // leaves the track stopped.
    if (keep && key == currentMusicKey) {
        return;
    }
    // The old stream is destroyed before the new one opens, so at most one track exists. Without a
    // device, or when opening fails, the player stays null.
    musicPlayer.reset();
    if (device) {
        musicPlayer = device->openStream(it->second);
    }
    if (musicPlayer) {
        musicPlayer->setNumberOfLoops(loopCount);
        musicPlayer->play();
        musicPlayer->setVolume(musicVolume);
    }
    // Recorded even when no stream opened.
    currentMusicKey = key;
}

void SoundManager::stopMusic()
{
    if (musicPlayer) {
        musicPlayer->stop();
    }
}

void SoundManager::saveSettings()
{
    // Both volumes are written before synchronize is called once.
    settingsStore& store = settings ? *settings : processSettings();
    store.writeFloat(effectsVolumeKey, effectsVolume);
    store.writeFloat(musicVolumeKey, musicVolume);
    store.synchronize();
}

void SoundManager::loadSettings()
{
    settingsStore& store = settings ? *settings : processSettings();
    // A missing value keeps the current volume. A loaded music volume is only stored, so a track
    // already playing keeps its volume until the next playMusic.
    if (auto value = store.readFloat(effectsVolumeKey)) {
        effectsVolume = *value;
        std::cout << "SoundManager::loadSettings() - Loading Sound Effects volume of: " << effectsVolume << std::endl;
    } else {
        std::cout << "SoundManager::loadSettings() - No SoundEffects volume found, using default." << std::endl;
    }
    if (auto value = store.readFloat(musicVolumeKey)) {
        musicVolume = *value;
        std::cout << "SoundManager::loadSettings() - Loading Music volume of: " << musicVolume << std::endl;
    } else {
        std::cout << "SoundManager::loadSettings() - No Music volume found, using default." << std::endl;
    }
}

std::unique_ptr<audioFileHandle> SoundManager::openAudioFile(const std::string& path)
{
    auto file = audioFileHandle::open(path);
    if (!file) {
        std::cout << "ERROR SoundEngine: Cannot open file: " << path << std::endl;
    }
    return file;
}

int64_t SoundManager::getAudioDataByteCount(const audioFileHandle* file) const
{
    // A null file counts as zero bytes.
    return file ? file->dataByteCount() : 0;
}

void SoundManager::releaseOpenAL()
{
    // Sources are deleted before buffers. Buffer-0 entries, from sounds loaded without a device,
    // are skipped.
    if (device) {
        for (uint32_t source : sources) {
            printf("Deleting sound source: %d\n", static_cast<int>(source));
            device->deleteSource(source);
        }
        for (const auto& entry : buffers) {
            if (entry.second == 0) {
                continue;
            }
            printf("Deleting sound buffer: %d\n", static_cast<int>(entry.second));
            device->deleteBuffer(entry.second);
        }
    }
    // The containers are cleared even without a device, so every loaded key is forgotten and must
    // be reloaded after a new initOpenAL. musicFiles and the music player are kept.
    sources.clear();
    buffers.clear();
    playing.clear();
    // A music stream keeps the context open until it ends.
    device.reset();
}

uint32_t SoundManager::getBuffer(int key) const
{
    auto it = buffers.find(key);
    return it == buffers.end() ? 0 : it->second;
}

std::string SoundManager::getMusicFile(int key) const
{
    auto it = musicFiles.find(key);
    return it == musicFiles.end() ? std::string() : it->second;
}

// ---- The game runtime's sound manager ---------------------------------------------------

int gameSoundSetSelector = 9;

namespace {

// One effect of a set; rate is passed to loadSoundWithKey as sampleRate.
struct effectEntry {
    int key;
    const char* name;
    int rate;  // Hz
};

struct musicEntry {
    int key;
    const char* name;
};

// A game's sounds, picked when selector equals gameSoundSetSelector. Keys repeat between sets
// because only the matching set is loaded.
struct soundSet {
    int selector;
    const char* game;
    std::vector<effectEntry> effects;
    std::vector<musicEntry> music;
};

// The sample games' sets: effects are "caf" resources, music "mp3" ones.
const std::vector<soundSet>& soundSets()
{
    // Built once, on the first call. Effect keys are 1 to 3 and the music key is 20, except for
    // selector 9, which has no effects and music keys 25 to 34.
    static const std::vector<soundSet> sets = {
        {3, "Rope Swing", {{1, "swing_whoosh", 22050}, {2, "swing_grab", 22050}, {3, "swing_fall", 11025}},
         {{20, "swing_theme"}}},
        {4, "Bubble Pop", {{1, "bubble_pop", 44100}, {2, "bubble_merge", 22050}}, {{20, "bubble_theme"}}},
        {5, "Block Drop", {{1, "block_land", 22050}, {2, "block_break", 22050}, {3, "block_clear", 44100}},
         {{20, "block_theme"}}},
        {6, "Sky Glider", {{1, "glider_wind", 11025}, {2, "glider_ring", 44100}}, {{20, "glider_theme"}}},
        {7, "Lantern Walk", {{1, "lantern_step", 22050}, {2, "lantern_light", 22050}}, {{20, "lantern_theme"}}},
        {8, "Pebble Toss", {{1, "pebble_throw", 22050}, {2, "pebble_splash", 44100}}, {{20, "pebble_theme"}}},
        {9,
         "Puppet Theatre",
         {},
         {{25, "theatre_music_01"},
          {26, "theatre_music_02"},
          {27, "theatre_music_03"},
          {28, "theatre_music_04"},
          {29, "theatre_music_05"},
          {30, "theatre_music_06"},
          {31, "theatre_music_07"},
          {32, "theatre_music_08"},
          {33, "theatre_music_09"},
          {34, "theatre_music_10"}}},
        {10, "Kite Flyer", {{1, "kite_gust", 11025}, {2, "kite_snap", 22050}}, {{20, "kite_theme"}}},
        {11, "Cloud Hopper", {{1, "hopper_jump", 22050}, {2, "hopper_land", 22050}}, {{20, "hopper_theme"}}},
    };
    return sets;
}

// Null until the first getInstance and again after destroyInstance.
GameSoundManager* gameSoundInstance = nullptr;

} // namespace

GameSoundManager* GameSoundManager::getInstance()
{
    // Built on first use; getInstance and destroyInstance take no lock.
    if (!gameSoundInstance) {
        gameSoundInstance = new GameSoundManager();
    }
    return gameSoundInstance;
}

void GameSoundManager::destroyInstance()
{
    // Deleting runs the destructors, which release the device's sources and buffers; deleting a
    // null pointer does nothing.
    delete gameSoundInstance;
    gameSoundInstance = nullptr;
}

GameSoundManager::GameSoundManager()
{
    printf("Initializing Game Sound Manager\n");
    // The device opens before loadGameSounds so the loads get real buffers.
    initOpenAL();
    musicVolume = 0.5f;
    if (musicPlayer) {
        musicPlayer->setVolume(musicVolume);
    }
    effectsVolume = 0.35f;
    // The set loaded is the one gameSoundSetSelector names at construction time.
    loadGameSounds();
}

void GameSoundManager::loadGameSounds()
{
    // Every set whose selector matches is loaded; with the table as it is, that is at most one. A
    // later call decodes the effects again, replacing each key's buffer.
    for (const soundSet& set : soundSets()) {
        if (set.selector != gameSoundSetSelector) {
            continue;
        }
        printf("GameSoundManager::loadGameSounds() - Loading sounds of: %s\n", set.game);
        for (const effectEntry& effect : set.effects) {
            loadSoundWithKey(effect.key, effect.name, "caf", effect.rate);
        }
        for (const musicEntry& music : set.music) {
            loadMusicWithKey(music.key, music.name, "mp3");
        }
    }
}

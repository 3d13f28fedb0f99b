/*
 * Tests SoundManager and the GameSoundManager singleton against WAV tones that the fixture writes
 * with libsndfile into a per-process temp folder. SetUp points VX_RESOURCE_DIR at that folder and
 * sets gameSoundSetSelector to 0 before any test loads sounds by name; TearDown destroys the
 * singleton and restores the selector, the variable and the disk. Most tests need an opened device
 * and skip without one, while the settings test and the no-device test run everywhere. Buffers are
 * looked up by the integer key passed to loadSoundWithKey, and the playing list pairs a source
 * with the key it plays.
 */
#include "EngineCore/game/GameSoundComponent.h"
#include "EngineCore/game/SoundManager.h"
#include "EngineCore/game/settingsStore.h"
#include "platform/sound/gameAudio.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A sine tone of the given length written with libsndfile as 16-bit WAV.
void writeTone(const fs::path& path, int channels, int rate, double seconds)
{
    // Zero-initialised because a libsndfile write open reads channels, samplerate and format from
    // this struct.
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT inside this void helper returns from the helper only, after recording the failure
    // on the running test.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Truncates: 22050 Hz for 0.05 s gives 1102.5, so 1102 frames, the figure the looping-music
    // test multiplies by three.
    const int frames = static_cast<int>(rate * seconds);
    // Interleaved samples, so the vector holds frames * channels shorts.
    std::vector<short> samples(static_cast<size_t>(frames * channels));
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Every channel of frame f gets the same 440 Hz sample at amplitude 8000, stored at f
            // * channels + c.
            samples[static_cast<size_t>(f * channels + c)] =
                static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * f / rate));
        }
    }
    // sf_writef_short counts frames, not samples, so it writes every channel of each frame.
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

// Sound resources made by the test in their own resource folder.
class soundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered so TearDown can put the caller's resource folder back.
        if (const char* old = std::getenv("VX_RESOURCE_DIR")) {
            previousResources = old;
        }
        // The process id keeps parallel test processes from sharing one folder.
        dir = fs::temp_directory_path() / ("vx_game_sound_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Four tones: mono and stereo files at different rates for the format test, a four-channel
        // file for the unsupported-format error, and a 0.05 s stereo file for music.
        writeTone(dir / "tone_mono.wav", 1, 22050, 3.0);
        writeTone(dir / "tone_stereo.wav", 2, 44100, 3.0);
        writeTone(dir / "tone_quad.wav", 4, 22050, 0.1);
        writeTone(dir / "short_music.wav", 2, 22050, 0.05);
        // The last argument 1 overwrites any value already set.
        setenv("VX_RESOURCE_DIR", dir.c_str(), 1);
        gameSoundSetSelector = 0;  // no sample set: the tests load their own
    }
    void TearDown() override
    {
        // Dropping the singleton matters because the volume test changes its volumes to 0.8 and
        // 0.25, while the cue test expects the defaults 0.35 and 0.5.
        GameSoundManager::destroyInstance();
        gameSoundSetSelector = 9;
        // An empty saved string stands for no previous variable, so it is removed instead of being
        // set to empty.
        if (previousResources.empty()) {
            unsetenv("VX_RESOURCE_DIR");
        } else {
            setenv("VX_RESOURCE_DIR", previousResources.c_str(), 1);
        }
        fs::remove_all(dir);
    }

    // Opens the device or skips: a machine without audio plays nothing.
    void openOrSkip(SoundManager& manager)
    {
        manager.initOpenAL();
        // hasDevice is false when initOpenAL could not open the audio device.
        if (!manager.hasDevice()) {
            GTEST_SKIP() << "no audio device";
        }
    }

    fs::path dir;
    std::string previousResources;
};

TEST_F(soundManagerTest, EachFileIsSubmittedInItsOwnChannelCountAndRate)
{
    SoundManager manager;
    openOrSkip(manager);
    // Opening the device fills the source pool to kSourceCount.
    ASSERT_EQ(manager.getSources().size(), size_t(SoundManager::kSourceCount));
    // The rate the caller names does not stretch the data: a mono file at
    // 22050 Hz must not be played as stereo or at 44100 Hz.
    manager.loadSoundWithKey(1, "tone_mono", "wav", 44100);
    // 11025 differs from the file's 44100 Hz, the rate the buffer is expected to carry.
    manager.loadSoundWithKey(2, "tone_stereo", "wav", 11025);
    ASSERT_NE(manager.getBuffer(1), 0u);
    ASSERT_NE(manager.getBuffer(2), 0u);

    // getBufferFormat reads back what the device was given, so the checks see the submitted data,
    // not the requested rate.
    const audioBufferFormat mono = manager.getDevice()->getBufferFormat(manager.getBuffer(1));
    EXPECT_EQ(mono.channels, 1);
    EXPECT_EQ(mono.rate, 22050);
    EXPECT_EQ(mono.bits, 16);
    const audioBufferFormat stereo = manager.getDevice()->getBufferFormat(manager.getBuffer(2));
    EXPECT_EQ(stereo.channels, 2);
    EXPECT_EQ(stereo.rate, 44100);
    EXPECT_EQ(stereo.bits, 16);
}

TEST_F(soundManagerTest, LoadFailuresPrintTheirStepAndLeaveTheKeyEmpty)
{
    SoundManager manager;
    openOrSkip(manager);
    struct failCase {
        const char* name;
        const char* message;
    };
    const failCase cases[] = {
        {"no_such_sound", "getOpenALAudioData: ExtAudioFileOpenURL FAILED"},
        {"tone_quad", "getOpenALAudioData - Unsupported Format, channel count is greater than stereo"},
    };
    // Each failure case uses its own key, 10 and then 11, so one case cannot see a buffer left by
    // the other.
    int key = 10;
    for (const failCase& c : cases) {
        testing::internal::CaptureStdout();
        manager.loadSoundWithKey(key, c.name, "wav", 22050);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find(std::string("ERROR SoundEngine: Cannot load sound: ") + c.name), std::string::npos);
        // A failed load leaves buffer 0 under the key.
        EXPECT_EQ(manager.getBuffer(key), 0u);
        testing::internal::CaptureStdout();
        // Playing a key with no buffer prints only the invalid-key line.
        manager.playSound(key, 0, 29, 1.f, 1.f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid sound key " + std::to_string(key) + "\n");
        ++key;
    }
}

TEST_F(soundManagerTest, SourceIndicesAreClampedToThePool)
{
    SoundManager manager;
    openOrSkip(manager);
    manager.loadSoundWithKey(1, "tone_mono", "wav", 22050);
    const std::vector<uint32_t>& sources = manager.getSources();
    // n is the pool size that the range cases clamp against.
    const int n = static_cast<int>(sources.size());

    uint32_t found = 0;
    // every source busy with a three-second tone
    for (int i = 0; i < n; ++i) {
        // First and last index both i, so play i lands on source i.
        manager.playSound(1, i, i, 1.f, 1.f);
    }
    ASSERT_EQ(manager.getPlayingList().size(), size_t(n));
    // Even the widest range, -1 to 100, finds nothing while every source is busy.
    EXPECT_FALSE(manager.findFreeSource(-1, 100, found));

    // Only the two ends of the pool are freed, so each range case finds one of them or nothing.
    manager.getDevice()->stop(sources[0]);
    manager.getDevice()->stop(sources[size_t(n - 1)]);
    struct rangeCase {
        int first, last;
        bool found;
        uint32_t source;
    };
    const rangeCase cases[] = {
        {-1, 3, true, sources[0]},                  // first below the pool: index 0
        {n, 3, true, sources[0]},                   // first past the pool: index 0
        {5, -1, true, sources[size_t(n - 1)]},      // last below the pool: the last source
        {5, n + 7, true, sources[size_t(n - 1)]},   // last past the pool: the last source
        {5, 3, false, 0},                           // last before first: none
        {1, n - 2, false, 0},                       // only busy sources in range
    };
    for (const rangeCase& c : cases) {
        // Reset so a stale value from the previous case cannot pass the check.
        found = 0;
        EXPECT_EQ(manager.findFreeSource(c.first, c.last, found), c.found) << c.first << ".." << c.last;
        if (c.found) {
            EXPECT_EQ(found, c.source) << c.first << ".." << c.last;
        }
    }
}

TEST_F(soundManagerTest, PlayingListKeepsEndedSoundsUntilTheNextPlay)
{
    SoundManager manager;
    openOrSkip(manager);
    manager.loadSoundWithKey(1, "tone_mono", "wav", 22050);
    manager.loadSoundWithKey(2, "tone_stereo", "wav", 44100);
    // Both tones last three seconds, so both are still playing at the checks below.
    manager.playSound(1, 0, 29, 1.f, 1.f);
    manager.playSound(2, 0, 29, 1.f, 1.f);
    ASSERT_EQ(manager.getPlayingList().size(), 2u);
    // Each entry holds source in first and key in second; the second play sits at the front.
    EXPECT_EQ(manager.getPlayingList().front().second, 2);  // newest first

    manager.stopSound(1);
    EXPECT_FALSE(manager.isSoundPlaying(1));
    EXPECT_TRUE(manager.isSoundPlaying(2));

    // Stopped behind the manager's back: still listed until a play refreshes.
    manager.getDevice()->stop(manager.getPlayingList().front().first);
    EXPECT_TRUE(manager.isSoundPlaying(2));
    // A new play refreshes the list, dropping key 2 whose source the device already stopped.
    manager.playSound(1, 0, 29, 1.f, 1.f);
    EXPECT_FALSE(manager.isSoundPlaying(2));
    EXPECT_TRUE(manager.isSoundPlaying(1));
}

TEST_F(soundManagerTest, CuesSkipKeyZeroFullChanceAndOverlapAndNeverUseTheLastTwoSources)
{
    GameSoundManager* game = GameSoundManager::getInstance();
    // The defaults are checked before the device check, so they are tested on machines without
    // audio too.
    EXPECT_FLOAT_EQ(game->effectsVolume, 0.35f);
    EXPECT_FLOAT_EQ(game->musicVolume, 0.5f);
    if (!game->hasDevice()) {
        GTEST_SKIP() << "no audio device";
    }
    game->loadSoundWithKey(1, "tone_mono", "wav", 22050);

    // A default-built component has key 0 and starts nothing.
    GameSoundComponent silent;
    silent.play();
    // With 100 as its second argument, 200 plays start nothing.
    GameSoundComponent never(1, 100, false, 1.f, 1.f);
    for (int i = 0; i < 200; ++i) {
        never.play();
    }
    EXPECT_TRUE(game->getPlayingList().empty());

    // With the third argument true, the second play adds nothing while the first still runs.
    GameSoundComponent once(1, 0, true, 1.f, 1.f);
    once.play();
    once.play();
    EXPECT_EQ(game->getPlayingList().size(), 1u);

    GameSoundComponent always(1, 0, false, 0.5f, 1.f);
    for (int i = 0; i < 40; ++i) {
        testing::internal::CaptureStdout();
        always.play();
        // Cues that find no source print nothing.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // 28 sources for cues, the remaining plays found none
    ASSERT_EQ(game->getPlayingList().size(), 28u);
    const std::vector<uint32_t>& sources = game->getSources();
    for (const auto& entry : game->getPlayingList()) {
        EXPECT_NE(entry.first, sources[28]);
        EXPECT_NE(entry.first, sources[29]);
    }
}

TEST_F(soundManagerTest, VolumesRoundTripThroughTheSettingsStore)
{
    // The memory store starts empty, so loadSettings falls back to the defaults and says so.
    memorySettingsStore store;
    GameSoundManager* game = GameSoundManager::getInstance();
    game->setSettingsStore(&store);
    testing::internal::CaptureStdout();
    game->loadSettings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "SoundManager::loadSettings() - No SoundEffects volume found, using default.\n"
              "SoundManager::loadSettings() - No Music volume found, using default.\n");
    EXPECT_FLOAT_EQ(game->effectsVolume, 0.35f);
    EXPECT_FLOAT_EQ(game->musicVolume, 0.5f);

    game->effectsVolume = 0.8f;
    game->musicVolume = 0.25f;
    game->saveSettings();
    // Exact equality holds because the stored floats come back unchanged.
    EXPECT_EQ(store.readFloat("SOUND_EFFECTS_SERIALIZE_VOLUME"), 0.8f);
    EXPECT_EQ(store.readFloat("MUSIC_SERIALIZE_VOLUME"), 0.25f);

    // A plain SoundManager reading the same store shows both classes use the same setting names.
    SoundManager other;
    other.setSettingsStore(&store);
    testing::internal::CaptureStdout();
    other.loadSettings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "SoundManager::loadSettings() - Loading Sound Effects volume of: 0.8\n"
              "SoundManager::loadSettings() - Loading Music volume of: 0.25\n");
    EXPECT_FLOAT_EQ(other.effectsVolume, 0.8f);
    EXPECT_FLOAT_EQ(other.musicVolume, 0.25f);
}

TEST_F(soundManagerTest, MusicKeepsTheRunningTrackOnlyWithTheKeepFlag)
{
    SoundManager manager;
    openOrSkip(manager);
    testing::internal::CaptureStdout();
    // A missing track only warns; key 5 keeps no music.
    manager.loadMusicWithKey(5, "missing_track", "mp3");
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "SoundManager::loadMusicWithKey() - Warning. missing_track not found.\n"),
              std::string::npos);
    testing::internal::CaptureStdout();
    manager.playMusic(5, false, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid sound key 5\n");

    manager.loadMusicWithKey(6, "short_music", "wav");
    // Loops of -1 is expected back unchanged from getNumberOfLoops.
    manager.playMusic(6, true, -1);
    gameAudioStream* first = manager.getMusicPlayer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isPlaying());
    // 0.5 is the default music volume checked in the cue test.
    EXPECT_FLOAT_EQ(first->getVolume(), 0.5f);
    EXPECT_EQ(first->getNumberOfLoops(), -1);

    // With the keep flag the running stream stays: same pointer, even though the loop count
    // differs.
    manager.playMusic(6, true, 0);
    EXPECT_EQ(manager.getMusicPlayer(), first);
    // Without the flag the track is started again with loops 2; only the loop count is checked,
    // not the pointer.
    manager.playMusic(6, false, 2);
    ASSERT_NE(manager.getMusicPlayer(), nullptr);
    EXPECT_EQ(manager.getMusicPlayer()->getNumberOfLoops(), 2);

    manager.stopMusic();
    // stopMusic keeps the stream object, only stopping it.
    EXPECT_NE(manager.getMusicPlayer(), nullptr);
    EXPECT_FALSE(manager.getMusicPlayer()->isPlaying());
}

TEST_F(soundManagerTest, AShortTrackWithLoopsPlaysEveryRunAndStops)
{
    SoundManager manager;
    openOrSkip(manager);
    manager.loadMusicWithKey(6, "short_music", "wav");
    // Loops 2 means one run plus two repeats.
    manager.playMusic(6, false, 2);
    gameAudioStream* stream = manager.getMusicPlayer();
    ASSERT_NE(stream, nullptr);
    // Polls every 10 ms for at most 300 rounds, about three seconds.
    for (int i = 0; i < 300 && stream->isPlaying(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(stream->isPlaying());
    // three runs of the 1102-frame track
    EXPECT_EQ(stream->framesQueued(), 3 * 1102);
}

TEST_F(soundManagerTest, WithoutAnOpenDeviceEffectsDecodeButNeverPlay)
{
    SoundManager manager;  // initOpenAL never called: no device, no sources
    {
        vxtest::StdoutCapture out;
        // Decoding needs no device, so the file still loads and reports it.
        manager.loadSoundWithKey(1, "tone_mono", "wav", 22050);
        EXPECT_TRUE(out.contains("Loaded sound: tone_mono\n"));
    }
    uint32_t source = 0;
    // No sources exist, so even the full range 0 to 29 finds none.
    EXPECT_FALSE(manager.findFreeSource(0, 29, source));
    {
        vxtest::StdoutCapture out;
        manager.playSound(1, 0, 29, 1.f, 1.f);
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_TRUE(manager.getPlayingList().empty());
    // Stop and release calls are made with no device open.
    manager.stopSound(3);
    manager.stopMusic();
    manager.releaseOpenAL();
    EXPECT_FALSE(manager.hasDevice());
    EXPECT_TRUE(manager.getSources().empty());
}

} // namespace

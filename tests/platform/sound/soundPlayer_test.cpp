/*
 * Exercises the sound file player on OpenAL Soft with sine-tone WAV files that libsndfile writes
 * into temporary folders. Each test checks the player through its playing count, its idle wait,
 * its stdout messages, and in one case the samples that the wave-writer device recorded. Tests
 * that need a device call requireNullDeviceWhenConfigured first and then return themselves if
 * there is still no device. The environment variables ALSOFT_DRIVERS, ALSOFT_CONF and
 * VX_WAVE_TEST_DIR choose the backend and link the death test's child to its parent.
 * defaultSoundPlayer() is shared by the whole process.
 */
#include "platform/sound/soundPlayer.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <AL/al.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A mono 16-bit WAV of a sine tone, written with libsndfile.
bool writeToneWav(const std::string& path, float seconds, float amplitude, int channels = 1)
{
    // sf_open in write mode takes the sample rate, channel count and format from this struct, so
    // every other field must start at zero.
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        return false;
    }
    // The frame count is truncated, so 0.3 s at 22050 Hz gives 6615 frames. The buffer holds
    // frames times channels interleaved samples.
    const int frames = static_cast<int>(seconds * info.samplerate);
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Frame i of channel c sits at i*channels+c, so frame 3 of a stereo file fills slots 6
            // and 7. Every channel gets the same tone.
            samples[static_cast<size_t>(i * channels + c)] =
                amplitude * std::sin(2.f * 3.14159265f * 440.f * static_cast<float>(i) / info.samplerate);
        }
    }
    // sf_writef_float counts frames, not samples, so any short write makes the result false. The
    // file is closed in either case.
    bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

// With the null backend selected, a missing device counts as a failure. Otherwise the test is
// skipped. Both ASSERT and GTEST_SKIP only leave this helper, which is why each caller checks
// hasDevice again and returns.
void requireNullDeviceWhenConfigured(soundFilePlayer& player)
{
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (drivers && std::string(drivers) == "null") {
        ASSERT_TRUE(player.hasDevice());
    } else if (!player.hasDevice()) {
        GTEST_SKIP() << "no audio device and ALSOFT_DRIVERS is not null";
    }
}

} // namespace

// Two mono plays and one stereo play overlap, so all three are counted at once. A count of zero
// after the idle wait shows that finished voices were reclaimed.
TEST(soundFilePlayer, OverlappingSoundsPlayTogetherAndAreReclaimedWhenDone)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(writeToneWav(dir.file("a.wav"), 0.3f, 0.5f));
    ASSERT_TRUE(writeToneWav(dir.file("b.wav"), 0.3f, 0.5f, 2));
    soundFilePlayer player;
    requireNullDeviceWhenConfigured(player);
    // This return is needed because a skip inside the helper does not end the test body.
    if (!player.hasDevice()) {
        return;
    }
    EXPECT_TRUE(player.play(dir.file("a.wav")));
    EXPECT_TRUE(player.play(dir.file("b.wav")));
    EXPECT_TRUE(player.play(dir.file("a.wav")));
    EXPECT_EQ(player.playingCount(), 3);
    EXPECT_TRUE(player.waitUntilIdle(10000));
    EXPECT_EQ(player.playingCount(), 0);
}

TEST(soundFilePlayer, UnreadableFilesPlayNothingAndSaySo)
{
    vxtest::TempDir dir;
    // Writes a few bytes that are not a loadable WAV, to sit beside a path that does not exist at
    // all.
    ASSERT_TRUE(vxtest::writeFile(dir.file("bad.wav"), "RIFF\x10\0\0\0WAVEjunk"));
    soundFilePlayer player;
    requireNullDeviceWhenConfigured(player);
    if (!player.hasDevice()) {
        return;
    }
    for (const char* name : {"missing.wav", "bad.wav"}) {
        // The capture is made fresh on each pass, so each file's error message is matched by
        // itself, with the full path in it.
        vxtest::StdoutCapture out;
        EXPECT_FALSE(player.play(dir.file(name))) << name;
        EXPECT_TRUE(out.contains("playSoundFile() - ERROR! Cannot load sound: " + dir.file(name))) << name;
    }
    EXPECT_EQ(player.playingCount(), 0);
}

TEST(soundFilePlayer, MissingAudioDeviceIsNotAFailureOfTheProgram)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(writeToneWav(dir.file("a.wav"), 0.1f, 0.5f));
    // Capturing starts before the player is built because the warning is printed during
    // construction.
    vxtest::StdoutCapture out;
    soundFilePlayer player("no such audio device");
    EXPECT_FALSE(player.hasDevice());
    EXPECT_FALSE(player.play(dir.file("a.wav")));
    EXPECT_EQ(player.playingCount(), 0);
    // With no device nothing can be playing, so an idle wait with a zero timeout still succeeds.
    EXPECT_TRUE(player.waitUntilIdle(0));
    EXPECT_TRUE(out.contains("soundFilePlayer() - WARNING! No audio device"));
}

TEST(playSoundFile, StartsTheSoundAndReturns)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(writeToneWav(dir.file("a.wav"), 0.2f, 0.5f));
    // This test uses the process-wide player through the free function playSoundFile. The count is
    // checked with GE because the shared player may still hold other sounds.
    requireNullDeviceWhenConfigured(defaultSoundPlayer());
    if (!defaultSoundPlayer().hasDevice()) {
        return;
    }
    EXPECT_TRUE(playSoundFile(dir.file("a.wav")));
    EXPECT_GE(defaultSoundPlayer().playingCount(), 1);
    EXPECT_TRUE(defaultSoundPlayer().waitUntilIdle(10000));
}

// The wave-writer device records what was mixed, so the samples can be checked.
// It runs in a fresh process: the audio library reads its configuration once.
TEST(soundFilePlayerDeathTest, MixedSamplesReachTheDevice)
{
    // The threadsafe style re-runs the test binary and enters this test from the start in the
    // child, so state the child needs must travel through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this body again from the start; it finds the
    // parent's folder through the environment.
    std::unique_ptr<vxtest::TempDir> ownDir;
    std::string base;
    // Only the parent creates and owns the TempDir, so only the parent deletes it. The child
    // reuses the parent's path.
    if (const char* inherited = std::getenv("VX_WAVE_TEST_DIR")) {
        base = inherited;
    } else {
        ownDir = std::make_unique<vxtest::TempDir>();
        base = ownDir->path();
        setenv("VX_WAVE_TEST_DIR", base.c_str(), 1);
    }
    const std::string wav = base + "/tone.wav";
    const std::string out = base + "/mixed.wav";
    const std::string conf = base + "/alsoft.conf";
    // Parent and child both run these lines and write the same two files to the same paths.
    ASSERT_TRUE(writeToneWav(wav, 0.3f, 0.5f));
    // The config file tells the wave backend where to write the mixed output.
    ASSERT_TRUE(vxtest::writeFile(conf, "[wave]\nfile = " + out + "\n"));
    // The variables are set only inside the child and before the player exists, because the
    // library reads its configuration once. The player sits in its own scope so its destructor
    // runs: std::exit does not destroy automatic objects. The exit code is 0 only if the device
    // opens, both plays start and the player goes idle.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "wave", 1);
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            int code = 1;
            {
                soundFilePlayer player;
                if (player.hasDevice() && player.play(wav) && player.play(wav) && player.waitUntilIdle(10000)) {
                    code = 0;
                }
            }
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");

    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << "the wave device wrote no file";
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    // Clearing the variable keeps a later run of this test in the same process from acting as a
    // child.
    unsetenv("VX_WAVE_TEST_DIR");
    // Only the peak absolute sample is checked, so the mixer may scale or clip the two summed
    // tones without failing the test.
    float peak = 0.f;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    // two copies of a 0.5 tone mixed together: clearly more than silence
    EXPECT_GT(peak, 0.2f);
}

TEST(soundFilePlayer, AFullVoiceTableCostsNoBuffers)
{
    vxtest::TempDir dir;
    // A 5-second tone keeps every source busy for the whole test, and its low amplitude keeps the
    // mix quiet.
    ASSERT_TRUE(writeToneWav(dir.file("long.wav"), 5.f, 0.1f));
    soundFilePlayer player;
    requireNullDeviceWhenConfigured(player);
    if (!player.hasDevice()) {
        return;
    }
    // This capture keeps the messages from refused plays out of the test output.
    vxtest::StdoutCapture quiet;
    // play until every source of the context is taken
    int played = 0;
    // The 5000 cap ends the loop even if the player never refuses. ASSERT_LT then proves that a
    // limit was actually reached.
    while (played < 5000 && player.play(dir.file("long.wav"))) {
        ++played;
    }
    ASSERT_LT(played, 5000);
    // the player's context is current on this thread after play; the lowest
    // free buffer name shows whether refused plays kept buffers
    ALuint before = 0;
    // Generating and deleting one buffer probes the next buffer name. If the 20 refused plays
    // below had kept buffers, the name probed afterwards would differ.
    alGenBuffers(1, &before);
    alDeleteBuffers(1, &before);
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(player.play(dir.file("long.wav")));
    }
    ALuint after = 0;
    alGenBuffers(1, &after);
    alDeleteBuffers(1, &after);
    EXPECT_EQ(after, before);
}

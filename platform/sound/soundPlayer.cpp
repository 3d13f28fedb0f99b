#include "platform/sound/soundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <chrono>
#include <iostream>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Longest sound accepted: 10 minutes of 48 kHz stereo, so a corrupt header
// cannot ask for gigabytes.
constexpr sf_count_t maxSamples = 10LL * 60 * 48000 * 2;

struct decodedSound {
    std::vector<short> samples; // interleaved
    int channels = 0;
    int rate = 0;
};

bool decodeSoundFile(const std::string& path, decodedSound& out)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return false;
    }
    bool ok = info.channels > 0 && info.samplerate > 0 && info.frames > 0 &&
              info.frames <= maxSamples / info.channels;
    std::vector<short> raw;
    if (ok) {
        raw.resize(static_cast<size_t>(info.frames * info.channels));
        sf_count_t got = sf_readf_short(file, raw.data(), info.frames);
        ok = got > 0;
        raw.resize(static_cast<size_t>(got > 0 ? got * info.channels : 0));
    }
    sf_close(file);
    if (!ok) {
        return false;
    }
    out.rate = info.samplerate;
    if (info.channels <= 2) {
        out.channels = info.channels;
        out.samples.swap(raw);
        return true;
    }
    // more than two channels: mixed down to mono
    const size_t frames = raw.size() / static_cast<size_t>(info.channels);
    out.channels = 1;
    out.samples.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        long sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum += raw[f * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        }
        out.samples[f] = static_cast<short>(sum / info.channels);
    }
    return true;
}

} // namespace

struct soundFilePlayer::impl {
    struct voice {
        ALuint source = 0;
        ALuint buffer = 0;
    };

    std::mutex voicesMutex; // guards voices and every AL call on this context
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<voice> voices;

    bool makeCurrent() { return context && alcMakeContextCurrent(context) == ALC_TRUE; }

    void deleteVoice(voice& v)
    {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
    }

    void reclaimFinished()
    {
        std::vector<voice> keep;
        for (voice& v : voices) {
            ALint state = AL_STOPPED;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING || state == AL_INITIAL) {
                keep.push_back(v);
            } else {
                deleteVoice(v);
            }
        }
        voices.swap(keep);
    }
};

soundFilePlayer::soundFilePlayer(const char* deviceName) : d(new impl)
{
    d->device = alcOpenDevice(deviceName);
    if (d->device) {
        d->context = alcCreateContext(d->device, nullptr);
    }
    if (!d->context) {
        if (d->device) {
            alcCloseDevice(d->device);
            d->device = nullptr;
        }
        std::cout << "soundFilePlayer() - WARNING! No audio device, sounds will not play." << std::endl;
    }
}

soundFilePlayer::~soundFilePlayer()
{
    std::lock_guard<std::mutex> lock(d->voicesMutex);
    if (d->makeCurrent()) {
        for (auto& v : d->voices) {
            d->deleteVoice(v);
        }
        d->voices.clear();
    }
    if (d->context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(d->context);
    }
    if (d->device) {
        alcCloseDevice(d->device);
    }
}

bool soundFilePlayer::hasDevice() const
{
    return d->context != nullptr;
}

bool soundFilePlayer::play(const std::string& path)
{
    if (!hasDevice()) {
        return false;
    }
    decodedSound sound;
    if (!decodeSoundFile(path, sound)) {
        std::cout << "playSoundFile() - ERROR! Cannot load sound: " << path << std::endl;
        return false;
    }
    std::lock_guard<std::mutex> lock(d->voicesMutex);
    if (!d->makeCurrent()) {
        return false;
    }
    d->reclaimFinished();
    alGetError();
    impl::voice v;
    alGenBuffers(1, &v.buffer);
    const bool haveBuffer = alGetError() == AL_NO_ERROR;
    if (haveBuffer) {
        alGenSources(1, &v.source);
    }
    if (!haveBuffer || alGetError() != AL_NO_ERROR) {
        // the buffer made for a voice that cannot sound goes back at once
        if (haveBuffer) {
            alDeleteBuffers(1, &v.buffer);
        }
        std::cout << "playSoundFile() - ERROR! No voice left for: " << path << std::endl;
        return false;
    }
    alBufferData(v.buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(short)), sound.rate);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
    alSourcePlay(v.source);
    if (alGetError() != AL_NO_ERROR) {
        d->deleteVoice(v);
        std::cout << "playSoundFile() - ERROR! Cannot play sound: " << path << std::endl;
        return false;
    }
    d->voices.push_back(v);
    return true;
}

int soundFilePlayer::playingCount()
{
    std::lock_guard<std::mutex> lock(d->voicesMutex);
    if (!d->makeCurrent()) {
        return 0;
    }
    d->reclaimFinished();
    return static_cast<int>(d->voices.size());
}

bool soundFilePlayer::waitUntilIdle(int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (playingCount() > 0) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

soundFilePlayer& defaultSoundPlayer()
{
    // Never destroyed: the audio library's own shutdown at exit must not race
    // a destructor of ours.
    static soundFilePlayer* player = new soundFilePlayer();
    return *player;
}

bool playSoundFile(const std::string& path)
{
    return defaultSoundPlayer().play(path);
}

/*
 * Plays sound files fire-and-forget on a device and context of its own. Each play decodes the
 * whole file, makes one buffer and one source for it, and keeps the pair as a voice until its
 * source has finished. Finished voices are deleted lazily, at the next play or playingCount. AL
 * calls run under voicesMutex after the context is made process-current, and the same mutex guards
 * the voice list.
 */
#include "platform/sound/soundPlayer.h"

#include "platform/sound/gameAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <chrono>
#include <iostream>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>


struct soundFilePlayer::impl {
    struct voice {
        ALuint source = 0;
        ALuint buffer = 0;
    };

    std::mutex voicesMutex; // guards voices and every AL call on this context
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<voice> voices;

    // False without a context, so a player with no device makes no AL calls.
    bool makeCurrent() { return context && alcMakeContextCurrent(context) == ALC_TRUE; }

    void deleteVoice(voice& v)
    {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
    }

    // Keeps sources that are playing or not yet started; stopped and paused ones are deleted with
    // their buffers.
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

// On any failure the device is closed again and left null, so hasDevice stays false and every play
// returns false at once.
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

// Voices are deleted only when the context can be made current, and the context is released from
// being current before it is destroyed.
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
    pcm16Sound sound;
    // Decoding happens before the lock is taken, so reading a long file does not hold up other
    // callers.
    if (!decodePcm16(path, sound).ok()) {
        std::cout << "playSoundFile() - ERROR! Cannot load sound: " << path << std::endl;
        return false;
    }
    std::lock_guard<std::mutex> lock(d->voicesMutex);
    if (!d->makeCurrent()) {
        return false;
    }
    d->reclaimFinished();
    // Clears stale errors, so each check below sees only the calls made since.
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
    // Three or more channels become mono, since only the mono and stereo formats are used.
    mixDownToMono(sound);
    alBufferData(v.buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(short)), sound.rate);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
    alSourcePlay(v.source);
    // One check covers the data upload, the attach and the play, and any failure deletes both
    // names.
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

// Polls every 5 ms, and each poll also reclaims finished voices. With timeoutMs 0 it returns true
// when nothing plays and false otherwise.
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
    // Created on first use; later calls return the same player.
    return *player;
}

bool playSoundFile(const std::string& path)
{
    return defaultSoundPlayer().play(path);
}

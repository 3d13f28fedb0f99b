/*
 * Wraps OpenAL and libsndfile for the game: it decodes files to 16-bit PCM, hands out source and
 * buffer ids on one device's context, and streams music on a worker thread. Each device call binds
 * the context to the calling thread through contextBinding and restores the earlier binding on
 * return. The device's core is held by shared_ptr, so streams opened from it keep the context and
 * device open after the gameAudioDevice object is gone. A stream's worker thread and its public
 * methods share the source and the playback state under stateMutex. The worker refills finished
 * buffers while playing is set, and only play queues the first buffers.
 */
#include "platform/sound/gameAudio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

// The cap counts samples, not frames: 10 min x 60 s x 48000 Hz x 2 channels = 57,600,000.
// decodePcm16 divides it by the channel count, so stereo may have 28,800,000 frames and mono
// 57,600,000.
constexpr sf_count_t maxSamples = 10LL * 60 * 48000 * 2;

// Binds a context to this thread for one scope. The thread-local binding
// wins over the process-wide current context, which other players switch.
class contextBinding {
public:
    // The thread's earlier binding is saved first, so nested bindings, or a thread that already
    // had one, get it back in the destructor.
    explicit contextBinding(ALCcontext* context) : previous(alcGetThreadContext()) { alcSetThreadContext(context); }
    ~contextBinding() { alcSetThreadContext(previous); }
    contextBinding(const contextBinding&) = delete;
    contextBinding& operator=(const contextBinding&) = delete;

private:
    ALCcontext* previous;
};

// Any count other than 2 is labelled mono, so callers bring channels to 1 or 2 first: fillBuffer
// refuses other counts and fillFrom mixes down.
ALenum formatOf(int channels)
{
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

} // namespace

// out is filled only when the header passes both checks. On a failed read the samples are cleared,
// while channels and rate keep the file's values. A short read keeps what was read.
pcmDecodeResult decodePcm16(const std::string& path, pcm16Sound& out)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // No handle exists yet, so the error number comes from the library's global slot through
        // sf_error with null.
        return {pcmDecodeStage::open, static_cast<long>(sf_error(nullptr))};
    }
    pcmDecodeResult result;
    if (info.channels <= 0 || info.samplerate <= 0) {
        result = {pcmDecodeStage::dataFormat, static_cast<long>(sf_error(file))};
    } else if (info.frames <= 0 || info.frames > maxSamples / info.channels) {
        result = {pcmDecodeStage::length, static_cast<long>(sf_error(file))};
    } else {
        out.channels = info.channels;
        out.rate = info.samplerate;
        out.samples.assign(static_cast<size_t>(info.frames * info.channels), 0);
        const sf_count_t got = sf_readf_short(file, out.samples.data(), info.frames);
        if (got <= 0) {
            result = {pcmDecodeStage::read, static_cast<long>(sf_error(file))};
            out.samples.clear();
        } else {
            // got counts frames, so 1000 stereo frames keep 2000 samples.
            out.samples.resize(static_cast<size_t>(got * info.channels));
        }
    }
    // Every path after a successful open reaches this close, whether or not decoding worked.
    sf_close(file);
    return result;
}

void mixDownToMono(pcm16Sound& sound)
{
    if (sound.channels <= 2) {
        return;
    }
    const size_t frames = sound.frames();
    const size_t channels = static_cast<size_t>(sound.channels);
    std::vector<int16_t> mono(frames);
    for (size_t f = 0; f < frames; ++f) {
        long sum = 0;
        for (size_t c = 0; c < channels; ++c) {
            sum += sound.samples[f * channels + c];
        }
        // Integer division truncates toward zero: samples 100, 101, 0 and 0 of a 4-channel frame
        // sum to 201 and give 50.
        mono[f] = static_cast<int16_t>(sum / static_cast<long>(channels));
    }
    sound.samples.swap(mono);
    sound.channels = 1;
}

// ---- Audio files --------------------------------------------------------------------

struct audioFileHandle::impl {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    // open discards its impl when sf_open fails, and the null check lets that impl go without
    // closing anything.
    ~impl()
    {
        if (file) {
            sf_close(file);
        }
    }
};

std::unique_ptr<audioFileHandle> audioFileHandle::open(const std::string& path)
{
    auto f = std::make_unique<impl>();
    f->file = sf_open(path.c_str(), SFM_READ, &f->info);
    if (!f->file) {
        return nullptr;
    }
    return std::unique_ptr<audioFileHandle>(new audioFileHandle(std::move(f)));
}

audioFileHandle::audioFileHandle(std::unique_ptr<impl> implIn) : d(std::move(implIn)) {}
audioFileHandle::~audioFileHandle() = default;

int audioFileHandle::channels() const
{
    return d->info.channels;
}

int audioFileHandle::rate() const
{
    return d->info.samplerate;
}

int64_t audioFileHandle::frames() const
{
    return d->info.frames;
}

// Maps the stored subformat to a sample size in bytes. Anything not listed, such as compressed
// formats or 16-bit PCM, counts as 2. Example: 1000 stereo frames of 24-bit PCM give 1000 x 2 x 3
// = 6000.
int64_t audioFileHandle::dataByteCount() const
{
    int bytes = 2;
    switch (d->info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        bytes = 1;
        break;
    case SF_FORMAT_PCM_24:
        bytes = 3;
        break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        bytes = 4;
        break;
    case SF_FORMAT_DOUBLE:
        bytes = 8;
        break;
    default:
        break;
    }
    return d->info.frames * d->info.channels * bytes;
}

// ---- Device -------------------------------------------------------------------

struct gameAudioDevice::core {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // The context is unbound from this thread and from the process before it is destroyed, so it
    // is no longer current at that point. The device is closed only after its context is gone.
    ~core()
    {
        if (context) {
            if (alcGetThreadContext() == context) {
                alcSetThreadContext(nullptr);
            }
            if (alcGetCurrentContext() == context) {
                alcMakeContextCurrent(nullptr);
            }
            alcDestroyContext(context);
        }
        if (device) {
            alcCloseDevice(device);
        }
    }
};

// When context creation fails, returning drops c, and its destructor closes the device already
// opened.
std::unique_ptr<gameAudioDevice> gameAudioDevice::openDefault()
{
    auto c = std::make_shared<core>();
    c->device = alcOpenDevice(nullptr);
    if (!c->device) {
        return nullptr;
    }
    c->context = alcCreateContext(c->device, nullptr);
    if (!c->context) {
        return nullptr;
    }
    return std::unique_ptr<gameAudioDevice>(new gameAudioDevice(std::move(c)));
}

gameAudioDevice::gameAudioDevice(std::shared_ptr<core> coreIn) : d(std::move(coreIn)) {}

gameAudioDevice::~gameAudioDevice() = default;

namespace {

// One new source or buffer name; 0 when the library refuses.
uint32_t generateName(ALCcontext* context, void (*generate)(ALsizei, ALuint*))
{
    contextBinding bind(context);
    // Clears any pending error, so the check after generate reflects only this call.
    alGetError();
    ALuint name = 0;
    generate(1, &name);
    return alGetError() == AL_NO_ERROR ? name : 0;
}

} // namespace

uint32_t gameAudioDevice::generateSource()
{
    return generateName(d->context, alGenSources);
}

void gameAudioDevice::deleteSource(uint32_t source)
{
    contextBinding bind(d->context);
    ALuint s = source;
    alSourceStop(s);
    alDeleteSources(1, &s);
}

uint32_t gameAudioDevice::generateBuffer()
{
    return generateName(d->context, alGenBuffers);
}

void gameAudioDevice::deleteBuffer(uint32_t buffer)
{
    contextBinding bind(d->context);
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
}

bool gameAudioDevice::fillBuffer(uint32_t buffer, const pcm16Sound& sound)
{
    // Only 1 or 2 channels reach the library, because formatOf would label any other count as mono
    // and misread the data.
    if (sound.channels < 1 || sound.channels > 2 || sound.rate <= 0) {
        return false;
    }
    contextBinding bind(d->context);
    alGetError();
    // The size is in bytes at 2 per sample, so 1000 stereo frames pass 4000.
    alBufferData(buffer, formatOf(sound.channels), sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(int16_t)), sound.rate);
    return alGetError() == AL_NO_ERROR;
}

audioBufferFormat gameAudioDevice::getBufferFormat(uint32_t buffer)
{
    contextBinding bind(d->context);
    ALint channels = 0, rate = 0, bits = 0;
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &rate);
    alGetBufferi(buffer, AL_BITS, &bits);
    return {channels, rate, bits};
}

bool gameAudioDevice::isSourcePlaying(uint32_t source)
{
    contextBinding bind(d->context);
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Paused, stopped and initial states all count as not playing.
    return state == AL_PLAYING;
}

void gameAudioDevice::attachBuffer(uint32_t source, uint32_t buffer)
{
    contextBinding bind(d->context);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
}

void gameAudioDevice::setGain(uint32_t source, float gain)
{
    contextBinding bind(d->context);
    alSourcef(source, AL_GAIN, gain);
}

void gameAudioDevice::setPitch(uint32_t source, float pitch)
{
    contextBinding bind(d->context);
    alSourcef(source, AL_PITCH, pitch);
}

void gameAudioDevice::setLooping(uint32_t source, bool looping)
{
    contextBinding bind(d->context);
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void gameAudioDevice::play(uint32_t source)
{
    contextBinding bind(d->context);
    alSourcePlay(source);
}

void gameAudioDevice::stop(uint32_t source)
{
    contextBinding bind(d->context);
    alSourceStop(source);
}

// ---- Streamed music ----------------------------------------------------------------

namespace {

constexpr int streamBufferCount = 4;
constexpr sf_count_t streamChunkFrames = 4096;

} // namespace

struct gameAudioStream::impl {
    // Shared with the gameAudioDevice, so the context and device outlive the device object for as
    // long as this stream exists.
    std::shared_ptr<gameAudioDevice::core> device;  // keeps the context alive
    SNDFILE* file = nullptr;
    SF_INFO info{};
    ALuint source = 0;
    ALuint buffers[streamBufferCount] = {};

    mutable std::mutex stateMutex;  // guards everything below and the source
    std::condition_variable wake;
    bool quit = false;
    bool playing = false;
    bool fileEnded = false;
    // loops is the setting. loopsLeft counts down the further runs of the current play and is
    // reset from loops.
    int loops = 0;
    int loopsLeft = 0;
    float volume = 1.f;
    int64_t queuedFrames = 0;
    std::thread worker;

    // quit is raised under the lock and the worker is joined before the source is touched, so no
    // pump runs during deletion. The source is stopped and its buffer queue cleared before the
    // buffers are deleted.
    ~impl()
    {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            quit = true;
        }
        wake.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
        if (device) {
            contextBinding bind(device->context);
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
            alDeleteBuffers(streamBufferCount, buffers);
        }
        if (file) {
            sf_close(file);
        }
    }

    // Reads the next piece of the track into the buffer, rewinding for a
    // further run when loops are left. False at the end of the last run.
    bool fillFrom(ALuint buffer)
    {
        // One chunk holds at most 4096 frames in the file's channel layout, so a stereo file gives
        // 8192 samples.
        std::vector<int16_t> chunk(static_cast<size_t>(streamChunkFrames * info.channels));
        sf_count_t got = sf_readf_short(file, chunk.data(), streamChunkFrames);
        // At end of file, a nonzero loopsLeft rewinds and reads again in the same call, so the
        // next buffer carries straight on. A negative loopsLeft is never decremented and repeats
        // without end. A failed seek ends the track.
        if (got <= 0 && loopsLeft != 0 && sf_seek(file, 0, SEEK_SET) == 0) {
            if (loopsLeft > 0) {
                --loopsLeft;
            }
            got = sf_readf_short(file, chunk.data(), streamChunkFrames);
        }
        if (got <= 0) {
            return false;
        }
        pcm16Sound piece;
        piece.channels = info.channels;
        piece.rate = info.samplerate;
        // Only the frames read are kept; the last chunk of a run is usually shorter than 4096.
        piece.samples.assign(chunk.begin(), chunk.begin() + got * info.channels);
        // Files of three or more channels become mono here, because formatOf has only mono and
        // stereo.
        mixDownToMono(piece);
        alBufferData(buffer, formatOf(piece.channels), piece.samples.data(),
                     static_cast<ALsizei>(piece.samples.size() * sizeof(int16_t)), piece.rate);
        // Counted in frames as read from the file; the mixdown leaves the frame count unchanged.
        queuedFrames += got;
        return true;
    }

    // Under stateMutex with the context bound.
    void pump()
    {
        // Each buffer the source has finished is taken off, refilled and queued again, which keeps
        // up to four in flight. Once fileEnded is set, later finished buffers stay on the queue
        // without a refill.
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !fileEnded) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (fillFrom(buffer)) {
                alSourceQueueBuffers(source, 1, &buffer);
            } else {
                fileEnded = true;
            }
        }
        ALint queued = 0, state = AL_STOPPED;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Example: with fileEnded set and 4 queued, 4 processed means the run is over and playing
        // drops to false. With only 2 of 4 processed, the source ran dry before the worker
        // refilled it, so it is started again.
        if (state != AL_PLAYING) {
            ALint left = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &left);
            if (fileEnded && left >= queued) {
                playing = false;  // the last run has been heard out
            } else if (queued > 0) {
                alSourcePlay(source);  // starved for a moment: carry on
            }
        }
    }

    void run()
    {
        // The worker binds the context once for its whole life, and it makes AL calls only inside
        // pump, under the lock.
        alcSetThreadContext(device->context);
        std::unique_lock<std::mutex> lock(stateMutex);
        while (!quit) {
            if (playing) {
                pump();
            }
            // wait_for releases stateMutex while waiting, so the public methods can take it.
            // Either play's notify or the 10 ms timeout brings the next pump.
            wake.wait_for(lock, std::chrono::milliseconds(10));
        }
        lock.unlock();
        alcSetThreadContext(nullptr);
    }

    // Under stateMutex with the context bound: the track from its start.
    void restart()
    {
        // Clearing AL_BUFFER on the stopped source empties its queue, so all four buffers are free
        // to refill.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        sf_seek(file, 0, SEEK_SET);
        loopsLeft = loops;
        fileEnded = false;
        queuedFrames = 0;
        // A track shorter than four chunks, with no loops left, fills fewer buffers and sets
        // fileEnded at once. pump then only waits for the queued buffers to be heard.
        for (ALuint buffer : buffers) {
            if (!fillFrom(buffer)) {
                fileEnded = true;
                break;
            }
            alSourceQueueBuffers(source, 1, &buffer);
        }
    }
};

std::unique_ptr<gameAudioStream> gameAudioDevice::openStream(const std::string& path)
{
    auto s = std::make_unique<gameAudioStream::impl>();
    s->file = sf_open(path.c_str(), SFM_READ, &s->info);
    if (!s->file || s->info.channels <= 0 || s->info.samplerate <= 0) {
        std::cout << "gameAudioDevice::openStream() - ERROR! Cannot open music file: " << path << std::endl;
        // Returning here destroys s while device is still null, so its destructor closes the file,
        // if opened, and skips the AL calls.
        return nullptr;
    }
    s->device = d;
    {
        contextBinding bind(d->context);
        alGenSources(1, &s->source);
        alGenBuffers(streamBufferCount, s->buffers);
    }
    gameAudioStream::impl* raw = s.get();
    // The worker holds a raw pointer, but the impl's destructor joins it before the impl goes
    // away. Until play sets playing, the worker only waits.
    s->worker = std::thread([raw] { raw->run(); });
    return std::unique_ptr<gameAudioStream>(new gameAudioStream(std::move(s)));
}

gameAudioStream::gameAudioStream(std::unique_ptr<impl> implIn) : d(std::move(implIn)) {}

gameAudioStream::~gameAudioStream() = default;

void gameAudioStream::setNumberOfLoops(int loops)
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    d->loops = loops;
    // loopsLeft is reset too, so a change made during play counts from the current run.
    d->loopsLeft = loops;
}

int gameAudioStream::getNumberOfLoops() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->loops;
}

void gameAudioStream::play()
{
    {
        std::lock_guard<std::mutex> lock(d->stateMutex);
        if (d->playing) {
            return;
        }
        contextBinding bind(d->device->context);
        ALint queued = 0;
        alGetSourcei(d->source, AL_BUFFERS_QUEUED, &queued);
        // A paused stream keeps its queue and resumes where it was. restart runs only when nothing
        // is queued, as on the first play, or when the previous run has ended.
        if (queued == 0 || d->fileEnded) {
            d->restart();
        }
        alSourcef(d->source, AL_GAIN, d->volume);
        alSourcePlay(d->source);
        d->playing = true;
    }
    // Notified after the lock is released, so the worker can take it at once and start refilling.
    d->wake.notify_all();
}

void gameAudioStream::stop()
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    contextBinding bind(d->device->context);
    // Pausing rather than stopping keeps the queued buffers and the file position for the next
    // play.
    alSourcePause(d->source);
    d->playing = false;
}

bool gameAudioStream::isPlaying() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->playing;
}

void gameAudioStream::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    // Example: 1.5 is stored as 1, and -0.2 as 0.
    d->volume = std::clamp(volume, 0.f, 1.f);
    contextBinding bind(d->device->context);
    alSourcef(d->source, AL_GAIN, d->volume);
}

float gameAudioStream::getVolume() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->volume;
}

int64_t gameAudioStream::framesQueued() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    // Includes frames read into buffers that have not been heard yet.
    return d->queuedFrames;
}

#pragma once
// The game sound engine's view of the audio library: one device with its
// context, sources and buffers named by 32-bit ids, streamed music, and
// decoding of sound files to signed 16-bit samples. Engine code sees ids and
// plain values only.
//
// Every call binds the device's context to the calling thread for its
// duration and restores what was bound before, so the game's sounds and the
// editor's sound player never send commands to each other's context.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Decoded sound: interleaved signed 16-bit samples at the file's own rate.
struct pcm16Sound {
    std::vector<int16_t> samples;
    int channels = 0;
    int rate = 0;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// The step at which decoding stopped.
enum class pcmDecodeStage { done, open, dataFormat, length, read };

struct pcmDecodeResult {
    pcmDecodeStage failed = pcmDecodeStage::done;
    long error = 0;  // the library's error number for the failed step
    bool ok() const { return failed == pcmDecodeStage::done; }
};

// Decodes the whole file in its own channel count. A file longer than 10
// minutes of 48 kHz stereo fails at the length step, so a corrupt header
// cannot ask for gigabytes.
pcmDecodeResult decodePcm16(const std::string& path, pcm16Sound& out);
// More than two channels are averaged into one; mono and stereo stay.
void mixDownToMono(pcm16Sound& sound);

// An audio file open for reading, for callers that read it themselves.
class audioFileHandle {
public:
    // Null when the file cannot be opened as audio.
    static std::unique_ptr<audioFileHandle> open(const std::string& path);
    ~audioFileHandle();
    audioFileHandle(const audioFileHandle&) = delete;
    audioFileHandle& operator=(const audioFileHandle&) = delete;

    int channels() const;
    int rate() const;
    int64_t frames() const;
    // Size of the audio data as stored: frames x channels x the stored sample
    // size; compressed data counts as 16-bit samples.
    int64_t dataByteCount() const;

    struct impl;

private:
    explicit audioFileHandle(std::unique_ptr<impl> implIn);
    std::unique_ptr<impl> d;
};

// Channel count, sample rate (Hz) and sample size (bits) of a filled buffer.
struct audioBufferFormat {
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

class gameAudioStream;

class gameAudioDevice {
public:
    // The system's default device; null when none can be opened.
    static std::unique_ptr<gameAudioDevice> openDefault();
    // Destroys the context and closes the device once every stream made from
    // it has ended.
    ~gameAudioDevice();
    gameAudioDevice(const gameAudioDevice&) = delete;
    gameAudioDevice& operator=(const gameAudioDevice&) = delete;

    // 0 when the library refuses (no ids left).
    uint32_t generateSource();
    void deleteSource(uint32_t source);
    uint32_t generateBuffer();
    void deleteBuffer(uint32_t buffer);
    // Mono or stereo 16-bit samples at their own rate; false for other
    // channel counts or when the library refuses the data.
    bool fillBuffer(uint32_t buffer, const pcm16Sound& sound);
    audioBufferFormat getBufferFormat(uint32_t buffer);

    bool isSourcePlaying(uint32_t source);
    // 0 detaches the source's buffer.
    void attachBuffer(uint32_t source, uint32_t buffer);
    void setGain(uint32_t source, float gain);
    void setPitch(uint32_t source, float pitch);
    void setLooping(uint32_t source, bool looping);
    void play(uint32_t source);
    void stop(uint32_t source);

    // A music player over the file, not yet started; null (with a printed
    // line) when the file cannot be opened.
    std::unique_ptr<gameAudioStream> openStream(const std::string& path);

    struct core;

private:
    explicit gameAudioDevice(std::shared_ptr<core> coreIn);
    std::shared_ptr<core> d;
};

// One music track decoded piece by piece on its own thread into a queue of
// buffers on one source. Stopping keeps the player; play resumes.
class gameAudioStream {
public:
    ~gameAudioStream();
    gameAudioStream(const gameAudioStream&) = delete;
    gameAudioStream& operator=(const gameAudioStream&) = delete;

    // Further runs after the first one; negative repeats without end.
    void setNumberOfLoops(int loops);
    int getNumberOfLoops() const;
    void play();
    void stop();
    bool isPlaying() const;
    // 0 silent .. 1 full
    void setVolume(float volume);
    float getVolume() const;
    // Frames handed to the device since the track (re)started.
    int64_t framesQueued() const;

    struct impl;

private:
    friend class gameAudioDevice;
    explicit gameAudioStream(std::unique_ptr<impl> implIn);
    std::unique_ptr<impl> d;
};

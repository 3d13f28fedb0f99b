#pragma once
// Sound file playback. Engine code sees paths only; the audio library stays
// behind this header.

#include <memory>
#include <string>

// Starts playing the sound file on the process-wide player and returns at
// once; overlapping calls play together. False (with a printed line) when the
// file cannot be decoded or there is no audio device: a machine without sound
// plays nothing and carries on.
bool playSoundFile(const std::string& path);

// One audio device and the sounds playing on it. Safe to call from several
// threads. Every play gets its own voice; voices whose sound has ended are
// reclaimed on the next call.
class soundFilePlayer {
public:
    // null opens the system's default device
    explicit soundFilePlayer(const char* deviceName = nullptr);
    ~soundFilePlayer();
    soundFilePlayer(const soundFilePlayer&) = delete;
    soundFilePlayer& operator=(const soundFilePlayer&) = delete;

    // False when no device could be opened; play() then always fails.
    bool hasDevice() const;
    bool play(const std::string& path);
    // Sounds still playing (finished ones are reclaimed first).
    int playingCount();
    // Waits until every sound has ended or the timeout passes; true when idle.
    bool waitUntilIdle(int timeoutMs);

private:
    struct impl;
    std::unique_ptr<impl> d;
};

// The player behind playSoundFile, opened on first use and kept for the life
// of the process.
soundFilePlayer& defaultSoundPlayer();

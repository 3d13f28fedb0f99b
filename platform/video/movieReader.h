#pragma once
// Movie reader: opens a movie file through FFmpeg, reports its video stream's
// start time, duration and frame size, and decodes the frame showing at any
// time. The engine sees only this header.
//
// Frames come out as 4 bytes a pixel in blue, green, red, alpha order, rows
// top to bottom, each row rowBytes long (rowBytes may exceed width * 4: the
// extra bytes at the end of a row are padding, not picture).
//
// Seeks are exact: the reader seeks to the key frame at or before the time
// and decodes forward to the frame that shows at that time. Reading forward
// in small steps (playback) continues decoding without a seek.
//
// One reader is used from one thread at a time; open() may run on another
// thread than the later reads as long as the hand-over is synchronised.

#include <cstdint>
#include <memory>
#include <string>

struct movieFrame {
    const uint8_t* pixels = nullptr;  // owned by the reader; valid until the next read or close
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    double time = 0.0;  // seconds on the movie's timeline
};

class movieReader {
public:
    // Larger frames are refused on open (bounds what a file can make us allocate).
    static constexpr int kMaxSide = 8192;

    movieReader();
    ~movieReader();
    movieReader(const movieReader&) = delete;
    movieReader& operator=(const movieReader&) = delete;

    // False with the reason in error when the file has no decodable video
    // stream (missing, not a movie, unknown codec, frame size out of bounds).
    bool open(const std::string& path, std::string& error);
    void close();
    bool isOpen() const;

    // Seconds: the first frame's time, and the video stream's length (0 when
    // the container does not say).
    double getStartTime() const;
    double getDuration() const;
    int getWidth() const;
    int getHeight() const;

    // The frame showing at the time (the last frame that starts at or before
    // it; the first frame for earlier times, the last one for later times).
    // False when no frame can be decoded.
    bool readFrameAt(double seconds, movieFrame& frame);

    // Frames decoded and seeks made since open (for tests and benchmarks).
    int64_t getDecodedFrameCount() const;
    int64_t getSeekCount() const;

private:
    struct state;
    std::unique_ptr<state> d;
};

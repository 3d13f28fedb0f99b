#pragma once
// QuickTime movie writer: H.264 video at a fixed frame rate, written through
// FFmpeg (mov muxer, libx264). The engine sees only this header.
//
// Frames are RGBA8, 4 bytes a pixel, rows top to bottom with no padding,
// premultiplied by alpha; alpha is dropped, so transparent parts come out
// black. The stream is yuv420p with BT.709 primaries, transfer and matrix in
// limited range. 4:2:0 needs even sides, so an odd width or height is padded
// by one column or row repeating the edge pixels.
//
// The movie is written to a temporary file beside the target and renamed over
// it by finish(); a writer destroyed before finish() (or whose finish failed)
// leaves no file.

#include <memory>
#include <string>

class movieWriter {
public:
    movieWriter();
    ~movieWriter();
    movieWriter(const movieWriter&) = delete;
    movieWriter& operator=(const movieWriter&) = delete;

    // framesPerSecond: every frame lasts 1 / framesPerSecond s, the first
    // starts at 0. False, after printing the reason, when the encoder or the
    // file cannot be set up.
    bool open(const std::string& path, int width, int height, int framesPerSecond);

    // The frame must have the size given to open(). False, after printing the
    // reason, when the frame does not fit or cannot be encoded or written.
    bool appendFrame(const unsigned char* pixels, int width, int height);

    // Drains the encoder, writes the movie index and puts the file in place;
    // returns only when that is done. False when anything failed; the target
    // is then left absent.
    bool finish();

    bool isOpen() const;
    // Stored size: the open size rounded up to even numbers.
    int getEncodedWidth() const;
    int getEncodedHeight() const;

private:
    struct session;
    std::unique_ptr<session> s;
};

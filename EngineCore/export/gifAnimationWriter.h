#pragma once
// Looping animated GIF89a encoder for full-canvas RGBA frames.
//
// Every frame carries a local colour table of 2^depth entries whose entry 0 is
// black and transparent, uses disposal method 3 (restore to previous) and is
// LZW-compressed from scratch. Colours come from Wu's quantiser
// (ColorQuant.h) or, with dithering, from a median-split colour tree with
// Floyd-Steinberg error diffusion.
//
// The file goes to a temporary name beside the target and replaces it only
// when closeGifAnimation succeeds; a write error makes the add or the close
// return false and leaves no partial file behind.

#include "EngineCore/export/ColorQuant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class atomicFileWriter;

// One frame's colour table and, for the dithered path, its colour tree.
struct gifFramePalette {
    int depth = 0; // bits; the table has 2^depth entries
    uint8_t red[256] = {};
    uint8_t green[256] = {};
    uint8_t blue[256] = {};
    // Colour tree in heap order (node 1 the root, children 2k and 2k + 1);
    // nodes 2^depth .. 2^(depth + 1) - 1 are the leaves of entries 0 .. 2^depth - 1.
    uint8_t splitChannel[256] = {}; // 0 red, 1 green, 2 blue
    uint8_t splitValue[256] = {};
    // The undithered path's quantiser; owned by the writer and reused per frame.
    ColorQuant::WuColorQuant* quantizer = nullptr;
};

// LZW output state: bits are packed least significant first into bytes that
// are collected into sub-blocks of at most 255 bytes.
struct gifBitStream {
    int bitIndex = 0;
    uint8_t byte = 0;
    int chunkIndex = 0;
    uint8_t chunk[256] = {};
};

// Scratch of one thread that encodes frames, kept between frames instead of
// being made afresh for each one.
struct gifFrameEncoder {
    int width = 0;
    int height = 0;
    // width x height x 4: after mapping, a pixel holds its table colour in the
    // first three bytes and its table entry in the fourth.
    std::vector<uint8_t> frame;
    std::unique_ptr<ColorQuant::WuColorQuant> quantizer; // made on the first undithered frame
    std::vector<uint32_t> codeTable;    // LZW string table (a hash of (code, entry) -> code)
    std::vector<int32_t> ditherWork;    // every channel x 256 (8.8 fixed point)
    std::vector<uint32_t> treePixels;   // the colour tree's reordered copy, packed
    std::vector<uint64_t> closestCache; // nearest-entry answers of the dithered path
    std::vector<uint8_t> out;           // the encoded frame
};

struct gifAnimationWriter {
    gifAnimationWriter();
    ~gifAnimationWriter();
    gifAnimationWriter(const gifAnimationWriter&) = delete;
    gifAnimationWriter& operator=(const gifAnimationWriter&) = delete;

    std::unique_ptr<atomicFileWriter> file; // null while nothing is open
    int width = 0;
    int height = 0;
    gifFrameEncoder encoder;                               // holds the frame buffer
    std::vector<std::unique_ptr<gifFrameEncoder>> helpers; // extra threads of addGifAnimationFrames
};

// Opens the file (false, writer unchanged, when it cannot be opened, when the
// writer is already open, or when width or height is outside 1 .. 65535) and
// writes the file head; the looping block only when delay, as 16 bits, is
// not 0.
bool openGifAnimation(gifAnimationWriter* writer, const std::string& path, int width, int height, uint32_t delay);

// pixels: width x height RGBA bytes, rows top to bottom, only read. delay in
// hundredths of a second; depth 2 .. 8 bits. Any alpha other than 0 counts
// as opaque. False when no file is open, when the size differs from the
// opened one, for a bad depth, or when the file cannot be written.
bool addGifAnimationFrame(gifAnimationWriter* writer, const uint8_t* pixels, int width, int height, uint32_t delay,
                          int depth, bool dither);

// Adds the frames in order, encoding several at once on worker threads when
// dithering (the quantised path runs on the calling thread). afterEach(i) is
// called once frame i is in the file; returning false stops there (true is
// returned: the frames so far are complete). False on the same conditions as
// addGifAnimationFrame.
bool addGifAnimationFrames(gifAnimationWriter* writer, const std::vector<const uint8_t*>& frames, int width,
                           int height, uint32_t delay, int depth, bool dither,
                           const std::function<bool(size_t)>& afterEach);

// Writes the trailer and puts the file in place. False when no file is open
// or when any write (or the final rename) failed; the writer is closed either
// way.
bool closeGifAnimation(gifAnimationWriter* writer);

#pragma once
// Reader of layered Photoshop images (PSD, version 1): RGB colour mode at 8 or
// 16 bits per channel, layer records with their bounds, names and channel
// data (raw, PackBits, ZIP and ZIP with prediction), and the flattened
// composite image. Every length and count is checked against the bytes that are
// there before it is used; a damaged file is refused with a message, never read
// out of bounds.
//
// Pixels come out as straight (not premultiplied) RGBA, 8 bits per channel, top
// row first; 16-bit samples are rounded to the nearest 8-bit level.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace psd {

// Largest canvas or layer side accepted (the format's own limit for version 1).
constexpr int32_t kMaxSide = 30000;
// Largest pixel count of one decoded image.
constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

struct channelInfo {
    int16_t id = 0;           // 0 red, 1 green, 2 blue, -1 transparency, -2 and below masks
    uint64_t dataOffset = 0;  // of the compression word, within the file
    uint64_t dataLength = 0;  // compression word included
};

struct layerRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::string name;          // the Unicode name when the file has one, else the Pascal name (UTF-8)
    int32_t sectionType = 0;   // 0 plain layer; 1, 2 open or closed group; 3 end-of-group marker
    std::vector<channelInfo> channels;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

class document {
public:
    // Parses the header, the layer records and the places of their pixel
    // data. False, with the reason in error, for anything this reader does not
    // take or a damaged file. The buffer must outlive the document.
    bool parse(const uint8_t* data, size_t size, std::string& error);

    int32_t width() const { return canvasWidth; }
    int32_t height() const { return canvasHeight; }
    int32_t depth() const { return bitsPerChannel; }
    // Layers in the order the file stores them (bottom-most first).
    const std::vector<layerRecord>& layers() const { return layerList; }

    // A layer's pixels (width() x height() x 4 bytes). False, with a message,
    // when its data is damaged, it has no colour channel, or memory lacks; an
    // empty layer gives an empty buffer and true. The channel data is read
    // through before the pixels are allocated, so a decode needs the layer's
    // pixels and a few rows, and only for data that fills them.
    bool decodeLayer(size_t index, std::vector<uint8_t>& rgba, std::string& error) const;
    // The flattened image of the canvas size, from its first four planes (red,
    // green, blue, transparency), checked the same way.
    bool decodeComposite(std::vector<uint8_t>& rgba, std::string& error) const;

private:
    const uint8_t* bytes = nullptr;
    size_t byteCount = 0;
    int32_t canvasWidth = 0, canvasHeight = 0;
    int32_t bitsPerChannel = 8;
    int32_t channelCount = 0;
    uint64_t compositeOffset = 0;
    std::vector<layerRecord> layerList;
};

// Reads a whole file into memory; false with a message when it cannot be
// opened or is larger than maxBytes.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                   size_t maxBytes = size_t(2) << 30);

} // namespace psd

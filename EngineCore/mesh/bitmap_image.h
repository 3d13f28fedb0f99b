#pragma once
// An RGBA pixel buffer: 4 bytes a pixel (R, G, B, A), rows of width * 4 bytes,
// row 0 first. A buffer of a non-positive width or height holds no pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

class bitmap_image {
public:
    bitmap_image(int32_t widthIn, int32_t heightIn);
    virtual ~bitmap_image() = default;

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    unsigned char* getData() { return pixels.data(); }
    const unsigned char* getData() const { return pixels.data(); }
    size_t getByteSize() const { return pixels.size(); }
    size_t getRowBytes() const { return static_cast<size_t>(width) * 4; }
    unsigned char* getRow(int32_t row) { return pixels.data() + static_cast<size_t>(row) * getRowBytes(); }
    const unsigned char* getRow(int32_t row) const { return pixels.data() + static_cast<size_t>(row) * getRowBytes(); }

private:
    int32_t width;
    int32_t height;
    std::vector<unsigned char> pixels;
};

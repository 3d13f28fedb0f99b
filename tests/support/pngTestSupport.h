#pragma once
// Straight-alpha PNG files through libpng's simplified API, so image code is
// checked against files it did not write and read by a decoder it does not
// use. Header-only: the test programs that include it link libpng through the
// image library.

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace vxtest {

struct straightPixel {
    unsigned char r, g, b, a;
};

inline bool libpngWriteRGBA(const std::string& path, int w, int h, const std::vector<straightPixel>& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// Top row first; empty (sizes 0) when libpng cannot read the file.
inline std::vector<straightPixel> libpngReadRGBA(const std::string& path, int& w, int& h)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    w = h = 0;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<straightPixel> pixels(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return pixels;
}

} // namespace vxtest

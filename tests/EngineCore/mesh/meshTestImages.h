#pragma once
// Small straight-alpha PNG fixtures written by the tests themselves.

#include <png.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace meshtest {

struct rgba {
    unsigned char r, g, b, a;
};

// pixel(x, y) with y = 0 the top row of the file
inline bool writePNG(const std::string& path, int w, int h, const std::function<rgba(int, int)>& pixel)
{
    std::vector<rgba> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<size_t>(y * w + x)] = pixel(x, y);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr) != 0;
}

inline bool writeFlatPNG(const std::string& path, int w, int h, rgba colour)
{
    return writePNG(path, w, h, [&](int, int) { return colour; });
}

} // namespace meshtest

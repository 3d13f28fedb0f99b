#pragma once
// Small straight-alpha PNG fixtures written by the tests themselves.

#include "tests/support/pngTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace meshtest {

using rgba = vxtest::straightPixel;

// pixel(x, y) with y = 0 the top row of the file
inline bool writePNG(const std::string& path, int w, int h, const std::function<rgba(int, int)>& pixel)
{
    std::vector<rgba> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<size_t>(y * w + x)] = pixel(x, y);
        }
    }
    return vxtest::libpngWriteRGBA(path, w, h, px);
}

inline bool writeFlatPNG(const std::string& path, int w, int h, rgba colour)
{
    return writePNG(path, w, h, [&](int, int) { return colour; });
}

} // namespace meshtest

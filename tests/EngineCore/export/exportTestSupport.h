/*
 * Helpers shared by the export tests for building frames and decoding GIFs. makeFrame fills a
 * bitmap_image pixel by pixel from a colour callback, and solidFrame passes it a constant colour.
 * quoted wraps paths for the shell commands given to runTool. slurpGif reads a whole GIF under a
 * unique_ptr whose deleter calls DGifCloseFile, and gifColour then reads one pixel's palette entry
 * from it.
 */
#pragma once
// Frames, third-party command-line readers and giflib decoding for the export
// tests.

#include "EngineCore/mesh/bitmap_image.h"
#include "tests/support/externalTools.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace exporttest {

using rgba = std::array<unsigned char, 4>;

inline std::shared_ptr<bitmap_image> makeFrame(int w, int h, const std::function<rgba(int x, int y)>& colour)
{
    auto frame = std::make_shared<bitmap_image>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const rgba c = colour(x, y);
            // Each pixel takes four bytes starting at getRow(y) + x * 4, so x = 3 starts at byte
            // 12 of its row.
            std::copy(c.begin(), c.end(), frame->getRow(y) + x * 4);
        }
    }
    return frame;
}

inline std::shared_ptr<bitmap_image> solidFrame(int w, int h, rgba c)
{
    return makeFrame(w, h, [c](int, int) { return c; });
}

using vxtest::haveTool;
using vxtest::runTool;

inline std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

struct gifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using gifFile = std::unique_ptr<GifFileType, gifCloser>;

// The whole file through giflib; null when giflib rejects it.
inline gifFile slurpGif(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        return nullptr;
    }
    // Ownership is taken before DGifSlurp, so a failed slurp still closes the file when owned goes
    // out of scope.
    gifFile owned(gif);
    if (DGifSlurp(gif) != GIF_OK) {
        return nullptr;
    }
    return owned;
}

// Decoded colour of pixel (x, y) of image i through its local colour table.
inline GifColorType gifColour(const GifFileType* gif, int image, int x, int y, int* index = nullptr)
{
    const SavedImage& s = gif->SavedImages[image];
    const int entry = s.RasterBits[y * s.ImageDesc.Width + x];
    if (index) {
        *index = entry;
    }
    // The screen's global table is used when the image carries no local one.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    return map->Colors[entry];
}

} // namespace exporttest

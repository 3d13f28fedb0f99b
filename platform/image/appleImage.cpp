#include "platform/image/appleImage.h"

#include "platform/fileio/atomicFile.h"

#include <png.h>
#include <stb_image.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

void premultiply(unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        unsigned a = p[3];
        if (a == 255) {
            continue;
        }
        // rounded c * a / 255, so a transparent pixel always comes out (0, 0, 0, 0)
        for (int c = 0; c < 3; ++c) {
            unsigned v = p[c] * a + 128;
            p[c] = static_cast<unsigned char>((v + (v >> 8)) >> 8);
        }
    }
}

void unpremultiplyRow(const unsigned char* src, unsigned char* dst, int width)
{
    for (int x = 0; x < width; ++x) {
        const unsigned char* s = src + x * 4;
        unsigned char* d = dst + x * 4;
        unsigned a = s[3];
        d[3] = static_cast<unsigned char>(a);
        for (int c = 0; c < 3; ++c) {
            if (a == 0) {
                d[c] = 0;
            } else if (a == 255) {
                d[c] = s[c];
            } else {
                unsigned v = (s[c] * 255u + a / 2) / a;
                d[c] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
    }
}

struct pngMemoryWriter {
    std::vector<unsigned char> bytes;
};

void pngWriteToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<pngMemoryWriter*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

void pngFlushNothing(png_structp) {}

// libpng reports errors by longjmp; the message is kept for the caller's line.
void pngError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) {
        *text = message ? message : "";
    }
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Only plain data lives across the setjmp below, so the longjmp back skips no
// destructor that matters (the vectors are owned by the caller's frame).
bool encodePNG(const unsigned char* pixels, int width, int height, std::vector<unsigned char>& out,
               std::string& error, bool premultiplied = true)
{
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    pngMemoryWriter writer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
    if (!png) {
        error = "cannot create the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot create the PNG encoder";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &writer, pngWriteToMemory, pngFlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = pixels + stride * static_cast<size_t>(y);
        if (premultiplied)
            unpremultiplyRow(src, row.data(), width);
        else
            std::memcpy(row.data(), src, stride);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    out.swap(writer.bytes);
    return true;
}

} // namespace

unsigned char* loadAppleImage(const std::string& path, int& width, int& height)
{
    width = 0;
    height = 0;
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels || w <= 0 || h <= 0) {
        if (pixels) {
            stbi_image_free(pixels);
        }
        std::cout << "ERROR! loadAppleImage- Cannot load image: " << path << std::endl;
        return nullptr;
    }
    width = w;
    height = h;
    if (w < 2 || h < 2) {
        stbi_image_free(pixels);
        std::cout << "ERROR! getRawBitmapData() could not load image! (width < 2) || (height < 2)!" << std::endl;
        return nullptr;
    }
    // stb_image allocates with malloc, so the buffer is the caller's to free().
    premultiply(pixels, static_cast<size_t>(w) * static_cast<size_t>(h));
    return pixels;
}

bool writeApplePNG(const std::string& path, const unsigned char* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0) {
        std::cout << "ERROR! writeApplePNG() - Cannot write " << width << " x " << height
                  << " image to: " << path << std::endl;
        return false;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!encodePNG(pixels, width, height, bytes, error)) {
        std::cout << "ERROR! writeApplePNG() - Cannot encode PNG for: " << path << " (" << error << ")"
                  << std::endl;
        return false;
    }
    if (!writeFileAtomically(path, bytes.data(), bytes.size())) {
        std::cout << "ERROR! writeApplePNG() - Cannot write file: " << path << std::endl;
        return false;
    }
    return true;
}

uint32_t getPixelRGBA(const unsigned char* buffer, unsigned x, unsigned y, unsigned width, unsigned height)
{
    if (!buffer || x >= width || y >= height) {
        return 0;
    }
    const unsigned char* p = buffer + (static_cast<size_t>(y) * width + x) * 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void setPixelRGBA(unsigned char* buffer, unsigned x, unsigned y, unsigned width, unsigned height, uint32_t pixel)
{
    if (!buffer || x >= width || y >= height) {
        return;
    }
    unsigned char* p = buffer + (static_cast<size_t>(y) * width + x) * 4;
    p[0] = static_cast<unsigned char>(pixel & 0xFF);
    p[1] = static_cast<unsigned char>((pixel >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((pixel >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>(pixel >> 24);
}

float* resampleFloatGrid(const float* source, int width, int height, int& newWidth, int& newHeight, float scale)
{
    newWidth = 0;
    newHeight = 0;
    if (!source || width <= 0 || height <= 0 || !(scale > 0.f)) {
        return nullptr;
    }
    double fw = std::floor(static_cast<double>(width) * scale);
    double fh = std::floor(static_cast<double>(height) * scale);
    if (fw < 1.0 || fh < 1.0 || fw * fh > 1.0e9) {
        return nullptr;
    }
    const int W = static_cast<int>(static_cast<float>(width) * scale);
    const int H = static_cast<int>(static_cast<float>(height) * scale);
    if (W < 1 || H < 1) {
        return nullptr;
    }
    auto* result = static_cast<float*>(std::malloc(static_cast<size_t>(W) * static_cast<size_t>(H) * sizeof(float)));
    if (!result) {
        return nullptr;
    }
    // Column and row maps first: each depends on one coordinate only.
    std::vector<int> columns(static_cast<size_t>(W), 0);
    std::vector<int> rows(static_cast<size_t>(H), 0);
    for (int i = 0; i < W && W > 1; ++i) {
        columns[static_cast<size_t>(i)] =
            static_cast<int>(std::round(static_cast<float>(i) / static_cast<float>(W - 1) * static_cast<float>(width - 1)));
    }
    for (int j = 0; j < H && H > 1; ++j) {
        rows[static_cast<size_t>(j)] =
            static_cast<int>(std::round(static_cast<float>(j) / static_cast<float>(H - 1) * static_cast<float>(height - 1)));
    }
    for (int j = 0; j < H; ++j) {
        const float* srcRow = source + static_cast<size_t>(rows[static_cast<size_t>(j)]) * static_cast<size_t>(width);
        float* dstRow = result + static_cast<size_t>(j) * static_cast<size_t>(W);
        for (int i = 0; i < W; ++i) {
            std::memcpy(dstRow + i, srcRow + columns[static_cast<size_t>(i)], sizeof(float));
        }
    }
    newWidth = W;
    newHeight = H;
    return result;
}

bool writeStraightPNG(const std::string& path, const unsigned char* pixels, int width, int height)
{
    std::vector<unsigned char> bytes;
    std::string error;
    if (!pixels || width <= 0 || height <= 0 || !encodePNG(pixels, width, height, bytes, error, false)) {
        std::cout << "ERROR! writeStraightPNG() - Cannot encode PNG for: " << path << " " << error << std::endl;
        return false;
    }
    if (!writeFileAtomically(path, bytes.data(), bytes.size())) {
        std::cout << "ERROR! writeStraightPNG() - Cannot write file: " << path << std::endl;
        return false;
    }
    return true;
}

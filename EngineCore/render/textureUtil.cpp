/*
 * Builds RGBA8 textures from solid colours, decoded image buffers and image files. File loading
 * resolves a path and decodes it with loadAppleImage into a buffer that a scope guard frees. The
 * pixels then pass through createTextureFromImage, which copies them, flips rows and crops on
 * request, and uploads them through the textureObject constructor. The pixel helpers address four
 * bytes per pixel, row by row, with no padding between rows.
 */
#include "EngineCore/render/textureUtil.h"

#include "EngineCore/animation/engineUtil.h"
#include "platform/image/appleImage.h"
#include "platform/image/platformFiles.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {
std::unique_ptr<textureObject> solidTexture(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // Four pixels of four bytes each; with every texel the same, the texture samples one colour
    // everywhere.
    unsigned char pixels[2 * 2 * 4];
    for (int i = 0; i < 4; ++i) {
        pixels[i * 4 + 0] = r;
        pixels[i * 4 + 1] = g;
        pixels[i * 4 + 2] = b;
        pixels[i * 4 + 3] = a;
    }
    return std::make_unique<textureObject>(pixels, 2, 2, false, GL_RGBA8, 0.f, 1.f, 0.f, 1.f);
}

struct mallocBuffer {
    // Holds the decoder's result and releases it with std::free on every return path of the
    // loaders; freeing null does nothing.
    unsigned char* data = nullptr;
    ~mallocBuffer() { std::free(data); }
};

std::string documentsFolder()
{
    const char* home = std::getenv("HOME");
    // With HOME unset the result is "/Documents" at the filesystem root.
    return std::string(home ? home : "") + "/Documents";
}
} // namespace

std::unique_ptr<textureObject> createBlankTexture()
{
    return solidTexture(255, 255, 255, 255);
}

std::unique_ptr<textureObject> createColorTexture(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    return solidTexture(r, g, b, a);
}

std::unique_ptr<textureObject> createTextureFromImage(const textureImageView& image, bool clampToEdge,
                                                      bool flipVertically, int cropLeft, int cropRight, int cropTop,
                                                      float uMin, float uMax, float vMin, float vMax, int cropBottom)
{
    // Missing pixels or a non-positive size give a texture without a GL texture rather than null.
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return std::make_unique<textureObject>();
    int width = image.width;
    int height = image.height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // A private copy lets flipping and cropping leave the caller's image untouched; it reads width
    // * height * 4 bytes from image.pixels.
    std::vector<unsigned char> buffer(rowBytes * static_cast<size_t>(height));
    if (flipVertically) {
        // Buffer row y takes image row height-1-y: with height 3, buffer rows 0, 1, 2 come from
        // image rows 2, 1, 0.
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer.data() + rowBytes * static_cast<size_t>(y),
                        image.pixels + rowBytes * static_cast<size_t>(height - 1 - y), rowBytes);
    } else {
        std::memcpy(buffer.data(), image.pixels, buffer.size());
    }
    if (cropLeft >= 0 && cropRight >= 0 && cropTop >= 0 && cropBottom >= 0) {
        // cropImageBuffer changes width and height only when it returns data, so after an empty
        // result the uncropped buffer and its size still match.
        std::vector<unsigned char> cropped =
            cropImageBuffer(buffer.data(), buffer.size(), width, height, cropLeft, cropRight, cropTop, cropBottom);
        if (!cropped.empty())
            buffer.swap(cropped);
    }
    return std::make_unique<textureObject>(buffer.data(), width, height, clampToEdge, GL_RGBA8, uMin, uMax, vMin,
                                           vMax);
}

std::unique_ptr<textureObject> loadTextureFromFile(const std::string& name, const std::string& folder,
                                                   bool clampToEdge, bool flipVertically, bool nameIsPath,
                                                   int cropLeft, float uMin, float uMax, float vMin, float vMax,
                                                   int cropRight, int cropTop, int cropBottom)
{
    std::cout << "Loading texture: " << name << std::endl;
    std::string path;
    if (!folder.empty()) {
        path = folder + "/" + name;
    } else if (nameIsPath) {
        path = name;
    } else {
        path = getResourcePathString(name, "");
        if (path.empty())
            path = documentsFolder() + "/" + name;
    }
    if (!fileExists(path))
        return nullptr;
    int width = 0;
    int height = 0;
    mallocBuffer decoded;
    decoded.data = loadAppleImage(path, width, height);
    if (!decoded.data)
        return nullptr;
    // createTextureFromImage copies the decoded pixels before the guard frees them when this
    // function returns.
    return createTextureFromImage({decoded.data, width, height}, clampToEdge, flipVertically, cropLeft, cropRight,
                                  cropTop, uMin, uMax, vMin, vMax, cropBottom);
}

std::unique_ptr<textureObject> loadTextureFromImageNamed(const std::string& name, bool clampToEdge,
                                                         bool flipVertically, float uMin, float uMax, float vMin,
                                                         float vMax)
{
    std::cout << "Loading texture: " << name << std::endl;
    const std::string path = getResourcePathString(name, "");
    int width = 0;
    int height = 0;
    mallocBuffer decoded;
    if (!path.empty())
        decoded.data = loadAppleImage(path, width, height);
    if (!decoded.data)
        return std::make_unique<textureObject>();
    return createTextureFromImage({decoded.data, width, height}, clampToEdge, flipVertically, -1, -1, -1, uMin,
                                  uMax, vMin, vMax, -1);
}

std::vector<unsigned char> cropImageBuffer(const unsigned char* pixels, size_t pixelBytes, int& width, int& height,
                                           int left, int right, int top, int bottom)
{
    if (!pixels || width <= 0 || height <= 0 || left < 0 || right < 0 || top < 0 || bottom < 0)
        return {};
    // Division rather than multiplication avoids overflow in the size check: 100 bytes with width
    // 5 allow 100 / 4 / 5 = 5 rows, so height 6 is refused.
    if (pixelBytes / 4 / static_cast<size_t>(width) < static_cast<size_t>(height))
        return {};
    // long long keeps width - left - right from overflowing int: width 10, left 3, right 2 gives
    // 5, and margins summing to 10 or more return empty.
    const long long newWidth = static_cast<long long>(width) - left - right;
    const long long newHeight = static_cast<long long>(height) - top - bottom;
    if (newWidth <= 0 || newHeight <= 0)
        return {};
    const size_t newRow = static_cast<size_t>(newWidth) * 4;
    std::vector<unsigned char> out(newRow * static_cast<size_t>(newHeight));
    for (long long y = 0; y < newHeight; ++y) {
        // The offset skips top whole rows and left pixels: width 10, top 2, left 3 starts at (2 *
        // 10 + 3) * 4 = 92 bytes.
        const size_t src = (static_cast<size_t>(y + top) * static_cast<size_t>(width) + static_cast<size_t>(left)) * 4;
        std::memcpy(out.data() + newRow * static_cast<size_t>(y), pixels + src, newRow);
    }
    width = static_cast<int>(newWidth);
    height = static_cast<int>(newHeight);
    return out;
}

uint32_t getImagePixel(const unsigned char* pixels, int x, int y, int width, int height)
{
    // Cast to unsigned, a negative x or y becomes huge, so one comparison rejects both ends of the
    // range.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(height))
        return 0;
    const unsigned char* p = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // Bytes are combined lowest first, so bytes (1, 2, 3, 4) give 0x04030201 on any host byte
    // order.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void setImagePixel(unsigned char* pixels, int x, int y, int width, int height, uint32_t value)
{
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(height))
        return;
    unsigned char* p = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    p[0] = static_cast<unsigned char>(value & 0xff);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xff);
    p[2] = static_cast<unsigned char>((value >> 16) & 0xff);
    // No mask is needed, as a 32-bit value shifted right by 24 keeps only 8 bits.
    p[3] = static_cast<unsigned char>(value >> 24);
}

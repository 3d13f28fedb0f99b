#pragma once
// Making textures: solid ones, from decoded images and files, and the pixel
// buffer helpers they use. Every created texture is RGBA8, uncompressed.

#include "EngineCore/render/textureObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded image as the platform image helpers give it: premultiplied RGBA8,
// the first row in memory being the image's top row. Not owned.
struct textureImageView {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// 2 x 2 opaque white, repeat wrapping, rectangle (0, 1, 0, 1).
std::unique_ptr<textureObject> createBlankTexture();
// 2 x 2 of one colour (premultiplied bytes as given), repeat wrapping, rectangle (0, 1, 0, 1).
std::unique_ptr<textureObject> createColorTexture(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

// With flipVertically the first buffer row holds the image's bottom row. The
// crop margins (pixels) apply only when all four are 0 or more (-1 disables);
// a crop that leaves nothing keeps the whole image. An image without pixels
// gives a texture without a GL texture.
std::unique_ptr<textureObject> createTextureFromImage(const textureImageView& image, bool clampToEdge,
                                                      bool flipVertically, int cropLeft = -1, int cropRight = -1,
                                                      int cropTop = -1, float uMin = 0.f, float uMax = 1.f,
                                                      float vMin = 0.f, float vMax = 1.f, int cropBottom = -1);

// Path: folder + "/" + name when folder is not empty; else name itself when
// nameIsPath; else the resource of that name (any type), falling back to the
// user's Documents folder. Null when the file cannot be opened or decoded.
std::unique_ptr<textureObject> loadTextureFromFile(const std::string& name, const std::string& folder,
                                                   bool clampToEdge, bool flipVertically, bool nameIsPath,
                                                   int cropLeft = -1, float uMin = 0.f, float uMax = 1.f,
                                                   float vMin = 0.f, float vMax = 1.f, int cropRight = -1,
                                                   int cropTop = -1, int cropBottom = -1);

// The application's image resource of that name (with its extension), not
// cropped. A missing or undecodable image gives a texture without a GL texture.
std::unique_ptr<textureObject> loadTextureFromImageNamed(const std::string& name, bool clampToEdge,
                                                         bool flipVertically, float uMin = 0.f, float uMax = 1.f,
                                                         float vMin = 0.f, float vMax = 1.f);

// Copies the rectangle that starts at column left and row top (rows counted
// from the buffer start) into a new buffer and sets width and height to its
// size. Empty, sizes untouched, when nothing would remain, a margin is
// negative or the buffer is too small for the size given.
std::vector<unsigned char> cropImageBuffer(const unsigned char* pixels, size_t pixelBytes, int& width, int& height,
                                           int left, int right, int top, int bottom);

// The RGBA word at (x, y) (red in the lowest byte); 0 outside (negative
// coordinates count as outside).
uint32_t getImagePixel(const unsigned char* pixels, int x, int y, int width, int height);
// Writes the word's four bytes, lowest first; nothing outside.
void setImagePixel(unsigned char* pixels, int x, int y, int width, int height, uint32_t value);

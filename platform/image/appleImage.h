#pragma once
// Image files and raw pixel buffers as the engine sees them.
//
// Pixel buffer convention: 8 bits per channel in the order red, green, blue,
// alpha; four bytes per pixel; rows stored one after another with no padding,
// the first row in memory being the top row of the image. Colour values are
// premultiplied by alpha. Read as 32-bit little-endian words, red is the
// lowest byte.

#include <cstdint>
#include <string>

// Largest width or height loadAppleImage decodes (a 1 GiB buffer); larger
// images are refused from their header, before anything is allocated.
constexpr int kMaxAppleImageSide = 16384;

// Decodes a PNG or JPEG file (told apart by content, not by name) into a
// premultiplied RGBA8 buffer allocated with malloc; the caller releases it
// with free(). 16-bit samples are rounded to the nearest 8-bit level. Other
// formats are refused, and so is damaged or cut-off data (a JPEG scan that
// ends early included). The buffer grows with the rows as they decode, so a
// header claiming more than the data holds costs little. On failure returns
// null after printing the reason. width and height are 0 when the file cannot be decoded
// at all (or is larger than kMaxAppleImageSide); an image smaller than 2
// pixels in either direction reports its real size and gives null.
unsigned char* loadAppleImage(const std::string& path, int& width, int& height);

// Encodes a premultiplied RGBA8 buffer (un-premultiplied first) as a PNG file,
// written to a temporary file beside the target and renamed over it. False,
// after printing "ERROR! writeApplePNG() - ..." , when the arguments are
// unusable or the file cannot be written; the target is then untouched.
bool writeApplePNG(const std::string& path, const unsigned char* pixels, int width, int height);
// The same for a buffer whose colours are not premultiplied (written as they are).
bool writeStraightPNG(const std::string& path, const unsigned char* pixels, int width, int height);

// The pixel word at (x, y); 0 when x >= width or y >= height.
uint32_t getPixelRGBA(const unsigned char* buffer, unsigned x, unsigned y, unsigned width, unsigned height);
// Writes the four bytes of the word at (x, y); nothing outside the buffer.
void setPixelRGBA(unsigned char* buffer, unsigned x, unsigned y, unsigned width, unsigned height,
                  uint32_t pixel);

// Nearest-neighbour resample of a grid of 32-bit cells (floats, or RGBA pixel
// words: the cells are copied bit for bit). The new size is
// (int(width * scale), int(height * scale)), reported through newWidth and
// newHeight. Cell (i, j) takes source cell
// (round(i / (W - 1) * (width - 1)), round(j / (H - 1) * (height - 1))); a new
// size of 1 in a direction takes source column (or row) 0. Returns a malloc'd
// grid the caller frees, or null (sizes 0) when the source is null or empty or
// the new size is 0 in either direction.
float* resampleFloatGrid(const float* source, int width, int height, int& newWidth, int& newHeight, float scale);

#include "platform/image/appleImage.h"

#include "platform/fileio/atomicFile.h"

#include <png.h>
#include <spng.h>
#include <turbojpeg.h>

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

void premultiplyRow(unsigned char* pixels, size_t count)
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

namespace {

enum class imageKind { png, jpeg, other };

imageKind kindOf(const std::vector<unsigned char>& bytes)
{
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0) {
        return imageKind::png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return imageKind::jpeg;
    }
    return imageKind::other;
}

// The whole file, or false when it cannot be read. Files are read whole
// because both decoders work from memory.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return true;
}

bool sizeAllowed(uint32_t w, uint32_t h)
{
    return w <= static_cast<uint32_t>(kMaxAppleImageSide) && h <= static_cast<uint32_t>(kMaxAppleImageSide);
}

struct spngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~spngContext() { spng_ctx_free(ctx); }
};

// PNG through libspng, row by row, each row premultiplied as it arrives
// (interlaced images arrive in passes, so they are premultiplied once at the
// end). Null, with the reason, when the file is damaged or too large.
unsigned char* decodePNG(const std::vector<unsigned char>& bytes, uint32_t& w, uint32_t& h, std::string& error)
{
    spngContext c;
    if (!c.ctx) {
        error = "cannot create the PNG decoder";
        return nullptr;
    }
    spng_ihdr ihdr;
    int status = spng_set_png_buffer(c.ctx, bytes.data(), bytes.size());
    if (status == 0) {
        // ancillary chunks (text, profiles) need no more than a few megabytes
        status = spng_set_chunk_limits(c.ctx, size_t(1) << 24, size_t(1) << 26);
    }
    if (status == 0) {
        status = spng_get_ihdr(c.ctx, &ihdr);
    }
    if (status != 0) {
        error = spng_strerror(status);
        return nullptr;
    }
    w = ihdr.width;
    h = ihdr.height;
    if (!sizeAllowed(w, h)) {
        error = "too large";
        return nullptr;
    }
    const size_t stride = static_cast<size_t>(w) * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(stride * h));
    if (!pixels) {
        error = "out of memory";
        return nullptr;
    }
    status = spng_decode_image(c.ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    while (status == 0) {
        spng_row_info row;
        status = spng_get_row_info(c.ctx, &row);
        if (status != 0 || row.row_num >= h) {
            break;
        }
        unsigned char* out = pixels + stride * row.row_num;
        status = spng_decode_row(c.ctx, out, stride);
        if ((status == 0 || status == SPNG_EOI) && !interlaced) {
            premultiplyRow(out, w);
        }
    }
    if (status != SPNG_EOI) {
        std::free(pixels);
        error = spng_strerror(status);
        return nullptr;
    }
    if (interlaced) {
        premultiplyRow(pixels, static_cast<size_t>(w) * h);
    }
    return pixels;
}

struct turboHandle {
    tjhandle handle = tjInitDecompress();
    ~turboHandle()
    {
        if (handle) tjDestroy(handle);
    }
};

// JPEG through libjpeg-turbo straight into RGBA (always opaque, so nothing to
// premultiply). Recoverable damage (a truncated scan) still gives an image,
// as other viewers show one; a fatal error gives null.
unsigned char* decodeJPEG(const std::vector<unsigned char>& bytes, uint32_t& w, uint32_t& h, std::string& error)
{
    turboHandle t;
    if (!t.handle) {
        error = "cannot create the JPEG decoder";
        return nullptr;
    }
    int jw = 0;
    int jh = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(t.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &jw, &jh,
                            &subsampling, &colorspace) != 0 ||
        jw <= 0 || jh <= 0) {
        error = tjGetErrorStr2(t.handle);
        return nullptr;
    }
    w = static_cast<uint32_t>(jw);
    h = static_cast<uint32_t>(jh);
    if (!sizeAllowed(w, h)) {
        error = "too large";
        return nullptr;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 4 * h));
    if (!pixels) {
        error = "out of memory";
        return nullptr;
    }
    if (tjDecompress2(t.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), pixels, jw, 0, jh, TJPF_RGBA,
                      0) != 0 &&
        tjGetErrorCode(t.handle) != TJERR_WARNING) {
        std::free(pixels);
        error = tjGetErrorStr2(t.handle);
        return nullptr;
    }
    return pixels;
}

} // namespace

unsigned char* loadAppleImage(const std::string& path, int& width, int& height)
{
    width = 0;
    height = 0;
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, bytes) || bytes.empty()) {
        std::cout << "ERROR! loadAppleImage- Cannot load image: " << path << std::endl;
        return nullptr;
    }
    uint32_t w = 0;
    uint32_t h = 0;
    std::string error;
    unsigned char* pixels = nullptr;
    switch (kindOf(bytes)) {
    case imageKind::png:
        pixels = decodePNG(bytes, w, h, error);
        break;
    case imageKind::jpeg:
        pixels = decodeJPEG(bytes, w, h, error);
        break;
    case imageKind::other:
        error = "not a PNG or JPEG file";
        break;
    }
    if (!pixels) {
        if (error == "too large") {
            std::cout << "ERROR! loadAppleImage- Image of " << w << " x " << h << " pixels is larger than "
                      << kMaxAppleImageSide << " x " << kMaxAppleImageSide << ": " << path << std::endl;
        }
        std::cout << "ERROR! loadAppleImage- Cannot load image: " << path << std::endl;
        return nullptr;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    if (w < 2 || h < 2) {
        std::free(pixels);
        std::cout << "ERROR! getRawBitmapData() could not load image! (width < 2) || (height < 2)!" << std::endl;
        return nullptr;
    }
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

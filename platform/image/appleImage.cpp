#include "platform/image/appleImage.h"

#include "platform/fileio/atomicFile.h"

#include <png.h>
#include <spng.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

// libjpeg after <cstdio> (it uses FILE); jerror.h after jpeglib.h (its list
// of codes depends on the configuration)
#include <jpeglib.h>
#include <jerror.h>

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

void pngWriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<atomicFileWriter*>(png_get_io_ptr(png))->write(data, length);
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

// Encodes straight into the file, a row at a time, so writing needs no
// memory beyond a row whatever the image size. A failed write shows in the
// writer's commit. Only plain data lives across the setjmp below, so the
// longjmp back skips no destructor that matters.
bool encodePNG(const unsigned char* pixels, int width, int height, atomicFileWriter& writer, std::string& error,
               bool premultiplied)
{
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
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
    png_set_write_fn(png, &writer, pngWriteToFile, pngFlushNothing);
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
    return true;
}

enum class pngFileResult { written, notEncoded, notWritten };

pngFileResult writePNGFile(const std::string& path, const unsigned char* pixels, int width, int height,
                           bool premultiplied, std::string& error)
{
    atomicFileWriter writer(path);
    if (!writer.isOpen()) {
        return pngFileResult::notWritten;
    }
    if (!encodePNG(pixels, width, height, writer, error, premultiplied)) {
        return pngFileResult::notEncoded;
    }
    return writer.commit() ? pngFileResult::written : pngFileResult::notWritten;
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

// A 16-bit sample scaled to 8 bits, rounded to the nearest level.
unsigned char roundTo8Bits(unsigned v) { return static_cast<unsigned char>((v * 255 + 32767) / 65535); }

// The decoded pixels, grown a few rows at a time as the rows decode: a header
// claiming a large image costs nothing until the data proves its rows.
// realloc moves large blocks by remapping pages, so growing copies nothing.
struct growingImage {
    unsigned char* pixels = nullptr;
    size_t stride = 0;
    size_t height = 0;
    size_t rowsAllocated = 0;

    growingImage(uint32_t w, uint32_t h) : stride(size_t(w) * 4), height(h) {}
    ~growingImage() { std::free(pixels); }
    growingImage(const growingImage&) = delete;
    growingImage& operator=(const growingImage&) = delete;

    // Row y (below height), made room for; null when memory lacks.
    unsigned char* row(size_t y)
    {
        if (y >= rowsAllocated) {
            size_t rows = std::max<size_t>({y + 1, rowsAllocated * 2, 16});
            rows = std::min(rows, height);
            auto* grown = static_cast<unsigned char*>(std::realloc(pixels, stride * rows));
            if (!grown) {
                return nullptr;
            }
            pixels = grown;
            rowsAllocated = rows;
        }
        return pixels + stride * y;
    }
    unsigned char* release()
    {
        unsigned char* p = pixels;
        pixels = nullptr;
        return p;
    }
};

struct spngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~spngContext() { spng_ctx_free(ctx); }
};

// PNG through libspng, row by row, each row premultiplied as it arrives
// (interlaced images arrive in passes, so they are premultiplied once at the
// end). 16-bit images are rounded to 8 bits. Null, with the reason, when the
// file is damaged or too large.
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
    growingImage image(w, h);
    const bool wide = ihdr.bit_depth == 16;
    std::vector<uint16_t> wideRow(wide ? size_t(w) * 4 : 0);
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    status = spng_decode_image(c.ctx, nullptr, 0, wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8,
                               SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    while (status == 0) {
        spng_row_info row;
        status = spng_get_row_info(c.ctx, &row);
        if (status != 0 || row.row_num >= h) {
            break;
        }
        unsigned char* out = image.row(row.row_num);
        if (!out) {
            error = "out of memory";
            return nullptr;
        }
        if (!wide) {
            status = spng_decode_row(c.ctx, out, image.stride);
        } else {
            // an interlaced pass fills every step-th pixel from x0
            static const unsigned firstX[7] = {0, 4, 0, 2, 0, 1, 0};
            static const unsigned stepX[7] = {8, 8, 4, 4, 2, 2, 1};
            const unsigned pass = interlaced && row.pass >= 0 && row.pass < 7 ? unsigned(row.pass) : 6;
            status = spng_decode_row(c.ctx, wideRow.data(), wideRow.size() * 2);
            for (size_t x = firstX[pass]; x < w; x += stepX[pass]) {
                for (size_t k = 0; k < 4; ++k) {
                    out[x * 4 + k] = roundTo8Bits(wideRow[x * 4 + k]);
                }
            }
        }
        if ((status == 0 || status == SPNG_EOI) && !interlaced) {
            premultiplyRow(out, w);
        }
    }
    if (status != SPNG_EOI || image.rowsAllocated < h) {
        error = spng_strerror(status);
        return nullptr;
    }
    if (interlaced) {
        premultiplyRow(image.pixels, static_cast<size_t>(w) * h);
    }
    return image.release();
}

// libjpeg reports errors by longjmp back to the decode; warnings that mean the
// data is missing or damaged (a truncated scan above all, which libjpeg would
// fill with grey) are errors here too.
struct jpegFailure {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegStop(j_common_ptr info)
{
    auto* failure = reinterpret_cast<jpegFailure*>(info->err);
    if (info->err->msg_code == JERR_NO_BACKING_STORE) {
        // what libjpeg says when its working memory is over the budget below
        std::snprintf(failure->message, sizeof failure->message, "needs more working memory than the file can fill");
    } else {
        (*info->err->format_message)(info, failure->message);
    }
    std::longjmp(failure->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0) {
        return; // trace messages
    }
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
        jpegStop(info);
    default:
        break; // harmless ones (extraneous bytes, an unknown JFIF revision)
    }
}

// What a JPEG decode may use besides its pixels: files of several scans keep
// every coefficient (128 bytes per 8x8 block of each component) until the
// last scan. A Huffman-coded scan spends at least one bit on each block, so
// 1024 bytes per byte of file covers what a whole file can fill.
size_t jpegWorkBudget(size_t fileBytes) { return (size_t(64) << 20) + fileBytes * 1024; }

// Everything the decode changes lives here, outside the frame that calls
// setjmp, so nothing is lost to the longjmp back.
struct jpegDecode {
    const std::vector<unsigned char>& bytes;
    jpeg_decompress_struct info{};
    jpegFailure failure{};
    std::unique_ptr<growingImage> image;
    uint32_t w = 0;
    uint32_t h = 0;
    std::string error;

    explicit jpegDecode(const std::vector<unsigned char>& in) : bytes(in) {}
    ~jpegDecode() { jpeg_destroy_decompress(&info); }
};

bool runJpegDecode(jpegDecode& d)
{
    d.info.err = jpeg_std_error(&d.failure.manager);
    d.failure.manager.error_exit = jpegStop;
    d.failure.manager.emit_message = jpegMessage;
    if (setjmp(d.failure.jump)) {
        d.error = d.failure.message;
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = static_cast<long>(jpegWorkBudget(d.bytes.size()));
    jpeg_mem_src(&d.info, d.bytes.data(), static_cast<unsigned long>(d.bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    d.w = d.info.image_width;
    d.h = d.info.image_height;
    if (d.w == 0 || d.h == 0) {
        d.error = "empty image";
        return false;
    }
    if (!sizeAllowed(d.w, d.h)) {
        d.error = "too large";
        return false;
    }
    d.info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d.info);
    d.image = std::make_unique<growingImage>(d.w, d.h);
    while (d.info.output_scanline < d.h) {
        JSAMPROW row = d.image->row(d.info.output_scanline);
        if (!row) {
            d.error = "out of memory";
            return false;
        }
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            d.error = "the decoder gave no row";
            return false;
        }
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// JPEG through libjpeg-turbo straight into RGBA (always opaque, so nothing to
// premultiply), one row at a time. Damaged or truncated data gives null.
unsigned char* decodeJPEG(const std::vector<unsigned char>& bytes, uint32_t& w, uint32_t& h, std::string& error)
{
    jpegDecode d(bytes);
    const bool ok = runJpegDecode(d);
    w = d.w;
    h = d.h;
    if (!ok) {
        error = d.error;
        return nullptr;
    }
    return d.image->release();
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
        } else if (!error.empty()) {
            std::cout << "ERROR! loadAppleImage- " << error << ": " << path << std::endl;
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
    std::string error;
    switch (writePNGFile(path, pixels, width, height, true, error)) {
    case pngFileResult::written:
        return true;
    case pngFileResult::notEncoded:
        std::cout << "ERROR! writeApplePNG() - Cannot encode PNG for: " << path << " (" << error << ")"
                  << std::endl;
        return false;
    case pngFileResult::notWritten:
        break;
    }
    std::cout << "ERROR! writeApplePNG() - Cannot write file: " << path << std::endl;
    return false;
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
    std::string error;
    const pngFileResult result = pixels && width > 0 && height > 0
                                     ? writePNGFile(path, pixels, width, height, false, error)
                                     : pngFileResult::notEncoded;
    if (result == pngFileResult::notEncoded) {
        std::cout << "ERROR! writeStraightPNG() - Cannot encode PNG for: " << path << " " << error << std::endl;
    } else if (result == pngFileResult::notWritten) {
        std::cout << "ERROR! writeStraightPNG() - Cannot write file: " << path << std::endl;
    }
    return result == pngFileResult::written;
}

// Decoding a 4096 x 4096 RGBA PNG into premultiplied RGBA8: the engine's
// loader (libspng, premultiplied row by row) against the same job done with
// libpng and with stb_image, all from the same bytes in memory. The image is
// a gradient with noise and a varying alpha, so it neither compresses to
// nothing nor skips the premultiply.

#include "platform/image/appleImage.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Each decode yields 4096 * 4096 * 4 bytes, which is also the byte count every benchmark reports
// per iteration.
constexpr int kSide = 4096;

// Premultiplies RGBA pixels in place. (v + (v >> 8)) >> 8 with v = c * a + 128 is a rounded
// division by 255: c = 200, a = 128 gives v = 25728, then (25728 + 100) >> 8 = 100, matching 200 *
// 128 / 255 = 100.4. Opaque pixels are skipped because they would come out unchanged.
void premultiplyRow(unsigned char* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            const unsigned v = p[c] * a + 128;
            p[c] = static_cast<unsigned char>((v + (v >> 8)) >> 8);
        }
    }
}

struct sample {
    vxtest::TempDir dir;
    // path can use dir in its initializer because members are built in declaration order and dir
    // comes first.
    std::string path = dir.file("big.png");
    std::vector<unsigned char> bytes;
    sample()
    {
        std::vector<unsigned char> px(size_t(kSide) * kSide * 4);
        std::mt19937 rng(3);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                unsigned char* p = &px[(size_t(y) * kSide + x) * 4];
                // Alternating 64 x 64 squares are opaque; the others get an alpha that ramps with
                // (x + y) / 32 and repeats every 256 steps.
                const unsigned a = (x / 64 + y / 64) % 2 ? 255u : unsigned((x + y) / 32 % 256);
                const unsigned noise = rng() % 8;
                p[0] = static_cast<unsigned char>(((x / 16) + noise) * a / 255);
                p[1] = static_cast<unsigned char>(((y / 16) + noise) * a / 255);
                p[2] = static_cast<unsigned char>(((x + y) / 32 % 256) * a / 255);
                p[3] = static_cast<unsigned char>(a);
            }
        }
        // The image goes through a real file so loadAppleImage has a path to open, and the other
        // decoders use those same file bytes from memory.
        writeApplePNG(path, px.data(), kSide, kSide);
        const std::string text = vxtest::readFile(path);
        bytes.assign(text.begin(), text.end());
    }
};

const sample& theSample()
{
    // The function-local static builds the image on first use, so generating and encoding it is
    // never timed, and all four benchmarks share it.
    static sample s;
    return s;
}

unsigned char* decodeWithSpng(const std::vector<unsigned char>& bytes)
{
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr;
    spng_get_ihdr(ctx, &ihdr);
    const size_t stride = size_t(ihdr.width) * 4;
    auto* out = static_cast<unsigned char*>(std::malloc(stride * ihdr.height));
    // This call starts a progressive decode; each pass asks for the next row's number, decodes
    // that row straight into its place, and premultiplies it. The loop stops when a status is
    // nonzero or no row info is left.
    int status = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    while (status == 0) {
        spng_row_info row;
        if (spng_get_row_info(ctx, &row) != 0) break;
        unsigned char* dst = out + stride * row.row_num;
        status = spng_decode_row(ctx, dst, stride);
        premultiplyRow(dst, ihdr.width);
    }
    spng_ctx_free(ctx);
    return out;
}

// Memory cursor for libpng; at is the offset of the next unread byte.
struct pngReader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<pngReader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in decodeWithLibpng.
    if (r->at + n > r->size) png_error(png, "truncated");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

unsigned char* decodeWithLibpng(const std::vector<unsigned char>& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    pngReader reader{bytes.data(), bytes.size()};
    unsigned char* out = nullptr;
    // A nonzero return means libpng hit an error after this point; out is still null if that
    // happens before the buffer is allocated.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(out);
        return nullptr;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    // These transforms turn palette, grey, low-bit and 16-bit images into 8-bit RGBA with an
    // opaque filler where alpha is missing; png_read_update_info must run before the width and
    // height are read so that the rows match.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    out = static_cast<unsigned char*>(std::malloc(size_t(w) * 4 * h));
    for (png_uint_32 y = 0; y < h; ++y) {
        unsigned char* row = out + size_t(w) * 4 * y;
        png_read_row(png, row, nullptr);
        premultiplyRow(row, w);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

unsigned char* decodeWithStb(const std::vector<unsigned char>& bytes)
{
    int w = 0, h = 0, channels = 0;
    // Asking for 4 components forces RGBA whatever channels holds, so the whole image can be
    // premultiplied as one run of w * h pixels.
    unsigned char* out = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    premultiplyRow(out, size_t(w) * h);
    return out;
}

// The decoder is a template argument so each library gets its own registration; the loop frees
// every returned buffer with std::free.
template <unsigned char* (*decode)(const std::vector<unsigned char>&)>
void BM_decodePng(benchmark::State& state)
{
    const sample& s = theSample();
    for (auto _ : state) {
        unsigned char* px = decode(s.bytes);
        benchmark::DoNotOptimize(px);
        std::free(px);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_loadAppleImage(benchmark::State& state)
{
    const sample& s = theSample();
    for (auto _ : state) {
        int w = 0, h = 0;
        // This path opens the file by name each iteration, so its time includes reading the file.
        unsigned char* px = loadAppleImage(s.path, w, h);
        benchmark::DoNotOptimize(px);
        std::free(px);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

} // namespace

BENCHMARK_TEMPLATE(BM_decodePng, decodeWithSpng)->Name("decodePng4096/libspng")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_decodePng, decodeWithLibpng)->Name("decodePng4096/libpng")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_decodePng, decodeWithStb)->Name("decodePng4096/stb_image")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadAppleImage)->Name("decodePng4096/loadAppleImage_file")->Unit(benchmark::kMillisecond);

// libFuzzer target for the image loader: each input is an image file (PNG,
// JPEG or anything else). Every byte of a decoded image is read, so a decoder
// that leaves pixels unwritten shows under MemorySanitizer-like checks.

#include "platform/image/appleImage.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& path = vxfuzz::scratchPath("image");
    if (!vxfuzz::writeScratch(path, data, size)) return 0;
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(path, w, h);
    if (pixels) {
        if (w < 2 || h < 2 || w > kMaxAppleImageSide || h > kMaxAppleImageSide) std::abort();
        unsigned sum = 0;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        for (size_t i = 0; i < n; i += 4) {
            if (pixels[i] > pixels[i + 3] || pixels[i + 1] > pixels[i + 3] || pixels[i + 2] > pixels[i + 3]) {
                std::abort(); // premultiplied: no channel exceeds alpha
            }
            sum += pixels[i];
        }
        volatile unsigned keep = sum;
        (void)keep;
        std::free(pixels);
    }
    return 0;
}

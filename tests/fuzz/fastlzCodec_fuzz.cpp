// libFuzzer target for the FastLZ block decoder (built with -DVX_BUILD_FUZZ=ON).
// Every input is decoded as a block into a buffer sized by the first byte of
// the input, and a few of its instructions are found by output offset; then the
// input is compressed at both levels and must round-trip.

#include "platform/codec/fastlzCodec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // the capacity varies from a few bytes to the full ratio bound
    size_t capacity = (size_t(data[0]) * 997) % (fastlzMaxDecompressedSize(size) + 1);
    std::vector<uint8_t> out(capacity);
    size_t written = 0;
    fastlzDecompress(data + 1, size - 1, out.data(), out.size(), written);
    if (written > capacity) {
        std::abort();
    }

    // Spans of a few output offsets: each the instruction holding its offset.
    if (size > 3) {
        const size_t offsets[3] = {data[1] % 7u, size_t(data[1]) * 13 % 301, size_t(data[2]) * 1999};
        fastlzSpan spans[3];
        if (fastlzFindSpans(data + 1, size - 1, offsets, 3, spans) == fastlzStatus::ok) {
            for (int k = 0; k < 3; ++k) {
                if (spans[k].outputStart > offsets[k] || offsets[k] >= spans[k].outputEnd ||
                    spans[k].blockEnd > size - 1 || spans[k].blockStart >= spans[k].blockEnd) {
                    std::abort();
                }
            }
        }
    }

    for (int level : {1, 2}) {
        std::vector<uint8_t> block = fastlzCompress(level, data, size);
        std::vector<uint8_t> back(size);
        if (fastlzDecompress(block.data(), block.size(), back.data(), back.size(), written) !=
                fastlzStatus::ok ||
            written != size || std::memcmp(back.data(), data, size) != 0) {
            std::abort();
        }
    }
    return 0;
}

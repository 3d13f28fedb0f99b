// libFuzzer target for the movie reader on arbitrary bytes: each input is
// opened as a movie and frames are read at a few times forward, backward and
// out of range; a frame must never claim more than its rows hold.
//   cmake -S . -B build-fuzz -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_movieReader
//   build-fuzz/tests/fuzz/fuzz_movieReader -max_total_time=300 -max_len=65536 -rss_limit_mb=2048 CORPUS
// Seed CORPUS with small movies made by the ffmpeg tool (tests/support/movieTestSupport.h).

#include "platform/video/movieReader.h"

#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = vxfuzz::scratchPath("movie");
    if (!vxfuzz::writeScratch(path, data, size))
        return 0;
    movieReader reader;
    std::string error;
    if (!reader.open(path, error))
        return 0;
    movieFrame frame;
    for (double t : {0.0, 0.5, 0.04, -1.0, 1e9, reader.getDuration() / 2})
        if (reader.readFrameAt(t, frame) && (frame.rowBytes < frame.width * 4 || frame.width > movieReader::kMaxSide))
            __builtin_trap();
    return 0;
}

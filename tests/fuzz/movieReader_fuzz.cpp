// libFuzzer target for the movie reader on arbitrary bytes; not part of the
// CMake build. Build platform_video first (cmake --build build --target
// platform_video), then:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. tests/fuzz/movieReader_fuzz.cpp \
//       build/platform/video/libplatform_video.a \
//       $(pkg-config --libs libavformat libavcodec libswscale libavutil) -o /tmp/movie_reader_fuzz
//   /tmp/movie_reader_fuzz -max_total_time=300 -max_len=65536 -rss_limit_mb=2048
// Seed it with small movies made by the ffmpeg tool (see tests/support/movieTestSupport.h).
// Each input is written to a file (the reader opens files by path), opened,
// and frames are read at a few times forward, backward and out of range.

#include "platform/video/movieReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/movie_reader_fuzz_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        movieReader reader;
        std::string error;
        if (reader.open(path, error)) {
            movieFrame frame;
            for (double t : {0.0, 0.5, 0.04, -1.0, 1e9, reader.getDuration() / 2})
                if (reader.readFrameAt(t, frame) &&
                    (frame.rowBytes < frame.width * 4 || frame.width > movieReader::kMaxSide))
                    __builtin_trap();
        }
    }
    unlink(path);
    return 0;
}

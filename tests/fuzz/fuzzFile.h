#pragma once
// The readers under test take a path: each input is written to one scratch
// file (in /dev/shm when it exists, so the fuzzer does not wear the disk).

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace vxfuzz {

inline const std::string& scratchPath(const char* name)
{
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vx_fuzz_" +
                                    std::to_string(getpid()) + "_" + name;
    return path;
}

inline bool writeScratch(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The engine reports errors as printed lines; thousands a second would only
// slow the fuzzer down.
inline void silenceStdout()
{
    static bool done = false;
    if (!done) {
        done = std::freopen("/dev/null", "w", stdout) != nullptr;
    }
}

} // namespace vxfuzz

// libFuzzer target: the game sound decoder on arbitrary file bytes. The length
// bound must hold before any sample buffer is sized from the header.
#include "platform/sound/gameAudio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/vx_sound_fuzz_" + std::to_string(::getpid()) + ".snd";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    pcm16Sound sound;
    if (decodePcm16(path, sound).ok())
        mixDownToMono(sound);
    if (auto handle = audioFileHandle::open(path))
        handle->dataByteCount();
    return 0;
}

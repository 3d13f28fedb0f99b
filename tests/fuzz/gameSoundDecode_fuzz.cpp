// libFuzzer target: the game sound decoder on arbitrary file bytes. The length
// bound must hold before any sample buffer is sized from the header.
#include "platform/sound/gameAudio.h"

#include "tests/fuzz/fuzzFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = vxfuzz::scratchPath("sound.snd");
    if (!vxfuzz::writeScratch(path, data, size))
        return 0;
    pcm16Sound sound;
    if (decodePcm16(path, sound).ok())
        mixDownToMono(sound);
    if (auto handle = audioFileHandle::open(path))
        handle->dataByteCount();
    return 0;
}

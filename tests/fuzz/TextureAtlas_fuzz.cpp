// libFuzzer target for the texture atlas layout reader: each input is an atlas
// JSON file; a layout that reads is written back.

#include "EngineCore/mesh/TextureAtlas.h"
#include "tests/fuzz/fuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& path = vxfuzz::scratchPath("atlas.json");
    if (!vxfuzz::writeScratch(path, data, size)) return 0;
    TextureAtlas::Container atlas(32);
    if (atlas.readJSON(path)) {
        atlas.writeJSON(path);
    }
    return 0;
}

// libFuzzer target for the re-targeting export: each input is written to a
// scratch file and re-targeted (every region simplified to half) into a
// second scratch file, which must then load as a runtime character.
//   cmake --build build-fuzz --target fuzz_SwapResExport
//   build-fuzz/tests/fuzz/fuzz_SwapResExport -max_total_time=300 -max_len=16384 -close_fd_mask=2 \
//       -dict=tests/fuzz/VellixRuntime.dict corpus/json

#include "EngineCore/export/SwapResExport.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& input = vxfuzz::scratchPath("retarget_in.json");
    const std::string& output = vxfuzz::scratchPath("retarget_out.json");
    if (!vxfuzz::writeScratch(input, data, size)) return 0;
    SwapObject swap(input, 2, {{1, 0.25f}}, 0.5f);
    if (!swap.writeToFile(output)) return 0;
    VellixModule::JsonDataHolder holder;
    if (!VellixModule::loadVellixJSONFile(output, holder)) std::abort(); // wrote text that does not parse
    VellixModule::Vellix character(holder);
    if (!character.isValid()) std::abort(); // a re-targeted character the player refuses
    return 0;
}

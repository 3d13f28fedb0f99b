// libFuzzer target for the reader of the bone chain groups, built with the
// other fuzz targets (a clang build folder configured with -DVX_BUILD_FUZZ=ON):
//   ./tests/fuzz/fuzz_boneChainGroups -max_total_time=300 -max_len=20000
// Every input is parsed as a document and its root handed to the manager's
// reader; whatever was read is written back and read again.

#include "EngineCore/Utilities/MeshBoneCurvePose.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    dataExSerialize::baseNode input(1, "fuzz");
    if (!input.readFromString(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    MeshBoneCurvePose::boneChainGroupManager manager;
    manager.dataRead(input.getDocument(), input.getDocument());
    manager.getUniqueGroupName();

    dataExSerialize::baseNode output(1, "fuzz");
    output.addNode("m", &manager);
    output.prepareWrite(false, {});
    if (!output.writeNodes())
        return 0;
    MeshBoneCurvePose::boneChainGroupManager again;
    again.dataRead(output.getDocument(), output.getDocument()["m"]);
    return 0;
}

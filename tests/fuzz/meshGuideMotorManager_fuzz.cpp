// libFuzzer target for the scene guides' document member
// ("MeshGuideMotorManager"): each input is parsed as a document and its root
// handed to the manager's reader; each guide read is loaded without a game
// and fed input, and the guides are written back and read again.
//   cmake -S . -B build-fuzz -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_meshGuideMotorManager
//   build-fuzz/tests/fuzz/fuzz_meshGuideMotorManager -max_total_time=300 -max_len=8192

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    dataExSerialize::baseNode input(1, "fuzz");
    if (!input.readFromString(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    meshGuideMotorManager guides;
    guides.dataReadBack(input.getDocument(), input.getDocument());
    for (meshGuideMotor* guide : guides.getGuides()) {
        // Without a game nothing loads; input and placement calls must hold.
        guide->reset();
        guide->tap(0, 0.f, 0.f);
        guide->setAlpha(0.5f);
    }
    guides.setGuidesModeState(12.f, 0.f, 0.f);

    dataExSerialize::baseNode output(1, "fuzz");
    output.addNode("g", &guides);
    output.prepareWrite(false, {});
    if (!output.writeNodes())
        return 0;
    meshGuideMotorManager again;
    again.dataReadBack(output.getDocument(), output.getDocument()["g"]);
    return 0;
}

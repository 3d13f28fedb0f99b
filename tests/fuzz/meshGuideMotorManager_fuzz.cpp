// libFuzzer target for the scene guides' document member
// ("MeshGuideMotorManager"); not part of the CMake build. Build the engine
// libraries first (cmake --build build --target engine_game), then link this
// file with -fsanitize=fuzzer,address,undefined against libengine_game.a and
// the libraries it depends on, as the sibling targets show.
// Every input is parsed as a document and its root handed to the manager's
// reader; the guides read are written back and read again, and each guide
// placed from its saved handles without a game.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/game/meshGuideMotor.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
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

// libFuzzer target for the readers of the region motor managers' document
// members (deform, sprite swap, opacity, draw order); not part of the CMake
// build. Build the engine libraries first (cmake --build build --target
// engine_motors_deform), then:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       -include EngineCore/animation/json/rapidjsonAssert.h tests/fuzz/regionMotorManagers_fuzz.cpp \
//       build/EngineCore/motors/deform/libengine_motors_deform.a \
//       build/EngineCore/motors/bone/libengine_motors_bone.a build/EngineCore/Utilities/libengine_utilities.a \
//       build/EngineCore/physics/libengine_physics.a build/EngineCore/mesh/libengine_mesh.a \
//       build/EngineCore/animation/libengine_animation.a build/platform/sound/libplatform_sound.a \
//       build/platform/fileio/libplatform_fileio.a $(pkg-config --libs lua5.2) -lbox2d -ltbb -lopenal -lsndfile -o /tmp/region_motors_fuzz
//   /tmp/region_motors_fuzz -max_total_time=300 -max_len=20000
// Every input is parsed as a document and its root handed to each manager's
// reader; whatever was read is written back and read again.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <string>

namespace {

template <class Manager>
void readWriteRead(dataExSerialize::baseNode& input)
{
    Manager manager;
    manager.dataReadBack(input.getDocument(), input.getDocument());
    manager.step();

    dataExSerialize::baseNode output(1, "fuzz");
    output.addNode("m", &manager);
    output.prepareWrite(false, {});
    if (!output.writeNodes())
        return;
    Manager again;
    again.dataReadBack(output.getDocument(), output.getDocument()["m"]);
}

// The draw-order manager is not stepped; it is looked up by frame.
template <>
void readWriteRead<meshLayerMotorManager>(dataExSerialize::baseNode& input)
{
    meshLayerMotorManager manager;
    manager.dataReadBack(input.getDocument(), input.getDocument());
    manager.getSwitchForTime(12);
    dataExSerialize::baseNode output(1, "fuzz");
    output.addNode("m", &manager);
    output.prepareWrite(false, {});
    output.writeNodes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    dataExSerialize::baseNode input(1, "fuzz");
    if (!input.readFromString(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    readWriteRead<meshDeformMotorManager>(input);
    readWriteRead<meshUVMotorManager>(input);
    readWriteRead<meshOpacityMotorManager>(input);
    readWriteRead<meshLayerMotorManager>(input);
    return 0;
}

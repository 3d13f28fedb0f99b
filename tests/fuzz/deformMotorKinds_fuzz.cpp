// libFuzzer target for the deform motor kinds read from a document: every
// motor the manager reads is bound to a small lattice region, reset and run
// for a few frames (so counts read from the file, such as the grid size, the
// soft body's resolution and the control point lists, reach the code that
// allocates by them), then written back and read again. Not part of the CMake
// build. Build the engine libraries first (cmake --build build --target
// engine_motors_deform), then:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       -include EngineCore/animation/json/rapidjsonAssert.h tests/fuzz/deformMotorKinds_fuzz.cpp \
//       build/EngineCore/motors/deform/libengine_motors_deform.a \
//       build/EngineCore/motors/bone/libengine_motors_bone.a build/EngineCore/Utilities/libengine_utilities.a \
//       build/EngineCore/physics/libengine_physics.a build/EngineCore/mesh/libengine_mesh.a \
//       build/EngineCore/animation/libengine_animation.a build/platform/sound/libplatform_sound.a \
//       build/platform/fileio/libplatform_fileio.a $(pkg-config --libs lua5.2) -lbox2d -ltbb -lopenal -lsndfile \
//       -o /tmp/deform_kinds_fuzz
//   /tmp/deform_kinds_fuzz -max_total_time=300 -max_len=20000
// A seed: {"motors":{"m":{"name":"m","type":"meshDeformGridMotor","grid_res_x":4,"grid_res_y":3}}}

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    dataExSerialize::baseNode input(1, "fuzz");
    if (!input.readFromString(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    latticetest::lattice l(4, 4);
    l.manager.dataReadBack(input.getDocument(), input.getDocument());
    // The reader keeps one motor per region id; the fuzzer may name any, so
    // the first motor is the one bound to the lattice.
    if (l.manager.getMotors().empty())
        return 0;
    meshDeformMotor* motor = l.manager.getMotors()[0].get();
    motor->setRegion(l.region());
    motor->setBoneMap(&l.composition.getBonesMap());
    l.startBake();
    l.turnBone(0.3f);
    l.step(3);

    dataExSerialize::baseNode output(1, "fuzz");
    output.addNode("m", &l.manager);
    output.prepareWrite(false, {});
    if (!output.writeNodes())
        return 0;
    latticetest::lattice again(4, 4);
    again.manager.dataReadBack(output.getDocument(), output.getDocument()["m"]);
    return 0;
}

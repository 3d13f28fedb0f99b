// libFuzzer target for the reader of the bone chain groups; not part of the
// CMake build. Build the engine libraries first (cmake --build build --target
// engine_utilities), then:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       -include EngineCore/animation/json/rapidjsonAssert.h tests/fuzz/boneChainGroups_fuzz.cpp \
//       build/EngineCore/Utilities/libengine_utilities.a build/EngineCore/motors/bone/libengine_motors_bone.a \
//       build/EngineCore/physics/libengine_physics.a build/EngineCore/mesh/libengine_mesh.a \
//       build/EngineCore/animation/libengine_animation.a build/platform/sound/libplatform_sound.a \
//       build/platform/image/libplatform_image.a build/platform/codec/libplatform_codec.a \
//       build/platform/fileio/libplatform_fileio.a $(pkg-config --libs lua5.2 libpng) -ljpeg -lbox2d \
//       -lopenal -lsndfile -o /tmp/bone_chain_groups_fuzz
//   /tmp/bone_chain_groups_fuzz -max_total_time=300 -max_len=20000
// Every input is parsed as a document and its root handed to the manager's
// reader; whatever was read is written back and read again.

#include "EngineCore/Utilities/MeshBoneCurvePose.h"
#include "EngineCore/animation/json/dataExSerialize.h"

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

// libFuzzer target for reading a clip's warp motors from a character document
// (not part of the CMake build). The warp sources are built instrumented; the
// rest comes from a configured build tree:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. $(pkg-config --cflags lua5.2) \
//       tests/fuzz/warpMotorManager_fuzz.cpp EngineCore/motors/deform/meshWarpMotorManager.cpp \
//       EngineCore/motors/deform/meshWarpMotor.cpp EngineCore/motors/deform/RegionMeshWarp.cpp \
//       EngineCore/motors/deform/meshSceneGraph.cpp EngineCore/motors/deform/meshBoneUtil_warp.cpp \
//       -Wl,--start-group build/EngineCore/motors/bone/libengine_motors_bone.a build/EngineCore/mesh/libengine_mesh.a \
//       build/EngineCore/Utilities/libengine_utilities.a build/EngineCore/physics/libengine_physics.a \
//       build/EngineCore/animation/libengine_animation.a build/platform/*/lib*.a -Wl,--end-group \
//       $(pkg-config --libs sndfile openal lua5.2 libpng) -lbox2d -ltbb -o /tmp/warp_fuzz
//   /tmp/warp_fuzz -max_total_time=300 -max_len=2048
// Every input is parsed as a document; its root and its "node" member are read
// as a warp motor manager, whose motors are then bound to a small region and
// stepped through a cached frame, so a read that leaves a motor unusable
// (a collapsed object, NaN placement, mismatched lists) is exercised too.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dataExSerialize::baseNode doc(1, "fuzz");
    if (!doc.readFromString(std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    meshWarpMotorManager manager;
    rapidjson::Document& root = doc.getDocument();
    manager.dataReadBack(root, root);
    if (root.IsObject() && root.HasMember("node")) {
        manager.dataReadBack(root, root["node"]);
    }

    std::vector<float> rest{0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f};
    std::vector<float> uvs(6, 0.f);
    std::vector<uint32_t> indices{0, 1, 2};
    meshRenderRegion region(indices.data(), rest.data(), uvs.data(), 0, 2, 0, 2);
    region.setName("r");
    region.setTagId(1);
    meshRegionMap regions{{"r", &region}};
    for (const auto& motor : manager.getMotors()) {
        motor->clearRegions();
        motor->addRegion(&region);
    }
    manager.collectUnwarpedRegions(regions);
    manager.resetMotorsToTime(0.f);
    manager.cacheRegionPoints(regions, 0);
    manager.step();
    manager.restoreUnwarpedRegions(0, 0, 0);

    rapidjson::Document out;
    out.SetObject();
    dataExSerialize::prepareNodeWrite(&manager, out);
    manager.dataWrite(out);
    return 0;
}

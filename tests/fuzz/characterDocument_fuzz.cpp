// libFuzzer target for the character document reader (not part of the CMake
// build). The document sources are built instrumented; the engine libraries
// come from a configured build tree (cmake --build build --target
// engine_document first):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. $(pkg-config --cflags lua5.2) \
//       -include EngineCore/animation/json/rapidjsonAssert.h tests/fuzz/characterDocument_fuzz.cpp \
//       EngineCore/document/*.cpp EngineCore/game/soundAssetManager.cpp \
//       -Wl,--start-group build/EngineCore/motors/deform/libengine_motors_deform.a \
//       build/EngineCore/motors/bone/libengine_motors_bone.a build/EngineCore/Utilities/libengine_utilities.a \
//       build/EngineCore/physics/libengine_physics.a build/EngineCore/mesh/libengine_mesh.a \
//       build/EngineCore/animation/libengine_animation.a build/platform/*/lib*.a -Wl,--end-group \
//       $(pkg-config --libs lua5.2 libpng spng libturbojpeg sndfile openal) -lbox2d -ltbb -o /tmp/character_document_fuzz
//   /tmp/character_document_fuzz -max_total_time=300 -max_len=8192 -dict=tests/fuzz/characterDocument.dict
// Every input is parsed as a document and read into the document state for
// the clip "default" (a refused input must leave the state as it was, which
// is checked against its written text); an accepted one is written again and
// the written text must read back.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string writeState()
{
    dataExSerialize::baseNode node(1, "None");
    EngineAppUtilities::writeDocument(node, false);
    return node.getJsonString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EngineAppUtilities::resetDocumentState();
    const std::string before = writeState();

    dataExSerialize::baseNode node(1, "");
    if (!node.readFromString(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    if (!EngineAppUtilities::readDocument(node, "default")) {
        if (writeState() != before) std::abort(); // a refused read changed the state
        return 0;
    }
    const std::string written = writeState();
    if (written.empty()) std::abort(); // nothing reachable from a file may make the document unwritable
    dataExSerialize::baseNode again(1, "");
    if (!again.readFromString(written) || !EngineAppUtilities::readDocument(again, "default")) std::abort();
    return 0;
}

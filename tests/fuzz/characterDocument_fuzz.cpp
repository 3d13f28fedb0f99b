// libFuzzer target for the character document reader: each input is parsed
// as a document and read into the document state for the clip "default". A
// refused input must say why and leave the state as it was (compared through
// its written text); an accepted one must write again and read back.
//   cmake -S . -B build-fuzz -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_characterDocument
//   build-fuzz/tests/fuzz/fuzz_characterDocument -max_total_time=300 -max_len=8192 \
//       -dict=tests/fuzz/characterDocument.dict
// The document's member names are in characterDocument.dict.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/fuzz/fuzzFile.h"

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
    vxfuzz::silenceStdout();
    EngineAppUtilities::resetDocumentState();
    const std::string before = writeState();

    dataExSerialize::baseNode node(1, "");
    if (!node.readFromString(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    std::string error;
    if (!EngineAppUtilities::readDocument(node, "default", &error)) {
        if (error.empty()) std::abort();          // a refusal must say why
        if (writeState() != before) std::abort(); // a refused read changed the state
        return 0;
    }
    const std::string written = writeState();
    if (written.empty()) std::abort(); // nothing reachable from a file may make the document unwritable
    dataExSerialize::baseNode again(1, "");
    if (!again.readFromString(written) || !EngineAppUtilities::readDocument(again, "default")) std::abort();
    return 0;
}

// libFuzzer target for the exports converted from a runtime character file:
// each input is the runtime JSON, converted to the flat binary file, the
// region-order file and the packed binary file. A flat binary that is
// written must pass the verifier generated from its schema; a region-order
// file must parse; a packed file must unpack as one msgpack array.
//   cmake -S . -B build-fuzz -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_runtimeExports
//   build-fuzz/tests/fuzz/fuzz_runtimeExports -max_total_time=300 -max_len=8192 \
//       -dict=tests/fuzz/runtimeExports.dict
// The file's member names are in runtimeExports.dict.

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/export/flatBinaryExport.h"
#include "EngineCore/export/regionOrderMetaExport.h"
#include "EngineCore/export/vellixPackExport.h"
#include "tests/fuzz/fuzzFile.h"

#include "runtimeCharacterFlat_generated.h"

#include <msgpack/unpack.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    // The converters report bad input on std::cerr; libFuzzer's own output
    // goes through C stdio and stays.
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;

    // One scratch name per process; the three files differ by extension.
    const std::string& base = vxfuzz::scratchPath("runtime");
    const std::string json = base + ".json", flat = base + ".bytes", meta = base + ".mdata", pack = base + ".pack";
    if (!vxfuzz::writeScratch(json, data, size)) return 0;
    std::remove(flat.c_str());
    std::remove(meta.c_str());
    std::remove(pack.c_str());

    if (exportFlatBinary(json, flat)) {
        size_t length = 0;
        const std::unique_ptr<char[]> bytes = readFileBytes(flat, length);
        if (!bytes) std::abort();
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(bytes.get()), length, 64, 100000000);
        if (!VerifyRootDataBuffer(verifier)) std::abort(); // a buffer we wrote must verify
    }
    if (writeRegionOrderMeta(json, meta, {})) {
        rapidjson::Document doc;
        std::string error;
        if (!dataExSerialize::parseJson(doc, readFileToString(meta), error)) std::abort();
    }
    if (exportVellixPack(json, pack, true, true, 1)) {
        size_t length = 0;
        const std::unique_ptr<char[]> bytes = readFileBytes(pack, length);
        if (!bytes) std::abort();
        size_t offset = 0;
        const msgpack::object_handle unpacked = msgpack::unpack(bytes.get(), length, offset);
        if (unpacked.get().type != msgpack::type::ARRAY || offset != length) std::abort();
    }
    return 0;
}

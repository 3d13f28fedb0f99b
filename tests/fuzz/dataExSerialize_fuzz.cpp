// libFuzzer target for the JSON data-node layer: each input is a document
// text. A text that reads is kept as the source of a save, written out and
// read back, and its root members go through the typed readers.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    using namespace dataExSerialize;
    const std::string text(reinterpret_cast<const char*>(data), size);
    baseNode base(1, "fuzz");
    if (!base.readFromString(text)) return 0;
    const rapidjson::Value& doc = base.getDocument();
    if (doc.IsObject()) {
        for (const auto& m : doc.GetObject()) {
            const std::string key(m.name.GetString(), m.name.GetStringLength());
            readInt(doc, key);
            readFloat(doc, key);
            readString(doc, key);
            readIntArray(doc, key);
            readFloatArray(doc, key);
            readStringArray(doc, key);
            readStringMap(doc, key);
            readGlmVec2Array(doc, key);
            readMat4(doc, key);
        }
    }
    base.prepareWrite(true, {});
    base.writeNodes();
    const std::string written = base.getJsonString();
    baseNode again(1, "fuzz");
    if (!written.empty() && !again.readFromString(written)) {
        std::abort(); // what was written must read back
    }
    return 0;
}

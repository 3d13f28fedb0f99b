// libFuzzer target: the layered-image reader on arbitrary bytes.
#include "platform/psd/psdReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    psd::document doc;
    std::string error;
    if (!doc.parse(data, size, error))
        return 0;
    // One pixel buffer and the error string are handed to every layer decode and then to the
    // composite; the results of these decodes go unchecked.
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < doc.layers().size(); ++i)
        doc.decodeLayer(i, rgba, error);
    // The composite is decoded even when layer decodes failed.
    doc.decodeComposite(rgba, error);
    return 0;
}

/*
 * Copies, saves and reads one grid triangle: the corners and the flag go to "indices" and
 * "active", and a copy carries the node's name and type but starts from a fresh node value.
 */
#include "EngineCore/mesh/meshGridTri.h"

#include <iostream>

using namespace dataExSerialize;

meshGridTri::meshGridTri(const meshGridTri& other)
    : dataNode(), indices{other.indices[0], other.indices[1], other.indices[2]}, active(other.active)
{
    name = other.name;
    type = other.type;
}

meshGridTri& meshGridTri::operator=(const meshGridTri& other)
{
    if (this != &other) {
        indices[0] = other.indices[0];
        indices[1] = other.indices[1];
        indices[2] = other.indices[2];
        active = other.active;
        name = other.name;
        type = other.type;
    }
    return *this;
}

void meshGridTri::dataPrepareWrite(rapidjson::Document&)
{
    // Triangles are saved with an empty name; only their type marks them.
    setName("");
    setType("meshGridTri");
}

void meshGridTri::dataWrite(rapidjson::Document& doc)
{
    writeIntArray(doc, jsonValue, "indices", {indices[0], indices[1], indices[2]});
    writeBool(doc, jsonValue, "active", active);
}

void meshGridTri::dataRead(rapidjson::Document&, const rapidjson::Value& value)
{
    std::vector<int32_t> read = readIntArray(value, "indices");
    // Fewer than three elements leave the corners as they were, which is -1 for a freshly made
    // triangle, and extra elements are ignored. A missing "indices" is silent, while a short one
    // prints an error.
    if (read.size() >= 3) {
        indices[0] = read[0];
        indices[1] = read[1];
        indices[2] = read[2];
    } else if (value.IsObject() && value.HasMember("indices")) {
        std::cout << "ERROR! meshGridTri::dataRead() - indices has " << read.size()
                  << " elements instead of 3, triangle left unset" << std::endl;
    }
    // The flag is read even when the corners were not.
    active = readBool(value, "active");
}

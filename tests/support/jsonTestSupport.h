#pragma once
// Saving a data node into a fresh document and reading it back, for the JSON
// round-trip tests. Header-only: the test programs that use it link the
// engine's JSON code themselves.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vxtest {

// Writes the node under "node" of a fresh document and returns the JSON text.
inline std::string saveNode(dataExSerialize::dataNode& node)
{
    dataExSerialize::baseNode doc(1, "test");
    doc.addNode("node", &node);
    doc.prepareWrite(false, {});
    EXPECT_TRUE(doc.writeNodes());
    return doc.getJsonString();
}

// Reads the member "node" of the text into the node.
inline void loadNode(const std::string& text, dataExSerialize::dataNode& node)
{
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(text));
    ASSERT_TRUE(doc.getDocument().HasMember("node"));
    node.dataRead(doc.getDocument(), doc.getDocument()["node"]);
}

// A JSON value as compact text.
inline std::string compactJson(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The text of the "node" member of a document saveNode wrote (the last
// member, so it runs to the document's closing brace); empty without one.
inline std::string memberText(const std::string& json)
{
    const size_t at = json.find("\"node\":");
    return at == std::string::npos ? std::string() : json.substr(at + 7, json.size() - at - 8);
}

// Texts that once crashed or hung a JSON reader, as (what, text): numbers
// RapidJSON's full-precision path misreads or reads out of bounds, an exponent
// that overflows its arithmetic, and nesting deep enough to overflow a
// recursive parser. Every reader must refuse or read them without harm.
inline std::vector<std::pair<std::string, std::string>> hostileJsonTexts()
{
    std::string objects;
    for (int i = 0; i < 5000; ++i) objects += "{\"a\":";
    objects += "1" + std::string(5000, '}');
    return {
        {"twenty digits, tiny exponent", "[1.7777777777777777777e-330]"},
        {"eighteen digits, tiny exponent", "{\"a\":1.77777777777777777e-330}"},
        {"huge exponent", "{\"a\":0.0000001e-99999999999}"},
        {"two million brackets", std::string(2000000, '[') + std::string(2000000, ']')},
        {"deep objects", objects},
    };
}

} // namespace vxtest

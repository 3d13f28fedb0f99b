#pragma once
// Saving a data node into a fresh document and reading it back, for the JSON
// round-trip tests. Header-only: the test programs that use it link the
// engine's JSON code themselves.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <gtest/gtest.h>

#include <string>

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

// The text of the "node" member of a document saveNode wrote (the last
// member, so it runs to the document's closing brace); empty without one.
inline std::string memberText(const std::string& json)
{
    const size_t at = json.find("\"node\":");
    return at == std::string::npos ? std::string() : json.substr(at + 7, json.size() - at - 8);
}

} // namespace vxtest

/*
 * Each declared field pairs a JSON key with a pointer into the owning object. Writing and reading
 * pick the typed writer or reader by which pointer is set. The node writes all its fields into its
 * own JSON value in key order and reads them back from a given value.
 */
#include "EngineCore/animation/json/dataAutoNode.h"

#include <iostream>

namespace dataExSerialize {

void dataAutoNodeType::runWrite(rapidjson::Value& target, rapidjson::Document& doc) const
{
    if (name.empty()) {
        std::cout << "dataAutoNodeType::runWrite() - ERROR! name.empty()" << std::endl;
        return;
    }
    // The else-if chain means only the first non-null target is written; a default-constructed
    // field with a name but no target writes nothing.
    if (intTarget) writeInt(doc, target, name, *intTarget);
    else if (floatTarget) writeFloat(doc, target, name, *floatTarget);
    else if (stringTarget) writeString(doc, target, name, *stringTarget);
    else if (intListTarget) writeIntArray(doc, target, name, *intListTarget);
    else if (floatListTarget) writeFloatArray(doc, target, name, *floatListTarget);
    else if (stringListTarget) writeStringArray(doc, target, name, *stringListTarget);
}

void dataAutoNodeType::runRead(const rapidjson::Value& source) const
{
    if (name.empty()) {
        std::cout << "dataAutoNodeType::runRead() - ERROR! name.empty()" << std::endl;
        return;
    }
    // A missing or wrong-kind member still assigns the reader's default, so the target's previous
    // contents are lost.
    if (intTarget) *intTarget = readInt(source, name);
    else if (floatTarget) *floatTarget = readFloat(source, name);
    else if (stringTarget) *stringTarget = readString(source, name);
    else if (intListTarget) *intListTarget = readIntArray(source, name);
    else if (floatListTarget) *floatListTarget = readFloatArray(source, name);
    else if (stringListTarget) *stringListTarget = readStringArray(source, name);
}

bool dataAutoNode::addField(const dataAutoNodeType& field)
{
    return fields.emplace(field.name, field).second;
}

void dataAutoNode::setNodeNameAndType(const std::string& nameIn, const std::string& typeIn)
{
    nodeName = nameIn;
    nodeType = typeIn;
}

void dataAutoNode::dataPrepareWrite(rapidjson::Document& doc)
{
    // The name and type come from setNodeNameAndType; overriding here keeps the base version,
    // which aborts, from running.
    setName(nodeName);
    setType(nodeType);
}

void dataAutoNode::dataWrite(rapidjson::Document& doc)
{
    // Writers refuse a target that is not an object, so the node's value must first be prepared
    // through prepareNodeWrite.
    for (const auto& entry : fields) entry.second.runWrite(getJsonValue(), doc);
}

void dataAutoNode::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    for (const auto& entry : fields) entry.second.runRead(value);
}

} // namespace dataExSerialize

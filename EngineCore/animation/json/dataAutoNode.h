#pragma once
// Data nodes whose members are declared once as a table of named fields
// pointing into the owning object, written and read through the typed
// writers and readers.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dataExSerialize {

// One declared field: a JSON key and exactly one target (none for the default
// constructor). The targets belong to the owner, which outlives the field.
class dataAutoNodeType {
public:
    dataAutoNodeType() = default;
    dataAutoNodeType(const std::string& nameIn, int32_t* target) : name(nameIn), intTarget(target) {}
    dataAutoNodeType(const std::string& nameIn, float* target) : name(nameIn), floatTarget(target) {}
    dataAutoNodeType(const std::string& nameIn, std::string* target) : name(nameIn), stringTarget(target) {}
    dataAutoNodeType(const std::string& nameIn, std::vector<int32_t>* target) : name(nameIn), intListTarget(target) {}
    dataAutoNodeType(const std::string& nameIn, std::vector<float>* target) : name(nameIn), floatListTarget(target) {}
    dataAutoNodeType(const std::string& nameIn, std::vector<std::string>* target)
        : name(nameIn), stringListTarget(target)
    {
    }
    virtual ~dataAutoNodeType() = default;

    // Writes the field with the writer of its kind; the first set target in
    // the order int, float, string, int list, float list, string list decides.
    void runWrite(rapidjson::Value& target, rapidjson::Document& doc) const;
    // Reads it with the matching reader, replacing the target's contents.
    void runRead(const rapidjson::Value& source) const;

    std::string name;
    int32_t* intTarget = nullptr;
    float* floatTarget = nullptr;
    std::string* stringTarget = nullptr;
    std::vector<int32_t>* intListTarget = nullptr;
    std::vector<float>* floatListTarget = nullptr;
    std::vector<std::string>* stringListTarget = nullptr;
};

class dataAutoNode : public dataNode {
public:
    dataAutoNode() = default;

    // Stores a copy under its name; false, storing nothing, when the name is
    // already declared.
    bool addField(const dataAutoNodeType& field);
    void setNodeNameAndType(const std::string& nameIn, const std::string& typeIn);
    const std::map<std::string, dataAutoNodeType>& getFields() const { return fields; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // Every field in name order into the node's own value.
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    std::string nodeName;
    std::string nodeType;
    std::map<std::string, dataAutoNodeType> fields;
};

} // namespace dataExSerialize

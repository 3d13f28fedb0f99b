#pragma once
// A document's list of named captures (poses or recorded motions), held by
// value in insertion order and saved as one JSON array. A capture's name is
// its data node's name; the list keeps names unique when adding.

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

template <typename T>
class namedCaptureList : public dataExSerialize::dataNode {
public:
    // namePrefix: new names are namePrefix + "0", "1" ...; arrayKey: the JSON
    // member holding the array; nodeName/nodeType: this node's saved name and
    // type (the type also opens its printed lines).
    namedCaptureList(std::string namePrefix, std::string arrayKey, std::string nodeName, std::string nodeType)
        : name_prefix(std::move(namePrefix)), array_key(std::move(arrayKey)), node_name(std::move(nodeName)),
          node_type(std::move(nodeType))
    {
    }

    // The prefix followed by the first number no capture uses.
    std::string makeNewCaptureName() const { return makeUniqueName(name_prefix, getCaptureNames()); }

    std::vector<std::string> getCaptureNames() const
    {
        std::vector<std::string> names;
        names.reserve(captures.size());
        for (const auto& capture : captures) {
            names.push_back(capture.getName());
        }
        return names;
    }

    // Appends a copy; a capture of a taken name is not added.
    void addCapture(const T& capture)
    {
        if (findCapture(capture.getName()) == nullptr) {
            captures.push_back(capture);
        }
    }

    T* findCapture(const std::string& captureName)
    {
        for (auto& capture : captures) {
            if (capture.getName() == captureName) {
                return &capture;
            }
        }
        return nullptr;
    }

    // Removes every capture of the name.
    void removeCapture(const std::string& captureName)
    {
        captures.erase(std::remove_if(captures.begin(), captures.end(),
                                      [&](const T& c) { return c.getName() == captureName; }),
                       captures.end());
    }

    std::vector<T>& getCaptures() { return captures; }

    void dataPrepareWrite(rapidjson::Document& doc) override
    {
        setName(node_name);
        setType(node_type);
        for (auto& capture : captures) {
            dataExSerialize::prepareNodeWrite(&capture, doc);
        }
    }

    void dataWrite(rapidjson::Document& doc) override
    {
        std::vector<dataExSerialize::dataNode*> nodes;
        nodes.reserve(captures.size());
        for (auto& capture : captures) {
            nodes.push_back(&capture);
        }
        dataExSerialize::writeNodeArray(doc, jsonValue, array_key, nodes);
    }

    // Without the array member (or with one that is not an array) the list stays.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override
    {
        if (!value.IsObject() || !value.HasMember(array_key.c_str())) {
            return;
        }
        const rapidjson::Value& array = value[array_key.c_str()];
        if (!array.IsArray()) {
            std::cout << node_type << "::dataRead() - Warning, " << array_key << " is not an array, ignored!"
                      << std::endl;
            return;
        }
        captures.clear();
        captures.reserve(array.Size());
        for (const auto& element : array.GetArray()) {
            T capture;
            capture.dataRead(doc, element);
            captures.push_back(capture);
        }
    }

private:
    std::vector<T> captures;
    std::string name_prefix;
    std::string array_key;
    std::string node_name;
    std::string node_type;
};

/*
 * Saves and loads clip anchors through dataExSerialize. Each anchorPoint writes its clip name and
 * point. anchorPointHolder names itself, prepares every entry and writes them as the "anchors"
 * array, and on reading it rebuilds the list from that array. setAnchorPoint adds an entry only
 * when no entry has that clip name.
 */
#include "EngineCore/animation/anchorPoint.h"

#include <iostream>

anchorPoint::anchorPoint(const std::string& clipNameIn, const glm::vec2& pointIn)
    : anim_clip(clipNameIn), point(pointIn)
{
}

// Copies the clip name and point; the dataNode base is default-constructed rather than copied.
anchorPoint::anchorPoint(const anchorPoint& other)
    : dataExSerialize::dataNode(), anim_clip(other.anim_clip), point(other.point)
{
}

anchorPoint& anchorPoint::operator=(const anchorPoint& other)
{
    anim_clip = other.anim_clip;
    point = other.point;
    return *this;
}

void anchorPoint::dataPrepareWrite(rapidjson::Document& doc)
{
    // The node's name is its clip name.
    setType("anchorPoint");
    setName(anim_clip);
}

void anchorPoint::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeString(doc, jsonValue, "anim_clip", anim_clip);
    dataExSerialize::writeGlmVec2(doc, jsonValue, "point", point);
}

void anchorPoint::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    anim_clip = dataExSerialize::readString(value, "anim_clip");
    point = dataExSerialize::readGlmVec2(value, "point");
}

anchorPoint* anchorPointHolder::findAnchorPoint(const std::string& clipName)
{
    for (auto& anchor : anchors) {
        if (anchor.anim_clip == clipName) {
            return &anchor;
        }
    }
    return nullptr;
}

void anchorPointHolder::setAnchorPoint(const std::string& clipName, const glm::vec2& pt)
{
    anchorPoint* entry = findAnchorPoint(clipName);
    if (entry == nullptr) {
        // The new entry starts at zero and is looked up again; it is the only one with that name,
        // so the pointer refers to it even if the insertion moved the vector's storage.
        anchors.emplace_back(clipName, glm::vec2(0.f, 0.f));
        entry = findAnchorPoint(clipName);
    }
    entry->point = pt;
}

void anchorPointHolder::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Anchor Points");
    setType("anchorPointHolder");
    for (auto& anchor : anchors) {
        // Each entry is prepared here, before dataWrite gathers them as dataNode pointers for the
        // array.
        dataExSerialize::prepareNodeWrite(&anchor, doc);
    }
}

void anchorPointHolder::dataWrite(rapidjson::Document& doc)
{
    std::vector<dataExSerialize::dataNode*> nodes;
    nodes.reserve(anchors.size());
    for (auto& anchor : anchors) {
        nodes.push_back(&anchor);
    }
    dataExSerialize::writeNodeArray(doc, jsonValue, "anchors", nodes);
}

void anchorPointHolder::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject() || !value.HasMember("anchors")) {
        return;
    }
    const rapidjson::Value& array = value["anchors"];
    if (!array.IsArray()) {
        std::cout << "anchorPointHolder::dataRead() - Warning, anchors is not an array, ignored!" << std::endl;
        return;
    }
    // Old entries are dropped only once the array check has passed.
    while (!anchors.empty()) {
        anchors.pop_back();
    }
    anchors.reserve(array.Size());
    for (const auto& element : array.GetArray()) {
        // Each element is read into a fresh anchorPoint that is then copied into the list.
        anchorPoint anchor;
        anchor.dataRead(doc, element);
        anchors.push_back(anchor);
    }
}

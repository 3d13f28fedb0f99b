#pragma once
// The anchor of a clip: one 2D point per clip that the animate view shows and
// the runtime export writes with the character; and the list node that saves
// them under the document's "AnchorHolder" member.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

class anchorPoint : public dataExSerialize::dataNode {
public:
    anchorPoint() = default;
    anchorPoint(const std::string& clipNameIn, const glm::vec2& pointIn);
    anchorPoint(const anchorPoint& other);
    anchorPoint& operator=(const anchorPoint& other);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    std::string anim_clip;  // name of the clip it belongs to
    glm::vec2 point{0.f, 0.f};
};

class anchorPointHolder : public dataExSerialize::dataNode {
public:
    anchorPointHolder() = default;

    // The first entry of exactly that clip name (byte for byte), or null.
    // Two entries may share a clip name; the first one wins.
    anchorPoint* findAnchorPoint(const std::string& clipName);
    // Updates the clip's first entry, adding one when there is none.
    void setAnchorPoint(const std::string& clipName, const glm::vec2& pt);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Without "anchors" (or with a member that is not an array) the list stays
    // as it is; otherwise it is replaced by the stored entries.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    std::vector<anchorPoint> anchors;
};

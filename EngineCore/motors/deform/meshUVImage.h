#pragma once
// One sprite-swap image: a rectangle of texture space with an integer tag.
// The rectangle is stored with its second axis flipped: x = u, y = 1 - v, so
// a rectangle from (u0, v0) to (u1, v1) has lower point (u0, 1 - v1) and
// upper point (u1, 1 - v0). The derived values (centres, width, height) are
// recomputed whenever the points are set or read.
//
// JSON: {"name": "meshUVImage", "type": "meshUVImage", "tag_id", "lower_pt":
// [x, y], "upper_pt": [x, y]}.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <glm/vec2.hpp>

#include <cstdint>

class meshUVImage : public dataExSerialize::dataNode {
public:
    meshUVImage() : meshUVImage(glm::vec2(0.f), glm::vec2(0.f)) {}
    // Tag -1; listed.
    meshUVImage(const glm::vec2& lowerPtIn, const glm::vec2& upperPtIn);

    // Sets both points, recomputes the derived values and lists the image.
    void setPoints(const glm::vec2& lowerPtIn, const glm::vec2& upperPtIn);
    const glm::vec2& getLowerPt() const { return lowerPt; }
    const glm::vec2& getUpperPt() const { return upperPt; }
    // (lower + upper) / 2, flipped convention.
    const glm::vec2& getCenter() const { return center; }
    // The centre in texture coordinates: (centre x, 1 - centre y).
    const glm::vec2& getTexCenter() const { return texCenter; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    int32_t getTagId() const { return tagId; }
    void setTagId(int32_t value) { tagId = value; }
    // Unlisted images stay in the table and motors still show them; only the
    // image picker hides them.
    bool getListed() const { return listed; }
    void setListed(bool flag) { listed = flag; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // "lower_pt", "upper_pt", then "tag_id"; recomputes and lists the image.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    glm::vec2 lowerPt{0.f, 0.f};
    glm::vec2 upperPt{0.f, 0.f};
    glm::vec2 center{0.f, 0.f};
    glm::vec2 texCenter{0.f, 1.f};
    float width = 0.f;
    float height = 0.f;
    int32_t tagId = -1;
    bool listed = true;
};

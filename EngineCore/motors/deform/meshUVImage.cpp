/*
 * The constructor, setPoints and dataRead all go through setPoints, which keeps each image's
 * derived values in step with its two points.
 */
#include "EngineCore/motors/deform/meshUVImage.h"

using namespace dataExSerialize;

meshUVImage::meshUVImage(const glm::vec2& lowerPtIn, const glm::vec2& upperPtIn) { setPoints(lowerPtIn, upperPtIn); }

void meshUVImage::setPoints(const glm::vec2& lowerPtIn, const glm::vec2& upperPtIn)
{
    lowerPt = lowerPtIn;
    upperPt = upperPtIn;
    center = (lowerPt + upperPt) * 0.5f;
    // For example, points (0.2, 0.1) and (0.4, 0.5) give centre (0.3, 0.3), texture centre (0.3,
    // 0.7), width 0.2 and height 0.4.
    texCenter = glm::vec2(center.x, 1.f - center.y);
    width = upperPt.x - lowerPt.x;
    height = upperPt.y - lowerPt.y;
    // Setting the points relists an image that was unlisted.
    listed = true;
}

void meshUVImage::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("meshUVImage");
    setType("meshUVImage");
}

void meshUVImage::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getJsonValue();
    writeInt(doc, obj, "tag_id", tagId);
    writeGlmVec2(doc, obj, "lower_pt", lowerPt);
    writeGlmVec2(doc, obj, "upper_pt", upperPt);
}

void meshUVImage::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    const glm::vec2 lower = readGlmVec2(value, "lower_pt");
    const glm::vec2 upper = readGlmVec2(value, "upper_pt");
    tagId = readInt(value, "tag_id");
    // The listed flag is not saved, so every image read back is listed.
    setPoints(lower, upper);
}

/*
 * Keeps a clip's sprite-swap image table beside its swap motors. bindToComposition attaches motors
 * to regions and turns on their UV warp, setMotorsTime resets motors and their regions before a
 * bake, and step runs one frame through stepMotors. The JSON methods save the table keyed by
 * decimal key text and rebuild it keyed by each image's tag id.
 */
#include "EngineCore/motors/deform/meshUVMotorManager.h"

#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"

#include <algorithm>
#include <cstdio>

using namespace dataExSerialize;

meshUVMotorManager::meshUVMotorManager() : regionMotorManager("mesh_uv_") {}

meshUVMotorManager::~meshUVMotorManager() = default;

void meshUVMotorManager::bindToComposition(const meshRenderBoneComposition& composition)
{
    // A motor whose id has no region gets null, which detaches it from any earlier region; that
    // earlier region's UV warp is left as it was.
    for (auto& motor : motors) {
        meshRenderRegion* region = composition.getRegionWithId(motor->getRegionId());
        motor->setRegion(region);
        if (region)
            region->setUseUvWarp(true);
    }
}

// ---- Images ------------------------------------------------------------------------

int32_t meshUVMotorManager::addImage(const glm::vec2& lowerPt, const glm::vec2& upperPt)
{
    // Starting from 0 ignores negative atlas keys. With keys {-3, 2, 5} the new key is 6, and with
    // only {-3} it is 1.
    int32_t largest = 0;
    if (!images.empty())
        largest = std::max(largest, images.rbegin()->first);
    const int32_t key = largest + 1;
    setImage(key, lowerPt, upperPt);
    return key;
}

void meshUVMotorManager::setImage(int32_t key, const glm::vec2& lowerPt, const glm::vec2& upperPt)
{
    // A freshly built image is listed, so replacing an unlisted image lists it again.
    meshUVImage image(lowerPt, upperPt);
    image.setTagId(key);
    images[key] = image;
}

void meshUVMotorManager::setAtlasImage(int32_t memberId, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                       int32_t atlasWidth, int32_t atlasHeight)
{
    // An atlas one pixel wide would give a divisor of 0; max keeps the divisor at least 1. In a
    // 256-wide atlas, x0 = 0 and x1 = 255 span u from 0 to 1.
    const float du = static_cast<float>(std::max(atlasWidth - 1, 1));
    const float dv = static_cast<float>(std::max(atlasHeight - 1, 1));
    // Pixel y grows downward, so y1 sets the lower point. In a 256-high atlas, y0 = 0 and y1 = 51
    // give lower y 1 - 0.2 = 0.8 and upper y 1.
    const glm::vec2 lower(static_cast<float>(x0) / du, 1.f - static_cast<float>(y1) / dv);
    const glm::vec2 upper(static_cast<float>(x1) / du, 1.f - static_cast<float>(y0) / dv);
    setImage(-memberId, lower, upper);
}

meshUVImage* meshUVMotorManager::getImage(int32_t key)
{
    auto it = images.find(key);
    return it == images.end() ? nullptr : &it->second;
}

const meshUVImage* meshUVMotorManager::getImage(int32_t key) const
{
    auto it = images.find(key);
    return it == images.end() ? nullptr : &it->second;
}

void meshUVMotorManager::unlistImage(int32_t key)
{
    // A missing key does nothing.
    if (meshUVImage* image = getImage(key))
        image->setListed(false);
}

// ---- Time --------------------------------------------------------------------------

void meshUVMotorManager::setMotorsTime(float value)
{
    for (auto& motor : motors) {
        motor->resetAllToTime(value);
        if (meshRenderRegion* region = motor->getRegion()) {
            region->setUvWarpLocalOffset(glm::vec2(0.f));
            region->setUvWarpGlobalOffset(glm::vec2(0.f));
            region->setUvWarpScale(glm::vec2(1.f));
            region->setTextureSlot(0);
        }
    }
}

void meshUVMotorManager::step() { stepMotors(this); }

// ---- JSON ---------------------------------------------------------------------------

void meshUVMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshUVMotorManager");
    for (auto& entry : images)
        prepareNodeWrite(&entry.second, doc);
    namedMotorsJson::prepareWrite(motors, doc);
}

void meshUVMotorManager::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value table(rapidjson::kObjectType);
    for (auto& entry : images)
        writeNode(doc, table, intToString(entry.first), &entry.second);
    writeValue(doc, jsonValue, "images", table);
    namedMotorsJson::write(doc, jsonValue, motors);
}

void meshUVMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject())
        return;
    auto imagesIt = value.FindMember("images");
    if (imagesIt != value.MemberEnd()) {
        // The table is cleared before the type check, so a wrongly typed "images" leaves it empty
        // after the warning.
        images.clear();
        if (imagesIt->value.IsObject()) {
            for (const auto& member : imagesIt->value.GetObject()) {
                meshUVImage image;
                image.dataRead(doc, member.value);
                // The key comes from the stored tag id, not the member name. If two images share a
                // tag, the later one replaces the earlier.
                images[image.getTagId()] = image;
            }
        } else {
            std::printf("meshUVMotorManager::dataReadBack() - Warning, images has the wrong type!\n");
        }
    }
    readMotors(doc, value, "meshUVMotorManager", meshBoneUtil::createUVSwapMotor);
}

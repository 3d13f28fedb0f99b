#include "EngineCore/motors/deform/meshUVAtlasPacket.h"

#include "EngineCore/mesh/TextureAtlas.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// The swap motors that have a region, in list order.
std::vector<meshUVSwapMotor*> boundMotors(const meshUVMotorManager& manager)
{
    std::vector<meshUVSwapMotor*> out;
    for (const auto& motor : manager.getMotors()) {
        if (motor->getRegion())
            out.push_back(motor.get());
    }
    return out;
}

void measureRegions(const std::vector<meshUVSwapMotor*>& motors,
                    const std::function<glm::vec2(const glm::vec2&)>& toSpace = nullptr)
{
    for (meshUVSwapMotor* motor : motors)
        motor->computeRegionUVBounds(toSpace);
}

// Resets the motors to the start frame and steps them over the range; with a
// cache, each frame's UV warps of the regions are stored in it.
void stepRange(meshUVMotorManager& manager, int32_t startFrame, int32_t endFrame, const meshRegionMap& regions,
               meshUVWarpCacheManager* cache)
{
    manager.setMotorsTime(static_cast<float>(startFrame));
    manager.setTime(static_cast<float>(startFrame));
    manager.setTimeDelta(1.f / 24.f);
    for (int32_t frame = startFrame; frame <= endFrame; ++frame) {
        manager.step();
        if (cache)
            cache->makeCacheAtTime(frame, regions);
    }
}

} // namespace

void buildUVAtlasPacket(meshUVAtlasPacket& packet, int32_t startFrame, int32_t endFrame,
                        const meshRegionMap& regions, meshUVMotorManager* manager, const glm::vec2& memberSize,
                        const glm::vec2& atlasSize, const TextureAtlas::Container& atlas, float* uvBuffer,
                        int32_t pointCount, const glm::vec2& memberPos, meshUVSwapItemTable& swapItems)
{
    if (!manager || !uvBuffer || pointCount < 0 || !(atlasSize.x > 0.f) || !(atlasSize.y > 0.f))
        return;
    const size_t floatCount = 2 * static_cast<size_t>(pointCount);

    // 1-2: the character UVs, saved and moved into the atlas.
    auto toAtlas = [&](const glm::vec2& uv) {
        return glm::vec2((uv.x * memberSize.x + memberPos.x) / atlasSize.x,
                         (uv.y * memberSize.y + memberPos.y) / atlasSize.y);
    };
    packet.savedUvs.assign(uvBuffer, uvBuffer + floatCount);
    packet.atlasUvs.resize(floatCount);
    for (size_t i = 0; i < floatCount; i += 2) {
        const glm::vec2 uv = toAtlas(glm::vec2(uvBuffer[i], uvBuffer[i + 1]));
        packet.atlasUvs[i] = uv.x;
        packet.atlasUvs[i + 1] = uv.y;
    }
    std::copy(packet.atlasUvs.begin(), packet.atlasUvs.end(), uvBuffer);

    // 3: the swap regions measured in the atlas (their reference UVs taken
    // the same way as the buffer's).
    const std::vector<meshUVSwapMotor*> motors = boundMotors(*manager);
    measureRegions(motors, toAtlas);

    // 4-5: the images moved into the atlas: atlas members from their place in
    // the new atlas, character images by the character member's placement
    // (their y axis is flipped).
    const meshUVMotorManager::imageTable savedImages = manager->getImages();
    const int32_t atlasWidth = static_cast<int32_t>(atlasSize.x);
    const int32_t atlasHeight = static_cast<int32_t>(atlasSize.y);
    for (auto& entry : manager->getImages()) {
        if (entry.first < 0) {
            // No atlas member has the id of the most negative key.
            if (entry.first == std::numeric_limits<int32_t>::min())
                continue;
            const auto member = atlas.getMember(-entry.first);
            if (member)
                manager->setAtlasImage(-entry.first, member->getX(), member->getY(),
                                       member->getX() + member->getWidth(), member->getY() + member->getHeight(),
                                       atlasWidth, atlasHeight);
            continue;
        }
        meshUVImage& image = entry.second;
        auto move = [&](const glm::vec2& p) {
            return glm::vec2((p.x * memberSize.x + memberPos.x) / atlasSize.x,
                             1.f - ((1.f - p.y) * memberSize.y + memberPos.y) / atlasSize.y);
        };
        image.setPoints(move(image.getLowerPt()), move(image.getUpperPt()));
    }

    // 6: the clip baked against the atlas.
    packet.uvWarpCache.init(startFrame, endFrame);
    stepRange(*manager, startFrame, endFrame, regions, &packet.uvWarpCache);

    // 7: one item per image for every swap region.
    for (meshUVSwapMotor* motor : motors) {
        std::vector<meshUVSwapItem> items;
        for (const auto& entry : manager->getImages()) {
            const meshUVImage& image = entry.second;
            meshUVSwapItem item;
            item.localOffset = motor->getRegionUVCenter();
            item.globalOffset = image.getTexCenter();
            item.scale = uvSwapScale(glm::vec2(image.getWidth(), image.getHeight()), motor->getRegionUVSize());
            item.tag = entry.first;
            items.push_back(item);
        }
        swapItems[motor->getRegion()->getName()] = std::move(items);
    }

    // 8-9: the character's own UVs, images and warps back.
    std::copy(packet.savedUvs.begin(), packet.savedUvs.end(), uvBuffer);
    measureRegions(motors);
    manager->getImages() = savedImages;
    stepRange(*manager, startFrame, endFrame, regions, nullptr);

    packet.ready = true;
}

#pragma once
// The sprite-swap motor of one region: its stepped "image" track says, frame
// by frame, which image of its manager's table the region shows. Showing an
// image sets the region's UV warp so that the region's UV box lands exactly
// on the image's rectangle (uv = (reference uv - local offset) * scale +
// global offset), and picks the texture: slot 1 (the sprite atlas) for the
// atlas images' negative tags, slot 0 (the character texture) otherwise.
//
// JSON (a member of the manager's "motors" object, keyed by the motor's
// name): {"name", "type": "meshUVSwapMotor", "region_id", "interpolators"}.

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class fixedValueInterpolator;
class meshRenderRegion;
class meshUVMotorManager;

// Scale of a UV warp that maps a box of regionSize onto one of imageSize, per
// axis. An axis on which the region has no extent (or whose ratio does not
// fit a float) gets 1: all its points sit at the centre, which lands on the
// image centre whatever the scale, and the warp stays finite.
glm::vec2 uvSwapScale(const glm::vec2& imageSize, const glm::vec2& regionSize);

class meshUVSwapMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    meshUVSwapMotor();
    ~meshUVSwapMotor() override;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // Stores the region and its tag id and measures its UVs. A null region
    // detaches the motor and keeps its region id.
    void setRegion(meshRenderRegion* regionIn);
    meshRenderRegion* getRegion() const { return region; }
    int32_t getRegionId() const { return regionId; }
    // The bounding box of the region's UVs (texture coordinates), each first
    // taken through toSpace when given; centre and size (0, 0) for no region
    // or a region without points. The UVs are the region's reference UVs,
    // the ones its warp maps from: once an image has been shown the UV
    // buffer holds the warped UVs (the image's rectangle), and measuring
    // those would misplace every later image. A region without reference
    // UVs is measured in the buffer.
    void computeRegionUVBounds(const std::function<glm::vec2(const glm::vec2&)>& toSpace = nullptr);
    const glm::vec2& getRegionUVCenter() const { return regionUVCenter; }
    const glm::vec2& getRegionUVSize() const { return regionUVSize; }

    // The tag shown now: the "image" track's value truncated toward zero.
    int32_t getImageTag() const { return imageTag; }
    fixedValueInterpolator* getImageTrack() const;

    // Shows the current image: nothing when the manager's table has no image
    // of the tag (tag 0 before the first key, -1) or the motor is detached;
    // the region then keeps its UV warp.
    virtual void run(meshUVMotorManager* manager);
    // updateInterpolators, then run.
    void update(meshUVMotorManager* manager);

    void setImageKey(int32_t frame, int32_t tag);
    bool removeImageKey(int32_t frame);
    // Writes a timed run of image keys (a lip-sync timing): with m, M the
    // smallest and largest listed frame, a listed frame is first shifted by
    // -m when m < 0 (the list passed in is changed), then lands at
    // start + trunc(m * speed) + trunc((f - m) * speed). Every key of the
    // "image" track from the run's first to its last landing frame is removed
    // first, so no key outside the run is touched and no stale key inside it
    // survives; then each entry whose tag name is in the map is keyed with
    // its image key (others are skipped).
    void applyTimedImageKeys(int32_t start, std::vector<std::pair<int32_t, std::string>>& timedTags,
                             const std::map<std::string, int32_t>& tagImageKeys, float speed);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // "name", "region_id" and the channels (stepped ones marked as image
    // tracks); the region pointer is not set.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    int32_t imageTag = -1;
    meshRenderRegion* region = nullptr;  // not owned
    int32_t regionId = -1;
    glm::vec2 regionUVCenter{0.f, 0.f};
    glm::vec2 regionUVSize{0.f, 0.f};
};

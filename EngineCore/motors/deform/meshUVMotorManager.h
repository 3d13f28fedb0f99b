#pragma once
// The sprite swaps of one animation clip: the image table and the swap
// motors, stepped once per frame after the deform motors (list order is
// stepping order). Image keys equal the images' tags: images cut from the
// character texture have positive keys, images of the sprite atlas the
// negative of their atlas member id.
//
// Owns its motors. Saved in the character document as "UVMotorManager."
// followed by the clip name: {"name", "type": "meshUVMotorManager",
// "images": {<key as decimal text>: {...}}, "motors": {<motor name>: {...}}}.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/deform/meshUVImage.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "EngineCore/motors/deform/regionMotorList.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <string>

class meshRenderBoneComposition;

class meshUVMotorManager : public regionMotorManager<meshUVSwapMotor> {
public:
    using imageTable = std::map<int32_t, meshUVImage>;

    // Name "default", no motors, an empty table; new motors are named
    // "mesh_uv_<n>". addMotorForRegion does not switch the region's UV warp
    // on; binding does.
    meshUVMotorManager();
    ~meshUVMotorManager() override;

    // The character document member of a clip's manager.
    static std::string documentKey(const std::string& clipName) { return "UVMotorManager." + clipName; }

    // Binds every motor to the region of its region id in the composition
    // and switches that region's UV warp on; a motor whose id has no region
    // is left detached.
    void bindToComposition(const meshRenderBoneComposition& composition);

    // ---- Images ----
    // Stores the image under 1 + the largest positive key (1 when there is
    // none) with that tag; returns the key.
    int32_t addImage(const glm::vec2& lowerPt, const glm::vec2& upperPt);
    // A new image under the key, tag = key, replacing any image there.
    void setImage(int32_t key, const glm::vec2& lowerPt, const glm::vec2& upperPt);
    // Atlas member id's pixel rectangle (x0, y0)-(x1, y1) in an atlas of
    // atlasWidth x atlasHeight pixels: lower point (x0 / (W - 1), 1 - y1 /
    // (H - 1)), upper point (x1 / (W - 1), 1 - y0 / (H - 1)), the divisor the
    // size minus one as the atlas's own member UVs (at least 1). Stored
    // under key -id, tag -id.
    void setAtlasImage(int32_t memberId, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t atlasWidth,
                       int32_t atlasHeight);
    meshUVImage* getImage(int32_t key);
    const meshUVImage* getImage(int32_t key) const;
    void unlistImage(int32_t key);
    imageTable& getImages() { return images; }
    const imageTable& getImages() const { return images; }

    // ---- Time ----
    // Every motor's tracks reset and set to time. A bake starts here, so the
    // UV warps of the motors' regions go back to identity on the character
    // texture: frames before a motor's first key do not depend on what the
    // previous bake left.
    void setMotorsTime(float value);
    // One frame: every motor in list order updates its tracks and shows its
    // image; then time += timeDelta.
    virtual void step();

    // ---- JSON ----
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // "images" (when present) replaces the table, each image stored under
    // the tag id read from it; "motors" (when present) replaces the motors,
    // skipping a member of a type other than "meshUVSwapMotor" with a warning.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    imageTable images;
};

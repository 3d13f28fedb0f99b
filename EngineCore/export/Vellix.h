#pragma once
// The runtime player's character: an exported character read from its
// runtime JSON, without the editor's document, motors or bake. It owns the
// shared point, UV and index buffers, the skeleton and the skinned regions
// (a meshRenderBoneComposition over those buffers), and lists the clip names,
// the sprite-swap items and the clips' anchor points. VellixManager poses it.
//
// A file the reader cannot trust (a missing or mistyped member, a count,
// index range or id that does not fit, a skeleton that is not one tree) is
// refused whole: one line on standard error, isValid() false, and the
// character stays empty (no points, regions or bones), so posing it does
// nothing.

#include "EngineCore/export/VellixJsonData.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/deform/meshUVAtlasPacket.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class meshBone;

namespace VellixModule {

// Limits of what a runtime character may hold: well above any character the
// editor makes, low enough that a hostile file cannot make loading or posing
// allocate without bound.
constexpr int32_t kMaxPoints = 1 << 24;
constexpr int32_t kMaxBones = 1 << 16;
// Bone trees are walked recursively.
constexpr int32_t kMaxBoneDepth = 1000;
// Skinning prepares one weight per region point and bone.
constexpr int64_t kMaxWeightCells = int64_t(1) << 25;

class Vellix {
public:
    explicit Vellix(const JsonDataHolder& holder);
    virtual ~Vellix();

    Vellix(const Vellix&) = delete;
    Vellix& operator=(const Vellix&) = delete;

    bool isValid() const { return valid; }
    // Why the file was refused; empty for a valid character.
    const std::string& getLoadError() const { return loadError; }

    // Three per triangle, each a point number below getNumPoints().
    int32_t* getIndices() { return indices.data(); }
    // x, y, z per point; z is 0.
    float* getRestPoints() { return restPoints.data(); }
    float* getUVs() { return uvs.data(); }
    // x, y, z per point as the player last posed them.
    float* getRenderPoints() { return renderPoints.data(); }
    // R, G, B, A per point.
    uint8_t* getRenderColors() { return renderColors.data(); }
    int32_t getNumPoints() const { return numPoints; }
    int32_t getNumIndices() const { return numIndices; }
    meshRenderBoneComposition* getRenderComposition() { return composition.get(); }
    const std::vector<std::string>& getAnimationNames() const { return animationNames; }
    meshUVSwapItemTable& getUvSwapItems() { return uvSwapItems; }
    std::map<std::string, int32_t>& getActiveItemSwaps() { return activeItemSwaps; }
    bool getAnchorPointsActive() const { return anchorPointsActive; }

    void fillRenderColors(int r, int g, int b, int a);
    // Shows the swap item with that tag on the region from the next update on.
    void setActiveItemSwap(const std::string& regionName, int32_t tag);
    void removeActiveItemSwap(const std::string& regionName);
    // When on, posing moves every bone so the clip's anchor point is the origin.
    void setAnchorPointsActive(bool flag) { anchorPointsActive = flag; }
    // (0, 0) for a clip without one.
    glm::vec2 getAnchorPoint(const std::string& clipName) const;

private:
    void initFromJSON(const rapidjson::Value& root);
    void readMeshBuffers(const rapidjson::Value& mesh);
    meshBone* readSkeleton(const rapidjson::Value& skeleton);
    std::vector<std::unique_ptr<meshRenderRegion>> readRegions(const rapidjson::Value& regions);
    void readSwapItems(const rapidjson::Value& root);
    void readAnchorPoints(const rapidjson::Value& root);
    void freeBones();

    std::vector<int32_t> indices;
    std::vector<float> restPoints;
    std::vector<float> uvs;
    std::vector<float> renderPoints;
    std::vector<uint8_t> renderColors;
    int32_t numPoints = 0;
    int32_t numIndices = 0;
    // Declared after the buffers, so its regions, which point into them, are
    // destroyed first. It does not own the bone tree: the character does.
    std::unique_ptr<meshRenderBoneComposition> composition;
    meshBone* rootBone = nullptr;
    std::vector<std::string> animationNames;
    meshUVSwapItemTable uvSwapItems;
    std::map<std::string, int32_t> activeItemSwaps;
    std::map<std::string, glm::vec2> anchorPoints;
    bool anchorPointsActive = false;
    bool valid = false;
    std::string loadError;
};

} // namespace VellixModule

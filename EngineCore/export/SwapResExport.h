#pragma once
// The re-targeting export: a lighter copy of an exported character. Each
// render region of a runtime JSON file is simplified, everything stored per
// mesh point (rest points, UVs, bone weights, every clip's displacements) is
// carried over to the new points through the triangle map, and a new
// runtime JSON file is written with the mesh, the region ranges, the weights
// and the displacements replaced and everything else as read.
//
// The output keeps the input's number form: a four-decimal file is written
// with four decimals, a full-precision one at full precision.

#include "EngineCore/export/VellixManager.h"
#include "EngineCore/export/meshMap.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SwapRegionData {
    std::shared_ptr<meshMap::mesh> sourceMesh;
    std::shared_ptr<meshMap::mesh> newMesh;
    // Regions kept as they were carry their values over unchanged.
    bool simplified = false;
    std::map<std::string, std::vector<float>> newWeights;
    // Clip name -> one list per frame of the clip, one entry per point.
    std::map<std::string, std::vector<std::vector<glm::vec2>>> localFrames, postFrames;
    std::map<std::string, std::vector<std::vector<glm::vec2>>> newLocalFrames, newPostFrames;
    std::vector<glm::vec2> newUVs;
    int32_t startIndex = 0, endIndex = -1, startPtIndex = 0, endPtIndex = -1;
    bool hasNewLocal = false;
    bool hasNewPost = false;
    std::string name;
};

class SwapObject {
public:
    // Ratios are the fractions of a region's triangles to keep; only regions
    // with more triangles than minTriangles are simplified.
    SwapObject(const std::string& inputPathIn, int32_t minTriangles, const std::map<int32_t, float>& ratioOverrides,
               float defaultRatioIn);
    virtual ~SwapObject();
    SwapObject(const SwapObject&) = delete;
    SwapObject& operator=(const SwapObject&) = delete;

    // Reads the input and builds every region's re-targeted data; false when
    // the input is not a runtime character the player can load.
    bool initData(int32_t minTriangles, float defaultRatioIn);
    void setRegionRatio(int32_t regionId, float ratio) { ratioOverrides[regionId] = ratio; }
    // False, with an error line, when initData failed, the input cannot be
    // read again or the output cannot be written.
    bool writeToFile(const std::string& outputPath);

    bool isValid() const { return valid; }
    const std::vector<SwapRegionData>& getRegions() const { return regions; }
    std::shared_ptr<VellixModule::VellixManager> getPlayer() const { return player; }

    static std::vector<int32_t> getRegionIndices(const std::vector<int32_t>& indices, int32_t first, int32_t last,
                                                 bool makeLocal);
    static std::vector<glm::vec2> getRegionPoints(const std::vector<glm::vec2>& points, int32_t first, int32_t last);
    // (new points, new local indices) of the region simplified towards its
    // ratio of its triangles.
    std::pair<std::vector<glm::vec2>, std::vector<int32_t>> simplifyRegion(int32_t regionId,
                                                                           const std::vector<glm::vec2>& points,
                                                                           const std::vector<int32_t>& localIndices);

private:
    void readDisplacements(const VellixModule::JsonDataHolder& holder, const std::vector<std::string>& clipNames);

    std::shared_ptr<VellixModule::VellixManager> player;
    std::vector<SwapRegionData> regions;
    std::string inputPath;
    float defaultRatio = 1.f;
    int32_t minTriangleCount = 0;
    std::map<int32_t, float> ratioOverrides;
    bool valid = false;
};

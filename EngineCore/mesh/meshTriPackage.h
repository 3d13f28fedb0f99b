#pragma once
// One region's own triangle mesh placed in the rig: compact points, triangle
// indices, texture coordinates, the placement (scale, then rotation, then
// translation) and the points after it, skinning weights per bone name, and
// the ids the rig addresses it by.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <map>
#include <utility>
#include <vector>

// Saved as a data node of type "meshTriPackage" named after the region.
class meshTriPackage : public dataExSerialize::dataNode {
public:
    // uvs are the given points scaled by uvScale, taken before any centring.
    meshTriPackage(const std::string& nameIn, const std::vector<glm::vec2>& ptsIn,
                   const std::vector<int32_t>& indicesIn, const glm::vec2& uvScale, bool centre);
    meshTriPackage();
    ~meshTriPackage() override = default;
    // Copies everything except fixed_bone_ids, which a copy keeps as its own.
    meshTriPackage(const meshTriPackage& other);
    meshTriPackage& operator=(const meshTriPackage& other);

    const std::vector<glm::vec2>& getPts() const { return pts; }
    // Replaces the points; every weight vector follows the new point count
    // (new points weigh 0) and the final points are marked stale.
    void setPts(const std::vector<glm::vec2>& ptsIn);
    const std::vector<int32_t>& getIndices() const { return indices; }
    const std::vector<glm::vec2>& getUvs() const { return uvs; }
    const std::vector<glm::vec2>& getFinalPts() const { return final_pts; }

    void setTranslate(const glm::vec2& t);
    void setScale(float x, float y);
    void setAngle(float radians); // counter-clockwise
    const glm::vec2& getTranslate() const { return translate; }
    float getScaleX() const { return scale_x; }
    float getScaleY() const { return scale_y; }
    float getAngle() const { return angle; }
    bool getShouldRecompute() const { return should_recompute; }

    // Subtracts the points' mean; the uvs stay.
    void centerPts();
    // Refreshes the final points and the bounding box when stale.
    void computeFinalPts();
    glm::vec2 getCentroid() const;
    std::pair<glm::vec2, glm::vec2> getPtsBoundingBox() const;
    // (min, max) of the final points as of their last recomputation.
    const std::pair<glm::vec2, glm::vec2>& getBoundingBox() const { return bounding_box; }

    // Inside the stored box and inside some triangle of the final points.
    bool containsPt(const glm::vec2& p) const;
    // The other corners of every triangle using point k.
    std::set<int32_t> getConnectedPts(int32_t k) const;

    // Bone name -> one weight per point; ordered by name so saved files are stable.
    std::map<std::string, std::vector<float>>& getWeightMap() { return weight_map; }
    // Inserts an empty vector when the name is absent.
    std::vector<float>& getWeights(const std::string& boneName);
    void initWeights(const std::string& boneName);
    void clearWeights(const std::string& boneName);
    void renameWeightBone(const std::string& oldName, const std::string& newName);

    // The package's name is the node name (getName, setName of the node).
    int32_t getTagId() const { return tag_id; }
    void setTagId(int32_t id) { tag_id = id; }
    const std::string& getStringId() const { return string_id; }
    void setStringId(const std::string& id) { string_id = id; }
    std::vector<int32_t>& getFixedBoneIds() { return fixed_bone_ids; }
    bool hasFixedBoneId(int32_t id) const;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Weight vectors read shorter than the points are padded with 0, with a
    // warning.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    void copyFrom(const meshTriPackage& other);
    void resizeWeightsToPts();

    std::vector<glm::vec2> pts;
    std::vector<int32_t> indices;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec2> final_pts;
    std::map<std::string, std::vector<float>> weight_map;
    glm::vec2 translate{0.f, 0.f};
    float scale_x = 1.f;
    float scale_y = 1.f;
    float angle = 0.f;
    bool should_recompute = true;
    std::pair<glm::vec2, glm::vec2> bounding_box{glm::vec2(0.f), glm::vec2(0.f)};
    int32_t tag_id = 0;
    std::string string_id;
    std::vector<int32_t> fixed_bone_ids;
};

// Scales the packages as one group about the mean of their box centres.
void scaleTriPackages(const glm::vec2& scale, const std::vector<meshTriPackage*>& packages);

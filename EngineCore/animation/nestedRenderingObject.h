#pragma once
// A hierarchy of textured rectangles posed by cues: each rectangle holds one cue
// per execution mode, blends from the old mode's cue to the new one when the
// mode switches, and turns into world corners and one triangle strip.

#include "EngineCore/animation/animateCue.h"

#include <glm/vec2.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

class nestedRenderingObject {
public:
    static constexpr int32_t noMode = -10002;
    static constexpr int32_t defaultExecMode = 0;

    nestedRenderingObject(float widthIn, float heightIn, float leftU, float topV, float rightU, float bottomV);
    virtual ~nestedRenderingObject() = default;
    nestedRenderingObject(const nestedRenderingObject&) = delete;
    nestedRenderingObject& operator=(const nestedRenderingObject&) = delete;

    // ownership passes
    void addChild(nestedRenderingObject* object);
    void setCue(int32_t mode, animateCue* cue);
    // The mode's cue, else the default mode's; none when neither exists.
    animateCue* getCue(int32_t mode) const;
    void setExecMode(int32_t mode, float blendStep);
    // Poses this rectangle and its children under the parent matrix (3x3, row
    // vectors, see geometryUtil.h). Without a cue for the current mode (and none
    // for the default mode) the object and its children keep their last pose.
    void update(int32_t mode, const float* parentMatrix, bool mirror, float blendStep);

    // Triangle strip of the tree (or trees), parent before children; the caller
    // provides two floats per vertex in each array. Returns the vertex count:
    // 6 per object, 4 for the last, joined by zero-area triangles.
    static int getStripVertices(const nestedRenderingObject* root, float* positions, float* texCoords);
    static int getStripVerticesOfList(const std::vector<const nestedRenderingObject*>& roots, float* positions,
                                      float* texCoords);

    float width;
    float height;
    float leftU;
    float topV;
    float rightU;
    float bottomV;

    // lower left, lower right, upper left, upper right (local y up)
    glm::vec2 worldCorners[4];
    glm::vec2 worldPosition{0.f, 0.f};
    // radians, direction of the lower edge
    float worldAngle = 0.f;

    int32_t currentMode = noMode;
    int32_t targetMode = noMode;
    // progress from the current mode's cue to the target mode's, in [0, 1]
    float blend = 1.f;

    const std::vector<std::unique_ptr<nestedRenderingObject>>& getChildren() const { return children; }

private:
    std::vector<std::unique_ptr<nestedRenderingObject>> children;
    std::unordered_map<int32_t, std::unique_ptr<animateCue>> cues;
};

// Identity, translated by the position, turned by the angle (radians).
void makeRootTransform(const glm::vec2& position, float angle, float* outMatrix);

#pragma once
// Jagged lightning bolts between pairs of points, new random ones every frame,
// each drawn as a core strip and a pulsing outer strip.

#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec2.hpp>

#include <list>
#include <memory>
#include <utility>
#include <vector>

class shaderProgram;
class singleBounceValue;
class textureObject;

// A bolt from start to end: each segment split at a random point near its
// middle pushed sideways by displacement x the segment's perpendicular (not
// normalised, so proportional to its length), recursively to the maximum depth.
// Depth 5 gives 33 points.
class lightningStreakRender {
public:
    lightningStreakRender(int maxDepthIn, float displacementIn);
    virtual ~lightningStreakRender() = default;

    void generate(const glm::vec2& start, const glm::vec2& end);
    // Copies at most capacity points; answers the number copied.
    int copyPoints(float* xs, float* ys, int capacity) const;

    std::list<glm::vec2> points;
    float displacement;
    int maxDepth;

private:
    void subdivide(std::list<glm::vec2>::iterator a, int depth);
};

class renderLightningEntity : public renderBasicEntity {
public:
    static constexpr int maxBoltPoints = 500;

    // Neither is owned.
    renderLightningEntity(shaderProgram* shaderIn, textureObject* textureIn);
    ~renderLightningEntity() override;

    // Nothing without segments; steps the pulse once per draw.
    void draw() override;
    int getBodyType() override { return 7; }

    shaderProgram* shader;
    textureObject* texture;
    float coreAlpha = 0.5f;
    float innerHalfWidths[maxBoltPoints];
    float outerHalfWidths[maxBoltPoints];
    float scratchX[maxBoltPoints];
    float scratchY[maxBoltPoints];
    // (start, end) of every bolt; the owner appends them
    std::vector<std::pair<glm::vec2, glm::vec2>> segments;
    // alpha of the outer strips: 0, 0.2, ... 1, 0.8, ... one step a frame
    std::unique_ptr<singleBounceValue> pulse;
};

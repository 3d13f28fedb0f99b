#pragma once
// Cross-fades along a sequence of textures: the blend position (0 to 1) falls
// into one of n - 1 equal ranges, whose two textures are mixed by the
// position's place inside the range.

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

#include <utility>
#include <vector>

class basicDynamicBody;

class renderBlendTextureEntity : public renderBasicEntity {
public:
    renderBlendTextureEntity(baseBody* bodyIn, shaderProgram* programIn);
    ~renderBlendTextureEntity() override;

    // With one texture it is drawn alone; with none nothing is drawn. A blend
    // position outside every range shows the nearer end texture.
    void draw() override;
    int getBodyType() override;
    bool containsPoint(const glm::vec2& point) override;

    void computeBlendRanges();
    // The textures of the first range holding t; two nulls when none does.
    std::pair<textureObject*, textureObject*> findBlendPair(float t) const;
    float localBlendFactor(float t) const;
    void getCentreAndAngle(glm::vec2& centre, float& angleOut);

    float width = 20.f;
    float height = 20.f;
    shaderProgram* program;
    // Not owned.
    std::vector<textureObject*> textures;
    basicDynamicBody* dynamicBody = nullptr;
    glm::vec2 position = glm::vec2(0.f);
    float alpha = 1.f;
    // radians
    float angle = 0.f;
    bool blendingOff = false;
    float blendPosition = 0.f;
    // (from, to) per pair of neighbouring textures.
    std::vector<std::pair<float, float>> blendRanges;
};

#pragma once
// A texture that pulses in size and brightness with a bouncing value, spins,
// and jumps to a new random place of a box each time the value reaches 0.

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

#include <memory>

class basicDynamicBody;

class renderFadeTransitEntity : public renderBasicEntity {
public:
    // Takes the bounce value; null gets one from 0 to 1 in steps of 0.05.
    renderFadeTransitEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* textureIn,
                            singleBounceValue* bounceIn, const glm::vec2& boxMinIn, const glm::vec2& boxMaxIn);
    ~renderFadeTransitEntity() override;

    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override;

    float width = 20.f;
    float height = 20.f;
    shaderProgram* program;
    textureObject* texture;
    basicDynamicBody* dynamicBody = nullptr;
    glm::vec2 position = glm::vec2(0.f);
    // radians
    float angle = 0.f;
    float angularStep = 0.5f;
    float alpha = 1.f;
    std::unique_ptr<singleBounceValue> bounce;
    glm::vec2 boxMin;
    glm::vec2 boxMax;
};

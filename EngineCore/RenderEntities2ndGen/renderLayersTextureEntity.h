#pragma once
// A stack of textured layers over one position, each moved, scaled, turned
// and faded by itself; and the layer that animates one of them.

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

class basicDynamicBody;

class renderLayerObject {
public:
    renderLayerObject() = default;
    virtual ~renderLayerObject() = default;
    renderLayerObject(const renderLayerObject&) = delete;
    renderLayerObject& operator=(const renderLayerObject&) = delete;

    // Steps the drivers into alpha and offset; turns by the angle step.
    virtual void update();

    // Not owned.
    textureObject* texture = nullptr;
    float alpha = 1.f;
    // radians
    float angle = 0.f;
    float angleStep = 0.f;
    std::unique_ptr<singleBounceValue> alphaDriver;
    std::unique_ptr<singleBounceValue> offsetXDriver;
    std::unique_ptr<singleBounceValue> offsetYDriver;
    glm::vec2 offset = glm::vec2(0.f);
    // Drawn when not 0.
    int state = 0;
    float scaleX = 1.f;
    float scaleY = 1.f;
};

class renderLayersTextureEntity : public renderBasicEntity {
public:
    renderLayersTextureEntity(baseBody* bodyIn, shaderProgram* programIn);
    ~renderLayersTextureEntity() override;

    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override;
    // Unturned box of the entity's size enlarged by the pick margin.
    bool containsPoint(const glm::vec2& point) override;

    // Takes ownership.
    void addLayer(renderLayerObject* layer) { layers.emplace_back(layer); }
    // The index must be inside the list.
    void setLayerState(int index, int state) { layers[size_t(index)]->state = state; }
    void getCentreAndAngle(glm::vec2& centre, float& angle);

    float width = 20.f;
    float height = 20.f;
    shaderProgram* program;
    basicDynamicBody* dynamicBody = nullptr;
    glm::vec2 position = glm::vec2(0.f);
    std::vector<std::unique_ptr<renderLayerObject>> layers;
    float alpha = 1.f;
};

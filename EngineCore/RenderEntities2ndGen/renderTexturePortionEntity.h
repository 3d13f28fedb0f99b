#pragma once
// Quads that each show one named portion of an atlas texture.

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/texturePortion.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <vector>

class renderTexturePortionUnit {
public:
    renderTexturePortionUnit(const glm::vec2& positionIn, const std::string& portionNameIn, float widthIn,
                             float heightIn);
    virtual ~renderTexturePortionUnit() = default;

    // Centre of the quad.
    glm::vec2 position;
    std::string portionName;
    float width;
    float height;
    float alpha = 1.f;
};

class renderTexturePortionEntity : public renderBasicEntity {
public:
    // None of the three is owned.
    renderTexturePortionEntity(shaderProgram* programIn, textureObject* textureIn, texturePortionHolder* holderIn);
    ~renderTexturePortionEntity() override;

    // A unit whose portion is missing from the holder is reported by the
    // holder and not drawn.
    void draw() override;
    int getBodyType() override;

    // The units are not owned and never deleted here.
    void addUnit(renderTexturePortionUnit* unit) { units.push_back(unit); }
    // Removes every entry that is the unit.
    void removeUnit(renderTexturePortionUnit* unit);
    // An index outside the list removes nothing.
    void removeUnitAt(int index);
    void clearUnits() { units.clear(); }
    const std::vector<renderTexturePortionUnit*>& getUnits() const { return units; }
    // The index must be inside the list.
    renderTexturePortionUnit* getUnit(int index) const { return units[size_t(index)]; }

    shaderProgram* program;
    // The atlas the portions refer to.
    textureObject* texture;
    texturePortionHolder* portionHolder;
    float alpha = 1.f;
    std::vector<renderTexturePortionUnit*> units;
    // z of every vertex.
    float depth = 0.f;
    bool ambientFlag = false;
    glm::vec3 ambientColour = glm::vec3(0.f);
};

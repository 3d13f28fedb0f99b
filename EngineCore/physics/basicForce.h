#pragma once
// Forces that render effects and particle systems evaluate at a point, and the
// container that owns them.

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

class basicForce {
public:
    virtual ~basicForce() = default;
    virtual void update(float dt) {}
    virtual glm::vec2 getForce(const glm::vec2& p) = 0;
    virtual void setPosition(const glm::vec2& p) { position = p; }

    glm::vec2 getForceAt(const glm::vec2& p) { return getForce(p); }

    glm::vec2 position{0.f, 0.f};
};

class constantForce : public basicForce {
public:
    explicit constantForce(const glm::vec2& forceIn) : force(forceIn) {}
    glm::vec2 getForce(const glm::vec2& p) override { return force; }

    glm::vec2 force;
};

// Pulls toward `position` with a constant magnitude `strength`; closer than
// float epsilon the direction is left unnormalised (near zero).
class pointAttractionForce : public basicForce {
public:
    pointAttractionForce(const glm::vec2& positionIn, float strengthIn) : strength(strengthIn) { position = positionIn; }
    glm::vec2 getForce(const glm::vec2& p) override;

    float strength;
};

class forceManager {
public:
    virtual ~forceManager() = default;
    // The manager takes ownership.
    void addForce(basicForce* force) { forces.emplace_back(force); }
    void update(float dt);
    // Sum of every force at the point.
    glm::vec2 getForceAt(const glm::vec2& p);

    std::vector<std::unique_ptr<basicForce>> forces;
};

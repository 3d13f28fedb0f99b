#pragma once
// Finds the render entities under a point among the ones listed with it.

#include <glm/vec2.hpp>

#include <vector>

class renderBasicEntity;

class interactionManager {
public:
    interactionManager() = default;
    virtual ~interactionManager() = default;

    // Not owned; an entity listed twice is found twice.
    void addObject(renderBasicEntity* entity) { objects.push_back(entity); }
    void clearObjects() { objects.clear(); }
    // Replaces the hits with the listed entities containing the point, in
    // list order.
    void findObjectsAt(const glm::vec2& point);
    const std::vector<renderBasicEntity*>& getHits() const { return hits; }

    std::vector<renderBasicEntity*> objects;
    std::vector<renderBasicEntity*> hits;
};

/*
 * Evaluates the point-attraction force and lets the force manager advance and sum the forces it
 * owns; both manager loops skip null entries, so an empty slot contributes nothing.
 */
#include "EngineCore/physics/basicForce.h"

#include <glm/geometric.hpp>

glm::vec2 pointAttractionForce::getForce(const glm::vec2& p)
{
    glm::vec2 d = position - p;
    float len = glm::length(d);
    if (len >= 1.1920929e-7f) {
        d /= len;
    }
    return d * strength;
}

void forceManager::update(float dt)
{
    for (auto& f : forces) {
        if (f) {
            f->update(dt);
        }
    }
}

glm::vec2 forceManager::getForceAt(const glm::vec2& p)
{
    glm::vec2 sum(0.f);
    for (auto& f : forces) {
        if (f) {
            sum += f->getForce(p);
        }
    }
    return sum;
}

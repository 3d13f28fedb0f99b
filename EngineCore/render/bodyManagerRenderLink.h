#pragma once
// The render engine's view of a physics world (renderPhysicsLink) over the
// physics subsystem's bodyManager: screen shake, body removal and positions.
// The body manager stays the view's; the link only reads it (and updates the
// bodies' weapons). Every body answer but isBodyRemoved is for a body the
// world still holds: a removed one may already be deleted.

#include "EngineCore/render/renderPhysicsLink.h"

#include <memory>

class bodyManager;
class renderManager;

class bodyManagerRenderLink : public renderPhysicsLink {
public:
    explicit bodyManagerRenderLink(bodyManager* managerIn) : manager(managerIn) {}

    glm::vec2 getShakeOffset() const override;
    float getShakeZoom() const override;
    void updateWeapons(renderManager& renderer) override;
    bool isBodyRemoved(const baseBody* body) const override;
    glm::vec2 getBodyCenter(const baseBody* body) const override;
    glm::vec2 getBodyReferencePoint(const baseBody* body) const override;
    float getBodyReferenceAngle(const baseBody* body) const override;
    int getBodyKind(const baseBody* body) const override;
    int getBodyTag(const baseBody* body) const override;
    bool isBodyMirrored(const baseBody* body) const override;
    glm::vec2 getAttachedBodyPosition(const baseBody* owner, const b2Body* attached) const override;

private:
    bodyManager* manager;
};

// What an editing view or module draws and simulates in: a physics world, its
// render link and a render manager, all over a world of the given size centred
// on the origin (gravity -980, the views' 8 sub-steps).
struct editingWorld {
    std::unique_ptr<bodyManager> bodies;
    std::unique_ptr<bodyManagerRenderLink> link;
    std::unique_ptr<renderManager> renderer;
};
editingWorld createEditingWorld(float worldWidth, float worldHeight);

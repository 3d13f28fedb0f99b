#pragma once
// The render engine's view of a physics world (renderPhysicsLink) over the
// physics subsystem's bodyManager: screen shake, body removal and positions.
// The body manager stays the view's; the link only reads it (and updates the
// bodies' weapons). Every body answer but isBodyRemoved is for a body the
// world still holds: a removed one may already be deleted.

#include "EngineCore/render/renderPhysicsLink.h"

class bodyManager;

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

#pragma once
// Base of everything a view draws. An entity lives in one renderManager,
// which owns it, sets its matrix from the camera before each draw and calls
// the drawing operations that the pass being drawn asks for. Every field is
// public: creators configure an entity directly before handing it over.

#include "EngineCore/render/baseWeapon.h"
#include "EngineCore/render/renderMatrix.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class baseBody;
class renderManager;

class renderBasicEntity {
public:
    explicit renderBasicEntity(baseBody* bodyIn);
    virtual ~renderBasicEntity();
    renderBasicEntity(const renderBasicEntity&) = delete;
    renderBasicEntity& operator=(const renderBasicEntity&) = delete;

    // Called for every entity before each frame's passes, visible or not.
    // Marks the entity dead once its body is flagged for removal.
    virtual void update(renderManager* managerIn);
    virtual void draw() = 0;
    virtual int getRenderLayer() { return renderLayer; }
    // The body's type code as a rule; 7 without a body.
    virtual int getBodyType() = 0;
    virtual void drawGlow() {}
    // True: in the main pass of glow mode the blurred post image is drawn
    // over the entity's view bounds right after its draw.
    virtual bool needsOffscreenRedraw() { return false; }
    virtual void drawPost2() {}
    virtual void drawPost() {}
    // World coordinates.
    virtual bool containsPoint(const glm::vec2& point) { return false; }
    // The screen rectangle the entity covers, as low and high corners (pixels);
    // the manager's screen rectangle in the base, zero corners without a manager.
    virtual std::pair<glm::vec2, glm::vec2> getViewBounds();

    void drawAttachedRenders();

    // Not owned.
    baseBody* body;
    bool removeFlag = false;
    bool visible = true;
    std::vector<std::unique_ptr<baseWeaponRender>> attachedRenders;
    // Set by the manager that holds the entity.
    renderManager* manager = nullptr;
    // Model-view-projection matrix the manager writes before each draw call
    // unless ownMatrix is set.
    esMatrix matrix;
    bool glowFlag = false;
    bool post2Flag = false;
    // false: screen coordinates (the screen orthographic matrix).
    bool useCamera = true;
    bool ownMatrix = false;
    bool ownViewport = false;
    std::string typeName = "BareBasicRender";
    // 1 is drawn first (background), then 0 (main), then 2 (overlays).
    int renderLayer = 0;
    bool usePerspective = false;
    // Index into the manager's scissor boxes; -1: no scissor test.
    int scissorBoxIndex = -1;
    // Relative enlargement of the pick area.
    float pickMargin = 0.2f;
    // x0, y0, x1, y1 in pixels; used when ownViewport is set.
    float viewportRect[4];
};

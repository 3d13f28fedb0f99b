#pragma once
// The render manager of one view: its ordered render entities, the 2D camera
// (a view rectangle inside world limits), scissor boxes, the view's shader
// programs, and the frame passes (background, main and overlay layers, with
// optional glow and low-quality modes). Runs only on the view's render
// thread under the view's draw lock; it takes no lock of its own.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/baseWeapon.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/renderFrameBuffer.h"
#include "EngineCore/render/renderMatrix.h"
#include "EngineCore/render/shaderManager.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

class baseBody;
class renderPhysicsLink;

// x0, y0 (low corner), x1, y1 (high corner).
struct renderRect {
    float x0 = 0.f;
    float y0 = 0.f;
    float x1 = 0.f;
    float y1 = 0.f;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

// Process-wide effect clock: 0 at start, 0.1 more after every drawn frame of
// any view. Safe from several render threads.
float advanceEffectClock();
float getEffectClock();

class renderManager {
public:
    // Needs a current GL context: creates the blur buffers and loads the
    // manager's programs from the shader resources.
    renderManager(const renderRect& screen, const renderRect& view, const renderRect& world);
    virtual ~renderManager();
    renderManager(const renderManager&) = delete;
    renderManager& operator=(const renderManager&) = delete;

    // ---- Entity list ------------------------------------------------------
    // Takes the entity; toPending while a pass runs (it joins the list, after
    // every entity already there, when the pass ends).
    renderBasicEntity* addRenderEntity(std::unique_ptr<renderBasicEntity> entity, bool toPending = false);
    // Deletes the entity; nothing when absent.
    void removeRenderEntity(renderBasicEntity* entity);
    // Deletes the flagged entities of both owned lists, keeping the others' order.
    void removeDeadEntities();
    void clearRenderEntities();
    bool hasRenderEntity(const renderBasicEntity* entity) const;
    void sendRenderEntityToBack(renderBasicEntity* entity);
    void bringRenderEntityToFront(renderBasicEntity* entity);
    // Inserts just before (or after) the reference. When the reference is not
    // in the list nothing is inserted, the entity is deleted and null answered.
    renderBasicEntity* insertRenderEntityNextTo(std::unique_ptr<renderBasicEntity> entity,
                                                const renderBasicEntity* reference, bool before);
    // Moves the entity next to the reference; nothing when either is absent.
    void moveRenderEntityNextTo(renderBasicEntity* entity, const renderBasicEntity* reference, bool before);
    void flushPendingEntities();
    void printNumObjects() const;
    // Owned; only dead-entity removal and destruction visit it.
    renderBasicEntity* addSecondEntity(std::unique_ptr<renderBasicEntity> entity);

    // ---- Frame ------------------------------------------------------------
    // Draws one frame into the target framebuffer (whatever the host view
    // draws into) and leaves the target bound. physics may be null.
    virtual void drawPass(renderPhysicsLink* physics, GLuint target);
    virtual void prepareEntities(renderPhysicsLink* physics);
    void setUseLowQualityRender(bool flag);
    // A new unbuilt program of this view, or null when a text is missing.
    shaderProgram* loadShaderProgramFromFiles(const std::string& vertexName, const std::string& fragmentName);
    // The physics world of the frame being drawn (or set by the view).
    renderPhysicsLink* getPhysicsLink() const { return physicsLink; }
    // Also applies a centerCameraOnBody asked for before any link.
    void setPhysicsLink(renderPhysicsLink* physics);
    // Builds the two blur buffers (size x size pixels) and counts the complete ones.
    void createOffscreenBuffers(int size = 128);
    // Builds the low-quality buffer; false (reported) when incomplete.
    bool createLowQualityBuffer(int width, int height);

    // ---- Camera (world units) ---------------------------------------------
    void setCameraView(const glm::vec2& centre, float width, float height);
    void setCameraViewClamped(const glm::vec2& centre, float width, float height);
    // Before any physics link the request is kept and applied when one
    // arrives (setPhysicsLink or the next pass).
    void centerCameraOnBody(const baseBody* body, float width, float height);
    void clampCameraToWorld();
    void resetCameraToWorld();
    void zoomCameraByWidth(float width);
    void zoomCameraByHeight(float height);
    glm::vec2 getCameraCenter() const;
    // Overlap on both axes; touching edges do not count.
    bool isBoxInView(float x0, float y0, float x1, float y1) const;
    // Relative to the screen's low corner.
    glm::vec2 worldToScreen(const glm::vec2& point) const;
    glm::vec2 worldToScreenSized(const glm::vec2& point, float width, float height) const;
    glm::vec2 screenToWorld(const glm::vec2& point) const;
    glm::vec2 screenToWorldSized(const glm::vec2& point, float width, float height) const;
    static void makeOrthoAroundPoint(esMatrix& matrix, const glm::vec2& centre, float width, float height);
    void setCameraScreenOffset(float x, float y);
    void applyScreenViewport();

    // ---- Scissor boxes (pixels) -------------------------------------------
    int addScissorBox(const glm::vec2& low, const glm::vec2& high);
    void clearScissorBoxes();
    // -1 (or an index that does not exist) disables the scissor test.
    void applyScissorBox(int index);
    void disableScissor();

    const std::vector<std::unique_ptr<renderBasicEntity>>& getEntities() const { return entities; }
    size_t getPendingCount() const { return pendingEntities.size(); }
    size_t getSecondCount() const { return secondEntities.size(); }

    renderRect screenRect;
    renderRect cameraView;
    renderRect worldLimits;
    // Smallest camera view; its w/h ratio is the zoom operations' aspect.
    glm::vec2 minViewSize = glm::vec2(0.f);
    float frameCounter = 0.f;
    std::unique_ptr<weaponRenderManager> weaponRenders;
    std::unique_ptr<shaderManager> shaders;
    esMatrix cameraMatrix;
    esMatrix perspectiveMatrix;
    bool depthTestEnabled = true;
    std::vector<renderRect> scissorBoxes;
    glm::vec2 screenOffset = glm::vec2(0.f);
    int offscreenWidth = 128;
    int offscreenHeight = 128;
    int offscreenCount = 0;
    shaderProgram* verticalBlurProgram = nullptr;
    shaderProgram* horizontalBlurProgram = nullptr;
    shaderProgram* baseTextureProgram = nullptr;
    shaderProgram* brightnessCutoffProgram = nullptr;
    shaderProgram* eraseProgram = nullptr;
    bool useLowQuality = false;
    bool glowEnabled = false;

protected:
    // Frame passes.
    void drawEntities(int kind, const glm::vec2& low, const glm::vec2& high, int layer);
    void drawBlurPass(int iterations, GLuint target, int kind);
    void drawBlurOverlay(renderBasicEntity* entity, bool restoreViewport);
    void drawLowQualityPass(GLuint target);
    void drawTexturedQuad(shaderProgram* program, const char* samplerName, GLuint texture, const esMatrix& mvp,
                          const float* positions, const float* texCoords);
    bool blurBuffersUsable() const;
    void applyPassViewport();
    void applyCompositeViewport();

    std::vector<std::unique_ptr<renderBasicEntity>> entities;
    std::vector<std::unique_ptr<renderBasicEntity>> secondEntities;
    std::vector<std::unique_ptr<renderBasicEntity>> pendingEntities;
    // Buffer A (index 0) and buffer B (index 1) of the blur passes.
    renderFrameBuffer offscreen[2];
    renderFrameBuffer lowQualityBuffer;
    renderPhysicsLink* physicsLink = nullptr;
    // A centerCameraOnBody made before the first link (width, height).
    const baseBody* pendingCameraBody = nullptr;
    glm::vec2 pendingCameraSize{0.f, 0.f};
    // The viewport of the entity pass being drawn, restored after entities
    // that draw in their own viewport.
    GLint passViewport[4] = {0, 0, 0, 0};
};

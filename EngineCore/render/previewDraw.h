#pragma once
// The small scene the animate view draws in its top-left corner: the
// character looping over the clip's frame range at one fifth of the view's
// size, posed from the baked caches. It has its own render manager, texture
// manager, physics world and nine programs, and one posed character that is
// a copy of the animate view's, sharing its buffers, compositions, motor
// managers and caches. Everything it made goes with it.

#include "platform/gl/glHeaders.h"

#include <glm/vec2.hpp>

#include <memory>

struct NVGcontext;
class bodyManager;
class bodyManagerRenderLink;
class renderManager;
class renderPoseMeshEntity;
class shaderProgram;
class textureManager;
class textureObject;

class PreviewDraw {
public:
    static constexpr int kProgramCount = 9;

    // Neither the source entity nor the textures are owned; the source must
    // outlive the preview (the copy shares its data).
    PreviewDraw(const renderPoseMeshEntity& source, textureObject* texture, textureObject* secondTexture);
    virtual ~PreviewDraw();
    PreviewDraw(const PreviewDraw&) = delete;
    PreviewDraw& operator=(const PreviewDraw&) = delete;

    // The preview shows exactly what the main camera shows, scaled down into
    // the view's top-left fifth.
    void setLayout(const glm::vec2& offset, const glm::vec2& viewSize, const glm::vec2& viewLowIn,
                   const glm::vec2& viewHighIn, const glm::vec2& worldLow, const glm::vec2& worldHigh);
    void setFrameRange(float start, float end);
    // One frame on, back to the start past the end or below it.
    void stepFrame();
    // Draws the preview into the bound framebuffer when enabled; the NanoVG
    // frame the view has open is ended here (vg may be null: no backdrop or
    // border). The shared pose is put back at viewTime afterwards.
    void update(NVGcontext* vg, float viewTime);

    // Framebuffer pixels per view point (the host view's device pixel ratio);
    // NanoVG's anti-aliasing fringe and curve tolerance depend on it.
    void setDevicePixelRatio(float ratio) { devicePixelRatio = ratio > 0.f ? ratio : 1.f; }
    void setEnabled(bool flag) { enabled = flag; }
    bool isEnabled() const { return enabled; }
    float getFrame() const { return frame; }
    void setFrame(float value) { frame = value; }
    float getPreviewWidth() const { return previewWidth; }
    float getPreviewHeight() const { return previewHeight; }
    renderManager* getRenderer() const { return renderer.get(); }
    renderPoseMeshEntity* getCharacter() const { return character; }
    bodyManager* getPhysics() const { return physics.get(); }
    shaderProgram* getProgram(int index) const;

private:
    glm::vec2 viewLow{0.f, 0.f};
    glm::vec2 viewHigh{0.f, 0.f};
    float previewWidth = 0.f;
    float previewHeight = 0.f;
    // Owned by renderer.
    renderPoseMeshEntity* character = nullptr;
    std::unique_ptr<bodyManager> physics;
    std::unique_ptr<bodyManagerRenderLink> physicsLink;
    std::unique_ptr<textureManager> textures;
    std::unique_ptr<renderManager> renderer;
    // Owned by renderer's shader registry.
    shaderProgram* programs[kProgramCount] = {};
    bool enabled = false;
    float frame = 0.f;
    float startFrame = 0.f;
    float endFrame = 0.f;
    float viewWidth = 0.f;
    float viewHeight = 0.f;
    float devicePixelRatio = 1.f;
};

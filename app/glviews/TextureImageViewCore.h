#pragma once
// What the mesh view and the add-region picker share: an engine core over a
// 1792 x 1792 world (512 x 3.5 a side) with the nine programs of the meshing
// views, the faint checkerboard, the character image quad, one wireframe
// outline per region of the texture mesh grid, and the camera over the
// image's unit square.
//
// Every call needs the owning view's context current and its draw lock held
// (or the view's preparation, before the first frame).

#include "platform/gl/glHeaders.h"

#include <glm/vec2.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class bodyManager;
class bodyManagerRenderLink;
class collisionPackageManager;
class localGame;
class QEvent;
class meshGrid;
class meshGridEntity;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;
class renderManager;
class shaderProgram;
class textureManager;
class textureObject;

class TextureImageViewCore {
public:
    TextureImageViewCore();
    ~TextureImageViewCore();
    TextureImageViewCore(const TextureImageViewCore&) = delete;
    TextureImageViewCore& operator=(const TextureImageViewCore&) = delete;

    // The core, the collision packages, the game with its programs and the
    // plain and checkerboard textures.
    void initCore(float worldXScaling, float worldYScaling);
    // Drops everything in the order the game needs (context current).
    void release();
    bool exists() const { return render_manager != nullptr; }

    // Physics step, game update, the render pass into the target, dead
    // entities and bodies removed.
    void drawPass(GLuint target);

    // The checkerboard behind the image, 10 x 10 around (0.5, 0.5).
    void createBackground();
    // Replaces the character image by the file (a full path). An image that
    // cannot be read leaves a transparent stand-in, so the outlines still
    // show over the checkerboard; false then.
    bool loadBaseTexture(const std::string& path);
    // A new quad over the character image (the old one is marked dead),
    // sized and centred by the grid's aspect scale.
    void createBaseTextureRender(const meshGrid* grid);
    void placeBaseTextureRender(const meshGrid* grid);

    // ---- Region outlines: outline i belongs to region i of the grid -------------------
    void createRegionRenders(meshGrid* grid);
    void clearRegionRenders();
    // The outline of one region: every point of the grid it lives on (its
    // private grid when it has one), texture coordinate (x, 1 - y), one
    // triangle per triangle of the region; wireframe, white, hidden.
    renderGeneralTrianglesEntity* makeRegionOutline(meshGrid* grid, const meshGridEntity& region);
    // A white render over every point of the grid (texture coordinate
    // (x, 1 - y)) with that many triangle slots, each (0, 0, 0), not added.
    std::unique_ptr<renderGeneralTrianglesEntity> makeGridPointsRender(const meshGrid& grid, int triangleSlots) const;
    // Refills an outline's index buffer from the region's triangles.
    static void setOutlineTriangles(renderGeneralTrianglesEntity* outline, const meshGridEntity& region);
    std::vector<renderGeneralTrianglesEntity*>& regionRenders() { return region_renders; }
    // The first outline (hidden ones included) containing the world point; -1 for none.
    int regionRenderAtPoint(const glm::vec2& world) const;

    // ---- Camera (world units) -----------------------------------------------------------
    // Dimensions (1, 1), centre (0.5, 0.5).
    void resetCamera();
    void setCameraDimensions(float width, float height);
    void setCameraPos(const glm::vec2& position);
    void moveCamera(const glm::vec2& delta);
    // Above 1 zooms in.
    void zoomCamera(float factor);
    // The zoom factor of a pinch of that magnification: 1.05 or 0.95 by its
    // sign; 0 for one under 0.002 in magnitude (ignored).
    static float pinchZoomFactor(double magnification);
    // Camera input of the views, each under the view's draw lock (taken here;
    // nothing before the core exists). A wheel step zooms by 1.1 (up) or 0.9.
    void wheelZoom(int step, std::timed_mutex& drawLock);
    // True when the event is a native zoom gesture (then consumed).
    bool pinchZoom(QEvent* event, std::timed_mutex& drawLock);
    void updateCameraWithFrameSize(float width, float height);
    // A view point (AppKit origin, points) in a view of that size.
    glm::vec2 getWorldPosFromScreen(const glm::vec2& viewPoint, float viewWidth, float viewHeight) const;
    float getCameraWidth() const { return camera_width; }
    float getCameraHeight() const { return camera_height; }
    glm::vec2 getCameraPos() const { return camera_pos; }

    renderManager* getRenderManager() const { return render_manager.get(); }
    textureManager* getTextureManager() const { return texture_manager.get(); }
    localGame* getGame() const { return basic_game.get(); }
    shaderProgram* getPlainProgram() const { return plain_shader_program; }
    textureObject* getPlainTexture() const { return plain_texture; }
    textureObject* getBaseTexture() const { return base_texture; }
    renderBasicTextureEntity* getBaseTextureRender() const { return base_texture_render; }

private:
    void createCoreShaders();

    std::unique_ptr<bodyManager> body_manager;
    std::unique_ptr<bodyManagerRenderLink> body_link;
    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureManager> texture_manager;
    std::unique_ptr<collisionPackageManager> collide_package_manager;
    std::unique_ptr<localGame> basic_game;

    shaderProgram* standard_shader_program = nullptr;
    shaderProgram* plain_shader_program = nullptr;
    shaderProgram* plain_ambient_shader_program = nullptr;
    shaderProgram* add_normal_shader_program = nullptr;
    shaderProgram* vis_shader_program = nullptr;
    shaderProgram* particle_shader_program = nullptr;
    shaderProgram* particle_distort_shader_program = nullptr;
    shaderProgram* advanced_distort_shader_program = nullptr;
    shaderProgram* standard_blend_shader_program = nullptr;

    textureObject* plain_texture = nullptr;
    textureObject* checker_texture = nullptr;
    textureObject* base_texture = nullptr;
    renderBasicTextureEntity* base_texture_render = nullptr;
    std::vector<renderGeneralTrianglesEntity*> region_renders;

    float camera_width = 1.f;
    float camera_height = 1.f;
    glm::vec2 camera_pos{0.5f, 0.5f};
};

#pragma once
// The base of the widget-based editor modules. Each module owns a private
// engine core (physics, renderer, textures, players, game, named programs), an
// optional off-screen target with its post filters, a widget screen with the
// NanoVG context it draws with, and a pending message. Its host view creates
// it with the view's context current, calls initGL once, then the per-frame
// render under the view's draw lock. Hosts reach it through HostedModule.
#include "platform/gl/glHeaders.h"

#include "app/glviews/HostedModule.h"
#include "app/modules/ScreenX.h"

#include <glm/glm.hpp>
#include <nanogui/object.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class bodyManager;
class bodyManagerRenderLink;
class collisionPackageManager;
class localGame;
class playerManager;
class renderManager;
class renderOffScreenObject;
class renderPoseMeshEntity;
class textureObject;
class shaderProgram;
class textureManager;
struct NVGcontext;

class VXBaseProcessModule : public HostedModule {
public:
    // Program slots, in the order the game and the filters expect them.
    enum ProgramSlot {
        kStandard,
        kBaseTexture,
        kStandardAddNormal,
        kVisTexture,
        kParticleTexture,
        kParticleDistort,
        kAdvancedDistort,
        kEmpty7,
        kEmpty8,
        kBlendTexture,
        kEmpty10,
        kEmpty11,
        kBaseAmbientTexture,
        kLuminanceTexture,
        kSwizzleTexture,
        kPixelArtTexture,
        kBrightnessTexture,
        kHeathazeTexture,
        kOutlineTexture,
        kProgramSlotCount
    };

    VXBaseProcessModule();
    ~VXBaseProcessModule() override;
    VXBaseProcessModule(const VXBaseProcessModule&) = delete;
    VXBaseProcessModule& operator=(const VXBaseProcessModule&) = delete;

    // The framebuffer the host draws into (a QOpenGLWidget's is not 0).
    void setDefaultFramebuffer(GLuint framebuffer) override { defaultFramebuffer = framebuffer; }

    // Once, with the host's context current; a second call does nothing. A
    // size of 0 (or below) makes no off-screen target.
    void initGL(int width, int height, bool supersample) override;
    // One scene pass at w x h view pixels, through the off-screen target and
    // its filters when toOffscreen is set (and a target exists).
    void draw(int width, int height, bool toOffscreen, float time) override;
    void drawGui(int width, int height);
    // The module's frame: the scene, then its widgets.
    void render(int width, int height, float timeStep) override;
    virtual void zoom(float factor);

    void setCameraSize(float width, float height);
    void setCameraPos(const glm::vec2& centre);
    void panCamera(const glm::vec2& delta);
    void setViewSize(float width, float height, float aspect);
    glm::vec2 viewToWorldPoint(const glm::vec2& point, float viewWidth, float viewHeight) const override;
    glm::vec2 viewToWorldPointFlipped(const glm::vec2& point, float viewWidth, float viewHeight) const;
    void setBackgroundColour(float r, float g, float b, float a);
    void setAspectOverride(float aspect) override { aspectOverride = aspect; }

    // Pointer input the widgets did not take, from the host view: points in
    // view pixels (flipped: top-left origin, unless the host says otherwise).
    void mouseDown(const glm::vec2& point, bool right) override {}
    void mouseDragged(const glm::vec2& point) override {}
    void rightMouseDragged(const glm::vec2& delta) override {}
    void mouseUp(const glm::vec2& point) override {}
    // Wheel delta x 10, truncated.
    void scrollWheel(int delta) override {}
    // Whether Command (Control on Linux) was held at the last right press.
    void setAdditive(bool flag) override { additive = flag; }
    bool isAdditive() const { return additive; }

    void createOffScreenTarget(int width, int height, bool supersample);
    // The target at scale x the requested size, the scale kept within 0.1 .. 1.
    void setResolutionScale(float scale);

    // Replaces the posed character entity by a new one over the character
    // textures, lit like the lighting source.
    virtual void resetCharacterRender();
    void setCharacterTextures(textureObject* main, textureObject* second) {
        character_texture = main;
        second_texture = second;
    }
    void setLightingSource(renderPoseMeshEntity* source) { lighting_source = source; }
    renderPoseMeshEntity* getCharacterEntity() const { return character_entity; }

    // The widget screen's events, from the host (false without a screen).
    bool hasWidgetScreen() override { return screen.get() != nullptr; }
    bool screenCursorPos(double x, double y) override;
    bool screenMouseButton(int button, int action, int modifiers) override;
    bool screenScroll(double x, double y) override;
    bool screenKey(int key, int scancode, int action, int modifiers) override;
    bool screenChar(unsigned int codepoint) override;

    // Redraw on change: any thread may ask for a frame. A module whose scene
    // moves by itself (playback, video) overrides needsRedraw and answers
    // true while it moves; the base also draws while a message is counting
    // down and while a widget animates.
    void requestRedraw() override { redraw_requested.store(true); }
    bool needsRedraw() override;
    void beginFrame() override { redraw_requested.store(false); }

    // Opens a warning with the title and text ten drawn frames from now.
    void showMessage(const std::string& title, const std::string& text);

    bool isInitialised() const { return initialised; }
    renderManager* getRenderManager() const { return render_manager.get(); }
    renderOffScreenObject* getOffScreenTarget() const { return offscreen_target.get(); }
    shaderProgram* getProgram(ProgramSlot slot) const { return programs[slot]; }
    nanogui::ScreenX* getScreen() { return screen.get(); }
    NVGcontext* getNanoVGContext() const { return nvg_context; }
    glm::vec2 getCameraSize() const { return camera_size; }
    glm::ivec2 getOffScreenSize() const { return offscreen_size; }
    float getFrameCounter() const { return frame_counter; }
    std::mutex& moduleMutex() { return module_mutex; }

protected:
    // Each module makes its screen here (initializeContext with the module's
    // NanoVG context) and builds its widgets.
    virtual void initScreen() {}
    void initCore(float scaleX, float scaleY);
    void applyCamera();

    std::unique_ptr<bodyManager> body_manager;
    std::unique_ptr<bodyManagerRenderLink> body_link;
    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureManager> texture_manager;
    std::unique_ptr<playerManager> player_manager;
    std::unique_ptr<collisionPackageManager> collide_package_manager;
    std::unique_ptr<localGame> basic_game;
    // Owned by the render manager's shader registry.
    std::array<shaderProgram*, kProgramSlotCount> programs{};
    // Owned by the render manager once added.
    renderPoseMeshEntity* character_entity = nullptr;
    std::unique_ptr<renderOffScreenObject> offscreen_target;
    // Not owned.
    textureObject* character_texture = nullptr;
    renderPoseMeshEntity* lighting_source = nullptr;
    textureObject* second_texture = nullptr;
    nanogui::ref<nanogui::ScreenX> screen;
    NVGcontext* nvg_context = nullptr;
    std::mutex module_mutex;
    std::mutex second_mutex;
    glm::vec2 camera_size{0.f, 0.f};
    glm::vec2 camera_centre{0.f, 0.f};
    glm::ivec2 offscreen_size{0, 0};
    glm::ivec2 requested_size{0, 0};
    bool initialised = false;
    bool target_ready = false;
    std::array<float, 4> clear_colour{0.f, 0.f, 0.f, 0.f};
    int message_countdown = 0;
    std::string message_title;
    std::string message_text;
    float aspectOverride = -1.f;
    float frame_counter = 0.f;
    float last_fitted[4] = {0.f, 0.f, 0.f, 0.f};
    GLuint defaultFramebuffer = 0;
    bool additive = false;
    std::atomic<bool> redraw_requested{true};

private:
    void openPendingMessage();
};

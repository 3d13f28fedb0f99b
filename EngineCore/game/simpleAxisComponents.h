#pragma once
// The editing gizmos the OpenGL views show over the selected bone or node:
// move (two arrows and a centre ball), move-and-scale (the move gizmo plus a
// deformable circle and a ground line), scale (two arrows with end handles
// and a ball) and rotate (one ring). Each owns a few entities in its game's
// render manager (layer 2, the game's plain program) and places them from six
// animatable properties every update: "width", "height", "posX", "posY",
// "alpha" (clamped to 0..1 on the entities) and "angle" (the ring's).
//
// The render manager owns the entities; a gizmo flags every entity it made
// for removal when it goes, the optional ring and ground line included.

#include "EngineCore/animation/luaWrapInterface.h"
#include "EngineCore/game/directibleGameProcessInterface.h"

#include <glm/vec2.hpp>

#include <array>
#include <string>
#include <vector>

struct lua_State;
class basicGame;
class renderBasicEntity;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;

// The six properties every gizmo registers, copied into fields on update.
class simpleAxisBase : public directibleGameProcessInterface {
public:
    simpleAxisBase(const std::string& nameIn, basicGame* gameIn);
    int getProcessKind() override { return 0; }

protected:
    // Properties into fields, the local position, and the world position P
    // and clamped alpha A the placement uses.
    void updateProperties();
    // A layer-2 texture entity in the game's render manager.
    renderBasicTextureEntity* makeEntity(const std::string& textureName);
    static void flagForRemoval(renderBasicEntity* entity);
    void moveInList(renderBasicEntity* entity, bool toFront);
    // Declares an empty class table of that name in the script state's _G.
    static void declareClass(lua_State* state, const char* className);

    float propWidth = 0.f;
    float propHeight = 0.f;
    float propPosX = 0.f;
    float propPosY = 0.f;
    float propAlpha = 0.f;
    float propAngle = 0.f;
    glm::vec2 worldPosition{0.f, 0.f};
    float clampedAlpha = 0.f;
};

// What the move and scale gizmos share: two arrows, a centre ball, an
// optional ring behind the arrows, and the sizes and drag offsets.
class simpleAxisArrowBase : public simpleAxisBase {
public:
    simpleAxisArrowBase(const std::string& nameIn, const std::string& firstArrowTexture,
                        const std::string& secondArrowTexture, const std::string& ballTexture, float ballScaleIn,
                        basicGame* gameIn);
    // Flags every entity of ownedEntities for removal.
    ~simpleAxisArrowBase() override;

    void setVisible(bool flag) override;
    // Moves ownedEntities, in order, to the end or the start of the render list.
    void bringToFront(bool flag) override;

    // The ring, drawn behind the arrows.
    void setCenterImage(const std::string& textureName);
    void setBallScale(float value) { ballScale = value; }
    void setArrowThickness(float value) { arrowThickness = value; }

    renderBasicTextureEntity* firstArrow = nullptr;
    renderBasicTextureEntity* secondArrow = nullptr;
    renderBasicTextureEntity* ball = nullptr;
    renderBasicTextureEntity* ring = nullptr;
    float ballScale;
    float arrowThickness = 0.3f;
    float firstOffset = 0.f;
    float secondOffset = 0.f;
    float centreOffset = 0.f;

protected:
    // The gizmo's entities in the order it shows, hides and raises them.
    virtual std::vector<renderBasicEntity*> ownedEntities() const;
    // 4 in the ring band, else 3 on the ball, else 1 or 2 on the two given
    // handles (in that order), else -1.
    int pickWithPriorities(renderBasicEntity* first, renderBasicEntity* second, float x, float y) const;
};

class simpleAxisMoveComponent : public simpleAxisArrowBase, public luaWrapInterface {
public:
    simpleAxisMoveComponent(const std::string& nameIn, const std::string& firstArrowTexture,
                            const std::string& secondArrowTexture, const std::string& ballTexture, basicGame* gameIn);
    // Also flags the ground line.
    ~simpleAxisMoveComponent() override;

    void update() override;

    // 1 first arrow, 2 second arrow, 3 ball, 4 ring band, -1 nothing.
    int pickHandle(float x, float y);
    // 1 first offset, 2 second, 3 or 4 the centre; other codes ignored.
    void setAxisValue(int code, float value);
    void resetAxisValues();

    static void declareToScript(lua_State* state);

    // The move-and-scale gizmo's ground line.
    renderBasicTextureEntity* extra = nullptr;
};

class simpleAxisMoveScaleComponent : public simpleAxisMoveComponent {
public:
    // The nine circle grid points, rows from top to bottom.
    static const std::array<glm::vec2, 9> kCircleGrid;

    simpleAxisMoveScaleComponent(const std::string& nameIn, const std::string& firstArrowTexture,
                                 const std::string& secondArrowTexture, const std::string& ballTexture,
                                 const std::string& circleTexture, basicGame* gameIn);
    ~simpleAxisMoveScaleComponent() override;

    void update() override;
    void setVisible(bool flag) override;

    renderGeneralTrianglesEntity* circle = nullptr;
    bool showGround = false;
    bool gizmoVisible = true;
    float circleWidth = 0.f;
    float circleHeight = 0.f;
    float circleScaleLeft = 1.f;
    float circleScaleRight = 1.f;
    float circleScaleTop = 1.f;
    float circleScaleBottom = 1.f;
    float groundY = -1.f;

protected:
    // The circle first, then the move gizmo's.
    std::vector<renderBasicEntity*> ownedEntities() const override;
};

class simpleAxisScaleComponent : public simpleAxisArrowBase, public luaWrapInterface {
public:
    simpleAxisScaleComponent(const std::string& nameIn, const std::string& firstArrowTexture,
                             const std::string& secondArrowTexture, const std::string& ballTexture,
                             basicGame* gameIn);
    // Also flags the two end handles.
    ~simpleAxisScaleComponent() override;

    void update() override;

    // 1 first end handle, 2 second end handle, 3 ball, 4 ring band, -1 nothing.
    int pickAxis(float x, float y);
    // 1 first, 2 second, 3 centre.
    void setAxisOffset(int code, float value);
    void resetAxisOffsets();
    // 1 first arrow, 2 second arrow, 4 the centre offset.
    void setAxisExtension(int code, float value);
    void resetAxisExtensions();

    static void declareToScript(lua_State* state);

    renderBasicTextureEntity* firstEnd = nullptr;
    renderBasicTextureEntity* secondEnd = nullptr;
    float firstExtension = 0.f;
    float secondExtension = 0.f;

protected:
    std::vector<renderBasicEntity*> ownedEntities() const override;
};

class simpleAxisRotateComponent : public simpleAxisBase, public luaWrapInterface {
public:
    simpleAxisRotateComponent(const std::string& nameIn, const std::string& ringTexture, basicGame* gameIn);
    ~simpleAxisRotateComponent() override;

    void update() override;
    void setVisible(bool flag) override;
    void bringToFront(bool flag) override;

    bool hitTest(float x, float y);
    void setSizeOffset(float value) { sizeOffset = value; }
    void resetSizeOffset() { sizeOffset = 0.f; }

    static void declareToScript(lua_State* state);

    renderBasicTextureEntity* ring = nullptr;
    float sizeOffset = 0.f;
};

#pragma once
// The game object's ready-made effect and screen operations (a fixed 1024 x
// 768 screen projection, screen-size queries, a labelled icon, a sliding
// banner, particle effects, contact matching) and its lists of presentation
// objects (score tokens, title displays, describe panels).
//
// The game object derives from this class and answers the services below
// from its own managers and programs; everything here is written against
// those services only. Entities made here are added to the game's render
// manager, which owns them; particle bodies go to its body manager.

#include "EngineCore/render/particleEffectRequest.h"
#include "EngineCore/render/renderMatrix.h"

#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class basicDescribePanel;
class basicGameScoreToken;
class basicGameTitleDisplay;
class basicParticlesBody;
class particleSystemBaseAI;
class bodyManager;
class forceManager;
class renderBasicEntity;
class renderBasicTextureEntity;
class renderManager;
class renderMergeTransitionTextureEntity;
class shaderProgram;
struct simBodyLink;
class textureObject;

// A line of text on screen, as the game's text entity shows it with its font's
// glyph table. The entity belongs to the render manager.
struct gameTextLabel {
    renderBasicEntity* entity = nullptr;
    // The left end of the baseline.
    std::function<void(const glm::vec2&)> setPosition;
    std::function<void(float)> setScale;
    std::function<void(const std::string&)> setText;
    // Width of the text the entity holds now, as its last draw laid it out.
    std::function<float()> getRenderWidth;
};

class basicGameEffects {
public:
    basicGameEffects() = default;
    // Deletes the presentation objects still listed.
    virtual ~basicGameEffects();
    basicGameEffects(const basicGameEffects&) = delete;
    basicGameEffects& operator=(const basicGameEffects&) = delete;

    // ---- Services of the game object --------------------------------------
    virtual renderManager* getRenderManager() = 0;
    virtual bodyManager* getBodyManager() = 0;
    // The game's force manager (gravity and the like).
    virtual forceManager* getForceManager() = 0;
    // "plain", particle and particle-distort programs of the game.
    virtual shaderProgram* getPlainProgram() = 0;
    virtual shaderProgram* getParticleProgram() = 0;
    virtual shaderProgram* getParticleDistortProgram() = 0;
    // Null when the game has no texture of that name.
    virtual textureObject* getGameTexture(const std::string& name) = 0;
    // A text entity with the plain program, the font texture and its glyph
    // table, added to the render manager; an empty label when none can be made.
    virtual gameTextLabel createTextLabel(textureObject* fontTexture) = 0;
    // A particle render entity over the body: plain program, the texture, size
    // for both sprite sides, depth -0.9, colour (1, 1, 1), blending on; not yet
    // added. Null when none can be made.
    virtual renderBasicEntity* createParticlesEntity(basicParticlesBody* body, textureObject* texture, float size) = 0;

    // ---- Projection and screen size -----------------------------------------
    // Centred on (512, 384), 1024 x 768 whatever the view's size.
    esMatrix makeScreenOrtho();
    // A pixel space of the given size.
    esMatrix makeViewOrtho(float width, float height);
    // The entity draws in the 1024 x 768 screen space.
    void useScreenProjection(renderBasicEntity* entity);
    float getScreenWidth();
    float getScreenHeight();
    float scaleByScreenWidth(float f) { return f * getScreenWidth(); }
    float scaleByScreenHeight(float f) { return f * getScreenHeight(); }
    // Size of a w x h picture fitted into the screen.
    float fitHeight(float w, float h);
    float fitWidth(float w, float h);

    // ---- Entities ---------------------------------------------------------------
    std::pair<renderBasicTextureEntity*, gameTextLabel> makeIconWithLabel(const glm::vec2& position,
                                                                          const glm::vec2& labelOffset,
                                                                          textureObject* iconTexture,
                                                                          textureObject* fontTexture, float width,
                                                                          float height, float textScale);
    // A banner sliding in from both screen edges; null (with a message) when
    // the game has no texture of that name.
    renderMergeTransitionTextureEntity* makeBanner(const std::string& textureName, float holdFrames, float scale,
                                                   const glm::vec2& positionOffset);

    // ---- Particle effects ---------------------------------------------------------
    void spawnParticleEffect(const glm::vec2& position, textureObject* texture, int particleCount, bool screen,
                             int renderLayer, float sizeMin, float sizeMax, float startBoxHalfSize, float lifeChange,
                             float maxSpeed, float minSpeed, float angularVelocityMin, float angularVelocityMax,
                             float sizeGrowth, float directionMin, float directionMax, bool useForces);
    void spawnSmokeAndSparks(const glm::vec2& position, textureObject* firstTexture, textureObject* secondTexture,
                             forceManager* secondForces, bool camera, float sizeMin, float sizeMax, int renderLayer,
                             int firstCount, int secondCount);
    std::pair<basicParticlesBody*, renderBasicEntity*> spawnWindParticles(textureObject* texture, int count,
                                                                          bool screen, int renderLayer, float size,
                                                                          float strength);
    std::pair<basicParticlesBody*, renderBasicEntity*> spawnCentripetalParticles(
        textureObject* texture, int count, bool screen, int renderLayer, const glm::vec2& centre, float size,
        float strength, float maxSpeed, float minSpeed, float directionMin, float directionMax,
        const glm::vec2& lowOffset, const glm::vec2& highOffset);
    std::pair<basicParticlesBody*, renderBasicEntity*> spawnCentripetalParticlesAround(
        textureObject* texture, int count, bool screen, int renderLayer, const glm::vec2& centre, float size,
        float strength, float maxSpeed, float minSpeed, float halfSize, float directionMin, float directionMax);

    // A request at the position for the game's body and render managers, with
    // the engine's default effect values.
    particleEffectRequest makeEffectRequest(const glm::vec2& position);

    // ---- Physics contacts ---------------------------------------------------------
    // False when whether the two bodies share a kind differs from sameKind;
    // otherwise true when their tags are (a, b) in either order.
    static bool contactMatches(const simBodyLink* first, const simBodyLink* second, int tagA, int tagB,
                               bool sameKind);

    // ---- Presentation objects (the game owns every listed object) -------------------
    void addScoreToken(basicGameScoreToken* token) { scoreTokens.push_back(token); }
    void addTitleDisplay(basicGameTitleDisplay* display) { titleDisplays.push_back(display); }
    void addDescribePanel(basicDescribePanel* panel) { describePanels.push_back(panel); }
    // Deletes the first entry that is the token and unlinks it.
    void removeScoreToken(basicGameScoreToken* token);
    // Unlinks every entry that is the panel and deletes the panel once.
    void removeDescribePanel(basicDescribePanel* panel);
    // The presentation part of the game's update: tokens, title displays, panels.
    void updatePresentation();

    std::vector<basicGameScoreToken*> scoreTokens;
    std::vector<basicGameTitleDisplay*> titleDisplays;
    std::vector<basicDescribePanel*> describePanels;

private:
    std::pair<basicParticlesBody*, renderBasicEntity*> spawnBehaviourParticles(
        textureObject* texture, int count, bool screen, int renderLayer, float size, const glm::vec2& boxLow,
        const glm::vec2& boxHigh, forceManager* forces, particleSystemBaseAI* behaviour,
        const std::function<void(basicParticlesBody&)>& launch);
};

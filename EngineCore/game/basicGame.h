#pragma once
// The small game every OpenGL view hosts: its registry of process objects by
// category and id, its cache of named textures, the shader programs for
// game-made entities, and a state machine through which taps, tilts and
// physics contacts reach the current game state.
//
// A game belongs to one view and runs on that view's render thread under its
// draw lock (and on the main thread while the view is set up); nothing here
// locks.

#include "EngineCore/game/basicGameEffects.h"
#include "EngineCore/game/basicPlayer.h"
#include "EngineCore/game/gameRenderHost.h"
#include "EngineCore/game/gameStateMachine.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/basicForce.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class basicGame;
class basicGameProcessInterface;
class bodyManager;
class collisionPackageManager;
class directibleGameProcessInterface;
class renderManager;
class shaderProgram;
struct simBodyLink;
class textureManager;
class textureObject;

// A state that receives input.
class basicGameState : public stateObject {
public:
    basicGameState(int32_t durationIn, void* ownerIn) : stateObject(durationIn, ownerIn) {}
    int32_t getType() override { return -100; }
    virtual void tap(int kind, float x, float y) {}
    virtual void tilt(float x, float y, float z) {}
    virtual void contact(simBodyLink* a, simBodyLink* b) {}
    virtual void gameStateHook() {}

    // false: the state gets no taps
    bool inputEnabled = true;
};

// The endless default state of localGame.
class localGameDefaultState : public basicGameState {
public:
    using basicGameState::basicGameState;
    int32_t getType() override { return 0; }
};

// Forwards physics contacts to the game.
class basicGameCollideCallback : public bodyCollideCallback {
public:
    explicit basicGameCollideCallback(basicGame* gameIn) : game(gameIn) {}
    void onContact(simBodyLink* mine, simBodyLink* other) override;

    basicGame* game;
};

// The effect and screen operations and the presentation lists come from
// basicGameEffects, answered from the game's own managers and programs.
class basicGame : public stateMachineManager, public gameRenderHost, public basicGameEffects {
public:
    // The game programs in the order setShaderPrograms takes them.
    enum programSlot {
        kStandardProgram,
        kPlainProgram,
        kAddNormalProgram,
        kParticleProgram,
        kVisProgram,
        kParticleDistortProgram,
        kAdvancedDistortProgram,
        kFlameDistortProgram,
        kSimpleLightingProgram,
        kStandardBlendProgram,
        kCelProgram,
        kMaskProgram,
        kPlainAmbientProgram,
        kSpareProgram,
        kProgramCount
    };
    using programList = std::array<shaderProgram*, kProgramCount>;
    using objectList = std::list<basicGameProcessInterface*>;

    // None of the managers is owned. Clears the render manager's depth test and
    // reseeds the engine random generator with the calendar time.
    basicGame(renderManager* renderManagerIn, bodyManager* bodyManagerIn, textureManager* textureManagerIn,
              collisionPackageManager* packageManagerIn);
    // Sweeps the dead objects one last time (deleting those not externally
    // owned, as every sweep does; their destructors may flag render entities,
    // so the render manager must outlive the game); deletes no live process
    // objects and no textures: their owners do. The presentation objects
    // still listed go with the game.
    ~basicGame() override;

    void setShaderPrograms(const programList& programsIn) { programs = programsIn; }
    shaderProgram* getShaderProgram(programSlot slot) const { return programs[slot]; }

    // False, with an error printed and nothing added, when an object of that
    // id is already in the game.
    bool addGameProcessObject(const std::string& category, basicGameProcessInterface* object);
    // Updates the category's objects (dead or not) and sweeps; nothing for a
    // category never made.
    void updateCategory(const std::string& category);
    // Drops every dead object; deletes those not externally owned.
    void removeDeadObjects();
    // Drops every object of the category (deleting those not externally
    // owned); the category and its tap flag stay.
    void removeCategory(const std::string& category);
    // Makes an empty category for a new name.
    objectList& getCategoryObjects(const std::string& category);
    directibleGameProcessInterface* getDirectibleObject(const std::string& category, const std::string& objectName);
    // True when the id maps to exactly this object and it is not dead.
    bool hasGameProcessObject(int32_t objectId, const basicGameProcessInterface* object) const;
    basicGameProcessInterface* getGameProcessObject(int32_t objectId) const;
    void setCategoryTapInput(const std::string& category, bool flag);

    // The texture manager takes the texture over.
    void addGameTexture(const std::string& textureName, std::unique_ptr<textureObject> texture);
    // The cached texture, loaded from the texture folder on first use. Null
    // when it cannot be loaded: with an error line unless quiet; nothing is
    // cached then.
    textureObject* getGameTexture(const std::string& textureName, bool quiet) override;
    void clearGameTextures();
    void printObjectCounts();

    void update() override;
    virtual void gameHook() {}
    // kind 0 press, 1 drag, 2 release; screen coordinates.
    virtual void tap(int kind, float x, float y);
    virtual void tilt(float x, float y, float z);
    virtual void receiveContact(simBodyLink* a, simBodyLink* b);
    virtual void gameHook2() {}
    // Smooths the reading into the stored tilt and passes it on normalised.
    void filterTilt(float x, float y, float z);

    renderManager* getRenderManager() override { return renderMgr; }
    shaderProgram* getPlainProgram() override { return programs[kPlainProgram]; }
    shaderProgram* getParticleProgram() override { return programs[kParticleProgram]; }
    shaderProgram* getParticleDistortProgram() override { return programs[kParticleDistortProgram]; }
    bodyManager* getBodyManager() override { return bodyMgr; }
    forceManager* getForceManager() override { return &forces; }
    // Quiet: the effects report a missing texture themselves.
    textureObject* getGameTexture(const std::string& textureName) override { return getGameTexture(textureName, true); }
    gameTextLabel createTextLabel(textureObject* fontTexture) override;
    renderBasicEntity* createParticlesEntity(basicParticlesBody* body, textureObject* texture, float size) override;
    textureManager* getTextureManager() { return textureMgr; }
    collisionPackageManager* getCollisionPackageManager() { return packageMgr; }
    playerManager& getPlayerManager() { return players; }
    basicGameCollideCallback* getContactCallback() { return &contactCallback; }

    glm::vec3 tiltVector{0.f, 0.f, 0.f};
    glm::vec2 lastTapPosition{0.f, 0.f};
    std::string textureFolder;
    std::vector<std::string> scriptNames;
    // When set, taps go here instead of to the game state.
    std::function<void(float x, float y, int kind)> tapHandler;

protected:
    // The current state as a basicGameState, or null.
    basicGameState* currentGameState();

    renderManager* renderMgr;
    bodyManager* bodyMgr;
    textureManager* textureMgr;
    collisionPackageManager* packageMgr;
    playerManager players;
    programList programs{};
    basicGameCollideCallback contactCallback;
    forceManager forces;
    std::map<std::string, textureObject*> texturesByName;
    struct categoryEntry {
        objectList objects;
        // Its objects receive taps (setCategoryTapInput).
        bool tapInput = false;
    };
    std::map<std::string, categoryEntry> categories;
    std::unordered_map<int32_t, basicGameProcessInterface*> objectsById;
};

// The game each view makes: a basicGame whose default state runs endlessly.
class localGame : public basicGame {
public:
    localGame(renderManager* renderManagerIn, bodyManager* bodyManagerIn, textureManager* textureManagerIn,
              collisionPackageManager* packageManagerIn);
    // The "ui" category, then the game's own update.
    void update() override;
};

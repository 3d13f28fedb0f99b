/*
 * Keeps game process objects in named categories, indexed by id, and runs them. Updating a
 * category updates its objects, then sweeps dead objects from every category and deletes those not
 * externallyOwned. The class also caches textures by name through the texture manager and makes
 * text labels and particle entities. It routes input: taps reach tap-enabled categories, then a
 * tap handler or the current state; tilt is smoothed before reaching the state; body contacts
 * arrive through the collide callback. localGame adds a default state and updates the ui category
 * before each frame.
 */
#include "EngineCore/game/basicGame.h"

#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/bitmapFont.h"
#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/renderTextEntity.h"
#include "EngineCore/RenderEntities2ndGen/basicParticlesRenderEntity.h"
#include "EngineCore/RenderEntities2ndGen/particleEffect.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/game/basicGameProcessInterface.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"

#include <glm/geometric.hpp>

#include <ctime>
#include <iostream>

void basicGameCollideCallback::onContact(simBodyLink* mine, simBodyLink* other)
{
    // Contacts reported before game is set are dropped.
    if (game)
        game->receiveContact(mine, other);
}

basicGame::basicGame(renderManager* renderManagerIn, bodyManager* bodyManagerIn, textureManager* textureManagerIn,
                     collisionPackageManager* packageManagerIn)
    : renderMgr(renderManagerIn), bodyMgr(bodyManagerIn), textureMgr(textureManagerIn),
      packageMgr(packageManagerIn), contactCallback(this)
{
    objectsById.max_load_factor(1.f);
    // the effects of transitions, titles and game operations become particle effects
    installParticleEffectFactory();
    if (renderMgr)
        renderMgr->depthTestEnabled = false;
    // Seeded from the clock at each construction, so random sequences differ between runs.
    setRandomSeed(static_cast<int>(std::time(nullptr)));
}

// Only dead objects are swept; live ones still in categories are neither deleted nor unlinked.
basicGame::~basicGame()
{
    // Dead objects that are not externally owned were handed to the game
    // (a guide let go by its manager, say); the last sweep is ours.
    removeDeadObjects();
}

bool basicGame::addGameProcessObject(const std::string& category, basicGameProcessInterface* object)
{
    // A null object, or one whose id is already indexed, is refused with false. On success the
    // object joins the category, which is created if new, and the game deletes it once dead unless
    // it is externallyOwned.
    if (!object)
        return false;
    if (objectsById.count(object->id)) {
        // Only adding one object twice gets here. The line keeps its wording,
        // but the object is refused and the game goes on; the first entry stays.
        std::cout << "FATAL ERROR! basicGame::addGameProcessObject() - Adding object that already exists for id: "
                  << object->id << std::endl;
        return false;
    }
    getCategoryObjects(category).push_back(object);
    objectsById[object->id] = object;
    object->game = this;
    return true;
}

void basicGame::updateCategory(const std::string& category)
{
    auto found = categories.find(category);
    if (found == categories.end())
        return;
    // The sweep after the updates covers every category, not just this one, so objects marked dead
    // elsewhere are freed here too.
    for (basicGameProcessInterface* object : found->second.objects)
        object->update();
    removeDeadObjects();
}

void basicGame::removeDeadObjects()
{
    for (auto& entry : categories) {
        objectList& objects = entry.second.objects;
        for (auto it = objects.begin(); it != objects.end();) {
            basicGameProcessInterface* object = *it;
            if (!object->dead) {
                ++it;
                continue;
            }
            // The id entry is erased and the list entry unlinked before deletion, so neither is
            // left holding the deleted pointer.
            objectsById.erase(object->id);
            it = objects.erase(it);
            if (!object->externallyOwned)
                delete object;
        }
    }
}

void basicGame::removeCategory(const std::string& category)
{
    auto found = categories.find(category);
    if (found == categories.end())
        return;
    // The list is swapped out first, so the category is already empty while objects are deleted.
    // The category itself stays, with its tapInput flag, and live and dead objects alike go.
    objectList objects;
    objects.swap(found->second.objects);
    for (basicGameProcessInterface* object : objects) {
        objectsById.erase(object->id);
        if (!object->externallyOwned)
            delete object;
    }
}

basicGame::objectList& basicGame::getCategoryObjects(const std::string& category)
{
    // Creates an empty category on first use.
    return categories[category].objects;
}

directibleGameProcessInterface* basicGame::getDirectibleObject(const std::string& category,
                                                               const std::string& objectName)
{
    // Goes through getCategoryObjects, so an unknown category is created empty. Objects not of the
    // directible type are skipped, and the first name match wins, dead or not.
    for (basicGameProcessInterface* object : getCategoryObjects(category)) {
        auto* directible = dynamic_cast<directibleGameProcessInterface*>(object);
        if (directible && directible->name == objectName)
            return directible;
    }
    return nullptr;
}

bool basicGame::hasGameProcessObject(int32_t objectId, const basicGameProcessInterface* object) const
{
    auto found = objectsById.find(objectId);
    // Checks id and pointer together. A pointer whose id now belongs to another object gives
    // false, and so does a dead object.
    return found != objectsById.end() && found->second == object && !object->dead;
}

basicGameProcessInterface* basicGame::getGameProcessObject(int32_t objectId) const
{
    auto found = objectsById.find(objectId);
    // Dead objects are still returned until the next sweep.
    return found == objectsById.end() ? nullptr : found->second;
}

void basicGame::setCategoryTapInput(const std::string& category, bool flag)
{
    // Creates the category when absent; tap reads this flag.
    categories[category].tapInput = flag;
}

void basicGame::addGameTexture(const std::string& textureName, std::unique_ptr<textureObject> texture)
{
    if (!texture || !textureMgr)
        return;
    // A repeated name points at the new texture; the old one stays in the manager.
    texturesByName[textureName] = textureMgr->addTexture(std::move(texture));
}

textureObject* basicGame::getGameTexture(const std::string& textureName, bool quiet)
{
    auto found = texturesByName.find(textureName);
    if (found != texturesByName.end())
        return found->second;
    // A miss in the name map loads from textureFolder. When textureMgr is null, the loaded texture
    // is dropped and null is returned. Failures are not cached, so every later call tries the load
    // again.
    std::unique_ptr<textureObject> loaded =
        loadTextureFromFile(textureName, textureFolder, true, false, false, -1, 0.f, 1.f, 1.f, 0.f, -1, -1, -1);
    if (!loaded || !textureMgr) {
        // Every caller names a fixed application resource, so a miss is an
        // installation fault: reported, never fatal.
        if (!quiet) {
            std::cout << "basicGame::getGameTexture() - Warning! Could not find texture with name: " << textureName
                      << std::endl;
        }
        return nullptr;
    }
    loaded->name = textureName;
    textureObject* texture = textureMgr->addTexture(std::move(loaded));
    texturesByName[textureName] = texture;
    return texture;
}

void basicGame::clearGameTextures()
{
    // Both are cleared together, so later lookups load again through getGameTexture.
    if (textureMgr)
        textureMgr->clearTextures();
    texturesByName.clear();
}

void basicGame::printObjectCounts()
{
    if (bodyMgr)
        bodyMgr->printObjectCount();
    if (renderMgr)
        renderMgr->printNumObjects();
    for (const auto& entry : categories) {
        std::cout << "basicGame category: " << entry.first << " has " << entry.second.objects.size() << " objects."
                  << std::endl;
    }
}

gameTextLabel basicGame::createTextLabel(textureObject* fontTexture)
{
    gameTextLabel label;
    // Without a render manager or font, the label comes back with a null entity and empty
    // functions, so callers must check before calling them.
    if (!renderMgr || !fontTexture)
        return label;
    auto* text = static_cast<renderTextEntity*>(renderMgr->addRenderEntity(
        std::make_unique<renderTextEntity>(getPlainProgram(), fontTexture, getDefaultFontGlyphs())));
    label.entity = text;
    // The functions capture the entity's raw pointer and stay valid only while the render manager
    // keeps that entity.
    label.setPosition = [text](const glm::vec2& p) { text->position = p; };
    label.setScale = [text](float s) { text->scale = s; };
    label.setText = [text](const std::string& t) { text->setText(t); };
    label.getRenderWidth = [text] { return text->getRenderWidth(-1); };
    return label;
}

renderBasicEntity* basicGame::createParticlesEntity(basicParticlesBody* body, textureObject* texture, float size)
{
    if (!texture)
        return nullptr;
    // The entity is not added to the render manager; the caller receives this newly allocated
    // object.
    auto* entity = new basicParticlesRenderEntity(body, texture, getPlainProgram(), size, size);
    entity->depth = -0.9f;
    entity->colour = glm::vec3(1.f);
    entity->blending = true;
    return entity;
}

void basicGame::update()
{
    // Order per frame: presentation, then players, then the state machine.
    updatePresentation();
    players.update();
    stateMachineManager::update();
}

basicGameState* basicGame::currentGameState()
{
    return dynamic_cast<basicGameState*>(getCurrentState());
}

void basicGame::tap(int kind, float x, float y)
{
    // Tap-enabled categories see every tap first, in screen coordinates; dead objects are skipped.
    for (const auto& entry : categories) {
        if (!entry.second.tapInput)
            continue;
        for (basicGameProcessInterface* object : entry.second.objects) {
            if (!object->dead)
                object->tap(kind, x, y);
        }
    }
    // A tap handler takes the tap instead of the state, with arguments ordered (x, y, kind), and
    // lastTapPosition is not updated.
    if (tapHandler) {
        tapHandler(x, y, kind);
        return;
    }
    basicGameState* state = currentGameState();
    if (!state) {
        std::cout << "basicGame::tap() - ERROR! game_state is NULL!" << std::endl;
        return;
    }
    // lastTapPosition keeps screen coordinates. The state gets world coordinates, and only while
    // its input is enabled.
    lastTapPosition = glm::vec2(x, y);
    const glm::vec2 world = renderMgr ? renderMgr->screenToWorld(glm::vec2(x, y)) : glm::vec2(x, y);
    if (state->inputEnabled)
        state->tap(kind, world.x, world.y);
}

void basicGame::tilt(float x, float y, float z)
{
    basicGameState* state = currentGameState();
    if (!state) {
        std::cout << "basicGame::tilt() - ERROR! game_state is NULL!" << std::endl;
        return;
    }
    state->tilt(x, y, z);
}

// Example from a zero vector: input (0, 0, -1) stores (0, 0, -0.1), of length 0.1, so tilt gets
// (0, 0, -1). Below length 0.01, as after input (0, 0, -0.05) from zero, tilt gets the fixed (0,
// -1, -1), which is not unit length.
void basicGame::filterTilt(float x, float y, float z)
{
    // Low-pass: the stored vector keeps nine tenths of itself.
    tiltVector = 0.9f * tiltVector + 0.1f * glm::vec3(x, y, z);
    const float length = glm::length(tiltVector);
    if (length < 0.01f) {
        tilt(0.f, -1.f, -1.f);
        return;
    }
    const glm::vec3 unit = tiltVector / length;
    tilt(unit.x, unit.y, unit.z);
}

void basicGame::receiveContact(simBodyLink* a, simBodyLink* b)
{
    // As in tap and tilt, input is logged and dropped when no state is current.
    basicGameState* state = currentGameState();
    if (!state) {
        std::cout << "basicGame::receiveContact() - ERROR! game_state is NULL!" << std::endl;
        return;
    }
    state->contact(a, b);
}

localGame::localGame(renderManager* renderManagerIn, bodyManager* bodyManagerIn, textureManager* textureManagerIn,
                     collisionPackageManager* packageManagerIn)
    : basicGame(renderManagerIn, bodyManagerIn, textureManagerIn, packageManagerIn)
{
    // The default state is built with kEndless and this game and handed to addState.
    addState(new localGameDefaultState(stateObject::kEndless, this));
    currentType = 0;
}

void localGame::update()
{
    // The ui category updates, and dead objects are swept, before presentation and the state
    // machine run.
    updateCategory("ui");
    basicGame::update();
}

/*
 * Keeps the current game, category and components manager in file-local globals, and routes the
 * script-facing creator calls through them. The components manager sets these before each scene
 * call. Screen-size, fit and banner calls go to the game's basicGameEffects side, which is looked
 * up on each call. Event-time calls go to the current manager, and scissor boxes go to the game's
 * render manager. Particle launches read a persistent table of thirteen named floats that is
 * filled one member at a time, so a launch succeeds only once every member has been set.
 */
#include "EngineCore/game/basicGameComponentsCreator.h"

#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicGameComponentsManager.h"
#include "EngineCore/game/basicGameEffects.h"
#include "EngineCore/render/renderManager.h"

#include <algorithm>
#include <iostream>

namespace basicGameComponentsCreator {

namespace {

// Null until a components manager points the creators at its game. The creators that need a game
// test it and do nothing without it.
basicGame* currentGame = nullptr;
// The category in use before any manager sets its own name. A call to runPrepareScene leaves it as
// the previous scene set it.
std::string currentCategory = "ui1";
basicGameComponentsManager* currentManager = nullptr;

// The game's effect and screen operations, when the current game offers
// them; null with a printed line otherwise.
basicGameEffects* currentEffects(const char* caller)
{
    // With no game, this returns null without printing. Only a game that lacks the effect side
    // gets the error line.
    if (!currentGame) {
        return nullptr;
    }
    auto* effects = dynamic_cast<basicGameEffects*>(currentGame);
    if (!effects) {
        std::cout << "basicGameComponentsCreator::" << caller << "() - ERROR! The game has no effect operations."
                  << std::endl;
    }
    return effects;
}

} // namespace

void setCurrentGame(basicGame* game)
{
    currentGame = game;
}

void setCurrentCategory(const std::string& categoryName)
{
    currentCategory = categoryName;
}

void setCurrentManager(basicGameComponentsManager* manager)
{
    currentManager = manager;
}

basicGame* getCurrentGame()
{
    return currentGame;
}

const std::string& getCurrentCategory()
{
    return currentCategory;
}

basicGameComponentsManager* getCurrentManager()
{
    return currentManager;
}

std::map<std::string, float>& particlesTable()
{
    // A function-local static, built on the first call and shared by every game. Values set for
    // one launch therefore stay for the next.
    static std::map<std::string, float> table;
    return table;
}

const std::vector<std::string>& particlesTableMembers()
{
    static const std::vector<std::string> members = {
        "position_x",    "position_y", "emit_number", "start_size",      "end_size",      "bounds_buffer", "use_screen_matrix",
        "alpha_delta",   "max_vel_in", "min_vel_in",  "start_angle_vel", "end_angle_vel", "size_delta",
    };
    return members;
}

void setParticlesTable(const std::string& member, float value)
{
    const std::vector<std::string>& members = particlesTableMembers();
    // A linear search over the thirteen names. A match overwrites any earlier value for that
    // member.
    if (std::find(members.begin(), members.end(), member) != members.end()) {
        particlesTable()[member] = value;
        return;
    }
    // Unknown name: nothing is stored. The warning lists every valid name so the script can
    // correct its key.
    std::cout << "basicGameComponentsCreator::setParticlesTable(): WARNING! No matching member!" << std::endl;
    std::cout << "basicGameComponentsCreator::setParticlesTable(): Valid members to set are: " << std::endl;
    for (const std::string& name : members) {
        std::cout << name << std::endl;
    }
    std::cout << "basicGameComponentsCreator::setParticlesTable(): End of WARNING! " << std::endl;
}

void launchParticlesFromTable(const std::string& textureName)
{
    const std::map<std::string, float>& table = particlesTable();
    // Every member must be present. The first missing one, in member order, is named, and the
    // launch stops before the game is touched.
    for (const std::string& member : particlesTableMembers()) {
        if (!table.count(member)) {
            std::cout << "basicGameComponentsCreator::launchParticlesFromTable() - WARNING! Particle member in table "
                         "not filled up:"
                      << member << std::endl;
            return;
        }
    }
    basicGameEffects* effects = currentEffects("launchParticlesFromTable");
    if (!effects) {
        return;
    }
    // A name the script chose may name nothing: the game prints the miss.
    textureObject* texture = currentGame->getGameTexture(textureName, false);
    if (!texture) {
        return;
    }
    // at() cannot throw here, because the loop above has already confirmed every member.
    auto value = [&table](const char* member) { return table.at(member); };
    // Fixed arguments are render layer 2, a direction range of 0 to 370, and forces on.
    // use_screen_matrix counts as true from 1.0 up, so 0.9 gives world space. emit_number is
    // truncated, so 12.7 emits 12.
    effects->spawnParticleEffect(glm::vec2(value("position_x"), value("position_y")), texture,
                                 static_cast<int>(value("emit_number")), value("use_screen_matrix") >= 1.f, 2,
                                 value("start_size"), value("end_size"), value("bounds_buffer"), value("alpha_delta"),
                                 value("max_vel_in"), value("min_vel_in"), value("start_angle_vel"),
                                 value("end_angle_vel"), value("size_delta"), 0.f, 370.f, true);
}

void addEventTime(int tickCount)
{
    // With no manager, the tick count is dropped without a message.
    if (currentManager) {
        currentManager->addEventTime(tickCount);
    }
}

basicGameComponentsManager* setEventTimesEnabled(int flag)
{
    if (currentManager) {
        currentManager->setEventTimesEnabled(flag != 0);
    }
    // Returns the current manager, which is null when none has been set, so the script can tell
    // whether the flag was applied.
    return currentManager;
}

void addScissorBox(float minX, float minY, float maxX, float maxY)
{
    // Needs both a game and its render manager; otherwise the box is dropped.
    if (currentGame && currentGame->getRenderManager()) {
        currentGame->getRenderManager()->addScissorBox(glm::vec2(minX, minY), glm::vec2(maxX, maxY));
    }
}

void addNameToGame(const std::string& name)
{
    if (!currentGame) {
        return;
    }
    std::vector<std::string>& names = currentGame->scriptNames;
    // The linear check keeps the names unique, listed in the order they were first added.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

renderMergeTransitionTextureEntity* makeBanner(const std::string& textureName, float holdFrames, float scale,
                                               float offsetX, float offsetY)
{
    basicGameEffects* effects = currentEffects("makeBanner");
    // The two offsets are passed as one vector. The game's makeBanner prints its own line when the
    // texture is missing.
    return effects ? effects->makeBanner(textureName, holdFrames, scale, glm::vec2(offsetX, offsetY)) : nullptr;
}

float getScreenWidth()
{
    basicGameEffects* effects = currentEffects("getScreenWidth");
    // Zero without a game, just as getScreenWidth gives zero without a render manager.
    return effects ? effects->getScreenWidth() : 0.f;
}

float getScreenHeight()
{
    basicGameEffects* effects = currentEffects("getScreenHeight");
    return effects ? effects->getScreenHeight() : 0.f;
}

float scaleByScreenWidth(float factor)
{
    basicGameEffects* effects = currentEffects("scaleByScreenWidth");
    return effects ? effects->scaleByScreenWidth(factor) : 0.f;
}

float scaleByScreenHeight(float factor)
{
    basicGameEffects* effects = currentEffects("scaleByScreenHeight");
    return effects ? effects->scaleByScreenHeight(factor) : 0.f;
}

float fitWidth(float pictureWidth, float pictureHeight)
{
    basicGameEffects* effects = currentEffects("fitWidth");
    return effects ? effects->fitWidth(pictureWidth, pictureHeight) : 0.f;
}

float fitHeight(float pictureWidth, float pictureHeight)
{
    basicGameEffects* effects = currentEffects("fitHeight");
    return effects ? effects->fitHeight(pictureWidth, pictureHeight) : 0.f;
}

} // namespace basicGameComponentsCreator

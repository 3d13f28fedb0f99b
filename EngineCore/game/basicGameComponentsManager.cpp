/*
 * Drives the three scene entry points of one category's Lua script. Before each entry point runs,
 * the creator functions are pointed at this manager and its game, so script calls to those
 * creators land here. runScene and runEventTime also set the category. Both of them call the
 * global with one leading argument plus argumentTable as a Lua table, and refuse events until the
 * call returns. runPrepareScene first clears the render manager's scissor boxes and then calls its
 * global, so the script starts from no boxes.
 */
#include "EngineCore/game/basicGameComponentsManager.h"

#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicGameComponentsCreator.h"
#include "EngineCore/render/renderManager.h"

#include <lua.hpp>

#include <iostream>

basicGameComponentsManager::basicGameComponentsManager(const std::string& categoryNameIn, basicGame* gameIn)
    : basicGameLuaManager(categoryNameIn, gameIn)
{
    registerLuaClass(luaState, ownerGame);
    if (ownerGame) {
        // Turns on tap input for this manager's category, so the game routes taps to the
        // category's objects.
        ownerGame->setCategoryTapInput(categoryName, true);
    }
}

void basicGameComponentsManager::registerBindings()
{
    registerLuaClass(luaState, ownerGame);
}

void basicGameComponentsManager::pointCreatorsHere(bool withCategory)
{
    basicGameComponentsCreator::setCurrentGame(ownerGame);
    if (withCategory) {
        basicGameComponentsCreator::setCurrentCategory(categoryName);
    }
    basicGameComponentsCreator::setCurrentManager(this);
}

bool basicGameComponentsManager::runSceneFunction(const char* prefix, const char* functionName,
                                                  const std::function<void(lua_State*)>& pushFirst)
{
    bool found = false;
    // found is set only after the global has been pushed. When the global is absent, the table and
    // the call are both skipped and false is returned.
    callProtected(prefix, [this, functionName, &pushFirst, &found](lua_State* L) {
        if (!pushGlobalFunction(L, functionName)) {
            return;
        }
        found = true;
        pushFirst(L);
        // Keys are the map's integers: {1:"a", 3:"b"} gives t[1]="a" and t[3]="b", with t[2] nil.
        // Values are pushed with an explicit length, so strings containing zero bytes survive
        // intact.
        lua_createtable(L, 0, static_cast<int>(argumentTable.size()));
        for (const auto& argument : argumentTable) {
            lua_pushlstring(L, argument.second.data(), argument.second.size());
            lua_rawseti(L, -2, argument.first);
        }
        // Two arguments (the leading value and the table) and no results.
        lua_call(L, 2, 0);
    });
    return found;
}

void basicGameComponentsManager::runScene(const std::string& mode)
{
    // Events stay refused while the script runs. The flag is set back afterwards whether or not
    // the global existed.
    acceptingEvents = false;
    pointCreatorsHere(true);
    const bool found = runSceneFunction("basicGameComponentsManager::runScene() - ", "runScene",
                                        [&mode](lua_State* L) { lua_pushlstring(L, mode.data(), mode.size()); });
    // Reported once per manager; later scenes without runScene print nothing.
    if (!found && !reportedMissingRunScene) {
        reportedMissingRunScene = true;
        std::cout << "basicGameComponentsManager::runScene() - ERROR! The script has no runScene function; the "
                     "scene runs without scripted events."
                  << std::endl;
    }
    acceptingEvents = true;
}

void basicGameComponentsManager::runEventTime(int ticks)
{
    acceptingEvents = false;
    pointCreatorsHere(true);
    runSceneFunction("basicGameComponentsManager::runEventTime() - ", "runEventTime",
                     [ticks](lua_State* L) { lua_pushinteger(L, ticks); });
    acceptingEvents = true;
}

void basicGameComponentsManager::runPrepareScene()
{
    // false keeps the category that the last scene set.
    pointCreatorsHere(false);
    if (ownerGame && ownerGame->getRenderManager()) {
        // Cleared before the script runs, so each preparation starts with no scissor boxes and the
        // script adds its own.
        ownerGame->getRenderManager()->clearScissorBoxes();
    }
    callProtected("basicGameComponentsManager::runPrepareScene() - ", [this](lua_State* L) {
        if (pushGlobalFunction(L, "runPrepareScene")) {
            lua_call(L, 0, 0);
        }
    });
}

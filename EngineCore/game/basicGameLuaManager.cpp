#include "EngineCore/game/basicGameLuaManager.h"

#include "EngineCore/animation/luaMemoryAccount.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "platform/image/platformFiles.h"

#include <lua.hpp>

#include <iostream>
#include <stdexcept>

namespace {

// Heap a script state may hold.
constexpr size_t scriptMemoryLimit = 256u << 20;
// Instructions between two budget checks.
constexpr int hookInterval = 10000;
const char* const managerClassName = "basicGameLuaManager";
// Registry keys (their addresses).
const char managerKey = 0;

// The base library's load with the mode forced to "t": precompiled chunks
// bypass the parser's checks and can crash the interpreter.
int textOnlyLoad(lua_State* L)
{
    if (lua_gettop(L) < 3) {
        lua_settop(L, 3);
    }
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void openSandboxLibraries(lua_State* L)
{
    const luaL_Reg libraries[] = {
        {"_G", luaopen_base},           {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_BITLIBNAME, luaopen_bit32},  {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, textOnlyLoad, 1);
    lua_setglobal(L, "load");
}

int setSceneModeSwitchToBinding(lua_State* L)
{
    auto* slot = static_cast<basicGameLuaManager**>(luaL_checkudata(L, 1, managerClassName));
    const char* mode = luaL_checkstring(L, 2);
    if (*slot) {
        (*slot)->setSceneModeSwitchTo(mode);
    }
    return 0;
}

int runProtectedBody(lua_State* L)
{
    auto* body = static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    (*body)(L);
    return 0;
}

void printScriptError(const char* prefix, lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::cout << prefix << (message ? message : "(error object is not a string)") << std::endl;
}

} // namespace

basicGameLuaManager::basicGameLuaManager(const std::string& categoryNameIn, basicGame* gameIn)
    : categoryName(categoryNameIn), ownerGame(gameIn)
{
    auto heap = std::make_unique<luaMemoryAccount>();
    heap->limit = scriptMemoryLimit;
    luaState = lua_newstate(luaBoundedAlloc, heap.get());
    if (!luaState) {
        std::cout << "basicGameLuaManager::basicGameLuaManager() - ERROR! Could not initialize lua state!"
                  << std::endl;
        throw std::runtime_error("basicGameLuaManager: no Lua state");
    }
    heap.release();  // freed with the state
    openSandboxLibraries(luaState);
    lua_pushlightuserdata(luaState, this);
    lua_rawsetp(luaState, LUA_REGISTRYINDEX, &managerKey);
    instructionsLeft = instructionBudget;
    lua_sethook(luaState, countHook, LUA_MASKCOUNT, hookInterval);
    lua_settop(luaState, 0);
}

basicGameLuaManager::~basicGameLuaManager()
{
    void* heap = nullptr;
    lua_getallocf(luaState, &heap);
    lua_close(luaState);
    delete static_cast<luaMemoryAccount*>(heap);
    for (basicGameProcessInterface* object : scriptObjects) {
        object->scriptManager = nullptr;
        object->dead = true;
    }
}

void basicGameLuaManager::countHook(lua_State* L, lua_Debug*)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &managerKey);
    auto* manager = static_cast<basicGameLuaManager*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!manager) {
        return;
    }
    manager->instructionsLeft -= hookInterval;
    if (manager->instructionsLeft < 0) {
        luaL_error(L, "script stopped: it ran more than %d instructions in one call",
                   static_cast<int>(manager->instructionBudget));
    }
}

bool basicGameLuaManager::callProtected(const char* prefix, const std::function<void(lua_State*)>& body)
{
    const int base = lua_gettop(luaState);
    lua_pushcfunction(luaState, runProtectedBody);
    lua_pushlightuserdata(luaState, const_cast<std::function<void(lua_State*)>*>(&body));
    instructionsLeft = instructionBudget;
    const int status = lua_pcall(luaState, 1, 0, 0);
    if (status != LUA_OK) {
        printScriptError(prefix, luaState);
    }
    lua_settop(luaState, base);
    return status == LUA_OK;
}

bool basicGameLuaManager::pushGlobalFunction(lua_State* L, const std::string& functionName)
{
    lua_getglobal(L, functionName.c_str());
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void basicGameLuaManager::update()
{
    processQueuedEvent();
    if (eventTimesEnabled && eventTimes.count(tickCount)) {
        runEventTime(tickCount);
    }
    ++tickCount;
}

bool basicGameLuaManager::loadFile(const std::string& fileName, bool fullPath)
{
    const std::string path = fullPath ? fileName : getResourcePathString(fileName, "");
    instructionsLeft = instructionBudget;
    int status = luaL_loadfilex(luaState, path.c_str(), "t");
    if (status == LUA_OK) {
        status = lua_pcall(luaState, 0, LUA_MULTRET, 0);
    }
    if (status != LUA_OK) {
        reportErrors(luaState, status);
        std::cout << "basicGameLuaManager::loadFile() - ERROR! Could not load file: " << fileName << std::endl;
        lua_settop(luaState, 0);
        return false;
    }
    lua_settop(luaState, 0);
    return true;
}

void basicGameLuaManager::reportErrors(lua_State* L, int status)
{
    if (status == 0) {
        return;
    }
    const char* message = lua_tostring(L, -1);
    std::cout << "basicGameLuaManager::reportErrors() LUA ERROR -- "
              << (message ? message : "(error object is not a string)") << std::endl;
    lua_pop(L, 1);
}

void basicGameLuaManager::runPlainFunction(const std::string& functionName)
{
    callProtected("basicGameLuaManager::runPlainFunction() - ", [this, &functionName](lua_State* L) {
        if (pushGlobalFunction(L, functionName)) {
            lua_call(L, 0, 0);
        }
    });
}

std::string basicGameLuaManager::obtainStringFromFunction(const std::string& functionName)
{
    std::string result;
    const bool ok =
        callProtected("basicGameLuaManager::obtainStringFromFunction() - ", [this, &functionName, &result](lua_State* L) {
            if (!pushGlobalFunction(L, functionName)) {
                return;
            }
            lua_call(L, 0, 1);
            if (lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                result.assign(text, length);
            }
        });
    return ok ? result : std::string();
}

std::vector<std::string> basicGameLuaManager::obtainSceneModes()
{
    std::vector<std::string> modes;
    const bool ok = callProtected("basicGameLuaManager::obtainSceneModes() - ", [this, &modes](lua_State* L) {
        if (!pushGlobalFunction(L, "getAvailableModes")) {
            return;
        }
        lua_call(L, 0, 1);
        if (!lua_istable(L, -1)) {
            return;
        }
        const int count = luaL_len(L, -1);
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                modes.emplace_back(text, length);
            }
            lua_pop(L, 1);
        }
    });
    return ok ? modes : std::vector<std::string>();
}

void basicGameLuaManager::queueEvent(const std::string& eventName)
{
    if (acceptingEvents) {
        eventQueue.push_back(eventName);
    }
}

void basicGameLuaManager::processQueuedEvent()
{
    if (eventQueue.empty()) {
        return;
    }
    const std::string eventName = eventQueue.front();
    eventQueue.pop_front();
    announceEvent(eventName);
}

void basicGameLuaManager::announceEvent(const std::string& eventName)
{
    sceneSwitchRequest.clear();
    bool found = false;
    callProtected("basicGameLuaManager::announceEvent() - ", [this, &eventName, &found](lua_State* L) {
        if (!pushGlobalFunction(L, "announceEvent")) {
            return;
        }
        found = true;
        lua_pushlstring(L, eventName.data(), eventName.size());
        pushSelf(L);
        lua_call(L, 2, 0);
    });
    if (!found) {
        return;
    }
    if (!sceneSwitchRequest.empty()) {
        const std::string mode = sceneSwitchRequest;
        runScene(mode);
    }
    sceneSwitchRequest.clear();
}

void basicGameLuaManager::addScriptObject(basicGameProcessInterface* object)
{
    if (!object) {
        return;
    }
    object->scriptManager = this;
    scriptObjects.push_back(object);
}

directibleGameProcessInterface* basicGameLuaManager::findScriptObject(const std::string& objectName)
{
    for (basicGameProcessInterface* object : scriptObjects) {
        auto* directible = dynamic_cast<directibleGameProcessInterface*>(object);
        if (directible && directible->name == objectName) {
            return directible;
        }
    }
    return nullptr;
}

void basicGameLuaManager::hideScriptObjects()
{
    rememberedVisibility.clear();
    for (basicGameProcessInterface* object : scriptObjects) {
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object)) {
            rememberedVisibility[directible->name] = directible->visible;
            directible->setVisible(false);
        }
    }
}

void basicGameLuaManager::restoreScriptObjects()
{
    for (basicGameProcessInterface* object : scriptObjects) {
        auto* directible = dynamic_cast<directibleGameProcessInterface*>(object);
        if (!directible) {
            continue;
        }
        auto found = rememberedVisibility.find(directible->name);
        if (found != rememberedVisibility.end() && found->second) {
            directible->setVisible(true);
        }
    }
}

void basicGameLuaManager::sendValueToScriptObjects(unsigned int value)
{
    for (basicGameProcessInterface* object : scriptObjects) {
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object)) {
            directible->receiveScriptValue(value);
        }
    }
}

void basicGameLuaManager::bringScriptObjectsToFront(bool flag)
{
    for (basicGameProcessInterface* object : scriptObjects) {
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object)) {
            directible->bringToFront(flag);
        }
    }
}

void basicGameLuaManager::registerLuaClass(lua_State* L, basicGame*)
{
    // The metatable of manager objects doubles as the class table: scripts
    // reach the method as basicGameLuaManager.setSceneModeSwitchTo(m, mode) or
    // m:setSceneModeSwitchTo(mode).
    luaL_newmetatable(L, managerClassName);
    lua_pushcfunction(L, setSceneModeSwitchToBinding);
    lua_setfield(L, -2, "setSceneModeSwitchTo");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushliteral(L, "basicGameLuaManager");
    lua_setfield(L, -2, "__metatable");  // scripts cannot swap the methods
    lua_setglobal(L, managerClassName);
}

void basicGameLuaManager::pushSelf(lua_State* L)
{
    auto* slot = static_cast<basicGameLuaManager**>(lua_newuserdata(L, sizeof(basicGameLuaManager*)));
    *slot = this;
    luaL_getmetatable(L, managerClassName);
    if (lua_isnil(L, -1)) {
        // the class was never registered: a plain object without methods
        lua_pop(L, 1);
        return;
    }
    lua_setmetatable(L, -2);
}

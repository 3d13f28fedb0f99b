#include "EngineCore/game/basicGameLuaManager.h"

#include "EngineCore/animation/luaMemoryAccount.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "platform/image/platformFiles.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>

// What one call into the script may still do; the state's allocator data.
struct scriptCallLimits {
    luaMemoryAccount memory;
    bool inCall = false;
    bool stopped = false;
    int64_t instructionsLeft = 0;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds timeLimit{0};
    size_t bytesSinceClockCheck = 0;
    char reason[128] = "";

    void stop(const char* why)
    {
        if (!stopped) {
            stopped = true;
            std::snprintf(reason, sizeof reason, "%s", why);
        }
    }
    void checkClock()
    {
        if (inCall && !stopped && std::chrono::steady_clock::now() > deadline) {
            char why[sizeof reason];
            std::snprintf(why, sizeof why, "script stopped: it ran longer than %lld ms in one call",
                          static_cast<long long>(timeLimit.count()));
            stop(why);
        }
    }
};

namespace {

// Heap a script state may hold.
constexpr size_t scriptMemoryLimit = 256u << 20;
// Instructions between two budget checks.
constexpr int hookInterval = 10000;
// Bytes allocated between two clock checks in the allocator.
constexpr size_t clockCheckBytes = 1u << 20;
// Once a call is stopped, larger blocks are refused: error messages still fit,
// big strings and growing tables do not.
constexpr size_t stoppedAllocationLimit = 4096;
// The longest string string.rep makes.
constexpr double maxScriptStringBytes = 16u << 20;
// Worst-case matcher steps one pattern call may need (see patternStepBound):
// patterns at this bound took 0.07 to 0.2 s on a loaded 8-core machine.
constexpr double maxPatternSteps = 1e8;
// The most elements a table can hold under the memory cap (one 16-byte value
// each): a longer length can only come from a __len metamethod.
constexpr double maxTableLength = scriptMemoryLimit / 16;
const char* const managerClassName = "basicGameLuaManager";
// Registry keys (their addresses).
const char managerKey = 0;

scriptCallLimits* limitsOf(lua_State* L)
{
    void* data = nullptr;
    lua_getallocf(L, &data);
    return static_cast<scriptCallLimits*>(data);
}

// The memory cap, plus the clock check for work that allocates (string
// concatenation runs in one instruction however long the strings are).
void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* limits = static_cast<scriptCallLimits*>(ud);
    const size_t oldSize = ptr ? osize : 0;
    if (limits->inCall && nsize > oldSize) {
        limits->bytesSinceClockCheck += nsize - oldSize;
        if (limits->bytesSinceClockCheck >= clockCheckBytes) {
            limits->bytesSinceClockCheck = 0;
            limits->checkClock();
        }
        if (limits->stopped && nsize - oldSize > stoppedAllocationLimit) {
            return nullptr;
        }
    }
    return luaBoundedAlloc(&limits->memory, ptr, osize, nsize);
}

// Fails the running script when its call is stopped or out of time. Every
// library function checks this first, so a call that pcall caught goes no
// further than the next library call.
void enforceCallLimits(lua_State* L)
{
    scriptCallLimits* limits = limitsOf(L);
    limits->checkClock();
    if (limits->stopped) {
        luaL_error(L, "%s", limits->reason);
    }
}

// Runs the original library function (upvalue 1) in the wrapper's own call:
// error messages keep the caller's position and the function's name, and
// yields, pcall's continuation included, work as without the wrapper. The
// library functions read no upvalues of their own.
int forwardToOriginal(lua_State* L)
{
    const lua_CFunction original = lua_tocfunction(L, lua_upvalueindex(1));
    return original(L);
}

int guardedLibraryCall(lua_State* L)
{
    enforceCallLimits(L);
    return forwardToOriginal(L);
}

// The base library's load with the mode forced to "t": precompiled chunks
// bypass the parser's checks and can crash the interpreter.
int textOnlyLoad(lua_State* L)
{
    enforceCallLimits(L);
    if (lua_gettop(L) < 3) {
        lua_settop(L, 3);
    }
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    return forwardToOriginal(L);
}

int finalizerFreeSetmetatable(lua_State* L)
{
    enforceCallLimits(L);
    if (lua_istable(L, 2)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, 2);
        const bool finalizer = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (finalizer) {
            return luaL_error(L, "setmetatable: scene scripts cannot set finalizers (__gc)");
        }
    }
    return forwardToOriginal(L);
}

// Once the call is stopped the script's handler is skipped: it would run
// with hooks off when the stop came from the instruction hook.
int limitedMessageHandler(lua_State* L)
{
    if (limitsOf(L)->stopped) {
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int limitedXpcall(lua_State* L)
{
    enforceCallLimits(L);
    luaL_checkany(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, limitedMessageHandler, 1);
    lua_replace(L, 2);
    return forwardToOriginal(L);
}

int limitedRep(lua_State* L)
{
    enforceCallLimits(L);
    size_t length = 0;
    size_t separatorLength = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    if (count > 0) {
        const double total = count * static_cast<double>(length) + (count - 1) * static_cast<double>(separatorLength);
        if (total > maxScriptStringBytes) {
            return luaL_error(L, "string.rep: a result of %f bytes is longer than the %f-byte limit", total,
                              maxScriptStringBytes);
        }
    }
    return forwardToOriginal(L);
}

// Skips one single-character class of a pattern (a character, "%x", "." or a
// "[set]") starting at i; answers the index after it.
size_t skipPatternClass(const char* p, size_t m, size_t i)
{
    if (p[i] == '%') {
        return std::min(i + 2, m);
    }
    if (p[i] != '[') {
        return i + 1;
    }
    ++i;
    if (i < m && p[i] == '^') {
        ++i;
    }
    // a ']' right after the opening (or "^") belongs to the set
    do {
        if (i < m && p[i] == '%') {
            ++i;
        }
        ++i;
    } while (i < m && p[i] != ']');
    return std::min(i + 1, m);
}

// An upper bound on the steps Lua's backtracking matcher can take for pattern
// p (m bytes) over a subject of n bytes. Each of the v variable-length items
// ("*", "+", "-", "%b", back-references) picks where it ends, so one start
// position has at most C(n + v, v) ways to split the subject; each "?"
// doubles them; each way compares at most m pattern items; an unanchored
// pattern tries n + 1 start positions. A pattern without special characters
// is a plain search: n + 1 positions of at most m bytes, which the same
// formula gives with v = 0.
double patternStepBound(const char* p, size_t m, size_t n, bool anchorable)
{
    size_t i = 0;
    bool anchored = false;
    if (anchorable && m > 0 && p[0] == '^') {
        anchored = true;
        i = 1;
    }
    int variable = 0;
    int optional = 0;
    while (i < m) {
        const char c = p[i];
        if (c == '(' || c == ')') {
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < m) {
            const char d = p[i + 1];
            if (d == 'b') {  // %bxy scans to the balancing y
                i += 4;
                ++variable;
                continue;
            }
            if (d == 'f') {  // %f[set] is a zero-width test
                i += 2;
                if (i < m && p[i] == '[') {
                    i = skipPatternClass(p, m, i);
                }
                continue;
            }
            if (d >= '1' && d <= '9') {  // back-reference: as long as its capture
                i += 2;
                ++variable;
                continue;
            }
        }
        i = skipPatternClass(p, m, i);
        if (i < m && (p[i] == '*' || p[i] == '+' || p[i] == '-')) {
            ++variable;
            ++i;
        } else if (i < m && p[i] == '?') {
            ++optional;
            ++i;
        }
    }
    const double subject = static_cast<double>(n);
    double steps = std::max(static_cast<double>(m), 1.0) * (anchored ? 1.0 : subject + 1.0);
    for (int k = 0; k < optional && steps <= maxPatternSteps; ++k) {
        steps *= 2.0;
    }
    for (int k = 1; k <= variable && steps <= maxPatternSteps; ++k) {
        steps *= (subject + k) / k;
    }
    return steps;
}

// string.find, match, gmatch and gsub: refused when patternStepBound is over
// maxPatternSteps. Upvalue 2 tells whether "^" anchors (not in gmatch).
int limitedPatternCall(lua_State* L)
{
    enforceCallLimits(L);
    size_t subjectLength = 0;
    size_t patternLength = 0;
    luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const bool anchorable = lua_toboolean(L, lua_upvalueindex(2));
    if (patternStepBound(pattern, patternLength, subjectLength, anchorable) > maxPatternSteps) {
        return luaL_error(L, "pattern too costly: it could take more than %f steps on a subject of %d bytes",
                          maxPatternSteps, static_cast<int>(subjectLength));
    }
    return forwardToOriginal(L);
}

// table.insert and table.remove move elements up to the table's length in C:
// a length no table under the memory cap can have is refused.
int limitedLengthCall(lua_State* L)
{
    enforceCallLimits(L);
    if (lua_type(L, 1) == LUA_TTABLE) {
        const lua_Number length = static_cast<lua_Number>(luaL_len(L, 1));
        if (length > maxTableLength) {
            return luaL_error(L, "table length %f is longer than any table can be", length);
        }
    }
    return forwardToOriginal(L);
}

// Replaces library.name (or the global name when library is null) by a
// closure of wrapper over the original; extra (when not none) is upvalue 2.
void wrapLibraryFunction(lua_State* L, const char* library, const char* name, lua_CFunction wrapper,
                         int extra = LUA_TNONE)
{
    if (library) {
        lua_getglobal(L, library);
    } else {
        lua_pushglobaltable(L);
    }
    lua_getfield(L, -1, name);
    int upvalues = 1;
    if (extra != LUA_TNONE) {
        lua_pushboolean(L, extra);
        upvalues = 2;
    }
    lua_pushcclosure(L, wrapper, upvalues);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

bool isSandboxWrapper(lua_CFunction f)
{
    const lua_CFunction wrappers[] = {guardedLibraryCall, textOnlyLoad,    finalizerFreeSetmetatable, limitedXpcall,
                                      limitedRep,         limitedPatternCall, limitedLengthCall};
    return std::find(std::begin(wrappers), std::end(wrappers), f) != std::end(wrappers);
}

// Puts every other C function of the table on the stack top behind
// guardedLibraryCall.
void guardLibraryTable(lua_State* L)
{
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) && !isSandboxWrapper(lua_tocfunction(L, -1))) {
            names.emplace_back(lua_tostring(L, -2));
        }
        lua_pop(L, 1);
    }
    for (const std::string& name : names) {
        lua_getfield(L, -1, name.c_str());
        lua_pushcclosure(L, guardedLibraryCall, 1);
        lua_setfield(L, -2, name.c_str());
    }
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
    // file access and every way to a binary chunk
    for (const char* name : {"dofile", "loadfile", "loadstring"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);

    wrapLibraryFunction(L, nullptr, "load", textOnlyLoad);
    wrapLibraryFunction(L, nullptr, "setmetatable", finalizerFreeSetmetatable);
    wrapLibraryFunction(L, nullptr, "xpcall", limitedXpcall);
    wrapLibraryFunction(L, LUA_STRLIBNAME, "rep", limitedRep);
    for (const char* name : {"find", "match", "gsub"}) {
        wrapLibraryFunction(L, LUA_STRLIBNAME, name, limitedPatternCall, true);
    }
    wrapLibraryFunction(L, LUA_STRLIBNAME, "gmatch", limitedPatternCall, false);
    for (const char* name : {"insert", "remove"}) {
        wrapLibraryFunction(L, LUA_TABLIBNAME, name, limitedLengthCall);
    }
    for (const luaL_Reg& library : libraries) {
        if (std::strcmp(library.name, "_G") == 0) {
            lua_pushglobaltable(L);
        } else {
            lua_getglobal(L, library.name);
        }
        guardLibraryTable(L);
        lua_pop(L, 1);
    }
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
    : categoryName(categoryNameIn), ownerGame(gameIn), limits(std::make_unique<scriptCallLimits>())
{
    limits->memory.limit = scriptMemoryLimit;
    luaState = lua_newstate(limitedAlloc, limits.get());
    if (!luaState) {
        std::cout << "basicGameLuaManager::basicGameLuaManager() - ERROR! Could not initialize lua state!"
                  << std::endl;
        throw std::runtime_error("basicGameLuaManager: no Lua state");
    }
    openSandboxLibraries(luaState);
    lua_pushlightuserdata(luaState, this);
    lua_rawsetp(luaState, LUA_REGISTRYINDEX, &managerKey);
    lua_sethook(luaState, countHook, LUA_MASKCOUNT, hookInterval);
    lua_settop(luaState, 0);
}

basicGameLuaManager::~basicGameLuaManager()
{
    // scripts cannot set finalizers, so closing runs no script code
    lua_close(luaState);
    for (basicGameProcessInterface* object : scriptObjects) {
        object->scriptManager = nullptr;
        object->dead = true;
    }
}

void basicGameLuaManager::countHook(lua_State* L, lua_Debug*)
{
    scriptCallLimits* limits = limitsOf(L);
    if (!limits->inCall) {
        return;
    }
    if (!limits->stopped) {
        limits->instructionsLeft -= lua_gethookcount(L);
        if (limits->instructionsLeft < 0) {
            char why[sizeof limits->reason];
            lua_rawgetp(L, LUA_REGISTRYINDEX, &managerKey);
            const auto* manager = static_cast<const basicGameLuaManager*>(lua_touserdata(L, -1));
            lua_pop(L, 1);
            std::snprintf(why, sizeof why, "script stopped: it ran more than %lld instructions in one call",
                          static_cast<long long>(manager ? manager->instructionBudget : 0));
            limits->stop(why);
        } else {
            limits->checkClock();
        }
    }
    if (limits->stopped) {
        // from now on this thread fails at every instruction, so a pcall that
        // caught the error cannot go on
        lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
        luaL_error(L, "%s", limits->reason);
    }
    if (lua_gethookcount(L) != hookInterval) {
        // a coroutine left at every instruction by an earlier stopped call
        lua_sethook(L, countHook, LUA_MASKCOUNT, hookInterval);
    }
}

void basicGameLuaManager::setMemoryLimit(size_t bytes)
{
    limits->memory.limit = bytes;
}

void basicGameLuaManager::beginCall()
{
    limits->inCall = true;
    limits->stopped = false;
    limits->reason[0] = '\0';
    limits->instructionsLeft = instructionBudget;
    limits->timeLimit = timeLimit;
    limits->deadline = std::chrono::steady_clock::now() + timeLimit;
    limits->bytesSinceClockCheck = 0;
    lua_sethook(luaState, countHook, LUA_MASKCOUNT, hookInterval);
}

void basicGameLuaManager::endCall(int status)
{
    // a stop that surfaced as a refused allocation says why
    if (status != LUA_OK && limits->stopped && lua_type(luaState, -1) == LUA_TSTRING &&
        !std::strstr(lua_tostring(luaState, -1), limits->reason)) {
        limits->inCall = false;
        lua_pushfstring(luaState, "%s (%s)", lua_tostring(luaState, -1), limits->reason);
        lua_replace(luaState, -2);
    }
    limits->inCall = false;
    limits->stopped = false;
}

bool basicGameLuaManager::callProtected(const char* prefix, const std::function<void(lua_State*)>& body)
{
    const int base = lua_gettop(luaState);
    lua_pushcfunction(luaState, runProtectedBody);
    lua_pushlightuserdata(luaState, const_cast<std::function<void(lua_State*)>*>(&body));
    beginCall();
    const int status = lua_pcall(luaState, 1, 0, 0);
    endCall(status);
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
    beginCall();
    int status = luaL_loadfilex(luaState, path.c_str(), "t");
    if (status == LUA_OK) {
        status = lua_pcall(luaState, 0, LUA_MULTRET, 0);
    }
    endCall(status);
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
        // the length operator runs a script's __len, which may answer anything
        const lua_Integer count = luaL_len(L, -1);
        if (count > maxSceneModes) {
            luaL_error(L, "getAvailableModes returned %d entries; at most %d are read",
                       static_cast<int>(std::min<lua_Integer>(count, INT_MAX)), maxSceneModes);
        }
        size_t bytes = 0;
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                bytes += length;
                if (bytes > maxSceneModeBytes) {
                    luaL_error(L, "getAvailableModes returned more than %d bytes of mode names",
                               static_cast<int>(maxSceneModeBytes));
                }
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
    // Scripts reach the method as basicGameLuaManager.setSceneModeSwitchTo(m,
    // mode) or m:setSceneModeSwitchTo(mode). The global is a table of its own:
    // the metatable and its method table stay out of reach, so scripts can
    // neither swap the methods of manager objects nor give them a finalizer.
    luaL_newmetatable(L, managerClassName);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, setSceneModeSwitchToBinding);
    lua_setfield(L, -2, "setSceneModeSwitchTo");
    lua_setfield(L, -2, "__index");
    lua_pushliteral(L, "basicGameLuaManager");
    lua_setfield(L, -2, "__metatable");  // getmetatable answers the name
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, setSceneModeSwitchToBinding);
    lua_setfield(L, -2, "setSceneModeSwitchTo");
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

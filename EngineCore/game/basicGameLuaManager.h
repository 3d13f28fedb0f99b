#pragma once
// A game process object that owns one Lua 5.2 state: it loads scene scripts,
// calls their global functions by name, queues named events and announces
// them to the script one per update, runs scripted event times on chosen
// update counts, and switches scene modes when the script asks for it.
//
// Scripts come from files anywhere on disk, so their state is a sandbox: the
// base library without dofile, loadfile and loadstring (load takes text chunks
// only), coroutine, string (without dump), table, bit32 and math; no io, os,
// debug or package. Scripts cannot set finalizers (a metatable with "__gc"):
// Lua runs finalizers with hooks off, so a looping one could not be stopped.
//
// Every call into the script (loading a file included) runs under an
// instruction budget, a wall-clock limit and a memory cap. Once a limit is
// reached the call is stopped for good: every later instruction and every
// library call of that call fails, xpcall message handlers are skipped and
// only small allocations still succeed, so pcall loops cannot swallow the
// stop. Library calls that do work in C beyond what the instruction count
// sees are bounded up front: string.rep results (maxScriptStringBytes),
// pattern matching (maxPatternSteps, see patternStepBound), table.insert and
// table.remove on lengths past what the memory cap can hold.
//
// Script failures are printed with the calling operation's prefix and never
// propagate; a missing global is not an error.

#include "EngineCore/animation/luaWrapInterface.h"
#include "EngineCore/game/basicGameProcessInterface.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct lua_State;
struct scriptCallLimits;
class basicGame;
class directibleGameProcessInterface;

class basicGameLuaManager : public luaWrapInterface, public basicGameProcessInterface {
public:
    // Throws std::runtime_error (after its error line) when no Lua state can
    // be made.
    basicGameLuaManager(const std::string& categoryNameIn, basicGame* gameIn);
    // Closes the state; every script object loses its link and is marked dead.
    ~basicGameLuaManager() override;

    // The oldest queued event is announced, then the event time of this tick
    // runs when event times are enabled; then the tick count grows by 1. Event
    // time t runs on the (t + 1)-th update.
    void update() override;
    virtual void runScene(const std::string& mode) {}
    virtual void registerBindings() {}
    virtual void runEventTime(int tickCount) {}

    // fullPath false: a file of the application resources. False after two
    // error lines when the file cannot be read, parsed or run.
    bool loadFile(const std::string& fileName, bool fullPath);
    // Prints and pops the error message on the stack top for a non-zero status.
    static void reportErrors(lua_State* state, int status);

    void runPlainFunction(const std::string& functionName);
    // The function's result when it is a Lua string, else empty.
    std::string obtainStringFromFunction(const std::string& functionName);
    // The strings among "getAvailableModes"()[1 .. #result], in order. A
    // list longer than maxSceneModes entries, or holding more than
    // maxSceneModeBytes of text, is an error (empty result).
    std::vector<std::string> obtainSceneModes();
    static constexpr int maxSceneModes = 1024;
    static constexpr size_t maxSceneModeBytes = 1u << 20;

    // Dropped while events are refused.
    void queueEvent(const std::string& eventName);
    void processQueuedEvent();
    void announceEvent(const std::string& eventName);
    void setSceneModeSwitchTo(const std::string& mode) { sceneSwitchRequest = mode; }

    void addEventTime(int tickCount) { eventTimes.insert(tickCount); }
    void setEventTimesEnabled(bool flag) { eventTimesEnabled = flag; }

    // The object is not owned; its script-manager link is set to this manager.
    void addScriptObject(basicGameProcessInterface* object);
    directibleGameProcessInterface* findScriptObject(const std::string& objectName);
    void hideScriptObjects();
    void restoreScriptObjects();
    void sendValueToScriptObjects(unsigned int value);
    void bringScriptObjectsToFront(bool flag);

    // Declares the class "basicGameLuaManager" with its one method
    // "setSceneModeSwitchTo" to the state. The game is not used.
    static void registerLuaClass(lua_State* state, basicGame* gameIn);
    // Pushes this manager as a script object of that class.
    void pushSelf(lua_State* state);

    lua_State* getLuaState() { return luaState; }
    const std::string& getCategoryName() const { return categoryName; }
    basicGame* getGame() { return ownerGame; }
    const std::deque<std::string>& getEventQueue() const { return eventQueue; }
    const std::string& getSceneSwitchRequest() const { return sceneSwitchRequest; }
    bool isAcceptingEvents() const { return acceptingEvents; }
    int getTickCount() const { return tickCount; }
    const std::vector<basicGameProcessInterface*>& getScriptObjects() const { return scriptObjects; }

    // Lua VM instructions one call into the script may run before it is
    // stopped with an error.
    int64_t instructionBudget = 50000000;
    // Wall-clock time one call into the script may take.
    std::chrono::milliseconds timeLimit{1000};
    // The heap the script state may hold (256 MB unless set).
    void setMemoryLimit(size_t bytes);

protected:
    // Runs body inside a protected call with a fresh instruction budget. On a
    // script error prints prefix + the message and returns false. body must
    // hold no object with a destructor across a Lua call that can fail.
    bool callProtected(const char* prefix, const std::function<void(lua_State*)>& body);
    // Pushes the global; false (with nothing pushed) when it is nil.
    bool pushGlobalFunction(lua_State* state, const std::string& functionName);

    std::string categoryName;
    basicGame* ownerGame;  // not owned
    lua_State* luaState = nullptr;
    std::vector<basicGameProcessInterface*> scriptObjects;  // not owned
    std::string sceneSwitchRequest;
    std::deque<std::string> eventQueue;
    std::map<std::string, bool> rememberedVisibility;
    bool acceptingEvents = true;
    int tickCount = 0;
    bool eventTimesEnabled = false;
    std::set<int> eventTimes;

private:
    static void countHook(lua_State* state, struct lua_Debug* record);
    // Starts and ends the limits of one call into the script; endCall takes
    // the call's status with its error message on the stack top.
    void beginCall();
    void endCall(int status);
    std::unique_ptr<scriptCallLimits> limits;  // the state's allocator data; outlives lua_close
};

#pragma once
// The scene protocol of the game runtime on top of the Lua manager: the
// script's "runScene"(mode, arguments), "runEventTime"(tick, arguments) and
// "runPrepareScene"(). Before each of them the creator functions are pointed
// at this manager and its game. Events are refused while a scene runs.

#include "EngineCore/game/basicGameLuaManager.h"

#include <map>
#include <string>

class basicGameComponentsManager : public basicGameLuaManager {
public:
    // Registers the manager class with the script state and turns tap input on
    // for the category.
    basicGameComponentsManager(const std::string& categoryNameIn, basicGame* gameIn);

    // A script without "runScene" gets one error line (once per manager) and
    // the scene goes on without scripted events; events are accepted again.
    void runScene(const std::string& mode) override;
    // Nothing when the script has no "runEventTime"; events are accepted again.
    void runEventTime(int tickCount) override;
    void runPrepareScene();
    void registerBindings() override;

    // Handed to "runScene" and "runEventTime" as a Lua table with these
    // integer keys and string values.
    std::map<int, std::string> argumentTable;

private:
    // Calls the global with the first argument pushed by pushFirst and the
    // argument table; false when the global does not exist.
    bool runSceneFunction(const char* prefix, const char* functionName, const std::function<void(lua_State*)>& pushFirst);
    void pointCreatorsHere(bool withCategory);

    bool reportedMissingRunScene = false;
};

#pragma once
// The base of everything that lives inside a game and takes part in its
// per-frame update and tap input. The game drops an object at its next
// dead-object sweep once `dead` is set, and deletes it unless it is
// externally owned.

#include <cstdint>

class basicGame;
class basicGameLuaManager;

class basicGameProcessInterface {
public:
    // Takes the next process-wide id: the first object made gets 1.
    basicGameProcessInterface();
    virtual ~basicGameProcessInterface() = default;
    basicGameProcessInterface(const basicGameProcessInterface&) = delete;
    basicGameProcessInterface& operator=(const basicGameProcessInterface&) = delete;

    virtual void update() {}
    // kind 0 press, 1 drag, 2 release; the point as the game received it
    virtual void tap(int kind, float x, float y) {}
    // 0 for every object of the engine
    virtual int getProcessKind() { return 0; }

    bool dead = false;
    // true: the game never deletes the object; its owner does
    bool externallyOwned = false;
    // unique in the process; never reused
    int32_t id;
    // set when the object is added to a game; not owned
    basicGame* game = nullptr;
    // set and cleared by the game scripting only; not owned
    basicGameLuaManager* scriptManager = nullptr;
};

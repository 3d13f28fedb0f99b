#pragma once
// States with a duration and the machine that runs one of them at a time.
// A state counts its updates; when its time is up it names the type of the
// state to switch to. The machine owns its states, one per type.

#include <cstdint>
#include <unordered_map>

class stateObject {
public:
    // duration: updates until done; kEndless never finishes.
    stateObject(int32_t durationIn, void* ownerIn);
    virtual ~stateObject() = default;
    stateObject(const stateObject&) = delete;
    stateObject& operator=(const stateObject&) = delete;

    static constexpr int32_t kEndless = -301;
    static constexpr int32_t kBaseType = -9999;

    // frameCount 0, done false
    virtual void enter();
    // A state of duration d turns done on its (d + 1)-th update.
    virtual void update();
    virtual int32_t getNextState() { return nextState; }
    virtual int32_t getType() { return kBaseType; }

    int32_t duration;
    int32_t frameCount = 0;
    int32_t nextState = -1;
    bool done = false;
    // the game that owns the state; not owned
    void* owner;
};

class stateMachineManager {
public:
    // The current type before any state was made current.
    static constexpr int32_t kNoState = -23242;

    stateMachineManager();
    // Deletes every state still in the table.
    virtual ~stateMachineManager();
    stateMachineManager(const stateMachineManager&) = delete;
    stateMachineManager& operator=(const stateMachineManager&) = delete;

    // Stores the state under its type and takes it over. A type already in
    // the table is reported; the new state replaces the earlier one, which is
    // deleted.
    void addState(stateObject* state);
    // One step of the current state, then the switch when it is done.
    virtual void update();
    // Called after every switch.
    virtual void onStateSwitched() {}
    // Only the switch step of update.
    void checkStateSwitch();

    // Null when the table has no state of that type.
    stateObject* getState(int32_t type) const;
    stateObject* getCurrentState() const { return getState(currentType); }
    int32_t getCurrentType() const { return currentType; }
    void setCurrentType(int32_t type) { currentType = type; }

protected:
    int32_t currentType = kNoState;
    std::unordered_map<int32_t, stateObject*> stateTable;
};

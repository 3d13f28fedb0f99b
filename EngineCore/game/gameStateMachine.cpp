#include "EngineCore/game/gameStateMachine.h"

#include <cstdio>

stateObject::stateObject(int32_t durationIn, void* ownerIn) : duration(durationIn), owner(ownerIn) {}

void stateObject::enter()
{
    frameCount = 0;
    done = false;
}

void stateObject::update()
{
    const int32_t before = frameCount;
    ++frameCount;
    if (duration != kEndless && before >= duration)
        done = true;
}

stateMachineManager::stateMachineManager()
{
    stateTable.max_load_factor(1.f);
}

stateMachineManager::~stateMachineManager()
{
    for (auto& entry : stateTable)
        delete entry.second;
}

void stateMachineManager::addState(stateObject* state)
{
    if (!state)
        return;
    const int32_t type = state->getType();
    auto found = stateTable.find(type);
    if (found != stateTable.end()) {
        std::printf("ERROR: State Machine Table Type Already In Table: %d !\n", type);
        if (found->second != state)
            delete found->second;
        found->second = state;
        return;
    }
    stateTable[type] = state;
}

stateObject* stateMachineManager::getState(int32_t type) const
{
    auto found = stateTable.find(type);
    return found == stateTable.end() ? nullptr : found->second;
}

void stateMachineManager::update()
{
    // No state under the current type (none made yet, or a refused switch
    // left nothing to run): there is nothing to step.
    stateObject* state = getCurrentState();
    if (!state)
        return;
    if (state->frameCount == 0)
        state->enter();
    state->update();
    checkStateSwitch();
}

void stateMachineManager::checkStateSwitch()
{
    stateObject* state = getCurrentState();
    if (!state || !state->done)
        return;
    const int32_t next = state->getNextState();
    // A switch to a type without a state would leave the machine without a
    // state to run: the current state stays, rewound, and the switch is
    // reported and refused.
    state->frameCount = 0;
    state->done = false;
    if (!getState(next)) {
        std::printf("Invalid state to switch to: %d !\n", next);
        return;
    }
    currentType = next;
    onStateSwitched();
}

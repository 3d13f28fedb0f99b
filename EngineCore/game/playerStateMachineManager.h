#pragma once
// A state machine that belongs to one player of the game.

#include "EngineCore/game/gameStateMachine.h"

class basicPlayer;

class playerStateMachineManager : public stateMachineManager {
public:
    // The player is not owned.
    explicit playerStateMachineManager(basicPlayer* playerIn) : player(playerIn) {}

    basicPlayer* player;
};

#pragma once
// The player bases every game object owns. The editor adds no players; a game
// built on the runtime subclasses basicPlayer and fills the manager's list.

#include <list>
#include <memory>
#include <string>

class baseBody;

class basicPlayer {
public:
    explicit basicPlayer(baseBody* bodyIn) : body(bodyIn) {}
    virtual ~basicPlayer() = default;
    basicPlayer(const basicPlayer&) = delete;
    basicPlayer& operator=(const basicPlayer&) = delete;

    virtual void update() {}

    baseBody* body;  // not owned
    std::string name;
};

class playerManager {
public:
    playerManager() = default;
    // Deletes every player still listed.
    virtual ~playerManager() = default;
    playerManager(const playerManager&) = delete;
    playerManager& operator=(const playerManager&) = delete;

    // Unlinks every player whose body is flagged for removal. The unlinked
    // players go to removedPlayers: the game that made them decides their fate.
    void removeDeadPlayers();
    // removeDeadPlayers, then every remaining player front to back.
    void update();

    // List order is update order.
    std::list<std::unique_ptr<basicPlayer>> players;
    std::list<std::unique_ptr<basicPlayer>> removedPlayers;
};

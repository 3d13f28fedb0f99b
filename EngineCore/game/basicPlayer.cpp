/*
 * Each update first moves the players whose bodies are flagged for removal into removedPlayers,
 * then updates the rest in list order.
 */
#include "EngineCore/game/basicPlayer.h"

#include "EngineCore/physics/baseBody.h"

void playerManager::removeDeadPlayers()
{
    for (auto it = players.begin(); it != players.end();) {
        if ((*it)->body && (*it)->body->removalFlag) {
            // Taken before splice, because splice moves this node into the other list.
            auto next = std::next(it);
            removedPlayers.splice(removedPlayers.end(), players, it);
            it = next;
        } else {
            ++it;
        }
    }
}

void playerManager::update()
{
    removeDeadPlayers();
    for (auto& player : players)
        player->update();
}

/*
 * Plays the key on the game sound manager's sources 0 to 27. It skips the play when the key is 0,
 * when noOverlap finds the key playing, or when the random skip chance hits.
 */
#include "EngineCore/game/GameSoundComponent.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/game/SoundManager.h"

void GameSoundComponent::play()
{
    if (key == 0) {
        return;
    }
    if (noOverlap && GameSoundManager::getInstance()->isSoundPlaying(key)) {
        return;
    }
    if (chance > 0 && stdRandomRange(0, 100) < chance) {
        return;
    }
    GameSoundManager::getInstance()->playSound(key, 0, 27, gain, pitch);
}

/*
 * Dispatches actions to game characters looked up by id, initialising each one on its first
 * action. Every action path goes through readyCharacter, so an unknown id or an empty table entry
 * prints an error and yields null instead of reaching a character.
 */
#include "EngineCore/game/gameCharacter.h"

#include "EngineCore/render/textureManager.h"

#include <iostream>

gameCharacterManager::gameCharacterManager(void* contextIn, gameCharacterOwner* ownerIn)
    : context(contextIn), owner(ownerIn), textures(std::make_unique<textureManager>())
{
    characters.max_load_factor(1.f);
    if (owner) {
        // The owner's link is set on construction, so it points at the most recently made manager
        // for that owner.
        owner->characterManager = this;
    }
}

gameCharacterManager::~gameCharacterManager() = default;

gameCharacter* gameCharacterManager::readyCharacter(int id)
{
    auto found = characters.find(id);
    if (found == characters.end() || !found->second) {
        std::cout << "ERROR! Game Character NOT FOUND in table!" << std::endl;
        return nullptr;
    }
    gameCharacter* character = found->second.get();
    // Checked on each call, so initialize runs once as long as it leaves initialised set, as the
    // base version does.
    if (!character->initialised) {
        character->initialize();
    }
    return character;
}

void* gameCharacterManager::runActionWithValue(int id, int action, int64_t valueA, int64_t valueB, void* pointer,
                                               float amount)
{
    gameCharacter* character = readyCharacter(id);
    return character ? character->actionWithValue(action, valueA, valueB, pointer, amount) : nullptr;
}

void* gameCharacterManager::runActionWithValues(int id, int action, int64_t valueA, int64_t valueB, void* pointer,
                                                float amountA, float amountB, float amountC)
{
    gameCharacter* character = readyCharacter(id);
    return character ? character->actionWithValues(action, valueA, valueB, pointer, amountA, amountB, amountC)
                     : nullptr;
}

void* gameCharacterManager::runActionWithArgument(int id, int64_t argument)
{
    gameCharacter* character = readyCharacter(id);
    return character ? character->actionWithArgument(argument) : nullptr;
}

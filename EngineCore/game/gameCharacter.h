#pragma once
// Game characters kept in a table by id. A game subclasses gameCharacter and
// gives the three actions their meaning; the manager initialises a character
// on its first action.

#include <cstdint>
#include <memory>
#include <unordered_map>

class gameCharacterManager;
class textureManager;

class gameCharacter {
public:
    // The owner is not owned.
    explicit gameCharacter(void* ownerIn) : owner(ownerIn) {}
    virtual ~gameCharacter() = default;
    gameCharacter(const gameCharacter&) = delete;
    gameCharacter& operator=(const gameCharacter&) = delete;

    virtual void initialize() { initialised = true; }
    // The base actions do nothing and answer null.
    virtual void* actionWithValue(int action, int64_t valueA, int64_t valueB, void* pointer, float amount)
    {
        return nullptr;
    }
    virtual void* actionWithValues(int action, int64_t valueA, int64_t valueB, void* pointer, float amountA,
                                   float amountB, float amountC)
    {
        return nullptr;
    }
    virtual void* actionWithArgument(int64_t argument) { return nullptr; }

    void* owner;
    bool initialised = false;
};

// What owns a character manager: the manager enters itself here.
class gameCharacterOwner {
public:
    virtual ~gameCharacterOwner() = default;
    gameCharacterManager* characterManager = nullptr;  // not owned
};

class gameCharacterManager {
public:
    // Neither is owned; the owner's characterManager becomes this manager.
    gameCharacterManager(void* contextIn, gameCharacterOwner* ownerIn);
    // Deletes every character and the texture manager.
    virtual ~gameCharacterManager();
    gameCharacterManager(const gameCharacterManager&) = delete;
    gameCharacterManager& operator=(const gameCharacterManager&) = delete;

    // An unknown id prints "ERROR! Game Character NOT FOUND in table!" and
    // answers null; a character not yet initialised is initialised first.
    void* runActionWithValue(int id, int action, int64_t valueA, int64_t valueB, void* pointer, float amount);
    void* runActionWithValues(int id, int action, int64_t valueA, int64_t valueB, void* pointer, float amountA,
                              float amountB, float amountC);
    void* runActionWithArgument(int id, int64_t argument);

    textureManager* getTextureManager() { return textures.get(); }

    // Filled by the owner; the manager owns what is stored.
    std::unordered_map<int, std::unique_ptr<gameCharacter>> characters;
    void* context;
    gameCharacterOwner* owner;

private:
    // Null (after the error line) for an unknown id.
    gameCharacter* readyCharacter(int id);

    std::unique_ptr<textureManager> textures;
};

#pragma once
// What a game process object needs of its game to put entities on screen: the
// view's render manager, the program game-made sprites and text draw with, and
// the game's cache of named textures. The game object provides it.

#include <string>

class renderManager;
class shaderProgram;
class textureObject;

class gameRenderHost {
public:
    virtual ~gameRenderHost() = default;

    virtual renderManager* getRenderManager() = 0;
    // the "plain" program of the game's shader programs
    virtual shaderProgram* getPlainProgram() = 0;
    // The cached texture of that name, loaded on first use. Null when it
    // cannot be loaded and quiet is set.
    virtual textureObject* getGameTexture(const std::string& name, bool quiet) = 0;
};

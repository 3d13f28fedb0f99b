/*
 * Keeps an ordered vector of owned texture objects and finds them by a linear scan for the first
 * matching name, so with repeated names the earliest added wins. Destruction goes through
 * clearTextures, which keeps two owning objects that hold one GL name from deleting it twice.
 */
#include "EngineCore/render/textureManager.h"

#include <iostream>
#include <unordered_set>

textureManager::~textureManager()
{
    clearTextures();
}

textureObject* textureManager::addTexture(std::unique_ptr<textureObject> texture)
{
    textures.push_back(std::move(texture));
    return textures.back().get();
}

textureObject* textureManager::getTexture(const std::string& name) const
{
    for (const auto& texture : textures)
        if (texture && texture->name == name)
            return texture.get();
    return nullptr;
}

void textureManager::removeTexture(const std::string& name)
{
    for (auto it = textures.begin(); it != textures.end(); ++it) {
        if (*it && (*it)->name == name) {
            // Erasing destroys the unique_ptr, so the object's destructor deletes its GL texture
            // if it owns one; later textures of the same name stay.
            textures.erase(it);
            return;
        }
    }
}

void textureManager::clearTextures()
{
    std::unordered_set<GLuint> deleted;
    for (auto& texture : textures) {
        if (!texture)
            continue;
        if (texture->ownsTexture) {
            if (deleted.count(texture->textureId)) {
                std::cout << "textureManager::clearTextures() - WARNING! Cannot delete texture object because "
                             "texture index: "
                          << texture->textureId << " was already deleted!" << std::endl;
                // The object still goes; only its GL texture is not deleted twice.
                texture->ownsTexture = false;
            } else {
                deleted.insert(texture->textureId);
            }
        }
        // Each entry is destroyed inside the loop, and its destructor calls glDeleteTextures only
        // while ownsTexture is still set.
        texture.reset();
    }
    textures.clear();
}

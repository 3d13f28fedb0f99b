#pragma once
#include "EngineCore/render/textureObject.h"

#include <memory>
#include <string>
#include <vector>

// The textures a view loaded, in the order added (names may repeat). Owns them.
class textureManager {
public:
    textureManager() = default;
    ~textureManager();
    textureManager(const textureManager&) = delete;
    textureManager& operator=(const textureManager&) = delete;

    textureObject* addTexture(std::unique_ptr<textureObject> texture);
    // The first texture of that name, or null.
    textureObject* getTexture(const std::string& name) const;
    // Deletes the first texture of that name; nothing when absent.
    void removeTexture(const std::string& name);
    // Deletes every texture. A GL name owned by two objects is deleted once:
    // the second owner is reported and released without deleting it again.
    void clearTextures();
    size_t getTextureCount() const { return textures.size(); }

private:
    std::vector<std::unique_ptr<textureObject>> textures;
};

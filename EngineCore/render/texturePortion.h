#pragma once
// Named rectangles of an atlas texture, in texture coordinates, and the table
// that holds them by name. Entities that draw parts of an atlas get a holder
// from their creator and look the rectangles up by name.

#include "EngineCore/render/textureObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class texturePortion {
public:
    texturePortion() = default;
    texturePortion(const std::string& nameIn, float startUIn, float endUIn, float startVIn, float endVIn);
    texturePortion(const texturePortion&) = default;
    texturePortion& operator=(const texturePortion&) = default;
    virtual ~texturePortion() = default;

    // A texture of its own from RGBA (or compressed) pixels, with this
    // portion's edges as its rectangle. The caller owns it.
    std::unique_ptr<textureObject> createTexture(const void* pixels, int width, int height, bool clampToEdge,
                                                 GLenum internalFormat, bool compressed, int imageSize) const;
    // A non-owning view on the texture's GL texture with this portion's edges.
    std::unique_ptr<textureObject> createSubTexture(const textureObject& texture) const;

    std::string name;
    // start U, end U, start V, end V are a texture's uMin, uMax, vMin, vMax.
    float startU = 0.f;
    float endU = 0.f;
    float startV = 0.f;
    float endV = 0.f;
};

class texturePortionHolder {
public:
    texturePortionHolder() = default;
    virtual ~texturePortionHolder() = default;
    texturePortionHolder(const texturePortionHolder&) = delete;
    texturePortionHolder& operator=(const texturePortionHolder&) = delete;

    // Stores a copy; a portion of the same name is replaced.
    void addPortion(const texturePortion& portion);
    void removePortion(const std::string& name);
    // Null, after printing the not-found message and the names held.
    texturePortion* getPortion(const std::string& name);
    bool hasPortion(const std::string& name) const;
    // Byte-wise name order.
    std::vector<std::string> getPortionNames() const;
    void printPortions() const;

private:
    std::map<std::string, std::unique_ptr<texturePortion>> portions;
};

// True when the file opens for reading.
bool fileCanBeRead(const std::string& path);
// Creates the file or truncates it to empty; false when it cannot be opened
// for writing.
bool createEmptyFile(const std::string& path);

/*
 * Named texture rectangles and a holder that maps each name to an owned copy, plus two file
 * probes. A portion passes its four edges as a texture's uMin, uMax, vMin, vMax, either to a new
 * owning texture or to a non-owning view of an existing one. The holder is a std::map, so listing
 * and printing run in name order.
 */
#include "EngineCore/render/texturePortion.h"

#include <cstdio>
#include <iostream>

texturePortion::texturePortion(const std::string& nameIn, float startUIn, float endUIn, float startVIn,
                               float endVIn)
    : name(nameIn), startU(startUIn), endU(endUIn), startV(startVIn), endV(endVIn)
{
}

std::unique_ptr<textureObject> texturePortion::createTexture(const void* pixels, int width, int height,
                                                             bool clampToEdge, GLenum internalFormat, bool compressed,
                                                             int imageSize) const
{
    // Edges go in the order startU, endU, startV, endV to match the constructor's uMin, uMax,
    // vMin, vMax; the texture keeps no link to the portion.
    return std::make_unique<textureObject>(pixels, width, height, clampToEdge, internalFormat, startU, endU, startV,
                                           endV, compressed, imageSize);
}

std::unique_ptr<textureObject> texturePortion::createSubTexture(const textureObject& texture) const
{
    return textureObjectShared(texture, startU, endU, startV, endV);
}

void texturePortionHolder::addPortion(const texturePortion& portion)
{
    // operator[] inserts or overwrites, so for a repeated name the old portion is destroyed and
    // any pointer getPortion returned for it dangles.
    portions[portion.name] = std::make_unique<texturePortion>(portion);
}

void texturePortionHolder::removePortion(const std::string& name)
{
    // An absent name erases nothing; a pointer from getPortion for a removed name is no longer
    // valid.
    portions.erase(name);
}

texturePortion* texturePortionHolder::getPortion(const std::string& name)
{
    auto found = portions.find(name);
    if (found != portions.end())
        return found->second.get();
    std::cout << "Error! Texture portion with name:" << name << " not found!" << std::endl;
    std::cout << "Names are:" << std::endl;
    for (const auto& entry : portions)
        std::cout << entry.first << std::endl;
    return nullptr;
}

bool texturePortionHolder::hasPortion(const std::string& name) const
{
    return portions.count(name) > 0;
}

std::vector<std::string> texturePortionHolder::getPortionNames() const
{
    std::vector<std::string> names;
    names.reserve(portions.size());
    for (const auto& entry : portions)
        names.push_back(entry.first);
    return names;
}

void texturePortionHolder::printPortions() const
{
    for (const auto& entry : portions) {
        const texturePortion& p = *entry.second;
        std::cout << "Portion name: " << p.name << std::endl;
        std::cout << "Start U: " << p.startU << " End U: " << p.endU << std::endl;
        std::cout << "Start V: " << p.startV << " End V: " << p.endV << std::endl;
    }
}

bool fileCanBeRead(const std::string& path)
{
    // Only opening is tested: the file is closed at once and nothing is read.
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool createEmptyFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    // Mode "w" truncates an existing file, and the result also reports whether closing succeeded.
    return std::fclose(file) == 0;
}

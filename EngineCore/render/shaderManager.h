#pragma once
#include "EngineCore/render/shaderProgram.h"

#include <memory>
#include <string>
#include <vector>

// The programs of one view, in the order they were added. Owns them.
class shaderManager {
public:
    shaderManager() = default;
    virtual ~shaderManager() = default;
    shaderManager(const shaderManager&) = delete;
    shaderManager& operator=(const shaderManager&) = delete;

    // A new unbuilt program; the registry keeps it.
    shaderProgram* addProgram(const std::string& vertexText, const std::string& fragmentText);
    // The first program carrying the tag (exact), or null.
    shaderProgram* getProgram(const std::string& tagName) const;
    void buildAllIfNeeded();
    size_t getProgramCount() const { return programs.size(); }

private:
    std::vector<std::unique_ptr<shaderProgram>> programs;
};

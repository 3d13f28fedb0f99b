/*
 * Keeps the programs in a vector of unique_ptr. A pointer that addProgram returns stays valid
 * while the manager lives. getProgram searches the tags in order, and buildAllIfNeeded builds any
 * pending programs in the order they were added.
 */
#include "EngineCore/render/shaderManager.h"

shaderProgram* shaderManager::addProgram(const std::string& vertexText, const std::string& fragmentText)
{
    programs.push_back(std::make_unique<shaderProgram>(vertexText, fragmentText));
    return programs.back().get();
}

shaderProgram* shaderManager::getProgram(const std::string& tagName) const
{
    for (const auto& program : programs)
        if (program->tagName == tagName)
            return program.get();
    return nullptr;
}

void shaderManager::buildAllIfNeeded()
{
    for (auto& program : programs)
        program->buildIfNeeded();
}

/*
 * Compiles and links GLSL programs. esLoadShader compiles one stage, and esLoadProgram links two
 * stages; on any failure either one prints the info log and returns 0. shaderProgram keeps its two
 * sources and builds lazily: setSources marks it dirty, and buildIfNeeded deletes the old program,
 * links a new one and clears the location caches. getAttribLocation and getUniformLocation fill
 * those caches on first lookup. A failed build leaves programId at 0, lookups then answer -1, and
 * callers test programId after building.
 */
#include "EngineCore/render/shaderProgram.h"

#include <cstdio>
#include <iostream>
#include <vector>

namespace {
std::string infoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating NUL, so 1 or less means an empty log.
    if (length <= 1)
        return std::string();
    // One extra zero byte keeps the text terminated even if the log fills the buffer.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

void printSource(const std::string& tagName, const std::string& source)
{
    const std::string line(25, '-');
    std::cout << line << "\n" << tagName << " source string:\n" << source << "\n" << line << std::endl;
}
} // namespace

GLuint esLoadShader(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    if (shader == 0)
        return 0;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    const std::string log = infoLog(shader, false);
    if (!log.empty())
        std::cout << "esLoadShader:: Error compiling shader:" << log << std::endl;
    glDeleteShader(shader);
    return 0;
}

GLuint esLoadProgram(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint vertexShader = esLoadShader(GL_VERTEX_SHADER, vertexSource);
    if (vertexShader == 0) {
        std::cout << "esLoadProgram() - ERROR! Failed to load vertex shader!" << std::endl;
        return 0;
    }
    const GLuint fragmentShader = esLoadShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (fragmentShader == 0) {
        std::cout << "esLoadProgram() - ERROR! Failed to load fragment shader!" << std::endl;
        glDeleteShader(vertexShader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    if (program == 0) {
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        return 0;
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Flagged for deletion either way: they go with the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return program;
    const std::string log = infoLog(program, true);
    if (!log.empty())
        std::cout << "esLoadShader:: Error linking program:" << log << std::endl;
    glDeleteProgram(program);
    return 0;
}

shaderProgram::shaderProgram(const std::string& vertexText, const std::string& fragmentText)
    : vertexSource(vertexText), fragmentSource(fragmentText)
{
    attribCache.max_load_factor(1.f);
    uniformCache.max_load_factor(1.f);
}

shaderProgram::~shaderProgram()
{
    if (programId != 0)
        glDeleteProgram(programId);
}

void shaderProgram::buildIfNeeded()
{
    if (!needsBuild)
        return;
    // The old program is deleted before the rebuild, so a failed rebuild leaves programId 0, never
    // the stale program.
    if (programId != 0)
        glDeleteProgram(programId);
    programId = 0;
    std::cout << "shaderProgram::buildIfNeeded() - Building shader program, size: " << vertexSource.size()
              << " and fragment program, size: " << fragmentSource.size() << "\n";
    std::cout << "shaderProgram::buildIfNeeded() - Tag Name is: " << tagName << "\n" << std::endl;
    programId = esLoadProgram(vertexSource, fragmentSource);
    // Cached locations belong to the old program, so they are dropped.
    attribCache.clear();
    uniformCache.clear();
    // Cleared even on failure, so a failed build is not retried until setSources marks the program
    // dirty again.
    needsBuild = false;
}

GLint shaderProgram::getAttribLocation(const std::string& name)
{
    auto it = attribCache.find(name);
    if (it != attribCache.end())
        return it->second;
    // With no program, -1 is cached and answered until the next build clears the cache.
    const GLint location = programId != 0 ? glGetAttribLocation(programId, name.c_str()) : -1;
    attribCache.emplace(name, location);
    return location;
}

GLint shaderProgram::getUniformLocation(const std::string& name)
{
    auto it = uniformCache.find(name);
    if (it != uniformCache.end())
        return it->second;
    const GLint location = programId != 0 ? glGetUniformLocation(programId, name.c_str()) : -1;
    uniformCache.emplace(name, location);
    return location;
}

void shaderProgram::setSources(const std::string& vertexText, const std::string& fragmentText)
{
    vertexSource = vertexText;
    fragmentSource = fragmentText;
    needsBuild = true;
}

void shaderProgram::printVertexSource() const
{
    printSource(tagName, vertexSource);
}

void shaderProgram::printFragmentSource() const
{
    printSource(tagName, fragmentSource);
}

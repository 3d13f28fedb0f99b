#pragma once
#include "platform/gl/glHeaders.h"

#include <string>
#include <unordered_map>

// Compiles one shader stage; 0 on failure (the GL info log is printed).
GLuint esLoadShader(GLenum type, const std::string& source);
// Compiles both stages and links them; 0 on failure (the reason is printed).
GLuint esLoadProgram(const std::string& vertexSource, const std::string& fragmentSource);

// A GLSL program built lazily on the render thread from a vertex and a
// fragment text. Owns its GL program. Attribute and uniform locations are
// cached by their name's text and forgotten at every (re)build.
class shaderProgram {
public:
    shaderProgram(const std::string& vertexText, const std::string& fragmentText);
    ~shaderProgram();
    shaderProgram(const shaderProgram&) = delete;
    shaderProgram& operator=(const shaderProgram&) = delete;

    // Builds when needsBuild is set; a failed build leaves programId 0 and is
    // not retried until setSources gives new texts.
    void buildIfNeeded();
    // -1 when the program has no such active input (or is not built).
    GLint getAttribLocation(const std::string& name);
    GLint getUniformLocation(const std::string& name);
    void setSources(const std::string& vertexText, const std::string& fragmentText);
    void printVertexSource() const;
    void printFragmentSource() const;

    GLuint programId = 0;
    bool needsBuild = true;
    std::string vertexSource;
    std::string fragmentSource;
    std::string tagName;

private:
    // Attributes and uniforms are cached apart so one name can never answer
    // for the other kind.
    std::unordered_map<std::string, GLint> attribCache;
    std::unordered_map<std::string, GLint> uniformCache;
};

#pragma once
#include "platform/gl/glHeaders.h"

#include <cstddef>

// One GL buffer object, created with its contents and deleted with the object.
// Needs the context it was made in to be current at destruction.
class glBufferObject {
public:
    glBufferObject(GLenum targetIn, const void* data, size_t bytes, GLenum usage);
    ~glBufferObject();
    glBufferObject(const glBufferObject&) = delete;
    glBufferObject& operator=(const glBufferObject&) = delete;

    void bind() const { glBindBuffer(target, id); }
    void unbind() const { glBindBuffer(target, 0); }
    GLuint getId() const { return id; }

private:
    GLenum target;
    GLuint id = 0;
};

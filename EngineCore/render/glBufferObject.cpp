/*
 * Uploads the data once into a new buffer, leaves the target unbound, and deletes the buffer at
 * destruction.
 */
#include "EngineCore/render/glBufferObject.h"

glBufferObject::glBufferObject(GLenum targetIn, const void* data, size_t bytes, GLenum usage) : target(targetIn)
{
    glGenBuffers(1, &id);
    glBindBuffer(target, id);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    glBindBuffer(target, 0);
}

glBufferObject::~glBufferObject()
{
    if (id != 0)
        glDeleteBuffers(1, &id);
}

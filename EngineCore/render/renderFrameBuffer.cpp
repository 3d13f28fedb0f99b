/*
 * Creates and frees the GL objects of an off-screen render target, recording size and completeness
 * so callers can test them before drawing into it.
 */
#include "EngineCore/render/renderFrameBuffer.h"

renderFrameBuffer::~renderFrameBuffer()
{
    release();
}

bool renderFrameBuffer::create(int widthIn, int heightIn, GLuint restoreFramebuffer)
{
    release();
    width = widthIn;
    height = heightIn;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    GLint previousTexture = 0;
    // The caller's 2D texture binding is saved and restored around setup, so creating a target
    // does not change which texture is bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    // The renderbuffer binding is left at 0, not restored.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    // An incomplete target still keeps its objects; release frees them either way.
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, restoreFramebuffer);
    return complete;
}

void renderFrameBuffer::release()
{
    if (texture != 0)
        glDeleteTextures(1, &texture);
    if (depthBuffer != 0)
        glDeleteRenderbuffers(1, &depthBuffer);
    if (framebuffer != 0)
        glDeleteFramebuffers(1, &framebuffer);
    // Zeroing the names makes a second release a no-op and makes isCreated report false.
    texture = depthBuffer = framebuffer = 0;
    width = height = 0;
    complete = false;
}

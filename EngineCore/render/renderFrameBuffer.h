#pragma once
#include "platform/gl/glHeaders.h"

// An off-screen target: an RGBA8 colour texture (linear filtering, clamped
// to the edge) and a 24-bit depth renderbuffer attached to one framebuffer.
// Owns all three GL objects.
class renderFrameBuffer {
public:
    renderFrameBuffer() = default;
    ~renderFrameBuffer();
    renderFrameBuffer(const renderFrameBuffer&) = delete;
    renderFrameBuffer& operator=(const renderFrameBuffer&) = delete;

    // Builds the objects at that size (releasing earlier ones) and answers
    // whether the framebuffer is complete. Leaves restoreFramebuffer bound.
    bool create(int widthIn, int heightIn, GLuint restoreFramebuffer);
    void release();

    bool isCreated() const { return framebuffer != 0; }
    bool isComplete() const { return complete; }
    GLuint getFramebuffer() const { return framebuffer; }
    GLuint getTexture() const { return texture; }
    GLuint getDepthBuffer() const { return depthBuffer; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    GLuint framebuffer = 0;
    GLuint texture = 0;
    GLuint depthBuffer = 0;
    int width = 0;
    int height = 0;
    bool complete = false;
};

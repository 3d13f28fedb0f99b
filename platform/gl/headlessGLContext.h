#pragma once
#include "platform/gl/glHeaders.h"

#include <cstdint>
#include <string>
#include <vector>

// An OpenGL context with no window: EGL on Mesa's surfaceless platform
// (llvmpipe), compatibility profile 3.3 or higher, drawing into its own
// off-screen framebuffer. Used by tests, benchmarks and batch exports.
class headlessGLContext {
public:
    headlessGLContext() = default;
    ~headlessGLContext();
    headlessGLContext(const headlessGLContext&) = delete;
    headlessGLContext& operator=(const headlessGLContext&) = delete;

    // Creates the context, makes it current on the calling thread and binds a
    // width x height RGBA8 + depth/stencil framebuffer. False (with a reason in
    // getError) when no context can be had.
    bool create(int width, int height);
    bool makeCurrent();
    void doneCurrent();
    bool isValid() const { return context != nullptr; }

    GLuint getFramebuffer() const { return fbo; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const std::string& getError() const { return error; }

    // GL_VERSION and GL_RENDERER of the current context.
    std::string getVersionString() const;
    std::string getRendererString() const;
    bool isCoreProfile() const;

    // Reads the framebuffer back as RGBA8, top row first.
    std::vector<uint8_t> readPixels() const;
    // One pixel (x from the left, y from the bottom, as GL counts) as RGBA8.
    uint32_t readPixel(int x, int y) const;

private:
    void destroy();

    void* display = nullptr;
    void* context = nullptr;
    GLuint fbo = 0;
    GLuint colorRb = 0;
    GLuint depthRb = 0;
    int width = 0;
    int height = 0;
    std::string error;
};

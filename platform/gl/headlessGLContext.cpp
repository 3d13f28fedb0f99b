/*
 * Gives a windowless OpenGL context. create opens an EGL display (Mesa's surfaceless platform when
 * offered), picks a config, makes a 3.3 compatibility context current with no surface and checks
 * its version and profile. It then builds a framebuffer object from an RGBA8 colour renderbuffer
 * and a depth-stencil renderbuffer. No EGL surface is ever bound, so this framebuffer object is
 * the only render target, and readPixels and readPixel read it back. destroy runs at the start of
 * each create, on each failure once a context exists, and in the destructor; it zeroes the size,
 * so readPixels then returns an empty vector.
 */
#include "platform/gl/headlessGLContext.h"

#include <epoxy/egl.h>

#include <cstring>

namespace {

// Querying EGL_NO_DISPLAY lists client extensions. The surfaceless platform is asked for only when
// that list offers it, and the default display is used when it is not offered or the call fails.
EGLDisplay openSurfacelessDisplay()
{
    EGLDisplay dpy = EGL_NO_DISPLAY;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (dpy == EGL_NO_DISPLAY) {
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    return dpy;
}

} // namespace

headlessGLContext::~headlessGLContext()
{
    destroy();
}

bool headlessGLContext::create(int w, int h)
{
    // A second create first releases the previous context and buffers.
    destroy();
    if (w <= 0 || h <= 0) {
        error = "headlessGLContext::create() - ERROR! Invalid size";
        return false;
    }
    EGLDisplay dpy = openSurfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        error = "headlessGLContext::create() - ERROR! No EGL display";
        return false;
    }
    // display is kept from here so that destroy and doneCurrent can use it. eglBindAPI selects
    // desktop GL for the contexts created below, where EGL's default API is OpenGL ES.
    display = dpy;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "headlessGLContext::create() - ERROR! EGL cannot bind desktop OpenGL";
        return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint numConfigs = 0;
    // Only one config is asked for; numConfigs of 0 means none matched.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &numConfigs) || numConfigs < 1) {
        // The surfaceless platform may offer no pbuffer configs; any GL config will do
        // since we never draw to an EGL surface.
        const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        if (!eglChooseConfig(dpy, anyAttribs, &config, 1, &numConfigs) || numConfigs < 1) {
            // A null config goes on to eglCreateContext, which then succeeds only where the
            // display accepts a context without a config; otherwise the failure is reported below.
            config = nullptr;
        }
    }
    // Compatibility profile on purpose: the engine uses client-side arrays and a
    // few fixed-function calls.
    const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        const EGLint plainAttribs[] = {EGL_NONE};
        // The retry passes no attributes and leaves version and profile to the driver; the check
        // after makeCurrent decides whether the result is usable.
        ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, plainAttribs);
    }
    if (ctx == EGL_NO_CONTEXT) {
        error = "headlessGLContext::create() - ERROR! Could not create an OpenGL context";
        return false;
    }
    context = ctx;
    // The context must be current first, because epoxy_gl_version and glGetString query the
    // current context.
    if (!makeCurrent()) {
        error = "headlessGLContext::create() - ERROR! Could not make the context current";
        destroy();
        return false;
    }
    // epoxy_gl_version returns major * 10 + minor, so 3.3 gives 33 and 4.6 gives 46. A core
    // profile is refused however new it is.
    if (epoxy_gl_version() < 33 || isCoreProfile()) {
        error = "headlessGLContext::create() - ERROR! Need an OpenGL 3.3 compatibility context, got " +
                getVersionString();
        destroy();
        return false;
    }

    // The size is set before the buffers exist, and a failure below zeroes it again through
    // destroy.
    width = w;
    height = h;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colorRb);
    glGenRenderbuffers(1, &depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    // This checks whatever is bound to GL_FRAMEBUFFER. On success fbo stays bound, so later
    // drawing lands in it without another bind.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "headlessGLContext::create() - ERROR! Incomplete framebuffer";
        destroy();
        return false;
    }
    glViewport(0, 0, w, h);
    return true;
}

bool headlessGLContext::makeCurrent()
{
    // context is null before create and after destroy, so no stale handle reaches eglMakeCurrent.
    if (!context) {
        return false;
    }
    return eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(context)) == EGL_TRUE;
}

void headlessGLContext::doneCurrent()
{
    // display is null after destroy, so this does nothing then.
    if (display) {
        eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

void headlessGLContext::destroy()
{
    // GL objects can be deleted only while their context is current. If makeCurrent fails, the
    // names are just forgotten and go with the context.
    if (context && makeCurrent()) {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorRb) glDeleteRenderbuffers(1, &colorRb);
        if (depthRb) glDeleteRenderbuffers(1, &depthRb);
    }
    fbo = colorRb = depthRb = 0;
    if (context) {
        doneCurrent();
        eglDestroyContext(static_cast<EGLDisplay>(display), static_cast<EGLContext>(context));
        context = nullptr;
    }
    // The display stays initialised: EGL displays are shared per process and
    // terminating one would pull it from under other contexts.
    display = nullptr;
    // With a zero size, readPixels returns an empty vector without calling GL.
    width = height = 0;
}

std::string headlessGLContext::getVersionString() const
{
    // glGetString answers for the context current on the calling thread and returns null without
    // one; null becomes an empty string.
    const GLubyte* s = glGetString(GL_VERSION);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string headlessGLContext::getRendererString() const
{
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

bool headlessGLContext::isCoreProfile() const
{
    GLint mask = 0;
    // GL_CONTEXT_PROFILE_MASK exists from GL 3.2. A context that rejects the query leaves mask at
    // 0, which reads as not core.
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

std::vector<uint8_t> headlessGLContext::readPixels() const
{
    // Four bytes per pixel, tightly packed: 640 x 480 gives 1,228,800 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (pixels.empty()) {
        return pixels;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Alignment 1 stops GL from padding rows, so each row is exactly width * 4 bytes, as the flip
    // below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; callers get the top row first.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps row y with row height-1-y over the top half. For a height of 5, rows 0 and 4 swap,
    // then rows 1 and 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = pixels.data() + y * row;
        uint8_t* b = pixels.data() + (height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return pixels;
}

uint32_t headlessGLContext::readPixel(int x, int y) const
{
    uint8_t p[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Red ends up in the top byte: the pixel (255, 128, 0, 255) gives 0xFF8000FF.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

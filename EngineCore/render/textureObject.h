#pragma once
#include "platform/gl/glHeaders.h"

#include <memory>
#include <string>
#include <vector>

// One GL 2D texture with the coordinate rectangle an entity uses from it.
// Either owns its GL texture (created it, deletes it) or is a non-owning view
// on another texture's GL texture with its own rectangle.
class textureObject {
public:
    // Without pixels no GL texture is created and none is owned. Pixels are
    // RGBA bytes (or compressedSize bytes of internalFormat when compressed).
    textureObject(const void* pixels, int width, int height, bool clampToEdge, GLenum internalFormat = GL_RGBA8,
                  float uMin = 0.f, float uMax = 1.f, float vMin = 0.f, float vMax = 1.f, bool compressed = false,
                  int compressedSize = 0);
    textureObject();
    virtual ~textureObject();
    textureObject(const textureObject&) = delete;
    textureObject& operator=(const textureObject&) = delete;

    // Takes over the other's GL texture, ownership, rectangle, size and name;
    // the GL texture this object held is deleted only when it owned it. The
    // caller then clears other.ownsTexture and deletes other.
    void assignFrom(textureObject& other);
    void flipHorizontally();
    void flipVertically();

    // Horizontal range first, then vertical.
    float uMin = 0.f;
    float uMax = 1.f;
    float vMin = 0.f;
    float vMax = 1.f;
    int width = 0;
    int height = 0;
    GLuint textureId = 0;
    bool ownsTexture = false;
    std::string name;
};

// A non-owning view on the source's GL texture with its own rectangle.
std::unique_ptr<textureObject> textureObjectShared(const textureObject& source, float uMin, float uMax, float vMin,
                                                   float vMax);

struct textureFrameRect {
    float uMin = 0.f;
    float uMax = 1.f;
    float vMin = 0.f;
    float vMax = 1.f;
};

// A texture with a list of frame rectangles.
class animatedTextureObject : public textureObject {
public:
    // Clamp-to-edge, RGBA8, rectangle (0, 1, 0, 1), no frames.
    animatedTextureObject(const void* pixels, int width, int height);
    // Non-owning view on the source's GL texture, rectangle and size.
    explicit animatedTextureObject(const textureObject& source);

    void addFrame(float frameUMin, float frameUMax, float frameVMin, float frameVMax);
    // The frame at index modulo the frame count; (0, 1, 0, 1) with no frames.
    textureFrameRect getFrame(int index) const;

    std::vector<textureFrameRect> frames;
};

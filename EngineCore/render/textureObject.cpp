/*
 * Creates, shares and destroys GL 2D textures. The pixel constructor uploads the image and takes
 * ownership, while textureObjectShared and the animated copy constructor make views that reuse the
 * textureId with ownsTexture false, so only an owning object's destructor calls glDeleteTextures.
 * assignFrom moves one object's state into another, and animatedTextureObject adds a frame list
 * read with a wrapping index.
 */
#include "EngineCore/render/textureObject.h"

#include <cstdio>
#include <iostream>
#include <utility>

textureObject::textureObject() = default;

textureObject::textureObject(const void* pixels, int widthIn, int heightIn, bool clampToEdge, GLenum internalFormat,
                             float uMinIn, float uMaxIn, float vMinIn, float vMaxIn, bool compressed,
                             int compressedSize)
{
    // Null pixels keep the default state: textureId 0, ownsTexture false, size 0, rectangle (0, 1,
    // 0, 1), so the destructor deletes nothing.
    if (!pixels)
        return;
    uMin = uMinIn;
    uMax = uMaxIn;
    vMin = vMinIn;
    vMax = vMaxIn;
    width = widthIn;
    height = heightIn;
    ownsTexture = true;
    glGenTextures(1, &textureId);
    std::cout << "Generating texture index:" << textureId << std::endl;
    glBindTexture(GL_TEXTURE_2D, textureId);
    // Source rows are read as width pixels apart, and alignment 1 means no padding is assumed at
    // row ends.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint wrap = clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Compressed data goes up as compressedSize raw bytes of internalFormat; otherwise the bytes
    // are read as RGBA unsigned bytes and stored as internalFormat.
    if (compressed)
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, compressedSize, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels);
    // Back to tightly packed rows so later uploads of other widths read right.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

textureObject::~textureObject()
{
    if (ownsTexture && textureId != 0) {
        std::printf("Deleting texture object with index: %d\n", static_cast<int>(textureId));
        std::fflush(stdout);
        glDeleteTextures(1, &textureId);
    }
}

void textureObject::assignFrom(textureObject& other)
{
    if (&other == this)
        return;
    // A view on the incoming texture must not delete it on the way.
    if (ownsTexture && textureId != 0 && textureId != other.textureId)
        glDeleteTextures(1, &textureId);
    ownsTexture = other.ownsTexture;
    textureId = other.textureId;
    uMin = other.uMin;
    uMax = other.uMax;
    vMin = other.vMin;
    vMax = other.vMax;
    width = other.width;
    height = other.height;
    name = other.name;
}

void textureObject::flipHorizontally()
{
    // The pixels are untouched; swapping the range ends, e.g. (0, 1) to (1, 0), samples the
    // texture mirrored, and a second call restores it.
    std::swap(uMin, uMax);
}

void textureObject::flipVertically()
{
    std::swap(vMin, vMax);
}

std::unique_ptr<textureObject> textureObjectShared(const textureObject& source, float uMin, float uMax, float vMin,
                                                   float vMax)
{
    // The name is not copied, and with ownsTexture false destroying the view never deletes the
    // source's GL texture; its textureId is usable only while the owner has not deleted it.
    auto shared = std::make_unique<textureObject>();
    shared->textureId = source.textureId;
    shared->width = source.width;
    shared->height = source.height;
    shared->uMin = uMin;
    shared->uMax = uMax;
    shared->vMin = vMin;
    shared->vMax = vMax;
    shared->ownsTexture = false;
    return shared;
}

animatedTextureObject::animatedTextureObject(const void* pixels, int widthIn, int heightIn)
    : textureObject(pixels, widthIn, heightIn, true, GL_RGBA8, 0.f, 1.f, 0.f, 1.f)
{
}

animatedTextureObject::animatedTextureObject(const textureObject& source)
{
    // The source's own rectangle is kept, the name is not copied, and frames start empty.
    textureId = source.textureId;
    uMin = source.uMin;
    uMax = source.uMax;
    vMin = source.vMin;
    vMax = source.vMax;
    width = source.width;
    height = source.height;
    ownsTexture = false;
}

void animatedTextureObject::addFrame(float frameUMin, float frameUMax, float frameVMin, float frameVMax)
{
    frames.push_back({frameUMin, frameUMax, frameVMin, frameVMax});
}

textureFrameRect animatedTextureObject::getFrame(int index) const
{
    if (frames.empty())
        return textureFrameRect();
    const int count = static_cast<int>(frames.size());
    // The double modulo maps any index, negative included, into 0 to count-1: with 4 frames, index
    // 6 gives 2 and index -1 gives ((-1 % 4) + 4) % 4 = 3.
    const int wrapped = ((index % count) + count) % count;
    return frames[static_cast<size_t>(wrapped)];
}

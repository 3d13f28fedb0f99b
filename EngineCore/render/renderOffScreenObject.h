#pragma once
// An off-screen render target: a view draws its scene into the first
// framebuffer (optionally at a whole multiple of the requested size), runs the
// picture through its post filters, then draws the result into the window or
// reads it back as RGBA bytes (rows bottom first, as GL holds them).
//
// Two framebuffer pairs (colour texture and depth buffer each); filters
// ping-pong between them and the current texture always holds the latest
// picture. The second pair exists only after createFrameBuffer.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderFrameBuffer.h"
#include "EngineCore/render/renderMatrix.h"
#include "EngineCore/render/renderOffScreenFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

class shaderProgram;

class renderOffScreenObject {
public:
    // With supersample, renders at width x factor by height x factor unless
    // that exceeds the GL's largest texture (textureLimit when positive, for
    // tests; else GL_MAX_TEXTURE_SIZE): then at the requested size without
    // supersampling.
    renderOffScreenObject(int width, int height, bool supersample, int factor, int textureLimit = 0);
    virtual ~renderOffScreenObject();
    renderOffScreenObject(const renderOffScreenObject&) = delete;
    renderOffScreenObject& operator=(const renderOffScreenObject&) = delete;

    // The second pair, needed to run filters.
    void createFrameBuffer();

    int getWidth() const { return renderWidth; }
    int getHeight() const { return renderHeight; }
    int getOutputWidth() const { return outputWidth; }
    int getOutputHeight() const { return outputHeight; }
    bool isSupersampled() const { return supersample; }
    GLuint getFrameBuffer() const { return first.getFramebuffer(); }
    GLuint getTexture() const { return first.getTexture(); }
    // The depth renderbuffer of the first pair, the one scenes are drawn with.
    GLuint getDepthBuffer() const { return first.getDepthBuffer(); }
    GLuint getSecondFrameBuffer() const { return second.getFramebuffer(); }
    GLuint getSecondTexture() const { return second.getTexture(); }
    bool isReady() const { return ready; }
    GLuint getCurrentFrameBuffer() const { return currentFramebuffer; }
    GLuint getCurrentTexture() const { return currentTexture; }

    void resetTargets();
    void swapTargets();

    // The current framebuffer's picture at the output size, RGBA, rows bottom
    // first. The buffer is the target's and is overwritten by the next call.
    const uint8_t* readPixels();
    // Box filter of the render pixel buffer into the output pixel buffer.
    void downsample();

    void addFilter(const std::shared_ptr<renderOffScreenFilter::baseFilter>& filter);
    // An index outside the list removes nothing.
    void removeFilter(int index);
    std::vector<std::shared_ptr<renderOffScreenFilter::baseFilter>>& getFilters() { return filters; }
    std::shared_ptr<renderOffScreenFilter::baseFilter> getFilter(int index) const;
    void applyFilters();

    struct rect {
        float x = 0.f;
        float y = 0.f;
        float width = 0.f;
        float height = 0.f;
    };
    // The current texture as large as fits whole and centred in a viewport of
    // the given size; answers where it was drawn.
    rect drawFitted(shaderProgram* program, float viewWidth, float viewHeight);
    // The part starting at render pixel (x, y) of size w x h, drawn as a quad
    // from (0, 0) to (w, h); the viewport stays as the caller set it.
    void drawRegion(shaderProgram* program, float x, float y, float w, float h);

    // The render pixel buffer (what downsample reads) and the output buffer.
    std::vector<uint8_t>& getRenderPixels() { return renderPixels; }
    const std::vector<uint8_t>& getOutputPixels() const { return outputPixels; }

private:
    bool buildPair(renderFrameBuffer& pair);
    void drawTextureQuad(shaderProgram* program, const esMatrix& ortho, const float positions[12],
                         const float uvs[8]);

    renderFrameBuffer first;
    renderFrameBuffer second;
    GLuint currentTexture = 0;
    GLuint currentFramebuffer = 0;
    int requestedWidth;
    int requestedHeight;
    int renderWidth;
    int renderHeight;
    int outputWidth;
    int outputHeight;
    bool ready = false;
    bool supersample;
    float factor;
    std::vector<uint8_t> renderPixels;
    std::vector<uint8_t> outputPixels;
    std::vector<std::shared_ptr<renderOffScreenFilter::baseFilter>> filters;
};

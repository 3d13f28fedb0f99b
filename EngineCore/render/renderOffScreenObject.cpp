/*
 * Renders offscreen at a size optionally multiplied by a whole supersampling factor. It runs
 * filters through two ping-ponging framebuffer pairs, then reads the result back as bytes or draws
 * it as a textured quad. When supersampling, readPixels box-filters the bytes down to the
 * requested size. currentFramebuffer and currentTexture name the target last drawn into;
 * swapTargets flips between first and second, and resetTargets returns to first. first is made in
 * the constructor, second only by createFrameBuffer, which applyFilters relies on.
 */
#include "EngineCore/render/renderOffScreenObject.h"

#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/renderMatrix.h"
#include "EngineCore/render/shaderProgram.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <iostream>

renderOffScreenObject::renderOffScreenObject(int width, int height, bool supersampleIn, int factorIn,
                                             int textureLimit)
    : requestedWidth(std::max(width, 1)),
      requestedHeight(std::max(height, 1)),
      renderWidth(requestedWidth),
      renderHeight(requestedHeight),
      supersample(supersampleIn),
      factor(static_cast<float>(factorIn))
{
    // For example, 1920 x 1080 with factor 2 renders at 3840 x 2160 when the limit is at least
    // 3840; otherwise supersampling is switched off and it renders at 1920 x 1080.
    if (supersample) {
        GLint limit = textureLimit;
        // A non-positive textureLimit makes the GL context's GL_MAX_TEXTURE_SIZE the limit, so a
        // context must be current.
        if (limit <= 0)
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        const float w = static_cast<float>(requestedWidth) * factor;
        const float h = static_cast<float>(requestedHeight) * factor;
        // A factor below 1 cannot be box-filtered: rendered as requested.
        if (factor < 1.f || w > static_cast<float>(limit) || h > static_cast<float>(limit)) {
            supersample = false;
        } else {
            renderWidth = static_cast<int>(w);
            renderHeight = static_cast<int>(h);
        }
    }
    // n is 1 without supersampling, so the output matches the render size; with n = 2 a 3840 x
    // 2160 render gives a 1920 x 1080 output.
    const int n = supersample ? static_cast<int>(factor) : 1;
    outputWidth = renderWidth / n;
    outputHeight = renderHeight / n;
    // Four RGBA bytes per pixel in both buffers, sized once here and reused by every readPixels.
    renderPixels.assign(static_cast<size_t>(renderWidth) * static_cast<size_t>(renderHeight) * 4, 0);
    outputPixels.assign(static_cast<size_t>(outputWidth) * static_cast<size_t>(outputHeight) * 4, 0);
    // ready records only whether the first pair was created.
    ready = buildPair(first);
    currentFramebuffer = first.getFramebuffer();
    currentTexture = first.getTexture();
    // Leaves the default framebuffer bound after construction.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

renderOffScreenObject::~renderOffScreenObject() = default;

bool renderOffScreenObject::buildPair(renderFrameBuffer& pair)
{
    if (!pair.create(renderWidth, renderHeight, 0)) {
        std::cout << "renderOffScreenObject::renderOffScreenObject() - ERROR! Frame buffer creation failed!"
                  << std::endl;
        return false;
    }
    return true;
}

void renderOffScreenObject::createFrameBuffer()
{
    // The second pair has the same render size as the first, so filters alternate between
    // equal-sized targets.
    buildPair(second);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void renderOffScreenObject::resetTargets()
{
    currentFramebuffer = first.getFramebuffer();
    currentTexture = first.getTexture();
}

void renderOffScreenObject::swapTargets()
{
    // Any current target other than first's framebuffer switches back to first.
    if (currentFramebuffer == first.getFramebuffer()) {
        currentFramebuffer = second.getFramebuffer();
        currentTexture = second.getTexture();
    } else {
        resetTargets();
    }
}

const uint8_t* renderOffScreenObject::readPixels()
{
    // Reads whatever the scene or the last filter left in the current target.
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
    // Alignment 1 and row length 0 pack rows tightly at renderWidth x 4 bytes, matching
    // renderPixels; GL returns the bottom row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, renderWidth, renderHeight, GL_RGBA, GL_UNSIGNED_BYTE, renderPixels.data());
    if (supersample)
        downsample();
    else
        std::memcpy(outputPixels.data(), renderPixels.data(), outputPixels.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The bytes belong to this object and are overwritten by the next readPixels.
    return outputPixels.data();
}

void renderOffScreenObject::downsample()
{
    // The factor is a whole number (an int at construction), so block i starts
    // at render row i x n and block j at column j x n.
    const int n = static_cast<int>(factor);
    if (n < 1 || outputWidth <= 0 || outputHeight <= 0)
        return;
    // Channel sums of whole bytes are exact in integers and in float alike
    // (at most 255 n^2), so summing in integers and scaling the float of the
    // sum gives the float accumulation's bytes. Truncated, not rounded.
    const float scale = 1.f / static_cast<float>(n * n);
    const size_t renderRow = static_cast<size_t>(renderWidth) * 4;
    // Bytes of one render row covered by whole blocks; this equals renderRow because the
    // constructor makes renderWidth outputWidth x n.
    const size_t usedRow = static_cast<size_t>(outputWidth) * static_cast<size_t>(n) * 4;
    const size_t outRow = static_cast<size_t>(outputWidth) * 4;
    const uint8_t* src = renderPixels.data();
    uint8_t* dst = outputPixels.data();
    const int outW = outputWidth;
    // Output rows are split into chunks of about 16; each output row reads only its own n render
    // rows and writes only its own output row, so chunks share no writes.
    tbb::parallel_for(tbb::blocked_range<int>(0, outputHeight, 16), [&](const tbb::blocked_range<int>& rows) {
        // Column sums of the block's n rows, one per render channel.
        std::vector<uint32_t> columns(usedRow);
        for (int i = rows.begin(); i < rows.end(); ++i) {
            // Output row i starts at render row i x n; with n = 2, i = 3 reads render rows 6 and
            // 7.
            const uint8_t* line = src + static_cast<size_t>(i) * static_cast<size_t>(n) * renderRow;
            for (size_t c = 0; c < usedRow; ++c)
                columns[c] = line[c];
            for (int r = 1; r < n; ++r) {
                line += renderRow;
                for (size_t c = 0; c < usedRow; ++c)
                    columns[c] += line[c];
            }
            uint8_t* out = dst + static_cast<size_t>(i) * outRow;
            for (int j = 0; j < outW; ++j) {
                // Block j covers render columns j x n up to j x n + n - 1.
                const uint32_t* block = &columns[static_cast<size_t>(j) * static_cast<size_t>(n) * 4];
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int k = 0; k < n; ++k)
                    for (int ch = 0; ch < 4; ++ch)
                        sum[ch] += block[k * 4 + ch];
                for (int ch = 0; ch < 4; ++ch)
                    out[j * 4 + ch] = static_cast<uint8_t>(static_cast<float>(sum[ch]) * scale);
            }
        }
    });
}

void renderOffScreenObject::addFilter(const std::shared_ptr<renderOffScreenFilter::baseFilter>& filter)
{
    filters.push_back(filter);
}

void renderOffScreenObject::removeFilter(int index)
{
    // Any out-of-range index, negative included, is ignored.
    if (index < 0 || static_cast<size_t>(index) >= filters.size())
        return;
    filters.erase(filters.begin() + index);
}

std::shared_ptr<renderOffScreenFilter::baseFilter> renderOffScreenObject::getFilter(int index) const
{
    // at throws std::out_of_range for a bad index; a negative int becomes a huge size_t and fails
    // as well.
    return filters.at(static_cast<size_t>(index));
}

void renderOffScreenObject::applyFilters()
{
    // With no filters nothing changes, and the current target stays where the scene left it.
    for (const auto& filter : filters) {
        // The input is captured before swapTargets, so each filter reads the previous picture and
        // writes into the other pair; two filters starting on first go first to second, then
        // second to first.
        const GLuint input = currentTexture;
        swapTargets();
        filter->inputTexture = input;
        filter->outputFramebuffer = currentFramebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        // Cleared to transparent black so the blend in baseFilter::render starts from an empty
        // target.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Filters run at the render size, before any downsampling in readPixels.
        filter->render(static_cast<float>(renderWidth), static_cast<float>(renderHeight));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void renderOffScreenObject::drawTextureQuad(shaderProgram* program, const esMatrix& ortho, const float positions[12],
                                            const float uvs[8])
{
    const effectQuad::streams s = effectQuad::begin(program, ortho);
    glActiveTexture(GL_TEXTURE0);
    // Binds the current target's texture, which holds the latest scene or filter output.
    glBindTexture(GL_TEXTURE_2D, currentTexture);
    glUniform1i(program->getUniformLocation("base_texture"), 0);
    float colours[16];
    effectQuad::fillColour(1.f, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}

renderOffScreenObject::rect renderOffScreenObject::drawFitted(shaderProgram* program, float viewWidth,
                                                              float viewHeight)
{
    rect where;
    // A null program or a non-positive view size draws nothing and returns a default rect.
    if (!program || viewWidth <= 0.f || viewHeight <= 0.f)
        return where;
    glViewport(0, 0, static_cast<GLsizei>(viewWidth), static_cast<GLsizei>(viewHeight));
    esMatrix ortho;
    matrixLoadIdentity(ortho);
    matrixOrtho(ortho, 0.f, viewWidth, 0.f, viewHeight, -1.f, 1.f);
    // Fit by the side that is tighter relative to the picture, so the whole
    // picture shows.
    const float rw = static_cast<float>(renderWidth);
    const float rh = static_cast<float>(renderHeight);
    // For a 1000 x 500 view (ratio 2) and a 1920 x 1080 render (about 1.78) the view is wider, so
    // s = 500 / 1080, giving about 889 x 500 placed at x about 56, y 0.
    const float s = viewWidth / viewHeight > rw / rh ? viewHeight / rh : viewWidth / rw;
    where.width = rw * s;
    where.height = rh * s;
    where.x = viewWidth / 2.f - where.width / 2.f;
    where.y = viewHeight / 2.f - where.height / 2.f;
    const float x1 = where.x + where.width;
    const float y1 = where.y + where.height;
    // Corners follow the strip order of baseFilter::render, so the full texture maps upright.
    const float positions[12] = {where.x, where.y, 0.f, x1, where.y, 0.f, where.x, y1, 0.f, x1, y1, 0.f};
    static const float uvs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    drawTextureQuad(program, ortho, positions, uvs);
    return where;
}

void renderOffScreenObject::drawRegion(shaderProgram* program, float x, float y, float w, float h)
{
    // Zero sizes are refused; negative ones reach matrixOrtho, which mirrors that axis.
    if (!program || w == 0.f || h == 0.f)
        return;
    esMatrix ortho;
    matrixLoadIdentity(ortho);
    // No viewport is set here, so the caller's viewport receives the w x h projection.
    matrixOrtho(ortho, 0.f, w, 0.f, h, -1.f, 1.f);
    const float rw = static_cast<float>(renderWidth);
    const float rh = static_cast<float>(renderHeight);
    // Maps the render-pixel rectangle to uvs; x = 0 and w = renderWidth / 2 on a full-height
    // region give u 0 to 0.5 and v 0 to 1.
    const float u0 = x / rw, v0 = y / rh, u1 = (x + w) / rw, v1 = (y + h) / rh;
    const float positions[12] = {0.f, 0.f, 0.f, w, 0.f, 0.f, 0.f, h, 0.f, w, h, 0.f};
    const float uvs[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    drawTextureQuad(program, ortho, positions, uvs);
}

#include "EngineCore/mesh/meshTriangleSelectCriteria.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "platform/image/appleImage.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The smaller side an image is enlarged to before triangles are tested.
constexpr int32_t minTestedSide = 500;

// Nearest integer, halves away from zero, clamped to [lo, hi] first so that
// stray coordinates cannot overflow the conversion.
int32_t roundClamped(float v, int32_t lo, int32_t hi)
{
    if (!(v >= static_cast<float>(lo))) {
        return lo;
    }
    if (v >= static_cast<float>(hi)) {
        return hi;
    }
    return std::min(hi, static_cast<int32_t>(std::round(v)));
}

// Lower-left and upper-right corners of the triangle's corners scaled by s;
// its indices must lie inside points.
void scaledTriBounds(const std::vector<glm::vec2>& points, const meshGridTri& tri, const glm::vec2& s, glm::vec2& lo,
                     glm::vec2& hi)
{
    lo = points[static_cast<size_t>(tri.indices[0])] * s;
    hi = lo;
    for (int k = 1; k < 3; ++k) {
        const glm::vec2 c = points[static_cast<size_t>(tri.indices[k])] * s;
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
}

} // namespace

meshTriangleImageSelectCriteria::meshTriangleImageSelectCriteria(const std::string& imagePath)
{
    int w = 0;
    int h = 0;
    unsigned char* decoded = loadAppleImage(imagePath, w, h);
    if (!decoded) {
        return;
    }
    if (w < minTestedSide || h < minTestedSide) {
        const float f = static_cast<float>(minTestedSide) / static_cast<float>(std::min(w, h));
        int newW = 0;
        int newH = 0;
        float* enlarged =
            resampleFloatGrid(reinterpret_cast<const float*>(decoded), w, h, newW, newH, f);
        std::free(decoded);
        if (!enlarged) {
            return;
        }
        pixels = reinterpret_cast<unsigned char*>(enlarged);
        width = newW;
        height = newH;
        return;
    }
    pixels = decoded;
    width = w;
    height = h;
}

meshTriangleImageSelectCriteria::~meshTriangleImageSelectCriteria()
{
    std::free(pixels);
}

void meshTriangleImageSelectCriteria::setThresholds(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    thresholdR = r;
    thresholdG = g;
    thresholdB = b;
    thresholdA = a;
}

void meshTriangleImageSelectCriteria::setPixelMargin(float margin)
{
    pixelMargin = margin;
}

void meshTriangleImageSelectCriteria::selectTriangles(meshGrid& grid)
{
    if (!pixels || width <= 0 || height <= 0) {
        return;
    }
    const float gw = static_cast<float>(grid.getImageWidth());
    const float gh = static_cast<float>(grid.getImageHeight());
    glm::vec2 s(1.f, 1.f);
    if (gw != 0.f && gh != 0.f) {
        s = gw > gh ? glm::vec2(gh / gw, 1.f) : glm::vec2(1.f, gw / gh);
    }
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float m = pixelMargin;
    const auto& pts = grid.getPts();
    for (auto& tri : grid.getTris()) {
        if (tri.active || !grid.triCornersValid(tri)) {
            continue;
        }
        glm::vec2 lo, hi;
        scaledTriBounds(pts, tri, s, lo, hi);
        // Pixels outside the image read as 0 and never count, so the box is
        // clipped to the image first; y counts rows from the bottom.
        const int32_t x0 = roundClamped(((W - 1.f) - m) * lo.x, 0, width);
        const int32_t x1 = roundClamped(((W - 1.f) + m) * hi.x, -1, width - 1);
        const int32_t y0 = roundClamped(((H - 1.f) - m) * lo.y, 0, height);
        const int32_t y1 = roundClamped(((H - 1.f) + m) * hi.y, -1, height - 1);
        bool found = false;
        // rows outer, columns inner: the same pixels as column by column, read
        // in memory order; any counting pixel decides, so order cannot change the result
        for (int32_t y = y0; y <= y1 && !found; ++y) {
            const unsigned char* row = pixels + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
            for (int32_t x = x0; x <= x1; ++x) {
                const unsigned char* p = row + static_cast<size_t>(x) * 4;
                if (p[0] > thresholdR || p[1] > thresholdG || p[2] > thresholdB || p[3] > thresholdA) {
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            tri.active = true;
        }
    }
}

void meshTriangleImageSelectCriteria::clearPixelsOutsideTris(const std::vector<glm::vec2>& points,
                                                            const std::vector<meshGridTri>& triangles)
{
    if (!pixels || width <= 0 || height <= 0) {
        return;
    }
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const glm::vec2 s = W > H ? glm::vec2(H / W, 1.f) : glm::vec2(1.f, W / H);
    // Kept positions (x, y) with x in [0, W - 1] and y in [0, H]: the only ones
    // the clearing pass below looks up, as (x, H - i) for top row i.
    const size_t stride = static_cast<size_t>(width);
    std::vector<unsigned char> kept(stride * (static_cast<size_t>(height) + 1), 0);
    for (const auto& tri : triangles) {
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            valid = valid && tri.indices[k] >= 0 && static_cast<size_t>(tri.indices[k]) < points.size();
        }
        if (!valid) {
            continue;
        }
        glm::vec2 lo, hi;
        scaledTriBounds(points, tri, s, lo, hi);
        const double xa = std::max(0.0, std::floor(static_cast<double>(lo.x) * W));
        const double xb = std::min(static_cast<double>(width - 1), std::ceil(static_cast<double>(hi.x) * W));
        const double ya = std::max(0.0, std::floor(static_cast<double>(lo.y) * H));
        const double yb = std::min(static_cast<double>(height), std::ceil(static_cast<double>(hi.y) * H));
        for (int64_t y = static_cast<int64_t>(ya); y <= static_cast<int64_t>(yb); ++y) {
            for (int64_t x = static_cast<int64_t>(xa); x <= static_cast<int64_t>(xb); ++x) {
                kept[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = 1;
            }
        }
    }
    for (int32_t i = 0; i < height; ++i) {
        const size_t keptRow = static_cast<size_t>(height - i) * stride;
        unsigned char* row = pixels + static_cast<size_t>(i) * stride * 4;
        for (int32_t x = 0; x < width; ++x) {
            if (!kept[keptRow + static_cast<size_t>(x)]) {
                std::memset(row + static_cast<size_t>(x) * 4, 0, 4);
            }
        }
    }
}

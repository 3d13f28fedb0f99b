/*
 * Turns a polyline of n points into triangle-strip vertices and UVs. Side A is offset from the
 * line (along normals or straight up), side B is its mirror, a flat baseline or a second offset,
 * and writeStrip interleaves A then B for each point. Results go into thread-local buffers sized
 * for stripMaxVertices, so a caller fetches the buffers, builds, optionally fills colours and then
 * draws before the next build on that thread overwrites them. Fixed-function OpenGL helpers draw
 * from client memory with premultiplied-alpha blending, and small functors map quad coordinates to
 * positions or warped UVs.
 */
#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"

#include "EngineCore/animation/Spline_Object.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/render/textureObject.h"
#include "platform/gl/glHeaders.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace {

// Tangents shorter than this are left unnormalised, so repeated points give a short or zero normal
// instead of a division by zero.
constexpr float kTangentEpsilon = 1.1920929e-7f;

// The buffers of the calling thread, made on first use.
struct stripBuffers {
    // Room for stripMaxVertices vertices: 3 floats each for positions, 2 for UVs and 4 for RGBA
    // colours.
    std::vector<float> positions = std::vector<float>(stripMaxVertices * 3, 0.f);
    std::vector<float> uvs = std::vector<float>(stripMaxVertices * 2, 0.f);
    std::vector<float> colours = std::vector<float>(stripMaxVertices * 4, 0.f);
};

stripBuffers& threadStripBuffers()
{
    // Each thread gets its own set, so the returned pointers stay valid for that thread, and every
    // build on it reuses the same memory.
    thread_local stripBuffers buffers;
    return buffers;
}

// Side A and side B of one strip; on the stack, so building allocates nothing.
struct stripSides {
    float ax[stripMaxPoints];
    float ay[stripMaxPoints];
    float bx[stripMaxPoints];
    float by[stripMaxPoints];
};

// The point count a builder may use: 0 below 2, cut to the scratch size above it.
int usablePointCount(int n, const char* builder)
{
    // One point has no segment to take a direction from, so builders treat it like an empty strip
    // and report 0 vertices.
    if (n < 2)
        return 0;
    if (n > stripMaxPoints) {
        std::cout << builder << " - WARNING! A strip of " << n << " points is cut to " << stripMaxPoints << "."
                  << std::endl;
        return stripMaxPoints;
    }
    return n;
}

glm::vec2 polylineNormal(const float* xs, const float* ys, int n, int i)
{
    glm::vec2 t;
    // Endpoints use their single segment. Interior points add the two neighbouring segment
    // vectors: for (0,0),(1,0),(1,1) the middle tangent is (1,1), normalised to about
    // (0.707,0.707).
    if (i == 0)
        t = glm::vec2(xs[1] - xs[0], ys[1] - ys[0]);
    else if (i == n - 1)
        t = glm::vec2(xs[n - 1] - xs[n - 2], ys[n - 1] - ys[n - 2]);
    else
        t = glm::vec2(xs[i] - xs[i - 1], ys[i] - ys[i - 1]) + glm::vec2(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
    const float len = glm::length(t);
    if (len >= kTangentEpsilon)
        t /= len;
    return perpendicularVec2(t);
}

// Writes the interleaved vertices and UVs of both sides; 3D or 2D positions.
float writeStrip(const float* xs, const float* ys, int n, const stripSides& sides, float* positionOut, float* uvOut,
                 float z, bool threeD, const stripUVRect& uv, int& vertexCount, bool horizontalUV, bool lengthUV)
{
    const float length = lengthUV ? polylineLength(xs, ys, n) : 0.f;
    float run = 0.f;
    float* p = positionOut;
    float* u = uvOut;
    for (int i = 0; i < n; ++i) {
        *p++ = sides.ax[i];
        *p++ = sides.ay[i];
        if (threeD)
            *p++ = z;
        *p++ = sides.bx[i];
        *p++ = sides.by[i];
        if (threeD)
            *p++ = z;
        // t runs from 0 at the first point to 1 at the last, and UVs go from the end edge at t=0
        // toward the start edge at t=1. In horizontal mode side A takes startV and side B takes
        // endV.
        float t;
        if (lengthUV) {
            if (i > 0)
                run += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
            // A zero-length polyline maps every point to t=0 rather than dividing by zero.
            t = length > 0.f ? run / length : 0.f;
        } else {
            // Even spacing by index. n is at least 2 here, so n-1 is never zero.
            t = static_cast<float>(i) / static_cast<float>(n - 1);
        }
        if (horizontalUV) {
            const float along = uv.endU + (uv.startU - uv.endU) * t;
            *u++ = along;
            *u++ = uv.startV;
            *u++ = along;
            *u++ = uv.endV;
        } else {
            const float along = uv.endV + (uv.startV - uv.endV) * t;
            *u++ = uv.startU;
            *u++ = along;
            *u++ = uv.endU;
            *u++ = along;
        }
    }
    // Two vertices per point. The length is only returned when it was measured.
    vertexCount = 2 * n;
    return lengthUV ? length : 0.f;
}

void sideA(const float* xs, const float* ys, int n, const float* widths, bool vertical, stripSides& sides)
{
    if (vertical) {
        // Vertical mode moves points straight up in y by their width and ignores the line's
        // direction.
        for (int i = 0; i < n; ++i) {
            sides.ax[i] = xs[i];
            sides.ay[i] = ys[i] + widths[i];
        }
    } else {
        offsetPolylineByWidths(xs, ys, sides.ax, sides.ay, n, widths, 1.f);
    }
}

void setModelView(const glm::vec2& position, float angle)
{
    glMatrixMode(GL_MODELVIEW);
    // Pushes the model-view matrix; the caller must pop it after drawing.
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(position.x, position.y, 0.f);
    glRotatef(angle, 0.f, 0.f, 1.f);
}

void drawColourPrimitive(GLenum mode, int count, const float* vertices, const glm::vec2& position, float angle,
                         float alpha)
{
    if (count <= 0 || !vertices)
        return;
    // Program 0 and no bound array buffer make the pointers below read the caller's memory through
    // the fixed-function pipeline.
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Every channel equals alpha and the source factor is GL_ONE, so the colour is treated as
    // premultiplied.
    glColor4f(alpha, alpha, alpha, alpha);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setModelView(position, angle);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(mode, 0, count);
    glPopMatrix();
    // The arrays point at the caller's memory: none stays enabled after the draw.
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Program 0, the texture and the constant colour (or the colour array), the
// model-view matrix at the position and angle pushed; endFixedTextured undoes it.
void beginFixedTextured(const textureObject* texture, const float* colours, float alpha, const glm::vec2& position,
                        float angle)
{
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_TEXTURE_2D);
    // A null texture binds 0.
    glBindTexture(GL_TEXTURE_2D, texture ? texture->textureId : 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A colour array gives one RGBA per vertex, taking the place of the constant alpha colour.
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours);
    } else {
        glColor4f(alpha, alpha, alpha, alpha);
    }
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setModelView(position, angle);
}

void endFixedTextured(bool colourArray)
{
    // Matches the push in setModelView, then disables exactly what beginFixedTextured enabled.
    glPopMatrix();
    if (colourArray)
        glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

void drawTexturedPrimitive(GLenum mode, int count, const float* vertices, const float* colours, const float* uvs,
                           const textureObject* texture, const glm::vec2& position, float angle, float alpha)
{
    // Without UVs nothing is drawn, and state is left untouched.
    if (count <= 0 || !vertices || !uvs)
        return;
    beginFixedTextured(texture, colours, alpha, position, angle);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    glDrawArrays(mode, 0, count);
    endFixedTextured(colours != nullptr);
}

} // namespace

stripUVRect stripUVRectOf(const textureObject* texture)
{
    // A null texture yields a default-constructed rectangle.
    if (!texture)
        return {};
    return {texture->uMin, texture->uMax, texture->vMin, texture->vMax};
}

float* getStripPositionBuffer()
{
    return threadStripBuffers().positions.data();
}

float* getStripUVBuffer()
{
    return threadStripBuffers().uvs.data();
}

float* getStripColourBuffer()
{
    return threadStripBuffers().colours.data();
}

float* fillStripColours(int count, float r, float g, float b, float a)
{
    float* colours = getStripColourBuffer();
    // Asking for more colours than the buffer holds is clamped with a warning. The returned buffer
    // is shared with later calls on the same thread.
    if (count > stripMaxVertices) {
        std::cout << "fillStripColours() - WARNING! " << count << " colours asked, the strip buffers hold "
                  << stripMaxVertices << "." << std::endl;
        count = stripMaxVertices;
    }
    for (int i = 0; i < count; ++i) {
        colours[i * 4] = r;
        colours[i * 4 + 1] = g;
        colours[i * 4 + 2] = b;
        colours[i * 4 + 3] = a;
    }
    return colours;
}

float buildStrip(const float* xs, const float* ys, int n, const float* widths, float* positionOut, float* uvOut,
                 float z, const stripUVRect& uv, int& vertexCount, bool horizontalUV, bool lengthUV, bool vertical)
{
    // Reset first so that any early return reports no vertices.
    vertexCount = 0;
    n = usablePointCount(n, "buildStrip()");
    if (n == 0)
        return 0.f;
    stripSides sides;
    sideA(xs, ys, n, widths, vertical, sides);
    // Side B is side A reflected through each centre point, B = 2c - A.
    mirrorPolyline(sides.ax, sides.ay, xs, ys, sides.bx, sides.by, n);
    return writeStrip(xs, ys, n, sides, positionOut, uvOut, z, true, uv, vertexCount, horizontalUV, lengthUV);
}

float buildStripToBaseline(const float* xs, const float* ys, int n, const float* widths, float* positionOut,
                           float* uvOut, float z, float baselineY, const stripUVRect& uv, int& vertexCount,
                           bool horizontalUV, bool lengthUV, bool vertical)
{
    vertexCount = 0;
    n = usablePointCount(n, "buildStripToBaseline()");
    if (n == 0)
        return 0.f;
    stripSides sides;
    sideA(xs, ys, n, widths, vertical, sides);
    // Side B drops straight below side A onto the fixed y, so the strip fills the area between the
    // line and the baseline.
    for (int i = 0; i < n; ++i) {
        sides.bx[i] = sides.ax[i];
        sides.by[i] = baselineY;
    }
    return writeStrip(xs, ys, n, sides, positionOut, uvOut, z, true, uv, vertexCount, horizontalUV, lengthUV);
}

float buildStripTwoSided(const float* xs, const float* ys, int n, const float* widthsA, const float* widthsB,
                         float* positionOut, float z, const stripUVRect& uv, float* uvOut, int& vertexCount,
                         bool horizontalUV, bool lengthUV)
{
    vertexCount = 0;
    n = usablePointCount(n, "buildStripTwoSided()");
    if (n == 0)
        return 0.f;
    stripSides sides;
    // widthsA push one way along the normal and widthsB the other, so the two sides can have
    // different thicknesses.
    offsetPolylineByWidths(xs, ys, sides.ax, sides.ay, n, widthsA, 1.f);
    offsetPolylineByWidths(xs, ys, sides.bx, sides.by, n, widthsB, -1.f);
    return writeStrip(xs, ys, n, sides, positionOut, uvOut, z, true, uv, vertexCount, horizontalUV, lengthUV);
}

float buildStripConstWidth(const float* xs, const float* ys, int n, float* positionOut, float* uvOut, float width,
                           const stripUVRect& uv, bool horizontalUV, bool lengthUV, int& vertexCount)
{
    vertexCount = 0;
    n = usablePointCount(n, "buildStripConstWidth()");
    if (n == 0)
        return 0.f;
    stripSides sides;
    offsetPolyline(xs, ys, sides.ax, sides.ay, n, width);
    mirrorPolyline(sides.ax, sides.ay, xs, ys, sides.bx, sides.by, n);
    // Positions are written as 2 floats per vertex, so z is unused here.
    return writeStrip(xs, ys, n, sides, positionOut, uvOut, 0.f, false, uv, vertexCount, horizontalUV, lengthUV);
}

void offsetPolyline(const float* xs, const float* ys, float* outXs, float* outYs, int n, float width)
{
    // With fewer than 2 points the outputs are left unwritten.
    if (n < 2)
        return;
    for (int i = 0; i < n; ++i) {
        const glm::vec2 normal = polylineNormal(xs, ys, n, i);
        outXs[i] = xs[i] + width * normal.x;
        outYs[i] = ys[i] + width * normal.y;
    }
}

void offsetPolylineByWidths(const float* xs, const float* ys, float* outXs, float* outYs, int n, const float* widths,
                            float scale)
{
    if (n < 2)
        return;
    for (int i = 0; i < n; ++i) {
        const glm::vec2 normal = polylineNormal(xs, ys, n, i);
        outXs[i] = xs[i] + widths[i] * scale * normal.x;
        outYs[i] = ys[i] + widths[i] * scale * normal.y;
    }
}

void raisePolylineByWidths(const float* xs, const float* ys, float* outXs, float* outYs, int n, const float* widths,
                           float scale)
{
    // Unlike the normal-based offsets, this has no minimum point count and moves points straight
    // up in y.
    for (int i = 0; i < n; ++i) {
        outXs[i] = xs[i];
        outYs[i] = ys[i] + widths[i] * scale;
    }
}

void mirrorPolyline(const float* sideXs, const float* sideYs, const float* centreXs, const float* centreYs,
                    float* outXs, float* outYs, int n)
{
    for (int i = 0; i < n; ++i) {
        // Centre (1,1) with side (1,3) gives (1,-1).
        outXs[i] = 2.f * centreXs[i] - sideXs[i];
        outYs[i] = 2.f * centreYs[i] - sideYs[i];
    }
}

float polylineLength(const float* xs, const float* ys, int n)
{
    float length = 0.f;
    for (int i = 1; i < n; ++i)
        length += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
    return length;
}

float lookupPiecewiseLinear(const std::vector<glm::vec2>& points, float x)
{
    // Finds the first segment whose x-range contains x, so points are expected in ascending x. For
    // (0,0),(10,20), x=5 gives 10. An x outside every segment returns 0, and a zero-width segment
    // returns its first y.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::vec2& a = points[i];
        const glm::vec2& b = points[i + 1];
        if (a.x <= x && x <= b.x) {
            const float span = b.x - a.x;
            return span != 0.f ? a.y + (b.y - a.y) * (x - a.x) / span : a.y;
        }
    }
    return 0.f;
}

void resampleSpline(std::vector<glm::vec2>& out, const std::vector<glm::vec2>& controlPoints, int n)
{
    out.clear();
    // Non-positive n leaves out empty.
    if (n <= 0)
        return;
    std::vector<float> xs(controlPoints.size());
    std::vector<float> ys(controlPoints.size());
    for (size_t i = 0; i < controlPoints.size(); ++i) {
        xs[i] = controlPoints[i].x;
        ys[i] = controlPoints[i].y;
    }
    // The spline keeps its own working copy of the control points (600 floats
    // a side): on the heap, not the render thread's stack.
    auto spline = std::make_unique<Spline_Object>(xs.data(), ys.data(), static_cast<int>(xs.size()));
    out.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Samples are spread evenly in the spline parameter from 0 to 1; with n=1 only u=0 is
        // taken.
        const float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.f;
        spline->getPoint(out[static_cast<size_t>(i)].x, out[static_cast<size_t>(i)].y, u);
    }
}

std::vector<glm::vec2> jaggedPolyline(const std::vector<glm::vec2>& points, int maxLevel, int level, float roughness)
{
    std::vector<glm::vec2> result;
    // Fewer than two points come back unchanged.
    if (points.size() < 2)
        return points;
    for (size_t s = 0; s + 1 < points.size(); ++s) {
        const glm::vec2 a = points[s];
        const glm::vec2 b = points[s + 1];
        glm::vec2 m = (a + b) * 0.5f;
        // The midpoint moves in y by a random integer divided by 100, times the segment length and
        // roughness.
        m.y += (static_cast<float>(stdRandomRange(-100, 100)) / 100.f) * glm::length(b - a) * roughness;
        std::vector<glm::vec2> segment;
        // Recursion halves each segment until level+1 reaches maxLevel. With two points, maxLevel
        // 1 gives 3 points and maxLevel 2 gives 5.
        if (level + 1 < maxLevel) {
            segment = jaggedPolyline({a, m}, maxLevel, level + 1, roughness);
            const std::vector<glm::vec2> second = jaggedPolyline({m, b}, maxLevel, level + 1, roughness);
            segment.insert(segment.end(), second.begin() + 1, second.end());
        } else {
            segment = {a, m, b};
        }
        // Each later segment starts at the previous one's last point, so its first point is
        // skipped to avoid duplicates.
        result.insert(result.end(), result.empty() ? segment.begin() : segment.begin() + 1, segment.end());
    }
    return result;
}

void drawColourStrip(int count, const float* vertices, const glm::vec2& position, float angle, float alpha)
{
    drawColourPrimitive(GL_TRIANGLE_STRIP, count, vertices, position, angle, alpha);
}

void drawColourFan(int count, const float* vertices, const glm::vec2& position, float angle, float alpha)
{
    drawColourPrimitive(GL_TRIANGLE_FAN, count, vertices, position, angle, alpha);
}

void drawTexturedStrip(int count, const float* vertices, const float* colours, const float* uvs,
                       const textureObject* texture, const glm::vec2& position, float angle, float alpha)
{
    drawTexturedPrimitive(GL_TRIANGLE_STRIP, count, vertices, colours, uvs, texture, position, angle, alpha);
}

void drawTexturedFan(int count, const float* vertices, const float* colours, const float* uvs,
                     const textureObject* texture, const glm::vec2& position, float angle, float alpha)
{
    drawTexturedPrimitive(GL_TRIANGLE_FAN, count, vertices, colours, uvs, texture, position, angle, alpha);
}

void drawFlipQuad(const glm::vec2& position, const textureObject* texture, bool mirror, float width, float height,
                  float angle, float flipAngle, float alpha)
{
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    const float vertices[8] = {-w, -h, w, -h, -w, h, w, h};
    const stripUVRect uv = stripUVRectOf(texture);
    // The bottom corners take endV and the top corners take startV.
    const float uvs[8] = {uv.startU, uv.endV, uv.endU, uv.endV, uv.startU, uv.startV, uv.endU, uv.startV};
    beginFixedTextured(texture, nullptr, alpha, position, angle);
    glTranslatef(0.f, -h, 0.f);
    // The scale is flipAngle/90 + 1: 0 leaves the quad as is, -90 flattens it and -180 turns it
    // upside down. The surrounding translations keep the bottom edge y=-h fixed.
    glScalef(1.f, (flipAngle + 180.f) / 180.f * 2.f - 1.f, 1.f);
    glTranslatef(0.f, h, 0.f);
    if (mirror)
        glScalef(-1.f, 1.f, 1.f);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    endFixedTextured(false);
}

// ---- functors ----------------------------------------------------------------------

glm::vec2 setVertexStripFunctor::operator()(float x, float y)
{
    // Moves the origin from the corner to the centre of a width by height area.
    return {x - width / 2.f, y - height / 2.f};
}

glm::vec2 setWaveUVStripFunctor::operator()(float x, float y)
{
    // Normalised coordinates are displaced by a sine and a cosine of their offset from the centre
    // and of time. The factors mix how much each axis and time contribute.
    const double u = static_cast<double>(x / width);
    const double v = static_cast<double>(y / height);
    const double du = u - 0.5;
    const double dv = v - 0.5;
    const double t = time;
    return {static_cast<float>(u + amplitude.x * std::sin(ownFactorU * du + timeFactorU * t + crossFactorU * dv)),
            static_cast<float>(v + amplitude.y * std::cos(crossFactorV * du + timeFactorV * t + ownFactorV * dv))};
}

glm::vec2 setCircleWarpUVStripFunctor::operator()(float x, float y)
{
    // Points are rotated about the centre by an angle proportional to their radius minus 0.5, so
    // the ring at r=0.5 stays still while the inside and outside turn in opposite directions.
    const float a = x / width - 0.5f;
    const float b = y / height - 0.5f;
    const float r = std::sqrt(a * a + b * b);
    return rotateVec2(glm::vec2(a, b), time * strength * (r - 0.5f) * 2.f) + glm::vec2(0.5f, 0.5f);
}

glm::vec2 setCircleWaveWarpUVStripFunctor::operator()(float x, float y)
{
    const float u = x / width;
    const float v = y / height;
    // A non-positive amplitude returns the plain normalised UV.
    if (amplitude <= 0.f)
        return {u, v};
    glm::vec2 n(u - 0.5f, v - 0.5f);
    const float len = glm::length(n);
    if (len >= kTangentEpsilon)
        n /= len;
    const double c = n.x;
    // q is 1 for points with v below 0.5, which gives that half a faster-running phase than the
    // other.
    const double q = -n.y > 0.f ? 1.0 : 0.0;
    const double theta = (1.0 + c + q) * speedFactor * time + c * phaseFactor;
    return {static_cast<float>(u + amplitude * std::sin(theta)), static_cast<float>(v + amplitude * std::cos(theta))};
}

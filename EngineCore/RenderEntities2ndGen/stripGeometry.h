#pragma once
// Strips: thin textured ribbons along polylines, built as triangle strips
// (A(0), B(0), A(1), B(1), ...) from per-point widths. Holds the shared strip
// vertex buffers, the strip builders, small polyline routines, fixed-function
// drawing aids and the strip functors that map a grid position to a vertex
// position or a warped texture coordinate.
//
// The shared buffers hold stripMaxVertices vertices and belong to the calling
// thread: each render thread gets its own set, so views drawing on their own
// threads never share one. Their contents last until the thread's next build.

#include <glm/vec2.hpp>

#include <vector>

class textureObject;

// A strip has at most this many points (the builders' scratch arrays) ...
constexpr int stripMaxPoints = 600;
// ... and the shared buffers hold this many vertices.
constexpr int stripMaxVertices = 16000;

// Texture rectangle of a strip: (start U, end U, start V, end V).
struct stripUVRect {
    float startU = 0.f;
    float endU = 1.f;
    float startV = 0.f;
    float endV = 1.f;
};
stripUVRect stripUVRectOf(const textureObject* texture);

// 3, 2 and 4 floats a vertex, stripMaxVertices vertices each.
float* getStripPositionBuffer();
float* getStripUVBuffer();
float* getStripColourBuffer();
// Writes count colours from the start of the colour buffer and answers it. A
// count beyond the buffer is cut to stripMaxVertices, with a warning.
float* fillStripColours(int count, float r, float g, float b, float a);

// The builders write 2n vertices (positions x, y, z; UVs u, v) and answer the
// count in vertexCount. They need 2 to stripMaxPoints points: fewer build no
// vertex; more are cut to stripMaxPoints, with a warning. Default UVs run v
// from end V (first point) to start V (last point) with A at start U and B at
// end U; horizontalUV runs u the same way instead, A at start V, B at end V.
// lengthUV spaces the parameter by arc length instead of by point index.

// Side A is offset along the normals (up by the widths with vertical), side B
// mirrors it about the polyline. Answers the polyline length with lengthUV, else 0.
float buildStrip(const float* xs, const float* ys, int n, const float* widths, float* positionOut, float* uvOut,
                 float z, const stripUVRect& uv, int& vertexCount, bool horizontalUV, bool lengthUV, bool vertical);
// Side B is (A.x, baselineY) instead of the mirror.
float buildStripToBaseline(const float* xs, const float* ys, int n, const float* widths, float* positionOut,
                           float* uvOut, float z, float baselineY, const stripUVRect& uv, int& vertexCount,
                           bool horizontalUV, bool lengthUV, bool vertical);
// Side A offset by widthsA along the normals, side B by widthsB against them.
float buildStripTwoSided(const float* xs, const float* ys, int n, const float* widthsA, const float* widthsB,
                         float* positionOut, float z, const stripUVRect& uv, float* uvOut, int& vertexCount,
                         bool horizontalUV, bool lengthUV);
// One width; positions are 2D (A.x, A.y, B.x, B.y per point).
float buildStripConstWidth(const float* xs, const float* ys, int n, float* positionOut, float* uvOut, float width,
                           const stripUVRect& uv, bool horizontalUV, bool lengthUV, int& vertexCount);

// Normal i is the perpendicular (-t.y, t.x) of the tangent at i (end segments
// at the ends, the sum of both neighbouring segments inside), normalised unless
// shorter than float epsilon.
void offsetPolyline(const float* xs, const float* ys, float* outXs, float* outYs, int n, float width);
void offsetPolylineByWidths(const float* xs, const float* ys, float* outXs, float* outYs, int n, const float* widths,
                            float scale);
void raisePolylineByWidths(const float* xs, const float* ys, float* outXs, float* outYs, int n, const float* widths,
                           float scale);
// out = 2 centre - side
void mirrorPolyline(const float* sideXs, const float* sideYs, const float* centreXs, const float* centreYs,
                    float* outXs, float* outYs, int n);
// 0 for fewer than 2 points.
float polylineLength(const float* xs, const float* ys, int n);

// The first pair with x(i) <= x <= x(i+1) interpolated; 0 when none covers x.
float lookupPiecewiseLinear(const std::vector<glm::vec2>& points, float x);
// n points of the Bezier curve over the control points, evenly in its parameter.
void resampleSpline(std::vector<glm::vec2>& out, const std::vector<glm::vec2>& controlPoints, int n);
// Each segment split at its midpoint, raised by a random part of its length x
// roughness, recursively until maxLevel; shared points appear once.
std::vector<glm::vec2> jaggedPolyline(const std::vector<glm::vec2>& points, int maxLevel, int level,
                                      float roughness);

// Fixed-function drawing aids (compatibility context, program 0, client
// arrays; the angle is degrees about z). Premultiplied constant colour
// (alpha, alpha, alpha, alpha) unless colours are given.
void drawColourStrip(int count, const float* vertices, const glm::vec2& position, float angle, float alpha);
void drawColourFan(int count, const float* vertices, const glm::vec2& position, float angle, float alpha);
void drawTexturedStrip(int count, const float* vertices, const float* colours, const float* uvs,
                       const textureObject* texture, const glm::vec2& position, float angle, float alpha);
void drawTexturedFan(int count, const float* vertices, const float* colours, const float* uvs,
                     const textureObject* texture, const glm::vec2& position, float angle, float alpha);
// A card flipping about its bottom edge: edge-on at flipAngle -90, upside down at -180.
void drawFlipQuad(const glm::vec2& position, const textureObject* texture, bool mirror, float width, float height,
                  float angle, float flipAngle, float alpha);

// Maps a position (x, y) inside a strip grid of size (w, h).
class vertexStripFunctor {
public:
    virtual ~vertexStripFunctor() = default;
    virtual glm::vec2 operator()(float x, float y) = 0;
};

// The position centred on the strip.
class setVertexStripFunctor : public vertexStripFunctor {
public:
    setVertexStripFunctor(float w, float h) : width(w), height(h) {}
    glm::vec2 operator()(float x, float y) override;

    float width;
    float height;
};

// A texture coordinate rippled by two sines of time and position.
class setWaveUVStripFunctor : public vertexStripFunctor {
public:
    setWaveUVStripFunctor(float w, float h) : width(w), height(h) {}
    glm::vec2 operator()(float x, float y) override;

    float width;
    float height;
    // set by the owner before each use
    float time = 0.f;
    glm::vec2 amplitude{0.f, 0.f};
    float timeFactorU = 0.f;
    float timeFactorV = 0.f;
    float crossFactorU = 0.f;
    float crossFactorV = 0.f;
    float ownFactorU = 0.f;
    float ownFactorV = 0.f;
};

// A texture coordinate turned about the centre, more the further out it lies.
class setCircleWarpUVStripFunctor : public vertexStripFunctor {
public:
    setCircleWarpUVStripFunctor(float w, float h) : width(w), height(h) {}
    glm::vec2 operator()(float x, float y) override;

    float width;
    float height;
    float time = 0.f;
    float strength = 0.f;
};

// A texture coordinate pushed round a circle by a wave in its direction.
class setCircleWaveWarpUVStripFunctor : public setCircleWarpUVStripFunctor {
public:
    setCircleWaveWarpUVStripFunctor(float w, float h) : setCircleWarpUVStripFunctor(w, h) {}
    glm::vec2 operator()(float x, float y) override;

    float amplitude = 0.f;
    float phaseFactor = 0.f;
    float speedFactor = 0.f;
};

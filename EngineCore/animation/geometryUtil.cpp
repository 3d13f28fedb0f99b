/*
 * Provides the engine's 2D math: 3x3 transforms stored as nine floats with the translation in
 * elements 6 and 7, vector and angle helpers, random points drawn from the engine's shared
 * generator, bounds and polygon tests, a gift-wrapping convex hull, a box slide, a two-bone solver
 * and a damped point integrator. Points are row vectors placed on the left of a matrix, and
 * translate, scale and rotate each premultiply, so each new call acts on the point before the
 * transforms the matrix already held. The segment tests combine pointInPolygon with a convex clip
 * that takes the inside to lie left of each edge.
 */
#include "EngineCore/animation/geometryUtil.h"

#include "EngineCore/animation/engineUtil.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {
// Lengths below this are treated as zero when normalising.
constexpr float kEpsilon = 1.1920929e-7f;
}

// ---- 3x3 matrices -----------------------------------------------------------

void multiplyMat3(float* out, const float* a, const float* b)
{
    // The product goes to a temporary first, so out may be a or b; translateMat3 and its
    // neighbours pass m as both out and b.
    float r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i * 3 + j] = a[i * 3 + 0] * b[0 * 3 + j] + a[i * 3 + 1] * b[1 * 3 + j] + a[i * 3 + 2] * b[2 * 3 + j];
        }
    }
    std::memcpy(out, r, sizeof(r));
}

glm::vec2 transformPointMat3(const glm::vec2& p, const float* m)
{
    // The point is the row vector (x, y, 1) times m; m[2], m[5] and m[8] are never read.
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
}

void copyMat3(float* dst, const float* src)
{
    std::memcpy(dst, src, 9 * sizeof(float));
}

void setIdentityMat3(float* m)
{
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m, id, sizeof(id));
}

void translateMat3(float* m, float tx, float ty)
{
    float t[9];
    setIdentityMat3(t);
    t[6] = tx;
    t[7] = ty;
    // m = t * m: with row vectors the translation acts first, before what m already held.
    multiplyMat3(m, t, m);
}

void scaleMat3(float* m, float sx, float sy)
{
    float s[9];
    setIdentityMat3(s);
    s[0] = sx;
    s[4] = sy;
    multiplyMat3(m, s, m);
}

void rotateMat3Degrees(float* m, float degrees)
{
    // A zero angle returns early and leaves m bit-for-bit unchanged.
    if (degrees == 0.f) {
        return;
    }
    // The angle in radians, 2π * degrees / 360; the rows (c, s) and (-s, c) turn points the same
    // way as rotateVec2.
    float a = 6.2831855f / (360.f / degrees);
    float c = std::cos(a);
    float s = std::sin(a);
    const float r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    multiplyMat3(m, r, m);
}

// ---- Vectors and angles -----------------------------------------------------

glm::vec2 angleToUnitVector(float a)
{
    // Computed in double, then narrowed to float.
    double ad = a;
    return {static_cast<float>(std::cos(ad)), static_cast<float>(std::sin(ad))};
}

float vectorAngle(const glm::vec2& v)
{
    return std::atan2(v.y, v.x);
}

glm::vec2 rotateVec2(const glm::vec2& v, float a)
{
    float c = std::cos(a);
    float s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

glm::vec2 rotateVec2ByCosSin(const glm::vec2& v, float c, float s)
{
    // Same rotation as rotateVec2, for a caller that already holds the cosine and sine.
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

glm::vec2 rotateVec2RandomDegrees(const glm::vec2& v, int minDegrees, int maxDegrees)
{
    // One draw from the shared generator, in whole degrees from minDegrees up to but excluding
    // maxDegrees, or exactly minDegrees when maxDegrees <= minDegrees.
    return rotateVec2(v, static_cast<float>(randomRange(minDegrees, maxDegrees)) * 0.017453292f);
}

float degreesToRadians(float d)
{
    return d * 0.017453292f;
}

float radiansToDegrees(float r)
{
    return r * 57.29578f;
}

glm::vec2 perpendicularVec2(const glm::vec2& v)
{
    return {-v.y, v.x};
}

glm::vec2 flipVec2X(const glm::vec2& v)
{
    return {-v.x, v.y};
}

glm::vec2 scaleVec2(const glm::vec2& v, float s)
{
    return v * s;
}

float dotVec2(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.x + a.y * b.y;
}

float crossVec2(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

float vec2Length(const glm::vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

glm::vec2 clampVec2Length(const glm::vec2& v, float maxLength)
{
    float len = vec2Length(v);
    if (len > maxLength) {
        return v * (maxLength / len);
    }
    return v;
}

glm::vec2 scaleVec2Normalized(const glm::vec2& v, bool normalise, float s)
{
    glm::vec2 r = v;
    if (normalise) {
        float len = vec2Length(v);
        // Vectors shorter than kEpsilon are scaled as they are, never divided by a near-zero
        // length.
        if (len >= kEpsilon) {
            r = v / len;
        }
    }
    return r * s;
}

static glm::vec2 unitOrSame(const glm::vec2& dir)
{
    float len = vec2Length(dir);
    // A direction shorter than kEpsilon is used as it is, so a zero direction projects everything
    // to zero.
    return len < kEpsilon ? dir : dir / len;
}

glm::vec2 projectVec2(const glm::vec2& v, const glm::vec2& dir)
{
    glm::vec2 d = unitOrSame(dir);
    return dotVec2(v, d) * d;
}

float projectedLength(const glm::vec2& v, const glm::vec2& dir)
{
    return dotVec2(v, unitOrSame(dir));
}

glm::vec2 reflectVec2(const glm::vec2& a, const glm::vec2& b)
{
    // A true mirror of a about b only when b has unit length; a = (1, 1), b = (1, 0) gives (1,
    // -1).
    return 2.f * dotVec2(a, b) * b - a;
}

glm::vec2 midpointVec2(const glm::vec2& a, const glm::vec2& b)
{
    return (a + b) * 0.5f;
}

float lerpFloat(float a, float b, float t)
{
    // At t = 0 this gives a exactly; the form in lerpFloatRef gives b exactly at t = 1.
    return a + (b - a) * t;
}

float lerpFloatRef(const float& a, const float& b, const float& t)
{
    return (1.f - t) * a + t * b;
}

glm::vec2 lerpVec2(const glm::vec2& a, const glm::vec2& b, float t)
{
    return a + t * (b - a);
}

glm::vec2 mixVec2(const glm::vec2& a, const glm::vec2& b, float t)
{
    return (1.f - t) * a + t * b;
}

glm::vec2 toLocalFrame(const glm::vec2& origin, const glm::vec2& p, float a)
{
    glm::vec2 d = p - origin;
    float c = std::cos(a);
    float s = std::sin(a);
    // Rotates by -a, the inverse of fromLocalFrame: with origin (0, 0) and a = π/2, p = (0, 1)
    // maps to (1, 0), and fromLocalFrame maps (1, 0) back to (0, 1).
    return {d.x * c + d.y * s, -d.x * s + d.y * c};
}

glm::vec2 fromLocalFrame(const glm::vec2& p, const glm::vec2& origin, float a)
{
    return origin + rotateVec2(p, a);
}

void segmentMidAngleLength(const glm::vec2& a, const glm::vec2& b, glm::vec2& midpoint, float& angle, float& length)
{
    glm::vec2 d = b - a;
    midpoint = a + d * 0.5f;
    length = vec2Length(d);
    glm::vec2 u = d / length;
    angle = std::atan2(u.y, u.x);
}

float wrapAngleDegrees(float x)
{
    // -30 gives -30 - (-1) * 360 = 330; the check below adds 360 should rounding leave a negative.
    float r = x - std::floor(x / 360.f) * 360.f;
    if (r < 0.f) {
        r += 360.f;
    }
    return r;
}

int clampInt(int x, int lo, int hi)
{
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

float clampFloat(float x, float lo, float hi)
{
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

glm::vec2 clampVec2ToRect(const glm::vec2& p, const glm::vec2& minCorner, const glm::vec2& maxCorner)
{
    glm::vec2 r = p;
    if (r.x < minCorner.x) r.x = minCorner.x;
    if (r.y < minCorner.y) r.y = minCorner.y;
    if (p.x > maxCorner.x) r.x = maxCorner.x;
    if (p.y > maxCorner.y) r.y = maxCorner.y;
    return r;
}

float fastInverseSqrt(float x)
{
    int32_t i;
    // memcpy moves the float's bits to an integer and back without breaking aliasing rules; the
    // return line is one Newton step y(1.5 - 0.5xy²) that refines y towards 1/sqrt(x).
    std::memcpy(&i, &x, sizeof(i));
    i = 0x5F3759D5 - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof(y));
    return y * (1.5f - 0.5f * x * y * y);
}

// ---- Random points ----------------------------------------------------------

glm::vec2 randomPointInDisk(const glm::vec2& centre, int n, float radius)
{
    if (n <= 0) {
        return centre;
    }
    int r1 = nextRandom();
    // Two draws from the shared generator: the first picks a whole-degree angle from 0 to 359, the
    // second one of n rings. With n = 4 the distance is radius/4, radius/2, 3·radius/4 or radius,
    // so only n <= 0 returns the centre itself.
    float angle = degreesToRadians(static_cast<float>(r1 % 360));
    int r2 = nextRandom();
    float distance = static_cast<float>((r2 % n) + 1) / static_cast<float>(n) * radius;
    return centre + distance * glm::vec2(std::cos(angle), std::sin(angle));
}

// ---- Point sets, boxes and polygons -------------------------------------------

glm::vec2 averagePoint(const std::vector<glm::vec2>& points)
{
    glm::vec2 sum(0.f);
    for (const auto& p : points) {
        sum += p;
    }
    return sum / static_cast<float>(points.size());
}

std::pair<glm::vec2, glm::vec2> getPointsBounds(const std::vector<glm::vec2>& points)
{
    if (points.empty()) {
        return {glm::vec2(0.f), glm::vec2(0.f)};
    }
    glm::vec2 lo = points[0];
    glm::vec2 hi = points[0];
    for (const auto& p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    return {lo, hi};
}

rectRecord getPointsBoundsRect(const std::vector<glm::vec2>& points)
{
    auto b = getPointsBounds(points);
    return {b.first.x, b.first.y, b.second.x, b.second.y};
}

float polylineLength(const std::vector<glm::vec2>& points)
{
    float total = 0.f;
    // Fewer than two points give 0.
    for (size_t i = 1; i < points.size(); ++i) {
        total += vec2Length(points[i] - points[i - 1]);
    }
    return total;
}

bool circlesOverlap(const glm::vec2& c1, float r1, const glm::vec2& c2, float r2)
{
    glm::vec2 d = c1 - c2;
    // Squared distances avoid a square root; circles that just touch count as overlapping.
    return (r1 + r2) * (r1 + r2) >= dotVec2(d, d);
}

bool circleTouchesGridCells(int count, const glm::vec2& centre, float radius, const glm::vec2& boxCentre, float width,
                            float height)
{
    if (count <= 0 || width <= 0.f) {
        return false;
    }
    // Cells are squares of side width / count, count across and floor(height / side) rows, at
    // least one; width 10, count 5, height 7 gives side 2 and 3 rows. Each cell is tested as a
    // circle of radius side/2 around its centre.
    const float s = width / static_cast<float>(count);
    const int rows = std::max(1, static_cast<int>(std::floor(height / s)));
    const glm::vec2 lowerLeft = boxCentre - glm::vec2(width * 0.5f, height * 0.5f);
    const float reach = radius + s * 0.5f;
    for (int col = 0; col < count; ++col) {
        for (int row = 0; row < rows; ++row) {
            glm::vec2 cell = lowerLeft + glm::vec2((col + 0.5f) * s, (row + 0.5f) * s);
            glm::vec2 d = cell - centre;
            if (dotVec2(d, d) <= reach * reach) {
                return true;
            }
        }
    }
    return false;
}

bool rectsOverlap(const glm::vec2& min1, const glm::vec2& max1, const glm::vec2& min2, const glm::vec2& max2)
{
    // Edges that touch count as overlap, since only strict gaps return false.
    if (max1.x < min2.x || min1.x > max2.x || max1.y < min2.y || min1.y > max2.y) {
        return false;
    }
    return true;
}

bool rectInsideRect(const glm::vec2& min1, const glm::vec2& max1, const glm::vec2& min2, const glm::vec2& max2)
{
    auto strictlyInside = [&](const glm::vec2& p) {
        // Strict comparisons: a corner on the outer rectangle's edge is not inside.
        return p.x > min2.x && p.x < max2.x && p.y > min2.y && p.y < max2.y;
    };
    return strictlyInside(min1) && strictlyInside(max1);
}

bool rectsOverlapOrInside(const glm::vec2& min1, const glm::vec2& max1, const glm::vec2& min2, const glm::vec2& max2)
{
    return rectsOverlap(min1, max1, min2, max2) || rectInsideRect(min1, max1, min2, max2);
}

bool pointInRect(const glm::vec2& p, const glm::vec2& minCorner, const glm::vec2& maxCorner)
{
    return p.x >= minCorner.x && p.x <= maxCorner.x && p.y >= minCorner.y && p.y <= maxCorner.y;
}

bool pointInCenteredRect(const glm::vec2& p, const glm::vec2& centre, float width, float height)
{
    return std::fabs(p.x - centre.x) <= width * 0.5f && std::fabs(p.y - centre.y) <= height * 0.5f;
}

bool pointInPolygon(const glm::vec2& p, const std::vector<glm::vec2>& polygon)
{
    if (polygon.empty()) {
        return false;
    }
    auto box = getPointsBounds(polygon);
    // The bounding box rejects far points before the per-edge test.
    if (!pointInRect(p, box.first, box.second)) {
        return false;
    }
    for (const auto& v : polygon) {
        glm::vec2 d = v - p;
        // A point within about 0.001 of a vertex counts as inside, a case the crossing test alone
        // may not decide.
        if (dotVec2(d, d) <= 1.0000001e-6f) {
            return true;
        }
    }
    bool inside = false;
    size_t j = polygon.size() - 1;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec2& vi = polygon[i];
        const glm::vec2& vj = polygon[j];
        // Even-odd test along a ray towards +x; the first clause requires vi.y and vj.y to differ,
        // so the division never divides by zero.
        if ((p.y < vi.y) != (p.y < vj.y) && p.x < (p.y - vi.y) * (vj.x - vi.x) / (vj.y - vi.y) + vi.x) {
            inside = !inside;
        }
        j = i;
    }
    return inside;
}

bool clipSegmentToPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& a, const glm::vec2& b)
{
    if (polygon.empty()) {
        return false;
    }
    // The segment is a + t(b - a) for t in [tStart, tEnd]; each edge e→v cuts this interval at its
    // line, with the inside taken as the side left of the edge, so the polygon is treated as
    // convex and counterclockwise with y up.
    float tStart = 0.f;
    float tEnd = 1.f;
    const glm::vec2 dir = b - a;
    size_t prev = polygon.size() - 1;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec2& e = polygon[prev];
        const glm::vec2& v = polygon[i];
        prev = i;
        glm::vec2 n(v.y - e.y, -(v.x - e.x));
        float num = dotVec2(n, e - a);
        float den = dotVec2(n, dir);
        // A segment parallel to the edge's line never crosses it: it is kept when on the inside
        // (num >= 0) and rejected otherwise.
        if (std::fabs(den) < 1e-8f) {
            if (num < 0.f) {
                return false;
            }
            continue;
        }
        float t = num / den;
        // Moving against the normal enters the inside and raises tStart; moving along it leaves
        // and lowers tEnd; once the interval empties there is no overlap.
        if (den < 0.f) {
            if (t > tEnd) return false;
            tStart = std::max(tStart, t);
        } else {
            if (t < tStart) return false;
            tEnd = std::min(tEnd, t);
        }
    }
    return true;
}

bool segmentIntersectsPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& a, const glm::vec2& b)
{
    // The endpoint tests catch a segment lying wholly inside, which the clip alone would also need
    // to settle.
    if (pointInPolygon(a, polygon) || pointInPolygon(b, polygon)) {
        return true;
    }
    return clipSegmentToPolygon(polygon, a, b);
}

bool segmentIntersectsPointsBounds(const std::vector<glm::vec2>& points, const glm::vec2& a, const glm::vec2& b)
{
    auto box = getPointsBounds(points);
    // Corners go min, (max.x, min.y), max, (min.x, max.y), counterclockwise with y up, matching
    // the inside-left rule of clipSegmentToPolygon.
    std::vector<glm::vec2> poly = {box.first, {box.second.x, box.first.y}, box.second, {box.first.x, box.second.y}};
    return segmentIntersectsPolygon(poly, a, b);
}

std::vector<glm::vec2> convexHull(const std::vector<glm::vec2>& points)
{
    std::vector<glm::vec2> hull;
    if (points.empty()) {
        return hull;
    }
    size_t startIdx = 0;
    // Starts from the point with the smallest x, the first such on ties, which lies on the hull.
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].x < points[startIdx].x) {
            startIdx = i;
        }
    }
    const glm::vec2 first = points[startIdx];
    hull.push_back(first);
    glm::vec2 p = first;
    // A hull never has more vertices than there are points; the bound also
    // guards against rounding that would keep the walk from closing.
    for (size_t guard = 0; guard < points.size(); ++guard) {
        glm::vec2 q = p;
        for (const auto& r : points) {
            // c < 0 means r lies right of p→q, so q turns to r; after the pass every point is on
            // or left of p→q, which gives a counterclockwise hull with y up. Among collinear
            // points the farthest wins, so points inside an edge are skipped.
            float c = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            if (c < 0.f) {
                q = r;
            } else if (c == 0.f && vec2Length(r - p) > vec2Length(q - p)) {
                q = r;
            }
        }
        // The walk closes when it returns within 0.001 of the start; a single input point gives a
        // one-vertex hull.
        if (std::fabs(q.x - first.x) < 0.001f && std::fabs(q.y - first.y) < 0.001f) {
            break;
        }
        hull.push_back(q);
        p = q;
    }
    return hull;
}

glm::vec2 slideBoxClear(glm::vec2 startCorner, const glm::vec2& endCorner,
                        const std::vector<std::pair<glm::vec2, glm::vec2>>& boxes, float factor)
{
    // A factor that is not a positive finite number falls back to 1, a single step across the
    // whole distance.
    if (!(factor > 0.f) || !std::isfinite(factor)) {
        factor = 1.f;
    }
    // Equal steps of a fraction of the box's size; a step that cannot make
    // progress ends the slide.
    const glm::vec2 step = (endCorner - startCorner) / std::max(1.f, factor);
    // Only a slide towards larger x is handled; otherwise startCorner comes back unchanged.
    if (!(step.x > 0.f)) {
        return startCorner;
    }
    while (endCorner.x > startCorner.x) {
        // startCorner moves while endCorner stays, so the tested box shrinks each step; start (0,
        // 0), end (8, 2) and factor 4 give steps of (2, 0.5).
        glm::vec2 lo(std::min(startCorner.x, endCorner.x), std::min(startCorner.y, endCorner.y));
        glm::vec2 hi(std::max(startCorner.x, endCorner.x), std::max(startCorner.y, endCorner.y));
        bool hit = false;
        for (const auto& box : boxes) {
            if (rectsOverlap(lo, hi, box.first, box.second)) {
                hit = true;
                break;
            }
        }
        // The first clear position is returned; if the box reaches endCorner still blocked, the
        // last position is returned.
        if (!hit) {
            return startCorner;
        }
        glm::vec2 next = startCorner + glm::vec2(step.x, step.y);
        if (!(next.x > startCorner.x)) {
            break;
        }
        startCorner = next;
    }
    return startCorner;
}

// ---- Solvers and simulation ---------------------------------------------------

bool solveTwoBoneIK(float& angle1, float& angle2, bool bendPositive, const glm::vec2& target, float l1, float l2)
{
    const float tx = target.x;
    const float ty = target.y;
    const float d2 = tx * tx + ty * ty;
    const float k = 2.f * l1 * l2;
    float c, s;
    bool outOfReach;
    if (k > 1e-4f) {
        // Law of cosines: c is the cosine of the second joint's angle. With l1 = l2 = 1 and target
        // (3, 0), c = (9 - 2) / 2 = 3.5, out of reach; clamped to 1, the chain points straight at
        // the target and false is returned.
        c = (d2 - l1 * l1 - l2 * l2) / k;
        outOfReach = c > 1.f || c < -1.f;
        c = clampFloat(c, -1.f, 1.f);
        angle2 = std::acos(c);
        if (!bendPositive) {
            angle2 = -angle2;
        }
        s = std::sin(angle2);
    } else {
        // A bone of near-zero length: the chain is treated as straight, and the target counts as
        // reachable only at distance l1 + l2, within 1e-4 on the squared distance.
        angle2 = 0.f;
        c = 1.f;
        s = 0.f;
        float reach = (l1 + l2) * (l1 + l2);
        outOfReach = d2 < reach - 1e-4f || d2 > reach + 1e-4f;
    }
    // The direction to the target minus the angle the bent second bone adds at the first joint;
    // for l1 = l2 = 1 and target (2, 0), c = 1 and s = 0 give angle1 = 0.
    angle1 = std::atan2((c * l2 + l1) * ty - s * l2 * tx, s * l2 * ty + (c * l2 + l1) * tx);
    return !outOfReach;
}

void simPoint::update(float dt)
{
    // Damping scales velocity once per call whatever dt is; then speed is capped at maxSpeed
    // keeping its direction, and position moves with the new velocity, not the old.
    velocity = velocity * damping + acceleration * dt;
    float speed = vec2Length(velocity);
    if (speed > maxSpeed) {
        velocity = velocity * (maxSpeed / speed);
    }
    position = position + velocity * dt;
}

/*
 * Standalone geometry helpers that share no state. They give mean-value coordinates of a 2D point
 * against a closed polygon, and barycentric weights with an inside test for 2D triangles. They
 * also give the distance from a 3D point to a filled triangle, a frame built on a triangle, and
 * small circle and radius-picking helpers. Weights from genMeanValueCoords feed interpolatePt,
 * which rebuilds a point from the same polygon or a moved copy of it. projectToTriangleFrame pairs
 * with ptFromTriangleFrame the same way: the frame and coordinates one returns rebuild the point
 * in the other.
 */
#include "EngineCore/Utilities/MeshCoords.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MeshCoords {

namespace {

// ten times the smallest normal single-precision value
constexpr float kVertexEps = 1.1754944e-37f;

// Projects p onto the line through a and b and clamps the parameter t to [0, 1], so the foot stays
// on the segment; a zero-length segment gives t = 0, the distance to a. Example: a = (0,0,0), b =
// (2,0,0), p = (3,1,0) gives t = 6/4 = 1.5, clamped to 1, foot b, distance 1.
float segmentDistance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    float t = len2 > 0.f ? glm::dot(p - a, ab) / len2 : 0.f;
    t = std::min(1.f, std::max(0.f, t));
    return glm::length(p - (a + t * ab));
}

} // namespace

// Works on s_i = p_i - x. It first scans for the cases that end early (x on a point, or strictly
// inside an edge), then checks that the cage has area. It then forms tan(alpha_i / 2) for the
// angle each edge subtends at x and sets w_i = 2 (tan(alpha_{i-1} / 2) + tan(alpha_i / 2)) / r_i,
// normalised.
bool genMeanValueCoords(const std::vector<glm::vec2>& polygon, const glm::vec2& x, std::vector<float>& weights)
{
    const size_t n = polygon.size();
    // Reset before any return, so every exit leaves exactly n weights, non-zero only where set
    // below.
    weights.assign(n, 0.f);
    if (n == 0) {
        std::printf("ERROR! genMeanValueCoords() - the cage has no points!\n");
        return false;
    }

    std::vector<glm::vec2> s(n);
    for (size_t i = 0; i < n; ++i) {
        s[i] = polygon[i] - x;
    }

    std::vector<float> r(n), area(n), dots(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        r[i] = glm::length(s[i]);
        // x sits on p_i: the coordinates are 1 there and 0 elsewhere, returned before later edges
        // are examined.
        if (r[i] <= kVertexEps) {
            weights[i] = 1.f;
            return true;
        }
        // Half the cross product: the signed area of triangle (x, p_i, p_j), positive when p_i to
        // p_j turns counter-clockwise around x.
        area[i] = (s[i].x * s[j].y - s[i].y * s[j].x) / 2.f;
        dots[i] = glm::dot(s[i], s[j]);
        if (dots[i] < 0.f && area[i] == 0.f) {
            // x lies on the edge from p_i to p_j, strictly between its ends (the
            // negative dot product rules out coinciding ends).
            const double dl = glm::length(polygon[j] - polygon[i]);
            // An edge too short to divide by gives all of the weight to p_i.
            if (!(dl > kVertexEps)) {
                weights[i] = 1.f;
                return true;
            }
            // mu is the fraction of the edge from p_i to x; p_i = (0,0), p_j = (4,0), x = (1,0)
            // gives mu = 0.25, weights 0.75 at p_i and 0.25 at p_j. The clamp absorbs rounding.
            double mu = static_cast<double>(glm::length(x - polygon[i])) / dl;
            mu = std::min(1.0, std::max(0.0, mu));
            weights[i] = static_cast<float>(1.0 - mu);
            weights[j] = static_cast<float>(mu);
            return true;
        }
    }

    // The tangents below divide by the triangle areas; a cage with no area of
    // its own leaves nothing to interpolate from.
    double twiceArea = 0.0;
    // Shoelace sum over the cage itself (twice its signed area) plus its longest edge, so the area
    // test below scales with the cage's size.
    float extent = 0.f;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2& a = polygon[i];
        const glm::vec2& b = polygon[(i + 1) % n];
        twiceArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        extent = std::max(extent, glm::length(b - a));
    }
    // Relative threshold: a cage whose longest edge is 1000 needs |twice area| above 1e-6. Fewer
    // than three points always fail.
    if (n < 3 || !(std::fabs(twiceArea) > 1e-12 * static_cast<double>(extent) * extent)) {
        std::printf("ERROR! genMeanValueCoords() - degenerate cage: its %zu points enclose no area!\n", n);
        weights.assign(n, 0.f);
        return false;
    }

    // t[i] is tan(alpha_i / 2) for the angle alpha_i between s_i and s_j, from (1 - cos) / sin =
    // (r_i r_j - s_i . s_j) / (s_i x s_j), and the cross product is twice area[i].
    std::vector<float> t(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // A zero area with a non-negative dot product: x is on the line through
        // the edge but outside it; the half angle is 0 and so is its tangent.
        t[i] = area[i] == 0.f ? 0.f : (r[i] * r[j] - dots[i]) / (2.f * area[i]);
    }

    float sum = 0.f;
    for (size_t i = 0; i < n; ++i) {
        const size_t prev = (i + n - 1) % n;
        // Unit square (0,0), (1,0), (1,1), (0,1) with x at its centre: each dot is 0 and each area
        // is 0.25, so each t is 1 (tan 45 degrees). Each weight is 2 * 2 / 0.707 = 5.66, and each
        // is 0.25 after normalising.
        weights[i] = 2.f * (t[prev] + t[i]) / r[i];
        sum += weights[i];
    }
    // A zero sum leaves the raw weights as they are instead of dividing by zero.
    if (sum != 0.f) {
        for (float& w : weights) {
            w /= sum;
        }
    }
    return true;
}

// Entries past the shorter list are ignored; mean-value weights from genMeanValueCoords over the
// same polygon rebuild x.
glm::vec2 interpolatePt(const std::vector<glm::vec2>& points, const std::vector<float>& weights)
{
    glm::vec2 out(0.f);
    const size_t n = std::min(points.size(), weights.size());
    for (size_t i = 0; i < n; ++i) {
        out += weights[i] * points[i];
    }
    return out;
}

// Solves p - a = wb (b - a) + wc (c - a) by Cramer's rule on the 2x2 dot-product system; wa takes
// the rest so the three sum to 1. For a = (0,0), b = (1,0), c = (0,1), p = (0.25,0.5): d00 = 1,
// d01 = 0, d11 = 1, d02 = 0.25, d12 = 0.5, so wb = 0.25, wc = 0.5, wa = 0.25.
void computeBarycentric(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& p, float& wa,
                        float& wb, float& wc)
{
    const glm::vec2 e0 = b - a, e1 = c - a, e2 = p - a;
    const float d00 = glm::dot(e0, e0);
    const float d01 = glm::dot(e0, e1);
    const float d11 = glm::dot(e1, e1);
    const float d02 = glm::dot(e0, e2);
    const float d12 = glm::dot(e1, e2);
    const float denom = d00 * d11 - d01 * d01;
    wb = (d11 * d02 - d01 * d12) / denom;
    wc = (d00 * d12 - d01 * d02) / denom;
    wa = 1.f - wb - wc;
}

bool isPtInTriangle(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& p)
{
    float wa, wb, wc;
    computeBarycentric(a, b, c, p, wa, wb, wc);
    // wb + wc <= 1 is the same as wa >= 0, so all three weights must be non-negative.
    return wc >= 0.f && wb >= 0.f && wb + wc <= 1.f;
}

// Minimises |v0 + s e0 + t e1 - point|^2 = a s^2 + 2b st + c t^2 + 2d s + 2e t + f over s, t >= 0
// with s + t <= 1. Outside region 0 the minimum lies on an edge or a vertex, and the region
// decides which ones are tested.
float ptTriangleDistance(const glm::vec3& point, const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2)
{
    // Closest point over the triangle's parameter plane s, t (origin v0, axes
    // v1 - v0 and v2 - v0), classified into the seven regions around it.
    const glm::vec3 e0 = v1 - v0, e1 = v2 - v0, d0 = v0 - point;
    const float a = glm::dot(e0, e0), b = glm::dot(e0, e1), c = glm::dot(e1, e1);
    const float d = glm::dot(e0, d0), e = glm::dot(e1, d0), f = glm::dot(d0, d0);
    const float det = a * c - b * b;
    if (!(det > 0.f)) {
        // No area: the nearest point lies on one of the sides.
        return std::min(segmentDistance(point, v0, v1),
                        std::min(segmentDistance(point, v1, v2), segmentDistance(point, v2, v0)));
    }
    // Unscaled solution of the normal equations; the tests below compare s, t and s + t with 0 and
    // det rather than dividing first.
    float s = b * e - c * d;
    float t = b * d - a * e;
    float sqr;
    // Evaluates the quadratic above, the squared distance, at a parameter pair.
    auto inside = [&](float ss, float tt) { return ss * (a * ss + b * tt + 2.f * d) + tt * (b * ss + c * tt + 2.f * e) + f; };

    if (s + t <= det) {
        if (s < 0.f) {
            if (t < 0.f) { // region 4
                if (d < 0.f) {
                    // Along the edge t = 0 the minimum is at s = -d / a, clamped to s = 1 (value a
                    // + 2d + f) when -d >= a.
                    sqr = -d >= a ? a + 2.f * d + f : d * (-d / a) + f;
                } else if (e >= 0.f) {
                    sqr = f;
                } else {
                    sqr = -e >= c ? c + 2.f * e + f : e * (-e / c) + f;
                }
            } else { // region 3
                if (e >= 0.f) {
                    sqr = f;
                } else {
                    sqr = -e >= c ? c + 2.f * e + f : e * (-e / c) + f;
                }
            }
        } else if (t < 0.f) { // region 5
            if (d >= 0.f) {
                sqr = f;
            } else {
                sqr = -d >= a ? a + 2.f * d + f : d * (-d / a) + f;
            }
        } else { // region 0
            const float inv = 1.f / det;
            s *= inv;
            t *= inv;
            sqr = inside(s, t);
        }
    } else if (s < 0.f) { // region 2
        // Beyond the corner v2: the slope along edge v1-v2 (tmp1 - tmp0) decides between that edge
        // and the edge s = 0.
        const float tmp0 = b + d, tmp1 = c + e;
        if (tmp1 > tmp0) {
            const float numer = tmp1 - tmp0, denom = a - 2.f * b + c;
            if (numer >= denom) {
                sqr = a + 2.f * d + f;
            } else {
                s = numer / denom;
                sqr = inside(s, 1.f - s);
            }
        } else if (tmp1 <= 0.f) {
            sqr = c + 2.f * e + f;
        } else if (e >= 0.f) {
            sqr = f;
        } else {
            sqr = e * (-e / c) + f;
        }
    } else if (t < 0.f) { // region 6
        const float tmp0 = b + e, tmp1 = a + d;
        if (tmp1 > tmp0) {
            const float numer = tmp1 - tmp0, denom = a - 2.f * b + c;
            if (numer >= denom) {
                sqr = c + 2.f * e + f;
            } else {
                t = numer / denom;
                sqr = inside(1.f - t, t);
            }
        } else if (tmp1 <= 0.f) {
            sqr = a + 2.f * d + f;
        } else if (d >= 0.f) {
            sqr = f;
        } else {
            sqr = d * (-d / a) + f;
        }
    } else { // region 1
        // Along the edge s + t = 1 the minimum is at s = numer / denom, clamped to v2 when numer
        // <= 0 and to v1 when numer >= denom.
        const float numer = c + e - b - d;
        if (numer <= 0.f) {
            sqr = c + 2.f * e + f;
        } else {
            const float denom = a - 2.f * b + c;
            if (numer >= denom) {
                sqr = a + 2.f * d + f;
            } else {
                s = numer / denom;
                sqr = inside(s, 1.f - s);
            }
        }
    }
    // Rounding can leave the quadratic slightly negative; the clamp keeps sqrt real.
    return std::sqrt(std::max(0.f, sqr));
}

void computeTriangleFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, glm::vec3& axis,
                          glm::vec3& normal, glm::vec3& binormal)
{
    // For a triangle with area all three vectors are unit and mutually perpendicular: normal off
    // the plane, binormal in the plane across axis.
    axis = glm::normalize(b - a);
    normal = glm::normalize(glm::cross(axis, c - a));
    binormal = glm::cross(axis, normal);
}

void projectToTriangleFrame(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                            float& u, float& v, float& w, glm::vec3& axis, glm::vec3& normal, glm::vec3& binormal)
{
    computeTriangleFrame(a, b, c, axis, normal, binormal);
    const glm::vec3 d = point - a;
    // Dot products with the frame axes; ptFromTriangleFrame with origin a rebuilds the point from
    // u, v, w.
    u = glm::dot(d, axis);
    v = glm::dot(d, normal);
    w = glm::dot(d, binormal);
}

glm::vec3 ptFromTriangleFrame(const glm::vec3& axis, const glm::vec3& normal, const glm::vec3& binormal,
                              const glm::vec3& origin, float u, float v, float w)
{
    return origin + u * axis + v * normal + w * binormal;
}

glm::vec3 triangleCircle(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2)
{
    const glm::vec2 centre = (p0 + p1 + p2) / 3.f;
    // p0 = (0,0), p1 = (3,0), p2 = (0,6) gives centre (1,2) and radius 3, packed as (3, 1, 2).
    return {glm::length(p2 - p0) * 0.5f, centre.x, centre.y};
}

float circleDistance(const glm::vec2& point, const glm::vec3& circle)
{
    // Radius comes from x and the centre from y, z, matching triangleCircle's packing.
    return glm::length(point - glm::vec2(circle.y, circle.z)) - circle.x;
}

// Linear scan in list order, so among several points in range the lowest index wins; the distance
// test is inclusive.
int32_t findPtWithinRadius(const glm::vec2& point, const std::vector<glm::vec2>& points, float radius)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (glm::length(points[i] - point) <= radius) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace MeshCoords

// Moller's triangle-triangle intersection test in its form without
// divisions: each triangle's interval on the line where the two planes meet
// is kept as a fraction and compared by cross multiplication.

#include "EngineCore/RenderEntities2ndGen/meshTriangles.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Signed plane distances below this count as 0 (the point lies on the plane).
constexpr float kPlaneEpsilon = 4.37114e-5f;

float snapToPlane(float d)
{
    return std::fabs(d) < kPlaneEpsilon ? 0.f : d;
}

// The two axes a coplanar pair is projected onto: the ones other than the
// largest component of the plane normal.
struct projection {
    int i0;
    int i1;
};

projection projectionAxes(const glm::vec3& n)
{
    const glm::vec3 a = glm::abs(n);
    if (a.x > a.y)
        return a.x > a.z ? projection{1, 2} : projection{0, 1};
    return a.z > a.y ? projection{0, 1} : projection{0, 2};
}

// Segment v0-v1 (direction ax, ay) against the segment u0-u1, in product form.
bool edgeEdgeTest(const projection& axes, float ax, float ay, const glm::vec3& v0, const glm::vec3& u0,
                  const glm::vec3& u1)
{
    const int i0 = axes.i0;
    const int i1 = axes.i1;
    const float bx = u0[i0] - u1[i0];
    const float by = u0[i1] - u1[i1];
    const float cx = v0[i0] - u0[i0];
    const float cy = v0[i1] - u0[i1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0.f && d >= 0.f && d <= f) || (f < 0.f && d <= 0.f && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0.f)
            return e >= 0.f && e <= f;
        return e <= 0.f && e >= f;
    }
    return false;
}

bool edgeAgainstTriangleEdges(const projection& axes, const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& u0,
                              const glm::vec3& u1, const glm::vec3& u2)
{
    const float ax = v1[axes.i0] - v0[axes.i0];
    const float ay = v1[axes.i1] - v0[axes.i1];
    return edgeEdgeTest(axes, ax, ay, v0, u0, u1) || edgeEdgeTest(axes, ax, ay, v0, u1, u2) ||
           edgeEdgeTest(axes, ax, ay, v0, u2, u0);
}

bool pointInTriangle(const projection& axes, const glm::vec3& v, const glm::vec3& u0, const glm::vec3& u1,
                     const glm::vec3& u2)
{
    const int i0 = axes.i0;
    const int i1 = axes.i1;
    auto side = [&](const glm::vec3& a, const glm::vec3& b) {
        const float ea = b[i1] - a[i1];
        const float eb = -(b[i0] - a[i0]);
        const float ec = -ea * a[i0] - eb * a[i1];
        return ea * v[i0] + eb * v[i1] + ec;
    };
    const float d0 = side(u0, u1);
    const float d1 = side(u1, u2);
    const float d2 = side(u2, u0);
    return d0 * d1 > 0.f && d0 * d2 > 0.f;
}

bool coplanarTriangleTriangle(const glm::vec3& n, const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2,
                              const glm::vec3& u0, const glm::vec3& u1, const glm::vec3& u2)
{
    const projection axes = projectionAxes(n);
    if (edgeAgainstTriangleEdges(axes, v0, v1, u0, u1, u2) || edgeAgainstTriangleEdges(axes, v1, v2, u0, u1, u2) ||
        edgeAgainstTriangleEdges(axes, v2, v0, u0, u1, u2))
        return true;
    return pointInTriangle(axes, v0, u0, u1, u2) || pointInTriangle(axes, u0, v0, v1, v2);
}

// One triangle's interval on the intersection line as a + b / x0 .. a + c / x1
// (kept as the five numbers). False when every distance is 0: the triangles
// are coplanar.
struct interval {
    float a, b, c, x0, x1;
};

bool computeInterval(float vv0, float vv1, float vv2, float d0, float d1, float d2, float d0d1, float d0d2,
                     interval& out)
{
    if (d0d1 > 0.f)
        out = {vv2, (vv0 - vv2) * d2, (vv1 - vv2) * d2, d2 - d0, d2 - d1};
    else if (d0d2 > 0.f)
        out = {vv1, (vv0 - vv1) * d1, (vv2 - vv1) * d1, d1 - d0, d1 - d2};
    else if (d1 * d2 > 0.f || d0 != 0.f)
        out = {vv0, (vv1 - vv0) * d0, (vv2 - vv0) * d0, d0 - d1, d0 - d2};
    else if (d1 != 0.f)
        out = {vv1, (vv0 - vv1) * d1, (vv2 - vv1) * d1, d1 - d0, d1 - d2};
    else if (d2 != 0.f)
        out = {vv2, (vv0 - vv2) * d2, (vv1 - vv2) * d2, d2 - d0, d2 - d1};
    else
        return false;
    return true;
}

} // namespace

bool triangleTriangleIntersect(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& q0,
                               const glm::vec3& q1, const glm::vec3& q2)
{
    const glm::vec3 n1 = glm::cross(p1 - p0, p2 - p0);
    const float d1 = -glm::dot(n1, p0);
    const float du0 = snapToPlane(glm::dot(n1, q0) + d1);
    const float du1 = snapToPlane(glm::dot(n1, q1) + d1);
    const float du2 = snapToPlane(glm::dot(n1, q2) + d1);
    const float du0du1 = du0 * du1;
    const float du0du2 = du0 * du2;
    if (du0du1 > 0.f && du0du2 > 0.f)
        return false;

    const glm::vec3 n2 = glm::cross(q1 - q0, q2 - q0);
    const float d2 = -glm::dot(n2, q0);
    const float dv0 = snapToPlane(glm::dot(n2, p0) + d2);
    const float dv1 = snapToPlane(glm::dot(n2, p1) + d2);
    const float dv2 = snapToPlane(glm::dot(n2, p2) + d2);
    const float dv0dv1 = dv0 * dv1;
    const float dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0.f && dv0dv2 > 0.f)
        return false;

    const glm::vec3 direction = glm::abs(glm::cross(n1, n2));
    int index = 0;
    if (direction.y > direction[index])
        index = 1;
    if (direction.z > direction[index])
        index = 2;

    interval first;
    interval second;
    if (!computeInterval(p0[index], p1[index], p2[index], dv0, dv1, dv2, dv0dv1, dv0dv2, first) ||
        !computeInterval(q0[index], q1[index], q2[index], du0, du1, du2, du0du1, du0du2, second))
        return coplanarTriangleTriangle(n1, p0, p1, p2, q0, q1, q2);

    const float xx = first.x0 * first.x1;
    const float yy = second.x0 * second.x1;
    const float xxyy = xx * yy;
    float isect1[2] = {first.a * xxyy + first.b * first.x1 * yy, first.a * xxyy + first.c * first.x0 * yy};
    float isect2[2] = {second.a * xxyy + second.b * xx * second.x1, second.a * xxyy + second.c * xx * second.x0};
    if (isect1[0] > isect1[1])
        std::swap(isect1[0], isect1[1]);
    if (isect2[0] > isect2[1])
        std::swap(isect2[0], isect2[1]);
    return !(isect1[1] < isect2[0] || isect2[1] < isect1[0]);
}

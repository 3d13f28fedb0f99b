/*
 * Reduces a triangle mesh by collapsing edges, ranked by quadric error, into fewer triangles and
 * vertices. setMesh loads 2D points at z = 0 and index triples; simplify then runs sweeps over the
 * triangles. Every fifth sweep, refreshMesh rebuilds the per-vertex lists of triangle corners that
 * collapseFlips and retargetTriangles walk; plane quadrics, normals and border flags are built
 * only on the first sweep. Triangles, vertices and references are shared state: a vertex's
 * firstRef and refCount select its slice of references, and each reference names a triangle and a
 * corner. compact then drops dead triangles and unused vertices before getIndices and getPoints2D
 * read the result.
 */
#include "EngineCore/export/QuadricSimplify.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace QuadricSimplify {

// Keeps the ten upper-triangle entries of the symmetric 4 x 4 matrix p pᵀ for the plane p = (a, b,
// c, d), row by row: aa ab ac ad, bb bc bd, cc cd, dd.
Quadric::Quadric(double a, double b, double c, double d)
    : m{a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d}
{
}

Quadric& Quadric::operator+=(const Quadric& other)
{
    for (int i = 0; i < 10; ++i)
        m[i] += other.m[i];
    return *this;
}

Quadric Quadric::operator+(const Quadric& other) const
{
    Quadric out = *this;
    out += other;
    return out;
}

double quadricError(const Quadric& q, double x, double y, double z)
{
    // Evaluates vᵀQv for v = (x, y, z, 1); off-diagonal entries count twice because only one half
    // of the symmetric matrix is stored.
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

namespace {

double det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33)
{
    return a11 * a22 * a33 + a13 * a21 * a32 + a12 * a23 * a31 - a13 * a22 * a31 - a11 * a23 * a32 -
           a12 * a21 * a33;
}

glm::vec3 unitOrZero(const glm::vec3& v)
{
    const float len = glm::length(v);
    return len > 0.f ? v / len : glm::vec3(0.f);
}

} // namespace

bool Simplifier::setMesh(const std::vector<glm::vec2>& points, const std::vector<int32_t>& indices)
{
    triangles.clear();
    vertices.clear();
    references.clear();
    for (int32_t idx : indices) {
        // Every index is checked before anything is built, so a bad index leaves the mesh empty
        // rather than half loaded.
        if (idx < 0 || static_cast<size_t>(idx) >= points.size()) {
            std::printf("QuadricSimplify: index %d names no point (%zu points)\n", idx, points.size());
            return false;
        }
    }
    vertices.reserve(points.size());
    for (const glm::vec2& p : points)
        addVertex(glm::vec3(p, 0.f));
    triangles.reserve(indices.size() / 3);
    // A trailing partial triple is ignored: with 7 indices, 2 triangles are made.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        addTriangle(indices[i], indices[i + 1], indices[i + 2]);
    return true;
}

void Simplifier::addTriangle(int32_t a, int32_t b, int32_t c)
{
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    triangles.push_back(t);
}

void Simplifier::addVertex(const glm::vec3& position)
{
    Vertex v;
    v.position = position;
    vertices.push_back(v);
}

std::vector<int32_t> Simplifier::getIndices() const
{
    std::vector<int32_t> out;
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles) {
        if (t.removed)
            continue;
        out.insert(out.end(), t.v, t.v + 3);
    }
    return out;
}

std::vector<glm::vec2> Simplifier::getPoints2D() const
{
    std::vector<glm::vec2> out;
    out.reserve(vertices.size());
    for (const Vertex& v : vertices)
        out.emplace_back(v.position.x, v.position.y);
    return out;
}

std::pair<double, glm::vec3> Simplifier::edgeError(int32_t a, int32_t b) const
{
    // The summed quadric measures the distance from both endpoints' planes; in the solve below,
    // q[1], q[2] and q[5] fill both halves of the symmetric 3 x 3 part.
    const Quadric q = vertices[a].q + vertices[b].q;
    const bool bothBorder = vertices[a].border && vertices[b].border;
    const double det = det3(q[0], q[1], q[2], q[1], q[4], q[5], q[2], q[5], q[7]);
    // An edge with both ends on the border is never moved to the solved point, which keeps the
    // outline in place; a singular matrix also falls back to the candidates below.
    if (det != 0 && !bothBorder) {
        // The point that minimises q: Cramer's rule on the 3 x 3 part with
        // right-hand side (-ad, -bd, -cd).
        const double rx = -q[3], ry = -q[6], rz = -q[8];
        const double x = det3(rx, q[1], q[2], ry, q[4], q[5], rz, q[5], q[7]) / det;
        const double y = det3(q[0], rx, q[2], q[1], ry, q[5], q[2], rz, q[7]) / det;
        const double z = det3(q[0], q[1], rx, q[1], q[4], ry, q[2], q[5], rz) / det;
        const glm::vec3 p(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        return {quadricError(q, p.x, p.y, p.z), p};
    }
    const glm::vec3 pa = vertices[a].position;
    const glm::vec3 pb = vertices[b].position;
    const glm::vec3 pm = (pa + pb) * 0.5f;
    const double ea = quadricError(q, pa.x, pa.y, pa.z);
    const double eb = quadricError(q, pb.x, pb.y, pb.z);
    const double em = quadricError(q, pm.x, pm.y, pm.z);
    const double best = std::min(ea, std::min(eb, em));
    // ties prefer the midpoint, then b, then a
    if (em == best)
        return {best, pm};
    if (eb == best)
        return {best, pb};
    return {best, pa};
}

void Simplifier::updateTriangleErrors(Triangle& t) const
{
    for (int j = 0; j < 3; ++j)
        t.err[j] = edgeError(t.v[j], t.v[(j + 1) % 3]).first;
    // err[j] is the cost of edge j to j + 1, and err[3] is their minimum, which simplify uses to
    // skip a whole triangle quickly.
    t.err[3] = std::min(t.err[0], std::min(t.err[1], t.err[2]));
}

bool Simplifier::collapseFlips(const glm::vec3& position, int32_t other, int32_t v,
                               std::vector<int32_t>& marks) const
{
    const Vertex& vert = vertices[v];
    for (int32_t k = 0; k < vert.refCount; ++k) {
        const TriangleRef& r = references[vert.firstRef + k];
        const Triangle& t = triangles[r.triangle];
        if (t.removed)
            continue;
        const int32_t id1 = t.v[(r.corner + 1) % 3];
        const int32_t id2 = t.v[(r.corner + 2) % 3];
        if (id1 == other || id2 == other) {
            // this triangle holds the collapsing edge: it goes away
            marks[k] = 1;
            continue;
        }
        const glm::vec3 d1 = unitOrZero(vertices[id1].position - position);
        const glm::vec3 d2 = unitOrZero(vertices[id2].position - position);
        // A surviving triangle whose two other corners become almost collinear with the new
        // position would be degenerate.
        if (std::fabs(glm::dot(d1, d2)) > 0.999f)
            return true;
        marks[k] = 0;
        const glm::vec3 n = unitOrZero(glm::cross(d1, d2));
        // A new normal far from the stored one (cosine under 0.2) means the triangle would fold
        // over.
        if (glm::dot(n, t.normal) < 0.2f)
            return true;
    }
    return false;
}

void Simplifier::retargetTriangles(int32_t kept, int32_t v, const std::vector<int32_t>& marks,
                                   int32_t& removedCount)
{
    const int32_t first = vertices[v].firstRef;
    const int32_t count = vertices[v].refCount;
    for (int32_t k = 0; k < count; ++k) {
        // Each surviving triangle gets a new reference appended at the end of references; simplify
        // then moves those references into the kept vertex's slice.
        const TriangleRef r = references[first + k]; // copied: the list grows below
        Triangle& t = triangles[r.triangle];
        if (t.removed)
            continue;
        if (marks[k]) {
            t.removed = 1;
            ++removedCount;
            continue;
        }
        t.v[r.corner] = kept;
        t.dirty = 1;
        updateTriangleErrors(t);
        references.push_back(r);
    }
}

void Simplifier::refreshMesh(int32_t pass)
{
    if (pass > 0) {
        // From the second refresh on, dead triangles are erased; this shifts triangle indices,
        // which is why the references are rebuilt below.
        triangles.erase(std::remove_if(triangles.begin(), triangles.end(),
                                       [](const Triangle& t) { return t.removed != 0; }),
                        triangles.end());
    }

    if (pass == 0) {
        // Each vertex sums the plane quadrics of all its triangles; d = -n·p0 puts p0 on the
        // plane.
        for (Vertex& v : vertices)
            v.q = Quadric();
        for (Triangle& t : triangles) {
            const glm::vec3 p0 = vertices[t.v[0]].position;
            const glm::vec3 p1 = vertices[t.v[1]].position;
            const glm::vec3 p2 = vertices[t.v[2]].position;
            const glm::vec3 n = unitOrZero(glm::cross(p1 - p0, p2 - p0));
            t.normal = n;
            const Quadric plane(n.x, n.y, n.z, -glm::dot(n, p0));
            for (int j = 0; j < 3; ++j)
                vertices[t.v[j]].q += plane;
        }
        for (Triangle& t : triangles)
            updateTriangleErrors(t);
    }

    for (Vertex& v : vertices) {
        v.firstRef = 0;
        v.refCount = 0;
    }
    // Counting sort: count the corners per vertex, turn the counts into running offsets, then fill
    // each slice, reusing refCount as the fill cursor.
    for (const Triangle& t : triangles)
        for (int j = 0; j < 3; ++j)
            vertices[t.v[j]].refCount++;
    int32_t running = 0;
    for (Vertex& v : vertices) {
        v.firstRef = running;
        running += v.refCount;
        v.refCount = 0;
    }
    references.assign(triangles.size() * 3, TriangleRef());
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        for (int j = 0; j < 3; ++j) {
            Vertex& v = vertices[t.v[j]];
            references[v.firstRef + v.refCount] = {static_cast<int32_t>(i), j};
            v.refCount++;
        }
    }

    if (pass == 0) {
        // A vertex index met exactly once among the corners of a vertex's
        // triangles lies with it on an edge only one triangle uses.
        std::vector<int32_t> counts, ids;
        for (Vertex& v : vertices)
            v.border = 0;
        for (Vertex& v : vertices) {
            counts.clear();
            ids.clear();
            for (int32_t k = 0; k < v.refCount; ++k) {
                const Triangle& t = triangles[references[v.firstRef + k].triangle];
                for (int j = 0; j < 3; ++j) {
                    const int32_t id = t.v[j];
                    size_t at = 0;
                    while (at < ids.size() && ids[at] != id)
                        ++at;
                    if (at == ids.size()) {
                        ids.push_back(id);
                        counts.push_back(1);
                    } else {
                        counts[at]++;
                    }
                }
            }
            // For an inner vertex of a fan, each neighbour appears in two of its triangles; a
            // count of 1 marks both the neighbour and, through its own count, this vertex as
            // border.
            for (size_t j = 0; j < ids.size(); ++j)
                if (counts[j] == 1)
                    vertices[ids[j]].border = 1;
        }
    }
}

void Simplifier::compact()
{
    for (Vertex& v : vertices)
        v.refCount = 0;
    size_t kept = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (triangles[i].removed)
            continue;
        triangles[kept] = triangles[i];
        for (int j = 0; j < 3; ++j)
            vertices[triangles[kept].v[j]].refCount = 1;
        ++kept;
    }
    triangles.resize(kept);
    // refCount now marks "in use"; firstRef becomes the new index
    int32_t next = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (!vertices[i].refCount)
            continue;
        vertices[i].firstRef = next;
        // The loop moves in order and next never exceeds i, so no position is overwritten before
        // it is copied; only positions move, not quadrics or flags.
        vertices[next].position = vertices[i].position;
        ++next;
    }
    for (Triangle& t : triangles)
        for (int j = 0; j < 3; ++j)
            t.v[j] = vertices[t.v[j]].firstRef;
    vertices.resize(next);
}

void Simplifier::simplify(int32_t target, double aggressiveness)
{
    for (Triangle& t : triangles)
        t.removed = 0;
    int32_t removedCount = 0;
    const int32_t startCount = static_cast<int32_t>(triangles.size());
    std::vector<int32_t> marks0, marks1;

    // Stops at the target or after 100 sweeps; removedCount counts triangles, so the live count is
    // startCount - removedCount.
    for (int32_t pass = 0; pass < 100; ++pass) {
        if (startCount - removedCount <= target)
            break;
        if (pass % 5 == 0)
            refreshMesh(pass);
        for (Triangle& t : triangles)
            t.dirty = 0;
        // The threshold grows with each sweep: pass 0 with aggressiveness 7 gives 1e-9 × 3^7 ≈
        // 2.2e-6.
        const double threshold = 0.000000001 * std::pow(double(pass + 3), aggressiveness);

        for (size_t ti = 0; ti < triangles.size(); ++ti) {
            {
                const Triangle& t = triangles[ti];
                // Dirty triangles were already changed in this sweep; their errors are fresh, but
                // their vertex slices may hold stale references until the next refresh.
                if (t.err[3] > threshold || t.removed || t.dirty)
                    continue;
            }
            for (int j = 0; j < 3; ++j) {
                const Triangle& t = triangles[ti];
                // Written as a negation so that a NaN error is also skipped.
                if (!(t.err[j] < threshold))
                    continue;
                const int32_t i0 = t.v[j];
                const int32_t i1 = t.v[(j + 1) % 3];
                // An edge joining a border vertex to an inner vertex is never collapsed.
                if (vertices[i0].border != vertices[i1].border)
                    continue;
                const glm::vec3 p = edgeError(i0, i1).second;
                marks0.assign(vertices[i0].refCount, 0);
                marks1.assign(vertices[i1].refCount, 0);
                // Both ends are tested against the same target; either one rejecting leaves the
                // mesh untouched.
                if (collapseFlips(p, i1, i0, marks0) || collapseFlips(p, i0, i1, marks1))
                    continue;

                vertices[i0].position = p;
                // i0 survives with the combined quadric; i1 is left with no live triangles, so
                // compact drops it.
                vertices[i0].q = vertices[i1].q + vertices[i0].q;
                const int32_t appendedFrom = static_cast<int32_t>(references.size());
                retargetTriangles(i0, i0, marks0, removedCount);
                retargetTriangles(i0, i1, marks1, removedCount);
                const int32_t appended = static_cast<int32_t>(references.size()) - appendedFrom;
                Vertex& v0 = vertices[i0];
                // If the surviving references fit into i0's old slice they are copied back there;
                // otherwise the slice becomes the appended tail.
                if (appended <= v0.refCount) {
                    // reuse the old block: the references fit where they were
                    if (appended)
                        std::copy(references.begin() + appendedFrom, references.begin() + appendedFrom + appended,
                                  references.begin() + v0.firstRef);
                } else {
                    v0.firstRef = appendedFrom;
                }
                v0.refCount = appended;
                // Only one collapse per triangle per sweep, because this triangle's corners have
                // just changed.
                break;
            }
            if (startCount - removedCount <= target)
                break;
        }
    }
    compact();
}

} // namespace QuadricSimplify

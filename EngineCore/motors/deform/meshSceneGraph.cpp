/*
 * Builds and poses the small meshes of the scene graph. Geometry is added point by point, and each
 * new point also gets a placeholder transformed point. Triangles are added three indices at a
 * time, and the icosphere refines a fixed icosahedron. The two updates compose the placement
 * matrices and rewrite every transformed point from the rest points, so transformed points are
 * only as current as the last updateTransform or updateMeshTransform call. meshGroup calls
 * updateTransform on its own object and then on each listed object.
 */
#include "EngineCore/motors/deform/meshSceneGraph.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <map>
#include <utility>

namespace meshSceneGraph {

namespace {

// Degrees to radians as single-precision, the factor the saved angles are
// converted with.
constexpr float kDegToRad = 0.017453292f;

} // namespace

void meshObject::clearGeometry()
{
    points.clear();
    transformedPoints.clear();
    indices.clear();
    extraPointData.clear();
}

int32_t meshObject::addPoint(float x, float y, float z)
{
    points.emplace_back(x, y, z, 1.f);
    transformedPoints.emplace_back(0.f, 0.f, 0.f, 1.f);
    return static_cast<int32_t>(points.size() - 1);
}

void meshObject::addTriangle(int32_t a, int32_t b, int32_t c)
{
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

void meshObject::makeIcosphere(int32_t subdivisions)
{
    clearIndices();
    clearGeometry();

    // 1 / sqrt(1 + phi^2) and phi / sqrt(1 + phi^2): the icosahedron on the
    // unit sphere.
    const float a = 0.52573109f;
    const float b = 0.85065079f;
    addPoint(-a, b, 0.f);
    addPoint(a, b, 0.f);
    addPoint(-a, -b, 0.f);
    addPoint(a, -b, 0.f);
    addPoint(0.f, -a, b);
    addPoint(0.f, a, b);
    addPoint(0.f, -a, -b);
    addPoint(0.f, a, -b);
    addPoint(b, 0.f, -a);
    addPoint(b, 0.f, a);
    addPoint(-b, 0.f, -a);
    addPoint(-b, 0.f, a);

    static const int32_t faces[20][3] = {
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
    };
    for (const auto& face : faces) {
        addTriangle(face[0], face[1], face[2]);
    }

    // One shared point per edge, so neighbouring triangles share midpoints.
    std::map<std::pair<int32_t, int32_t>, int32_t> midpoints;
    // The key orders the pair, so edges (5, 11) and (11, 5) find the same entry. Normalising the
    // average puts the new point back on the unit sphere.
    auto midpoint = [&](int32_t i, int32_t j) {
        const std::pair<int32_t, int32_t> key = i < j ? std::make_pair(i, j) : std::make_pair(j, i);
        auto found = midpoints.find(key);
        if (found != midpoints.end()) {
            return found->second;
        }
        const glm::vec3 mid = glm::normalize((glm::vec3(points[i]) + glm::vec3(points[j])) * 0.5f);
        const int32_t index = addPoint(mid.x, mid.y, mid.z);
        midpoints.emplace(key, index);
        return index;
    };

    // Each level splits every triangle into four. At level 0 there are 12 points and 20 triangles;
    // after one level the 30 edges add 30 midpoints, giving 42 points and 80 triangles.
    for (int32_t level = 0; level < subdivisions; ++level) {
        std::vector<int32_t> refined;
        refined.reserve(indices.size() * 4);
        // The condition t + 2 < size stops before a trailing partial triangle.
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const int32_t p = indices[t], q = indices[t + 1], r = indices[t + 2];
            const int32_t mpq = midpoint(p, q);
            const int32_t mqr = midpoint(q, r);
            const int32_t mrp = midpoint(r, p);
            // The corner triangles (p, mpq, mrp), (q, mqr, mpq) and (r, mrp, mqr) keep the
            // parent's winding, and (mpq, mqr, mrp) fills the middle.
            refined.insert(refined.end(), {p, mpq, mrp, q, mqr, mpq, r, mrp, mqr, mpq, mqr, mrp});
        }
        // The next level refines these new triangles, not the old ones.
        indices = std::move(refined);
    }
}

void meshObject::makeTriangle()
{
    // clearGeometry also empties the indices, so this triangle is the only one.
    clearGeometry();
    addPoint(0.f, 0.f, 0.f);
    addPoint(5.f, 0.f, 0.f);
    addPoint(0.f, 5.f, 0.f);
    addTriangle(0, 1, 2);
}

std::array<int32_t, 3> meshObject::getTriangle(int32_t i) const
{
    // There is no range check. Triangle 2 reads indices 6, 7 and 8.
    const size_t base = static_cast<size_t>(i) * 3;
    return {indices[base], indices[base + 1], indices[base + 2]};
}

std::array<glm::vec3, 3> meshObject::getTrianglePoints(int32_t i) const
{
    // Corners come from the transformed points, so they reflect the last update; a point added
    // since then reads as (0, 0, 0).
    const std::array<int32_t, 3> corners = getTriangle(i);
    return {glm::vec3(transformedPoints[corners[0]]), glm::vec3(transformedPoints[corners[1]]),
            glm::vec3(transformedPoints[corners[2]])};
}

void meshObject::resizeBuffers()
{
    // resize keeps the existing transformed points and fills only the new slots, while assign
    // zeroes every extra entry.
    transformedPoints.resize(points.size(), glm::vec4(0.f, 0.f, 0.f, 1.f));
    extraPointData.assign(points.size(), glm::vec2(0.f));
}

glm::mat4 meshObject::rotationMatrix(const glm::vec3& degrees)
{
    // Each rotate right-multiplies, so the result is Ry * Rx * Rz: a column vector is turned about
    // z first, then x, then y.
    glm::mat4 r(1.f);
    r = glm::rotate(r, degrees.y * kDegToRad, glm::vec3(0.f, 1.f, 0.f));
    r = glm::rotate(r, degrees.x * kDegToRad, glm::vec3(1.f, 0.f, 0.f));
    r = glm::rotate(r, degrees.z * kDegToRad, glm::vec3(0.f, 0.f, 1.f));
    return r;
}

void meshObject::updateTransform()
{
    const glm::mat4 meshRotate = rotationMatrix(meshRotation);
    const glm::mat4 meshScaling = glm::scale(glm::mat4(1.f), meshScale);
    meshMatrix = glm::translate(glm::mat4(1.f), meshTranslation) * meshRotate * meshScaling;

    // Reading right to left, the base matrix applies first, then the rest scale and rotation, then
    // the animated scale, rotation and translation, and the rest translation last. With an
    // identity base and no animated placement, local equals the mesh matrix.
    localMatrix = glm::translate(glm::mat4(1.f), meshTranslation) * glm::translate(glm::mat4(1.f), translation) *
                  rotationMatrix(rotation) * glm::scale(glm::mat4(1.f), scale) * meshRotate * meshScaling * baseMatrix;
    transformPoints(localMatrix);
}

void meshObject::updateMeshTransform()
{
    meshMatrix = glm::translate(glm::mat4(1.f), meshTranslation) * rotationMatrix(meshRotation) *
                 glm::scale(glm::mat4(1.f), meshScale);
    transformPoints(meshMatrix);
}

void meshObject::transformPoints(const glm::mat4& matrix)
{
    // The resize covers points added without resizeBuffers; every entry is then overwritten.
    transformedPoints.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        transformedPoints[i] = matrix * points[i];
    }
}

void meshGroup::updateTransforms()
{
    // A null object or null list entry is skipped.
    if (object) {
        object->updateTransform();
    }
    for (const auto& other : objects) {
        if (other) {
            other->updateTransform();
        }
    }
}

} // namespace meshSceneGraph

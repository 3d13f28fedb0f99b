#pragma once
// Small 3D triangle meshes that warp motors bind region points to. An object
// has a rest placement (mesh translation, rotation, scale) and an animated
// placement applied on top of it; only the two updates recompute the
// transformed points, the setters just store.
//
// Matrices are column-major and transform column vectors (x, y, z, 1).
// Rotations are three angles in degrees composed as yaw, pitch, roll:
// R = Ry(y) * Rx(x) * Rz(z).

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace meshSceneGraph {

class meshObject {
public:
    meshObject() = default;
    virtual ~meshObject() = default;

    // Empties the points, transformed points, indices and extra point data.
    void clearGeometry();
    // Appends (x, y, z, 1), and (0, 0, 0, 1) to the transformed points; the
    // new point's index.
    int32_t addPoint(float x, float y, float z);
    void addTriangle(int32_t a, int32_t b, int32_t c);
    void clearIndices() { indices.clear(); }
    void setIndices(const std::vector<int32_t>& indicesIn) { indices = indicesIn; }

    // A unit sphere of 10 * 4^s + 2 points and 20 * 4^s triangles, every
    // triangle wound like the twenty faces of the icosahedron it refines.
    void makeIcosphere(int32_t subdivisions);
    // (0, 0, 0), (5, 0, 0), (0, 5, 0) and the triangle (0, 1, 2).
    void makeTriangle();

    int32_t getTriangleCount() const { return static_cast<int32_t>(indices.size() / 3); }
    // Triangle i must be below getTriangleCount().
    std::array<int32_t, 3> getTriangle(int32_t i) const;
    // x, y, z of the triangle's three transformed points.
    std::array<glm::vec3, 3> getTrianglePoints(int32_t i) const;

    // Sizes the transformed points and the extra point data to the point
    // count, the extra data zeroed.
    void resizeBuffers();

    void setTranslate(const glm::vec3& value) { translation = value; }
    void setRotate(const glm::vec3& degrees) { rotation = degrees; }
    void setScale(const glm::vec3& value) { scale = value; }
    void setMeshTranslate(const glm::vec3& value) { meshTranslation = value; }
    void setMeshRotate(const glm::vec3& degrees) { meshRotation = degrees; }
    void setMeshScale(const glm::vec3& value) { meshScale = value; }
    // Stored for the region bind, which scales warped points by it.
    void setWarpScale(const glm::vec3& value) { warpScale = value; }
    void setBaseMatrix(const glm::mat4& value) { baseMatrix = value; }

    const std::vector<glm::vec4>& getPoints() const { return points; }
    const std::vector<glm::vec4>& getTransformedPoints() const { return transformedPoints; }
    const std::vector<int32_t>& getIndices() const { return indices; }
    const std::vector<glm::vec2>& getExtraPointData() const { return extraPointData; }
    const glm::mat4& getLocalMatrix() const { return localMatrix; }
    const glm::mat4& getBaseMatrix() const { return baseMatrix; }
    const glm::mat4& getMeshMatrix() const { return meshMatrix; }
    const glm::vec3& getTranslate() const { return translation; }
    const glm::vec3& getRotate() const { return rotation; }
    const glm::vec3& getScale() const { return scale; }
    const glm::vec3& getMeshTranslate() const { return meshTranslation; }
    const glm::vec3& getMeshRotate() const { return meshRotation; }
    const glm::vec3& getMeshScale() const { return meshScale; }
    const glm::vec3& getWarpScale() const { return warpScale; }

    // Local = T(mesh translation) T(translation) R(rotation) S(scale)
    //         R(mesh rotation) S(mesh scale) base; transformed = local * point.
    // The mesh matrix is rebuilt as well.
    void updateTransform();
    // Mesh = T(mesh translation) R(mesh rotation) S(mesh scale); transformed =
    // mesh * point. The animated placement and the base matrix are ignored.
    void updateMeshTransform();

    // R(x, y, z degrees) = Ry(y) Rx(x) Rz(z).
    static glm::mat4 rotationMatrix(const glm::vec3& degrees);

private:
    void transformPoints(const glm::mat4& matrix);

    std::vector<glm::vec4> points;
    std::vector<glm::vec4> transformedPoints;
    std::vector<int32_t> indices;
    std::vector<glm::vec2> extraPointData;
    glm::mat4 baseMatrix{1.f};
    glm::mat4 localMatrix{1.f};
    glm::mat4 meshMatrix{1.f};
    glm::vec3 translation{0.f};
    glm::vec3 scale{1.f};
    glm::vec3 rotation{0.f};
    glm::vec3 meshTranslation{0.f};
    glm::vec3 meshScale{1.f};
    glm::vec3 meshRotation{0.f};
    glm::vec3 warpScale{1.f};
};

// Objects whose transforms are updated together: the group's own object
// first, then the others in list order.
class meshGroup {
public:
    explicit meshGroup(std::shared_ptr<meshObject> objectIn) : object(std::move(objectIn)) {}

    void addObject(std::shared_ptr<meshObject> other) { objects.push_back(std::move(other)); }
    void updateTransforms();

    const std::shared_ptr<meshObject>& getObject() const { return object; }
    const std::vector<std::shared_ptr<meshObject>>& getObjects() const { return objects; }

private:
    std::shared_ptr<meshObject> object;
    std::vector<std::shared_ptr<meshObject>> objects;
};

} // namespace meshSceneGraph

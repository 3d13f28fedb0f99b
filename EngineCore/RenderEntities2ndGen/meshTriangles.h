#pragma once
// Geometry of the shatter effects: a textured rectangle laid out as a grid of
// triangles, cut into random connected pieces, and the pieces moved as small
// 2D rigid bodies (or triangle by triangle) under a list of forces. Each draw
// appends the posed triangles to the drawing thread's position and UV arrays.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

class forceManager;

// The next id of the process-wide triangle counter (1 first; never reused).
int32_t nextMeshTriangleId();

class meshTriangle {
public:
    meshTriangle(const glm::vec2 pointsIn[3], const glm::vec2 uvsIn[3]);
    meshTriangle(int32_t i0, int32_t i1, int32_t i2);
    virtual ~meshTriangle() = default;
    meshTriangle(const meshTriangle&) = default;
    meshTriangle& operator=(const meshTriangle&) = default;

    // Relative to the centroid once a loose mesh is centred.
    glm::vec2 points[3];
    glm::vec2 uvs[3];
    // Corner indices in the flat mesh's point list.
    int32_t indices[3] = {0, 0, 0};
    glm::vec2 position = glm::vec2(0.f);
    glm::vec2 centroid = glm::vec2(0.f);
    glm::vec2 velocity = glm::vec2(0.f);
    // radians
    float angle = 0.f;
    // radians per time unit
    float spin = 0.f;
    int32_t id;
};

// Floats written so far into an array the draw owns.
struct renderPointArray {
    float* data = nullptr;
    int32_t count = 0;
};

// Most floats one draw writes into either array.
constexpr int32_t kShatterArrayLimit = 32000;

// The calling thread's own position (96,000 floats) and UV (64,000 floats)
// arrays, count 0: every render thread draws into arrays of its own, so two
// views never share them. Allocated once per thread.
renderPointArray getShatterPointBuffer();
renderPointArray getShatterUVBuffer();

class meshTriangles {
public:
    meshTriangles() = default;
    virtual ~meshTriangles() = default;
    meshTriangles(const meshTriangles&) = default;

    // One explicit Euler step: moved by the old velocity, then accelerated by
    // the forces at the new position.
    virtual void update(float dt);
    // Appends 9 floats a triangle. A mesh that would take the array past the
    // limit is refused whole with a message; false then.
    virtual bool getRenderPoints(renderPointArray& array, float z);
    // Appends 6 floats a triangle, refused like the points.
    virtual bool getRenderUVs(renderPointArray& array);

    // The mean of the triangle centroids; (0, 0) for an empty mesh.
    void computeCentroids();
    // Makes the points relative to the mesh centre (rigid) or to each
    // triangle's centroid, which becomes its position (loose).
    void centerPoints();
    void setPosition(const glm::vec2& newPosition, const glm::vec2& origin);

    std::vector<meshTriangle> triangles;
    glm::vec2 position = glm::vec2(0.f);
    glm::vec2 centre = glm::vec2(0.f);
    glm::vec2 velocity = glm::vec2(0.f);
    float angle = 0.f;
    float spin = 0.f;
    // Set: the mesh moves as one body; clear: each triangle by itself.
    bool rigid = true;
    // Not owned.
    forceManager* forces = nullptr;

protected:
    // Refuses (with the message) when count more floats would pass the limit.
    static bool reserveFloats(renderPointArray& array, int32_t count);
    void looseStep(meshTriangle& t, float dt);
};

class flatTriangleMesh {
public:
    flatTriangleMesh(const glm::vec2& corner, const glm::vec2& oppositeCorner, const glm::vec2& cornerUV,
                     const glm::vec2& oppositeCornerUV, int columns, int rows);
    virtual ~flatTriangleMesh() = default;
    flatTriangleMesh(const flatTriangleMesh&) = delete;
    flatTriangleMesh& operator=(const flatTriangleMesh&) = delete;

    // A free triangle at random (any of them), or null after 500 failed tries.
    meshTriangle* pickFreeTriangle(bool markAsUsed);
    // Free triangles sharing a point with t, once per shared point.
    std::vector<meshTriangle*> getFreeNeighbours(const meshTriangle& t);
    // Copies of the free triangles as a loose mesh; the caller owns it.
    meshTriangles* collectFreeTriangles();
    glm::vec2 getCentroid() const;
    bool isFree(const meshTriangle& t) const { return usedTriangles.count(t.id) == 0; }
    void markUsed(meshTriangle& t) { usedTriangles[t.id] = &t; }

    std::vector<glm::vec2> points;
    std::vector<glm::vec2> uvs;
    std::vector<meshTriangle> triangles;
    std::unordered_map<int32_t, std::vector<meshTriangle*>> pointTriangles;
    std::unordered_map<int32_t, meshTriangle*> usedTriangles;
};

class trianglesMeshPiece {
public:
    explicit trianglesMeshPiece(flatTriangleMesh* meshIn) : mesh(meshIn) {}
    virtual ~trianglesMeshPiece() = default;

    // A rigid mesh of up to size connected free triangles; the caller owns it.
    // Empty when no free triangle could be found.
    meshTriangles* makePiece(int size);

    // Not owned.
    flatTriangleMesh* mesh;
};

// A rigid mesh that falls, bounces on a ground line and sheds the triangles
// that touch it.
class meshGroundShatterTriangles : public meshTriangles {
public:
    meshGroundShatterTriangles(const flatTriangleMesh& flatMesh, float groundYIn, float bounceFactorIn);

    void update(float dt) override;
    bool getRenderPoints(renderPointArray& array, float z) override;
    glm::vec2 getBoundsSize() const { return glm::vec2(bounds[2] - bounds[0], bounds[3] - bounds[1]); }

    // One per triangle: still riding on the rigid mesh.
    std::vector<bool> attached;
    float groundY;
    float groundOffset = 0.f;
    // min x, min y, max x, max y of the attached triangles' points
    float bounds[4] = {0.f, 0.f, 0.f, 0.f};
    float bounceFactor;
    float launchSpeedMin = 50.f;
    float launchSpeedMax = 100.f;
    float spinMin = 10.f;
    float spinMax = 40.f;
    int32_t attachedCount;
};

// Moller's triangle-triangle test without divisions.
bool triangleTriangleIntersect(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& q0,
                               const glm::vec3& q1, const glm::vec3& q2);

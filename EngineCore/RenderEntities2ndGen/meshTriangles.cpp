/*
 * Triangle meshes for shattering a textured rectangle. flatTriangleMesh cuts the rectangle into a
 * grid of triangles. trianglesMeshPiece grows pieces from it by random walks over free triangles
 * that share points, and collectFreeTriangles gathers the leftovers. Each piece is a meshTriangles
 * that moves either as one rigid body or as loose triangles, under the force manager.
 * meshGroundShatterTriangles moves as one body until its box reaches the ground, then detaches the
 * triangles near the ground and launches them. Positions and UVs are appended to per-thread
 * buffers at 9 and 6 floats a triangle.
 */
#include "EngineCore/RenderEntities2ndGen/meshTriangles.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/basicForce.h"

#include <glm/geometric.hpp>

#include <atomic>
#include <cmath>
#include <iostream>

namespace {

// Shared by all threads; the pre-increment in nextMeshTriangleId makes the first id 1.
std::atomic<int32_t> triangleIdCounter{0};

constexpr int kPickTries = 500;
// 96000 position floats and 64000 UV floats both hold 32000 vertices, at 3 and 2 floats each.
constexpr size_t kPointArrayFloats = 96000;
constexpr size_t kUVArrayFloats = 64000;

glm::vec2 forceAt(forceManager* forces, const glm::vec2& p)
{
    return forces ? forces->getForceAt(p) : glm::vec2(0.f);
}

} // namespace

int32_t nextMeshTriangleId()
{
    return ++triangleIdCounter;
}

renderPointArray getShatterPointBuffer()
{
    // Allocated once per thread on the first call. Every call hands back the same storage with
    // count 0, so a new fill overwrites the previous one.
    thread_local std::vector<float> points(kPointArrayFloats);
    return renderPointArray{points.data(), 0};
}

renderPointArray getShatterUVBuffer()
{
    thread_local std::vector<float> uvs(kUVArrayFloats);
    return renderPointArray{uvs.data(), 0};
}

// ---- meshTriangle ---------------------------------------------------------------

meshTriangle::meshTriangle(const glm::vec2 pointsIn[3], const glm::vec2 uvsIn[3]) : id(nextMeshTriangleId())
{
    for (int k = 0; k < 3; ++k) {
        points[k] = pointsIn[k];
        uvs[k] = uvsIn[k];
    }
}

meshTriangle::meshTriangle(int32_t i0, int32_t i1, int32_t i2) : id(nextMeshTriangleId())
{
    // points and uvs stay zero until flatTriangleMesh copies the grid values in.
    indices[0] = i0;
    indices[1] = i1;
    indices[2] = i2;
    for (int k = 0; k < 3; ++k) {
        points[k] = glm::vec2(0.f);
        uvs[k] = glm::vec2(0.f);
    }
}

// ---- meshTriangles ----------------------------------------------------------------

void meshTriangles::computeCentroids()
{
    centre = glm::vec2(0.f);
    for (meshTriangle& t : triangles) {
        // centre is the mean of the triangle centroids; with no triangles it stays zero.
        t.centroid = (t.points[0] + t.points[1] + t.points[2]) / 3.f;
        centre += t.centroid;
    }
    if (!triangles.empty())
        centre /= float(triangles.size());
}

void meshTriangles::centerPoints()
{
    computeCentroids();
    for (meshTriangle& t : triangles) {
        // A rigid mesh's points become relative to the mesh centre. A loose mesh's points become
        // relative to each triangle's own centroid, with position set to that centroid, so at
        // angle 0 every vertex renders where it started.
        const glm::vec2 origin = rigid ? centre : t.centroid;
        for (glm::vec2& p : t.points)
            p -= origin;
        if (!rigid)
            t.position = t.centroid;
    }
}

void meshTriangles::setPosition(const glm::vec2& newPosition, const glm::vec2& origin)
{
    if (rigid) {
        // origin lands on newPosition. Example: centre (5,5), origin (0,0) and newPosition (100,0)
        // give position (105,5), which shifts the mesh 100 in x.
        position = newPosition + (centre - origin);
        return;
    }
    for (meshTriangle& t : triangles)
        t.position = newPosition + (t.centroid - origin);
}

void meshTriangles::looseStep(meshTriangle& t, float dt)
{
    // Position moves with the velocity from before this step's force. The force is added to
    // velocity as an acceleration, with no mass involved.
    t.position += t.velocity * dt;
    t.angle += t.spin * dt;
    t.velocity += forceAt(forces, t.position) * dt;
}

void meshTriangles::update(float dt)
{
    // Loose meshes ignore the mesh-wide position, velocity and spin.
    if (!rigid) {
        for (meshTriangle& t : triangles)
            looseStep(t, dt);
        return;
    }
    position += velocity * dt;
    angle += spin * dt;
    velocity += forceAt(forces, position) * dt;
}

bool meshTriangles::reserveFloats(renderPointArray& array, int32_t count)
{
    // Only checks the total against kShatterArrayLimit and allocates nothing; on failure the array
    // is left untouched.
    if (array.count + count <= kShatterArrayLimit)
        return true;
    std::cout << "ERROR!  meshTriangles::getRenderPoints() - Exceeded point array! Num: " << array.count + count
              << std::endl;
    return false;
}

bool meshTriangles::getRenderPoints(renderPointArray& array, float z)
{
    // 3 vertices times (x, y, z) per triangle.
    if (!reserveFloats(array, int32_t(triangles.size()) * 9))
        return false;
    // Appends after the floats already present, so several meshes can fill one buffer in turn.
    float* out = array.data + array.count;
    for (const meshTriangle& t : triangles) {
        for (const glm::vec2& point : t.points) {
            const glm::vec2 p = rigid ? position + rotateVec2(point, angle) : t.position + rotateVec2(point, t.angle);
            *out++ = p.x;
            *out++ = p.y;
            *out++ = z;
        }
    }
    array.count += int32_t(triangles.size()) * 9;
    return true;
}

bool meshTriangles::getRenderUVs(renderPointArray& array)
{
    // 3 vertices times (u, v) per triangle.
    if (!reserveFloats(array, int32_t(triangles.size()) * 6))
        return false;
    float* out = array.data + array.count;
    for (const meshTriangle& t : triangles) {
        for (const glm::vec2& uv : t.uvs) {
            *out++ = uv.x;
            *out++ = uv.y;
        }
    }
    array.count += int32_t(triangles.size()) * 6;
    return true;
}

// ---- flatTriangleMesh ---------------------------------------------------------------

flatTriangleMesh::flatTriangleMesh(const glm::vec2& corner, const glm::vec2& oppositeCorner,
                                   const glm::vec2& cornerUV, const glm::vec2& oppositeCornerUV, int columns,
                                   int rows)
{
    points.reserve(2000);
    uvs.reserve(2000);
    triangles.reserve(2000);
    pointTriangles.max_load_factor(1.f);
    usedTriangles.max_load_factor(1.f);
    // Fewer than 2 columns or rows leaves the mesh empty; the steps below divide by columns - 1
    // and rows - 1.
    if (columns < 2 || rows < 2)
        return;
    // Example: corner x 0, opposite x 10 and 3 columns give dx 5 and points at x 0, 5 and 10.
    const float dx = (oppositeCorner.x - corner.x) / float(columns - 1);
    const float du = (oppositeCornerUV.x - cornerUV.x) / float(columns - 1);
    const float dy = (oppositeCorner.y - corner.y) / float(rows - 1);
    const float dv = (oppositeCornerUV.y - cornerUV.y) / float(rows - 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Row-major order, so the point at row r, column c has index r * columns + c.
            points.emplace_back(corner.x + float(c) * dx, corner.y + float(r) * dy);
            uvs.emplace_back(cornerUV.x + float(c) * du, cornerUV.y + float(r) * dv);
        }
    }
    for (int r = 0; r < rows - 1; ++r) {
        for (int c = 0; c < columns - 1; ++c) {
            const int v = r * columns + c;
            // Two triangles per grid cell. Example: 3 columns and 2 rows give 6 points and 4
            // triangles, with cell 0 giving (0,1,3) and (1,4,3).
            triangles.emplace_back(v, v + 1, v + columns);
            triangles.emplace_back(v + 1, v + columns + 1, v + columns);
        }
    }
    // Pointers into the list are taken only now that it no longer grows.
    for (meshTriangle& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            t.points[k] = points[size_t(t.indices[k])];
            t.uvs[k] = uvs[size_t(t.indices[k])];
        }
        for (int32_t index : t.indices)
            pointTriangles[index].push_back(&t);
    }
}

meshTriangle* flatTriangleMesh::pickFreeTriangle(bool markAsUsed)
{
    if (triangles.empty())
        return nullptr;
    for (int attempt = 0; attempt < kPickTries; ++attempt) {
        // A random index in 0..size-1.
        meshTriangle& t = triangles[size_t(randomRange(0, int(triangles.size())))];
        if (!isFree(t))
            continue;
        if (markAsUsed)
            markUsed(t);
        return &t;
    }
    // After 500 tries that all hit used triangles, it answers nullptr even if free triangles
    // remain.
    return nullptr;
}

std::vector<meshTriangle*> flatTriangleMesh::getFreeNeighbours(const meshTriangle& t)
{
    std::vector<meshTriangle*> found;
    // A triangle sharing two points with t is listed twice, and t itself is listed if it is free.
    for (int32_t index : t.indices) {
        auto entry = pointTriangles.find(index);
        if (entry == pointTriangles.end())
            continue;
        for (meshTriangle* other : entry->second)
            if (isFree(*other))
                found.push_back(other);
    }
    return found;
}

meshTriangles* flatTriangleMesh::collectFreeTriangles()
{
    // A new object the caller owns, holding copies of the free triangles.
    auto* leftovers = new meshTriangles();
    for (const meshTriangle& t : triangles)
        if (isFree(t))
            leftovers->triangles.push_back(t);
    std::cout << "Total triangles: " << triangles.size() << std::endl;
    std::cout << "Unused triangles: " << leftovers->triangles.size() << std::endl;
    leftovers->rigid = false;
    return leftovers;
}

glm::vec2 flatTriangleMesh::getCentroid() const
{
    glm::vec2 sum(0.f);
    for (const meshTriangle& t : triangles)
        sum += t.points[0] + t.points[1] + t.points[2];
    // The mean of all vertices, or zero for an empty mesh.
    return triangles.empty() ? sum : sum / (3.f * float(triangles.size()));
}

// ---- trianglesMeshPiece -------------------------------------------------------------

meshTriangles* trianglesMeshPiece::makePiece(int size)
{
    auto* piece = new meshTriangles();
    // pickFreeTriangle marks the first triangle used itself.
    meshTriangle* p = mesh->pickFreeTriangle(true);
    if (!p)
        return piece;
    piece->triangles.push_back(*p);
    for (int k = 1; k < size; ++k) {
        const std::vector<meshTriangle*> neighbours = mesh->getFreeNeighbours(*p);
        // Stops when fewer than two candidates remain, duplicates included, so a piece can hold
        // fewer than size triangles; a size of 1 or less gives a single triangle.
        if (neighbours.size() < 2)
            break;
        // Triangles listed twice are twice as likely to be chosen.
        p = neighbours[size_t(randomRange(0, int(neighbours.size())))];
        piece->triangles.push_back(*p);
        mesh->markUsed(*p);
    }
    return piece;
}

// ---- meshGroundShatterTriangles ---------------------------------------------------

meshGroundShatterTriangles::meshGroundShatterTriangles(const flatTriangleMesh& flatMesh, float groundYIn,
                                                       float bounceFactorIn)
    : groundY(groundYIn), bounceFactor(bounceFactorIn)
{
    // Copies the triangles with their points in mesh coordinates; computeCentroids below gives the
    // offsets update uses from the body position.
    triangles = flatMesh.triangles;
    attached.assign(triangles.size(), true);
    attachedCount = int32_t(triangles.size());
    computeCentroids();
}

void meshGroundShatterTriangles::update(float dt)
{
    // The ±1000 values survive only when no triangle is attached, giving bounds (1000, 1000,
    // -1000, -1000) and c = (0,0).
    glm::vec2 low(1000.f, 1000.f);
    glm::vec2 high(-1000.f, -1000.f);
    bool first = true;
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (!attached[i])
            continue;
        for (const glm::vec2& p : triangles[i].points) {
            if (first) {
                low = high = p;
                first = false;
            }
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
    }
    bounds[0] = low.x;
    bounds[1] = low.y;
    bounds[2] = high.x;
    bounds[3] = high.y;

    const glm::vec2 c = (low + high) * 0.5f;
    // The box corners relative to the box centre, rotated by the body angle and shifted by
    // position for the ground test.
    const glm::vec2 boxCorners[4] = {high - c, low - c, {low.x - c.x, high.y - c.y}, {high.x - c.x, low.y - c.y}};
    bool hit = false;
    for (const glm::vec2& corner : boxCorners)
        if (groundY > rotateVec2(corner, angle).y + position.y)
            hit = true;
    if (hit) {
        // Bounces upward whatever the previous sign. Example: bounceFactor 0.5 and velocity.y -8
        // give 4.
        velocity.y = std::fabs(velocity.y) * bounceFactor;
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (!attached[i])
                continue;
            meshTriangle& t = triangles[i];
            // t.position still holds the previous step's value here.
            for (const glm::vec2& point : t.points) {
                const glm::vec2 corner = t.position + rotateVec2(point - t.centroid, t.angle);
                if (groundY + groundOffset < corner.y)
                    continue;
                attached[i] = false;
                --attachedCount;
                // The speed is a whole number from the range whose bounds are truncated to int.
                // The upward vector (0, speed) goes to rotateVec2RandomDegrees with -70 and 70.
                const float speed = float(stdRandomRange(int(launchSpeedMin), int(launchSpeedMax)));
                t.velocity = rotateVec2RandomDegrees(glm::vec2(0.f, speed), -70, 70);
                t.spin = float(stdRandomRange(int(spinMin), int(spinMax)));
                // Stops at the first corner found, so each triangle detaches at most once and
                // attachedCount drops once.
                break;
            }
        }
    }

    position += velocity * dt;
    angle += spin * dt;
    velocity += forceAt(forces, position) * dt;
    for (size_t i = 0; i < triangles.size(); ++i) {
        meshTriangle& t = triangles[i];
        if (attached[i]) {
            // An attached triangle follows the body: its centroid offset is rotated by the body
            // angle and it shares that angle.
            t.position = position + rotateVec2(t.centroid, angle);
            t.angle = angle;
        } else {
            // Detached triangles move on their own velocity and spin.
            looseStep(t, dt);
        }
    }
}

bool meshGroundShatterTriangles::getRenderPoints(renderPointArray& array, float z)
{
    if (!reserveFloats(array, int32_t(triangles.size()) * 9))
        return false;
    float* out = array.data + array.count;
    for (const meshTriangle& t : triangles) {
        for (const glm::vec2& point : t.points) {
            // Each vertex is rotated by its triangle's angle about the centroid. Attached
            // triangles all share the body angle, so they turn as one.
            const glm::vec2 p = t.position + rotateVec2(point - t.centroid, t.angle);
            *out++ = p.x;
            *out++ = p.y;
            *out++ = z;
        }
    }
    array.count += int32_t(triangles.size()) * 9;
    return true;
}

#pragma once
// A square grid of vertices in the x-z plane with 16-bit triangle-strip
// indices (one strip per row pair, joined by degenerate pairs), optionally
// wrapped around a sphere, with normals and texture coordinates derived from it.

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

struct gridMesh {
    // The plane spans -halfSize .. +halfSize in x and z.
    float halfSize = 0.f;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    // (x, y, z) per vertex, row-major: vertex index = row * columns + column.
    std::vector<float> points;
    std::vector<uint16_t> indices;
};

// Columns and rows below 2 become 2. Answers the triangle count; a grid that
// needs 65,536 or more indices cannot be drawn with 16-bit indices: it is
// refused with a message on standard error, the mesh is left empty and 0 is
// answered.
uint16_t generateGridPlane(int columns, int rows, gridMesh& mesh, float halfSize);
// A grid sized from a target index count: B = round(sqrt(target / 2)), then
// the column and row counts are traded off until (c + 2) d reaches the target.
uint16_t generateGridPlaneForIndexCount(int targetIndexCount, gridMesh& mesh, float halfSize);
// Needs at least 4 columns (an even number) and at least 3 rows (an odd
// number); otherwise it prints why and leaves the mesh unchanged.
void wrapAroundSphere(bool linear, gridMesh& mesh);
uint16_t generateSphereMesh(bool linear, int targetTriangles, gridMesh& mesh, float radius);
// Row and column are clamped into the grid.
glm::vec3 getGridPoint(const gridMesh& mesh, int row, int column);
// Not clamped: the caller keeps row and column inside the grid.
void setGridPoint(gridMesh& mesh, int row, int column, const glm::vec3& point);
glm::vec3 gridNormalAt(const gridMesh& mesh, int row, int column);
// One (x, y, z) normal per vertex.
std::vector<float> computeGridNormals(const gridMesh& mesh);
// One (u, v) per vertex.
std::vector<float> planeTexCoords(const gridMesh& mesh, float halfSize);
std::vector<float> sphereTexCoords(const gridMesh& mesh);
void freeGridMesh(gridMesh& mesh);

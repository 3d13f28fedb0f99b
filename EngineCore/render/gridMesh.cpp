/*
 * Builds grid meshes on the CPU. generateGridPlane lays out a flat grid and its strip indices, the
 * sizing helpers choose column and row counts for a target, and wrapAroundSphere reshapes that
 * grid into the rings of a sphere in place. Normals and texture coordinates are derived from the
 * points, so compute them after any wrapping. Points are read through clamped lookups and written
 * unchecked, in the row-major layout the indices rely on.
 */
#include "EngineCore/render/gridMesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The largest index count 16-bit strip indices can address in one draw.
constexpr int64_t kMaxShortIndices = 65535;

} // namespace

uint16_t generateGridPlane(int columns, int rows, gridMesh& mesh, float halfSize)
{
    columns = std::max(columns, 2);
    rows = std::max(rows, 2);
    // Each of the rows - 1 strips has 2 indices per column, and each join between strips adds 2
    // more, e.g. 3 by 3 gives 12 + 2 = 14.
    const int64_t indexCount = 2 * int64_t(columns) * (rows - 1) + 2 * int64_t(rows - 2);
    if (indexCount > kMaxShortIndices) {
        std::fprintf(stderr, "\tmesh with %u indicies overflows GLushort\n", static_cast<unsigned>(indexCount));
        freeGridMesh(mesh);
        return 0;
    }
    mesh.halfSize = halfSize;
    mesh.columns = columns;
    mesh.rows = rows;
    mesh.vertexCount = columns * rows;
    mesh.indexCount = static_cast<int32_t>(indexCount);
    mesh.points.assign(size_t(mesh.vertexCount) * 3, 0.f);
    const float s = halfSize;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            float* p = &mesh.points[size_t(i * columns + j) * 3];
            // Columns are spread evenly over x and rows over z, e.g. halfSize 1 with 3 columns
            // gives x of -1, 0 and 1.
            p[0] = -s + float(j) * 2.f * s / float(columns - 1);
            p[1] = 0.f;
            p[2] = -s + float(i) * 2.f * s / float(rows - 1);
        }
    }
    mesh.indices.clear();
    mesh.indices.reserve(size_t(indexCount));
    for (int j = 0; j < rows - 1; ++j) {
        for (int l = 0; l < columns; ++l) {
            mesh.indices.push_back(static_cast<uint16_t>(j * columns + l));
            mesh.indices.push_back(static_cast<uint16_t>((j + 1) * columns + l));
        }
        // Degenerate pair from the end of this strip to the start of the next.
        if (j < rows - 2) {
            // The repeated vertices form only zero-area triangles, which lets a single strip draw
            // cover every row pair.
            mesh.indices.push_back(static_cast<uint16_t>((j + 1) * columns + columns - 1));
            mesh.indices.push_back(static_cast<uint16_t>((j + 1) * columns));
        }
    }
    // Two triangles per grid cell, e.g. 3 by 3 gives 8.
    return static_cast<uint16_t>((rows - 1) * (columns - 1) * 2);
}

uint16_t generateGridPlaneForIndexCount(int targetIndexCount, gridMesh& mesh, float halfSize)
{
    const int a = targetIndexCount;
    // e.g. a target of 200: b = 10, and the first pass gives c = 18 and d = 10 with (c + 2) d =
    // 200, so the grid is 11 columns by 11 rows.
    const int b = static_cast<int>(std::sqrt(static_cast<float>(a / 2)) + 0.5f);
    int k = 0;
    int c = 0;
    int d = 0;
    do {
        ++k;
        c = 2 * b - 2 * k;
        d = b + k - 1;
    } while ((c + 2) * d > a);
    while ((c + 2) * d < a)
        ++d;
    return generateGridPlane(b + 2 - k, d + 1, mesh, halfSize);
}

void wrapAroundSphere(bool linear, gridMesh& mesh)
{
    const int columns = mesh.columns;
    const int rows = mesh.rows;
    if (columns < 4) {
        std::fprintf(stderr, "wrapAroundSphere requires at least 4 verticies in a row, not %d\n", columns);
        return;
    }
    if (rows < 3) {
        std::fprintf(stderr, "wrapAroundSphere requires at least 3 verticies in a column, not %d\n", rows);
        return;
    }
    if (columns % 2 != 0) {
        std::fprintf(stderr, "wrapAroundSphere requires even number of verticies in a row, not %d\n", columns);
        return;
    }
    if (rows % 2 == 0) {
        std::fprintf(stderr, "wrapAroundSphere requires odd number of verticies in a column, not %d\n", rows);
        return;
    }
    const float r = mesh.halfSize;
    const float pi = 3.14159265358979f;
    const float f = 360.f / float(columns - 1) * pi / 180.f;
    for (int i = 0; i < rows; ++i) {
        // With linear, rows are spaced evenly in height. Otherwise c is a latitude from -90 to 90
        // degrees, so rows are spaced evenly in angle.
        const float c = -1.f + float(i) * 2.f / float(rows - 1);
        const float y = linear ? r * c : r * std::sin(c * 90.f / 180.f * pi);
        const bool pole = i == 0 || i == rows - 1;
        // The ring radius comes from r² = e² + y². The poles are set to 0, and the max keeps
        // rounding from going below zero.
        const float e = pole ? 0.f : std::sqrt(std::max(0.f, r * r - y * y));
        for (int j = 0; j < columns - 1; ++j) {
            // Column j sits at angle (j + 1) f, so column columns - 2 lands on a full turn.
            const float angle = float(j + 1) * f;
            setGridPoint(mesh, i, j, glm::vec3(e * std::cos(angle), y, e * std::sin(angle)));
        }
        // The last column closes the ring on the first.
        setGridPoint(mesh, i, columns - 1, getGridPoint(mesh, i, 0));
    }
}

uint16_t generateSphereMesh(bool linear, int targetTriangles, gridMesh& mesh, float radius)
{
    int columns = 8;
    int rows = 3;
    // Below 29 triangles, the smallest sphere is used: 8 columns by 3 rows, which is 28 triangles.
    if (targetTriangles >= 29) {
        int c = 18;
        int h = 0;
        int e = 0;
        int value = 0;
        do {
            columns += 2;
            h = columns / 2;
            e = (h % 2 == 0) ? 1 : 0;
            // c is 2 (columns - 1), so value is the triangle count of a grid with these columns
            // and h - e rows. h - e is always odd, as wrapAroundSphere needs. e.g. a target of 29
            // gives 10 columns, h 5, 5 rows and value 72.
            value = (h - e - 1) * c;
            c += 4;
        } while (value < targetTriangles);
        rows = h - e;
    }
    const uint16_t triangles = generateGridPlane(columns, rows, mesh, radius);
    if (triangles == 0)
        return 0;
    wrapAroundSphere(linear, mesh);
    return triangles;
}

glm::vec3 getGridPoint(const gridMesh& mesh, int row, int column)
{
    if (mesh.points.empty())
        return glm::vec3(0.f);
    // Clamping makes a neighbour past the edge read as the edge vertex itself; an empty mesh reads
    // as the origin.
    row = std::clamp(row, 0, mesh.rows - 1);
    column = std::clamp(column, 0, mesh.columns - 1);
    const float* p = &mesh.points[size_t(row * mesh.columns + column) * 3];
    return glm::vec3(p[0], p[1], p[2]);
}

void setGridPoint(gridMesh& mesh, int row, int column, const glm::vec3& point)
{
    float* p = &mesh.points[size_t(row * mesh.columns + column) * 3];
    p[0] = point.x;
    p[1] = point.y;
    p[2] = point.z;
}

namespace {

glm::vec3 unitOrSelf(const glm::vec3& v)
{
    const float length = glm::length(v);
    // A vector shorter than float epsilon is returned as it is rather than divided, so a zero
    // vector stays zero.
    return length < 1.1920929e-7f ? v : v / length;
}

} // namespace

glm::vec3 gridNormalAt(const gridMesh& mesh, int row, int column)
{
    static const int offsets[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    const glm::vec3 centre = getGridPoint(mesh, row, column);
    glm::vec3 directions[8];
    for (int k = 0; k < 8; ++k)
        directions[k] = unitOrSelf(getGridPoint(mesh, row + offsets[k][0], column + offsets[k][1]) - centre);
    glm::vec3 sum(0.f);
    for (int k = 0; k < 8; ++k)
        sum += unitOrSelf(glm::cross(directions[k], directions[(k + 1) % 8]));
    return unitOrSelf(sum);
}

std::vector<float> computeGridNormals(const gridMesh& mesh)
{
    std::vector<float> normals(size_t(mesh.vertexCount) * 3);
    for (int i = 0; i < mesh.rows; ++i) {
        for (int j = 0; j < mesh.columns; ++j) {
            const glm::vec3 n = gridNormalAt(mesh, i, j);
            float* out = &normals[size_t(i * mesh.columns + j) * 3];
            out[0] = n.x;
            out[1] = n.y;
            out[2] = n.z;
        }
    }
    return normals;
}

std::vector<float> planeTexCoords(const gridMesh& mesh, float halfSize)
{
    std::vector<float> uvs(size_t(mesh.vertexCount) * 2);
    const float s = halfSize;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        // x and z from -s to s map to 0 to 1, e.g. x = 0 gives u = 0.5.
        uvs[size_t(v) * 2] = (mesh.points[size_t(v) * 3] + s) / (2.f * s);
        uvs[size_t(v) * 2 + 1] = (mesh.points[size_t(v) * 3 + 2] + s) / (2.f * s);
    }
    return uvs;
}

std::vector<float> sphereTexCoords(const gridMesh& mesh)
{
    std::vector<float> uvs(size_t(mesh.vertexCount) * 2, 0.5f);
    const double pi = 3.14159265358979323846;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        const double x = mesh.points[size_t(v) * 3];
        const double y = mesh.points[size_t(v) * 3 + 1];
        const double z = mesh.points[size_t(v) * 3 + 2];
        const double r = std::sqrt(x * x + y * y + z * z);
        // The centre point has no direction: it keeps the middle of the texture.
        if (r <= 0.0)
            continue;
        // The asin of each direction component, divided by pi, plus 0.5, maps -1 to 1 onto 0 to 1.
        uvs[size_t(v) * 2] = static_cast<float>(std::asin(x / r) / pi + 0.5);
        uvs[size_t(v) * 2 + 1] = static_cast<float>(std::asin(y / r) / pi + 0.5);
    }
    return uvs;
}

void freeGridMesh(gridMesh& mesh)
{
    mesh.points.clear();
    // shrink_to_fit asks to release the storage; halfSize, columns and rows keep their old values.
    mesh.points.shrink_to_fit();
    mesh.indices.clear();
    mesh.indices.shrink_to_fit();
    mesh.vertexCount = 0;
    mesh.indexCount = 0;
}

/*
 * Tests the grid mesh generator. It covers plane generation as triangle strips joined by
 * degenerate index pairs, and the refusal of grids whose indices exceed 16 bits: the call prints
 * to standard error, leaves the mesh empty and returns to the caller. It also covers clamped point
 * reads, wrapping onto a sphere and its shape checks, normals, texture coordinates, and sizing a
 * grid from an index count. StderrCapture redirects file descriptor 2 to a temporary file for its
 * lifetime, and text() restores it and returns what was written.
 */
#include "EngineCore/render/gridMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Captures standard error, where the mesh generator reports.
class StderrCapture {
public:
    // Flushes first so that output buffered before the capture does not land in the file. dup
    // keeps the original descriptor 2 so that stop can put it back.
    StderrCapture()
    {
        std::fflush(stderr);
        saved = dup(2);
        file = std::tmpfile();
        dup2(fileno(file), 2);
    }
    ~StderrCapture() { stop(); }
    std::string text()
    {
        stop();
        return captured;
    }

private:
    // saved of -1 marks the capture as already stopped, so the destructor after text() does
    // nothing. The second flush moves buffered stdio output into the file before descriptor 2 is
    // restored. The rewind lets the file be read from its start.
    void stop()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
        std::rewind(file);
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            captured.append(buffer, n);
        std::fclose(file);
    }
    int saved = -1;
    std::FILE* file = nullptr;
    std::string captured;
};

} // namespace

TEST(gridMesh, TwoByTwoGridHasFourCornersAndOneStrip)
{
    gridMesh mesh;
    // Returns the triangle count. Two rows give one strip of 4 indices, which makes 2 triangles.
    // The 4 vertices, 3 floats each, span -1..1 in x and z with y at 0, and the indices alternate
    // between the two rows.
    EXPECT_EQ(generateGridPlane(2, 2, mesh, 1.f), 2);
    EXPECT_EQ(mesh.indexCount, 4);
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 2, 1, 3}));
    EXPECT_EQ(mesh.points, (std::vector<float>{-1, 0, -1, 1, 0, -1, -1, 0, 1, 1, 0, 1}));
    // Fewer than two columns or rows become two.
    gridMesh small;
    EXPECT_EQ(generateGridPlane(1, 0, small, 1.f), 2);
    EXPECT_EQ(small.vertexCount, 4);
}

TEST(gridMesh, ThreeByThreeStripsJoinWithADegeneratePair)
{
    gridMesh mesh;
    // Two strips of 6 indices plus the joining pair 5, 3 make 14 indices. The 12 strip triangles
    // include 4 degenerate ones around the repeated 5 and 3, so 8 are counted.
    EXPECT_EQ(generateGridPlane(3, 3, mesh, 1.f), 8);
    EXPECT_EQ(mesh.indexCount, 14);
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 3, 1, 4, 2, 5, 5, 3, 3, 6, 4, 7, 5, 8}));
}

TEST(gridMesh, GridPastSixteenBitIndicesIsRefusedAndTheProcessLives)
{
    gridMesh fits;
    // 181 x 181 gives 180 strips of 362 indices (65160) plus 179 joining pairs (358), which is
    // 65518 and fits 16 bits. 182 x 182 gives 181 x 364 + 180 x 2 = 66244, which does not.
    EXPECT_EQ(generateGridPlane(181, 181, fits, 1.f), 180 * 180 * 2);
    EXPECT_EQ(fits.indexCount, 65518);
    EXPECT_EQ(fits.indices.size(), 65518u);

    gridMesh mesh;
    StderrCapture err;
    EXPECT_EQ(generateGridPlane(182, 182, mesh, 1.f), 0);
    EXPECT_EQ(err.text(), "\tmesh with 66244 indicies overflows GLushort\n");
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_EQ(mesh.indexCount, 0);
    // A mesh refused after a good one holds nothing of either.
    EXPECT_EQ(generateGridPlane(182, 182, fits, 1.f), 0);
    EXPECT_TRUE(fits.indices.empty());
}

// The refusal returns to the caller. Run in a child process that ends with a
// status of its own: a generator that ended the process, even with status 0,
// never reaches it.
TEST(gridMeshDeathTest, RefusingAGridReturnsToTheCaller)
{
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 42 only if the generator returned normally with an empty mesh. The
    // expected text must also appear on the child's standard error.
    EXPECT_EXIT(
        {
            gridMesh mesh;
            const int triangles = generateGridPlane(182, 182, mesh, 1.f);
            std::_Exit(triangles == 0 && mesh.indices.empty() && mesh.points.empty() ? 42 : 1);
        },
        ::testing::ExitedWithCode(42), "mesh with 66244 indicies overflows GLushort");
}

TEST(gridMesh, GridPointsClampWhileSettingDoesNot)
{
    gridMesh mesh;
    generateGridPlane(3, 3, mesh, 2.f);
    // A row of -1 reads row 0, and (5, 5) clamps to the far corner, which at scale 2 is (2, 0, 2).
    EXPECT_EQ(getGridPoint(mesh, -1, 1), getGridPoint(mesh, 0, 1));
    EXPECT_EQ(getGridPoint(mesh, 5, 5), glm::vec3(2.f, 0.f, 2.f));
    setGridPoint(mesh, 1, 1, glm::vec3(0.f, 3.f, 0.f));
    EXPECT_EQ(getGridPoint(mesh, 1, 1), glm::vec3(0.f, 3.f, 0.f));
}

TEST(gridMesh, SphereWrapChecksTheGridShape)
{
    const struct {
        int columns, rows;
        const char* message;
    } cases[] = {
        {2, 3, "wrapAroundSphere requires at least 4 verticies in a row, not 2\n"},
        {4, 2, "wrapAroundSphere requires at least 3 verticies in a column, not 2\n"},
        {5, 3, "wrapAroundSphere requires even number of verticies in a row, not 5\n"},
        {4, 4, "wrapAroundSphere requires odd number of verticies in a column, not 4\n"},
    };
    // Each case breaks one rule: at least 4 vertices in a row, at least 3 in a column, an even
    // count in a row, an odd count in a column. The wrap must print the matching message and leave
    // the points unchanged.
    for (const auto& c : cases) {
        gridMesh mesh;
        generateGridPlane(c.columns, c.rows, mesh, 1.f);
        const std::vector<float> before = mesh.points;
        StderrCapture err;
        wrapAroundSphere(false, mesh);
        EXPECT_EQ(err.text(), c.message);
        EXPECT_EQ(mesh.points, before);
    }
}

TEST(gridMesh, SphereMeshLiesOnItsRadiusAndClosesItsRings)
{
    gridMesh mesh;
    // The result is at least the requested 100 triangles. Every vertex lies at radius 2, and the
    // last column repeats the first, so each ring closes. Row 0 sits at y = -2.
    const uint16_t triangles = generateSphereMesh(false, 100, mesh, 2.f);
    EXPECT_GE(triangles, 100);
    EXPECT_EQ(mesh.rows % 2, 1);
    for (int i = 0; i < mesh.rows; ++i) {
        for (int j = 0; j < mesh.columns; ++j) {
            const glm::vec3 p = getGridPoint(mesh, i, j);
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 2.f, 1e-4f);
        }
        EXPECT_EQ(getGridPoint(mesh, i, mesh.columns - 1), getGridPoint(mesh, i, 0));
    }
    EXPECT_FLOAT_EQ(getGridPoint(mesh, 0, 0).y, -2.f);
    // Small targets keep the 8 x 3 start.
    gridMesh small;
    // 8 columns and 3 rows give 2 strips of 7 quads, each quad 2 triangles, so 28.
    EXPECT_EQ(generateSphereMesh(true, 10, small, 1.f), 2 * 7 * 2);
}

TEST(gridMesh, FlatGridNormalsPointAlongY)
{
    gridMesh mesh;
    generateGridPlane(4, 4, mesh, 1.f);
    const std::vector<float> normals = computeGridNormals(mesh);
    // 16 vertices of 3 floats each. Only the size of y is checked, not its sign.
    ASSERT_EQ(normals.size(), 48u);
    for (int v = 0; v < 16; ++v) {
        EXPECT_NEAR(std::fabs(normals[size_t(v) * 3 + 1]), 1.f, 1e-5f) << v;
        EXPECT_NEAR(normals[size_t(v) * 3], 0.f, 1e-5f);
    }
}

TEST(gridMesh, TextureCoordinatesSpanThePlaneAndTheSphere)
{
    gridMesh mesh;
    generateGridPlane(3, 3, mesh, 2.f);
    const std::vector<float> uv = planeTexCoords(mesh, 2.f);
    // On the 3 x 3 plane, u takes 0, 0.5, 1 across each row and v takes 0, 0.5, 1 across the rows,
    // row by row.
    EXPECT_EQ(uv, (std::vector<float>{0, 0, 0.5f, 0, 1, 0, 0, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0, 1, 0.5f, 1, 1, 1}));
    generateSphereMesh(true, 10, mesh, 1.f);
    const std::vector<float> sphere = sphereTexCoords(mesh);
    // The south pole (row 0) sits at v 0.
    EXPECT_NEAR(sphere[1], 0.f, 1e-6f);
    // The last vertex is in the top row, which maps to v 1.
    EXPECT_NEAR(sphere[size_t(mesh.vertexCount - 1) * 2 + 1], 1.f, 1e-6f);
}

TEST(gridMesh, IndexCountTargetSizesTheGridByItsRule)
{
    // 14: B = 3; k runs to 3 (c = 0, d = 5), then d grows to 7: 2 columns, 8 rows.
    gridMesh mesh;
    generateGridPlaneForIndexCount(14, mesh, 1.f);
    EXPECT_EQ(mesh.columns, 2);
    EXPECT_EQ(mesh.rows, 8);
    // freeGridMesh empties the point and index vectors of the mesh.
    freeGridMesh(mesh);
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

#pragma once
// An arbitrary textured, coloured triangle mesh that its owner fills point by
// point: selection overlays, weight colouring, cages, lattices, brushes. It
// can add a 2D displacement to every point each frame, draw as wireframe, use
// an extra model matrix (unlit draw only) and the shared lighting record, and
// answers hit tests over its triangles at the undisplaced positions.
//
// Indices name points; callers keep them inside the allocated sizes (the draw
// and the hit test skip triangles that name a point out of range).

#include "EngineCore/render/lightingSettings.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/renderMatrix.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <utility>
#include <vector>

class shaderProgram;
class textureObject;

class renderGeneralTrianglesEntity : public renderBasicEntity {
public:
    // Neither is owned.
    renderGeneralTrianglesEntity(shaderProgram* programIn, textureObject* textureIn);
    ~renderGeneralTrianglesEntity() override;

    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override { return 7; }
    // Over the undisplaced positions of the first triangleCount triangles.
    bool containsPoint(const glm::vec2& point) override;

    // Sizes the buffers for n points and m triangles (values that fit stay)
    // and makes every point white.
    void allocate(int n, int m);
    void clearBuffers();
    // Positions (x, y, 0) and uvs of the first points, v flipped to 1 - v
    // with flipV; whole triangles of the indices. Call allocate first.
    void setMesh(const std::vector<glm::vec2>& points, const std::vector<int>& indicesIn,
                 const std::vector<glm::vec2>& uvsIn, bool flipV);
    // points: x, y, z a point (z ignored); uvs: pairs.
    void setMeshFromArrays(const float* points, const int* indicesIn, const float* uvsIn, int pointCountIn,
                           int indexCount, bool flipV);
    void setMeshFromVec4Points(const std::vector<glm::vec4>& points, const std::vector<int>& indicesIn,
                               const std::vector<glm::vec2>& uvsIn, bool flipV);
    void setIndices(const std::vector<int>& indicesIn);
    void appendTriangle(int a, int b, int c);
    // Triangles from n on become (0, 0, 0); a negative n keeps all.
    void keepFirstTriangles(int n);
    void setTriangle(int i, int a, int b, int c);
    void setPointPosition(int i, float x, float y);
    void setPointPositionAndUV(int i, float x, float y, float u, float v);
    void setPointPositionAndUV3(int i, float x, float y, float z, float u, float v);
    void setPointColor(int i, float r, float g, float b, float a);
    void setAllColors(float r, float g, float b, float a);
    void setOffset(float x, float y, float z) { offset = glm::vec3(x, y, z); }
    void setWireframe(bool flag) { wireframe = flag; }
    // Sizes the displacements to one per point when set.
    void enableDisplacements(bool flag);
    std::vector<glm::vec2>& getDisplacements() { return displacements; }
    void copyBuffersTo(renderGeneralTrianglesEntity& other) const;
    const esMatrix& getFinalMatrix();
    std::pair<glm::vec2, glm::vec2> getIndexedBounds() const;

    shaderProgram* program;
    textureObject* texture;
    esMatrix modelMatrix;
    esMatrix combinedMatrix;
    bool useModelMatrix = false;
    std::vector<float> positions;  // 3 a point
    std::vector<float> colors;     // 4 a point
    std::vector<float> displacedPositions;
    std::vector<float> uvs;  // 2 a point
    std::vector<int> indices;
    int pointCount = 0;
    int triangleCount = 0;
    bool wireframe = false;
    std::vector<glm::vec2> displacements;
    bool displacementsEnabled = false;
    // Stored only: the mesh stays in its points' own coordinates.
    glm::vec3 offset{0.f, 0.f, 0.f};
    lightingSettings lighting;
    bool linearFiltering = true;

private:
    bool pointInRange(int i) const { return i >= 0 && static_cast<size_t>(i) * 3 + 2 < positions.size(); }
    // Every index names a point: what the draw can hand to the GL.
    bool indicesInRange() const;
};

#pragma once
// A small 2D triangle mesh mapped onto another one: each of its points finds
// the source triangle that holds it (or the nearest one) and its barycentric
// weights there, so per-point data of the source (bone weights, displacements,
// UVs) can be carried over to the new points.

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace meshMap {

class mesh {
public:
    struct pointMapping {
        int32_t triangle = -1;
        float weights[3] = {0.f, 0.f, 0.f};
        // in no source triangle: the nearest was taken and the weights extrapolate
        bool outside = false;
    };

    void setIndices(const std::vector<int32_t>& list) { indices = list; }
    void setPoints(const std::vector<glm::vec2>& list) { points = list; }
    void setUVs(const std::vector<glm::vec2>& list) { uvs = list; }
    // Not owned: the caller keeps the source alive while this mesh uses it.
    void setSourceMesh(const mesh* source) { sourceMesh = source; }

    int32_t getNumTriangles() const { return static_cast<int32_t>(indices.size() / 3); }
    std::array<int32_t, 3> getTriangleIndices(int32_t triangle) const;
    std::array<glm::vec2, 3> getTrianglePoints(int32_t triangle) const;

    // Fills one record per point. False, with an error line and every record
    // left at its default, without a source mesh, when the source has no
    // triangles or when one of its indices names no point.
    bool computeMapping();

    std::map<int32_t, std::set<int32_t>> buildNeighbours() const;
    void initNeighbours() { neighbours = buildNeighbours(); }

    std::vector<glm::vec2> getMappedPoints() const;
    std::vector<glm::vec2> mapVec2Values(const std::vector<glm::vec2>& sourceValues) const;
    // Inside points take the barycentric blend; outside points start at 0 and
    // then, once per pass, the mean of their neighbours of the previous pass.
    std::vector<float> mapScalarValues(const std::vector<float>& sourceValues, int32_t passes) const;

    const std::vector<int32_t>& getIndices() const { return indices; }
    const std::vector<glm::vec2>& getPoints() const { return points; }
    const std::vector<glm::vec2>& getUVs() const { return uvs; }
    const std::vector<pointMapping>& getMapping() const { return mapping; }

private:
    std::vector<int32_t> indices;
    std::vector<glm::vec2> points;
    std::vector<glm::vec2> uvs;
    std::vector<pointMapping> mapping;
    std::map<int32_t, std::set<int32_t>> neighbours;
    const mesh* sourceMesh = nullptr;
};

} // namespace meshMap

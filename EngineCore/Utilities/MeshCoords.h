#pragma once
// Expressing a point relative to a polygon, a triangle or a lattice, so that it
// can follow when that shape moves: mean-value and barycentric coordinates,
// triangle frames, point-triangle distance, triangle circles, radius picking,
// and controlGrid, a lattice deformer over a point set.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace MeshCoords {

// Mean-value coordinates of x in the closed polygon (the last point connects to
// the first): one weight per polygon point, normalised to sum 1. A point within
// 1.1754944e-37 of a polygon point gets weight 1 there; a point on an edge gets
// the linear weights of the edge's two ends. False, with every weight 0 and an
// error line printed, for a cage with no area (fewer than three points, or all on
// one line) when the point is on none of its points and edges.
bool genMeanValueCoords(const std::vector<glm::vec2>& polygon, const glm::vec2& x, std::vector<float>& weights);

// Sum of weights[i] * points[i] over the entries both lists have.
glm::vec2 interpolatePt(const std::vector<glm::vec2>& points, const std::vector<float>& weights);

void computeBarycentric(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& p, float& wa,
                        float& wb, float& wc);
// Edges and corners count as inside.
bool isPtInTriangle(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& p);

// Distance from the point to the nearest point of the filled triangle.
float ptTriangleDistance(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

// axis = unit(b - a); normal = unit(axis x (c - a)); binormal = axis x normal.
void computeTriangleFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, glm::vec3& axis,
                          glm::vec3& normal, glm::vec3& binormal);
// The point's coordinates along the frame of computeTriangleFrame, from vertex a.
void projectToTriangleFrame(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                            float& u, float& v, float& w, glm::vec3& axis, glm::vec3& normal, glm::vec3& binormal);
glm::vec3 ptFromTriangleFrame(const glm::vec3& axis, const glm::vec3& normal, const glm::vec3& binormal,
                              const glm::vec3& origin, float u, float v, float w);

// A triangle circle is (radius, centre x, centre y): the centre is the mean of
// the three points, the radius half the distance from p0 to p2.
glm::vec3 triangleCircle(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2);
// Distance to the circle's centre minus its radius (negative inside).
float circleDistance(const glm::vec2& point, const glm::vec3& circle);
// Index of the first point within radius of the point; -1 when none is.
int32_t findPtWithinRadius(const glm::vec2& point, const std::vector<glm::vec2>& points, float radius);

// A lattice of cols x rows control points over the bounding box of a point set.
// Control point (column c, row r) is entry c * rows + r (column-major). Every
// point is bound to each cell that holds it (borders included) by mean-value
// weights of the cell's four corners; computePts rewrites the bound points from
// the current control points.
class controlGrid {
public:
    struct cellBinding {
        // the cell's corners as a closed quad: down the column, across, back up
        std::vector<int32_t> corners;
        // indices into boundPts of the points in the cell
        std::vector<int32_t> ptIndices;
        // four weights per bound point, in the order of ptIndices
        std::vector<std::vector<float>> weights;
    };

    controlGrid() = default;
    controlGrid(const std::vector<glm::vec2>& points, int32_t columns, int32_t rowsIn);
    virtual ~controlGrid() = default;

    void buildGrid(const std::vector<glm::vec2>& points, int32_t columns, int32_t rowsIn);
    void bindPts();
    void computePts();

    // Empty unless 0 <= column < cols - 1 and 0 <= row < rows - 1.
    std::vector<int32_t> getCellCornerIndices(int32_t column, int32_t row) const;
    // Ascending indices of the points inside, or on the border of, the quad of
    // the control points at the corners.
    std::vector<int32_t> getPtsInCell(const std::vector<int32_t>& corners, const std::vector<glm::vec2>& controlPts,
                                      const std::vector<glm::vec2>& points) const;
    // Throws std::out_of_range for an index outside the list.
    std::vector<glm::vec2> gatherPts(const std::vector<int32_t>& indices, const std::vector<glm::vec2>& points) const;

    int32_t getIndex(int32_t column, int32_t row) const { return column * rows + row; }
    std::pair<int32_t, int32_t> getColRow(int32_t index) const;
    int32_t getNumCells() const;

    std::vector<int32_t> pickPt(const glm::vec2& point, float radius) const;
    std::vector<int32_t> pickRestPt(const glm::vec2& point, float radius) const;
    std::vector<int32_t> getPtsInBox(const glm::vec2& boxMin, const glm::vec2& boxMax) const;
    std::vector<int32_t> getRestPtsInBox(const glm::vec2& boxMin, const glm::vec2& boxMax) const;

    void startMove(const std::vector<glm::vec2>& controlPts, const glm::vec2& pos);
    void movePts(const std::vector<int32_t>& indices, std::vector<glm::vec2>& controlPts, const glm::vec2& pos) const;
    void endMove();

    void resetPts() { ctrlPts = restCtrlPts; }
    glm::vec2 getPtDisplacement(int32_t index) const;
    void setPtDisplacement(int32_t index, const glm::vec2& offset);

    int32_t cols = 0;
    int32_t rows = 0;
    std::vector<glm::vec2> restCtrlPts;
    std::vector<glm::vec2> ctrlPts;
    // the deformed point set: bound at build time, rewritten by computePts
    std::vector<glm::vec2> boundPts;
    std::vector<glm::vec2> moveStartPts;
    std::vector<cellBinding> cells;
    bool moving = false;
    glm::vec2 moveStartPos{0.f, 0.f};
};

} // namespace MeshCoords

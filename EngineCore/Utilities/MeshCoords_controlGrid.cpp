/*
 * Drives the controlGrid lattice deformer. buildGrid spreads control points evenly over the point
 * set's bounding box. bindPts records, per cell, the points it holds and their mean-value weights
 * against its four corners. computePts re-evaluates those weights against the current ctrlPts to
 * move boundPts. Edits reach ctrlPts through startMove, movePts and endMove, or through
 * displacements from restCtrlPts; computePts must run after each edit. A point on a shared border
 * is bound to every cell holding it, so the last such cell in column-major order sets its final
 * position.
 */
#include "EngineCore/Utilities/MeshCoords.h"

#include "EngineCore/animation/geometryUtil.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace MeshCoords {

namespace {

// Same clamped projection as segmentDistance, compared with a tolerance.
bool pointOnSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, float tolerance)
{
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    float t = len2 > 0.f ? glm::dot(p - a, ab) / len2 : 0.f;
    t = std::min(1.f, std::max(0.f, t));
    return glm::length(p - (a + t * ab)) <= tolerance;
}

} // namespace

// boundPts is filled first and buildGrid reads that member copy, so the caller's vector is not
// used again.
controlGrid::controlGrid(const std::vector<glm::vec2>& points, int32_t columns, int32_t rowsIn) : boundPts(points)
{
    buildGrid(boundPts, columns, rowsIn);
}

void controlGrid::buildGrid(const std::vector<glm::vec2>& points, int32_t columns, int32_t rowsIn)
{
    const auto box = getPointsBounds(points);
    const float width = box.second.x - box.first.x;
    const float height = box.second.y - box.first.y;

    restCtrlPts.clear();
    ctrlPts.clear();
    // Callers pass at least 2 of each; a single column or row sits at the box's
    // minimum instead of dividing by zero.
    const float dx = columns > 1 ? width / static_cast<float>(columns - 1) : 0.f;
    const float dy = rowsIn > 1 ? height / static_cast<float>(rowsIn - 1) : 0.f;
    // Column-major fill matching getIndex: with 3 rows, column 1 row 2 lands at 1 * 3 + 2 = 5.
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rowsIn; ++r) {
            const glm::vec2 p(box.first.x + static_cast<float>(c) * dx, box.first.y + static_cast<float>(r) * dy);
            restCtrlPts.push_back(p);
            ctrlPts.push_back(p);
        }
    }
    // Negative counts become 0; the loops above already ran zero times for them.
    cols = std::max(columns, 0);
    rows = std::max(rowsIn, 0);
    // Binding happens against the fresh, undeformed control points.
    bindPts();
}

void controlGrid::bindPts()
{
    // Earlier bindings are discarded and new weights are taken against the current ctrlPts, so
    // calling it after an edit binds the points where they are now to the edited grid.
    cells.clear();
    for (int32_t c = 0; c + 1 < cols; ++c) {
        for (int32_t r = 0; r + 1 < rows; ++r) {
            cellBinding cell;
            cell.corners = getCellCornerIndices(c, r);
            const std::vector<glm::vec2> quad = gatherPts(cell.corners, ctrlPts);
            // Points on a shared border are listed by each cell holding them.
            for (int32_t index : getPtsInCell(cell.corners, ctrlPts, boundPts)) {
                std::vector<float> weights;
                // A point the cell cannot express (a cell without area) stays
                // unbound and keeps its place rather than collapsing to 0.
                if (genMeanValueCoords(quad, boundPts[index], weights)) {
                    cell.ptIndices.push_back(index);
                    cell.weights.push_back(std::move(weights));
                }
            }
            cells.push_back(std::move(cell));
        }
    }
}

// Each bound point becomes the weighted sum of its cell's current corners, and unbound points keep
// their last position. With unchanged ctrlPts every bound point returns to where it was bound.
void controlGrid::computePts()
{
    glm::vec2 quad[4];
    for (const cellBinding& cell : cells) {
        // Bindings without a full set of four corners are skipped.
        if (cell.corners.size() != 4) {
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            quad[k] = ctrlPts[cell.corners[k]];
        }
        for (size_t i = 0; i < cell.ptIndices.size(); ++i) {
            const std::vector<float>& w = cell.weights[i];
            boundPts[cell.ptIndices[i]] = w[0] * quad[0] + w[1] * quad[1] + w[2] * quad[2] + w[3] * quad[3];
        }
    }
}

std::vector<int32_t> controlGrid::getCellCornerIndices(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= cols - 1 || row >= rows - 1) {
        return {};
    }
    // Corners (c,r), (c,r+1), (c+1,r+1), (c+1,r) run around the cell, giving a closed quad for the
    // crossing and mean-value tests; with 3 rows, cell (1,0) gives 3, 4, 7, 6.
    return {column * rows + row, column * rows + row + 1, (column + 1) * rows + row + 1, (column + 1) * rows + row};
}

std::vector<int32_t> controlGrid::getPtsInCell(const std::vector<int32_t>& corners,
                                               const std::vector<glm::vec2>& controlPts,
                                               const std::vector<glm::vec2>& points) const
{
    const std::vector<glm::vec2> quad = gatherPts(corners, controlPts);
    std::vector<int32_t> inside;
    if (quad.empty()) {
        return inside;
    }
    // The crossing test leaves out points on the quad's upper and right edges;
    // without the border test the points that span the grid's box on those sides
    // would be bound nowhere and never follow the grid.
    float extent = 0.f;
    for (size_t k = 0; k < quad.size(); ++k) {
        extent = std::max(extent, glm::length(quad[(k + 1) % quad.size()] - quad[k]));
    }
    // Relative to the quad's longest edge: a cell with 100-unit sides accepts points within 0.001
    // of its border.
    const float tolerance = extent * 1e-5f;
    // A padded bounding-box check rejects far points before the polygon tests.
    auto box = getPointsBounds(quad);
    box.first -= glm::vec2(tolerance);
    box.second += glm::vec2(tolerance);
    for (size_t i = 0; i < points.size(); ++i) {
        if (!pointInRect(points[i], box.first, box.second)) {
            continue;
        }
        bool in = pointInPolygon(points[i], quad);
        for (size_t k = 0; !in && k < quad.size(); ++k) {
            in = pointOnSegment(points[i], quad[k], quad[(k + 1) % quad.size()], tolerance);
        }
        if (in) {
            inside.push_back(static_cast<int32_t>(i));
        }
    }
    return inside;
}

std::vector<glm::vec2> controlGrid::gatherPts(const std::vector<int32_t>& indices,
                                              const std::vector<glm::vec2>& points) const
{
    std::vector<glm::vec2> out;
    out.reserve(indices.size());
    for (int32_t index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= points.size()) {
            throw std::out_of_range("controlGrid::gatherPts() - index out of range");
        }
        out.push_back(points[index]);
    }
    return out;
}

std::pair<int32_t, int32_t> controlGrid::getColRow(int32_t index) const
{
    if (rows <= 0) {
        return {0, 0};
    }
    // Inverse of getIndex: with 3 rows, index 5 gives column 1, row 2. Without rows every index
    // maps to (0, 0).
    return {index / rows, index % rows};
}

int32_t controlGrid::getNumCells() const
{
    // A cell needs two points on each axis; 4 x 3 control points give 3 x 2 = 6 cells.
    return cols > 1 && rows > 1 ? (cols - 1) * (rows - 1) : 0;
}

std::vector<int32_t> controlGrid::pickPt(const glm::vec2& point, float radius) const
{
    // Holds at most the first control point within the radius; empty means nothing was hit.
    const int32_t index = findPtWithinRadius(point, ctrlPts, radius);
    return index < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{index};
}

std::vector<int32_t> controlGrid::pickRestPt(const glm::vec2& point, float radius) const
{
    const int32_t index = findPtWithinRadius(point, restCtrlPts, radius);
    return index < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{index};
}

std::vector<int32_t> controlGrid::getPtsInBox(const glm::vec2& boxMin, const glm::vec2& boxMax) const
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < ctrlPts.size(); ++i) {
        // Tests the current positions; getRestPtsInBox runs the same scan over the rest positions.
        if (pointInRect(ctrlPts[i], boxMin, boxMax)) {
            out.push_back(static_cast<int32_t>(i));
        }
    }
    return out;
}

std::vector<int32_t> controlGrid::getRestPtsInBox(const glm::vec2& boxMin, const glm::vec2& boxMax) const
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < restCtrlPts.size(); ++i) {
        if (pointInRect(restCtrlPts[i], boxMin, boxMax)) {
            out.push_back(static_cast<int32_t>(i));
        }
    }
    return out;
}

// Snapshots the points and cursor, so movePts applies the cursor's total offset to the originals
// instead of summing per-step deltas.
void controlGrid::startMove(const std::vector<glm::vec2>& controlPts, const glm::vec2& pos)
{
    moving = true;
    moveStartPos = pos;
    moveStartPts = controlPts;
}

// Each listed point becomes its snapshot position plus the cursor's offset since startMove;
// indices outside either list are skipped. A start point (2,2) with the cursor going from (10,10)
// to (13,9) moves to (5,1).
void controlGrid::movePts(const std::vector<int32_t>& indices, std::vector<glm::vec2>& controlPts,
                          const glm::vec2& pos) const
{
    if (!moving) {
        return;
    }
    const glm::vec2 delta = pos - moveStartPos;
    for (int32_t i : indices) {
        if (i >= 0 && static_cast<size_t>(i) < moveStartPts.size() && static_cast<size_t>(i) < controlPts.size()) {
            controlPts[i] = moveStartPts[i] + delta;
        }
    }
}

// After this, movePts does nothing until the next startMove.
void controlGrid::endMove()
{
    moving = false;
    moveStartPos = glm::vec2(0.f);
    moveStartPts.clear();
}

glm::vec2 controlGrid::getPtDisplacement(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= ctrlPts.size() || static_cast<size_t>(index) >= restCtrlPts.size()) {
        return glm::vec2(0.f);
    }
    // Zero for an index outside either list.
    return ctrlPts[index] - restCtrlPts[index];
}

// Inverse of getPtDisplacement; out-of-range indices are ignored, and bound points follow only
// after computePts.
void controlGrid::setPtDisplacement(int32_t index, const glm::vec2& offset)
{
    if (index < 0 || static_cast<size_t>(index) >= ctrlPts.size() || static_cast<size_t>(index) >= restCtrlPts.size()) {
        return;
    }
    ctrlPts[index] = restCtrlPts[index] + offset;
}

} // namespace MeshCoords

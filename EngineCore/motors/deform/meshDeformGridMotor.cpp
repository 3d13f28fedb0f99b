/*
 * Keeps a MeshCoords::controlGrid of columns by rows control points over the region's rest bounds,
 * and drives it with two scalar tracks per point. buildGrid picks the column count from the
 * bounds' aspect and passes it to rebuildGrid, which clamps both counts, builds the grid and then
 * either keys fresh tracks or only fills the name map. Track updates arrive through
 * onInterpolatorUpdated and are written into ctrlPts by way of the name map. run has the grid
 * compute its bound points and adds their offsets from the rest points to the region's local
 * displacements. Only the grid resolution is saved; reset rebuilds the grid from it and leaves the
 * tracks in place.
 */
#include "EngineCore/motors/deform/meshDeformGridMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/deformRegionPoints.h"
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

meshDeformGridMotor::meshDeformGridMotor()
{
    setTypeName("meshDeformGridMotor");
}

std::string meshDeformGridMotor::makePointPropertyName(int32_t column, int32_t row, bool isX)
{
    // Example: column 2, row 5 and X give "Point_2_5_X". The same format fills the name map and
    // looks tracks up, so every caller depends on it staying the same.
    return "Point_" + std::to_string(column) + "_" + std::to_string(row) + (isX ? "_X" : "_Y");
}

void meshDeformGridMotor::buildGrid(int32_t rows, bool makeKeys, float frame)
{
    const rectRecord box = getPointsBoundsRect(regionRestPoints(region));
    const float width = box.maxX - box.minX;
    const float height = box.maxY - box.minY;
    int32_t columns = 1;
    // The test is written as !(height > 0) so that a NaN height also takes this branch.
    if (!(height > 0.f)) {
        // No height to lay rows over: one row, as many columns as rows asked.
        columns = width > 0.f ? rows : 1;
        rows = 1;
    } else if (width > 0.f) {
        // Capped in float first: a sliver's ratio may not fit an int.
        const float wanted = std::roundf(static_cast<float>(rows) * width / height);
        columns = static_cast<int32_t>(std::min(wanted, static_cast<float>(kMaxGridRes) * 16.f));
    }
    rebuildGrid(columns, rows, makeKeys, frame);
}

void meshDeformGridMotor::rebuildGrid(int32_t columns, int32_t rows, bool makeKeys, float frame)
{
    // Example: 0 columns becomes 1 and 300 rows becomes kMaxGridRes (64); either change prints the
    // warning below.
    const int32_t cappedColumns = std::min(std::max(columns, 1), kMaxGridRes);
    const int32_t cappedRows = std::min(std::max(rows, 1), kMaxGridRes);
    if (cappedColumns != columns || cappedRows != rows) {
        std::printf("meshDeformGridMotor::rebuildGrid() - Warning, grid of %d x %d kept to %d x %d!\n", columns,
                    rows, cappedColumns, cappedRows);
    }
    gridResX = cappedColumns;
    gridResY = cappedRows;
    grid = std::make_shared<MeshCoords::controlGrid>(regionRestPoints(region), gridResX, gridResY);
    // With makeKeys, both the tracks and the name map are replaced to match the new size. Without
    // it, an existing name map is kept as it is, so after a size change it can name points the
    // grid no longer has; the readers below skip those by bounds checks.
    if (makeKeys)
        makeInterpolators(frame);
    else if (gridPointByName.empty())
        enterPointNames(gridResX, gridResY);
}

void meshDeformGridMotor::enterPointNames(int32_t columns, int32_t rows)
{
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            gridPointByName[makePointPropertyName(c, r, true)] = {c, r, true};
            gridPointByName[makePointPropertyName(c, r, false)] = {c, r, false};
        }
    }
}

void meshDeformGridMotor::makeInterpolators(float frame)
{
    if (!grid)
        return;
    // Tracks named by the old map are removed before the map is cleared, so no track from a larger
    // previous grid stays behind.
    for (const auto& entry : gridPointByName)
        removeInterpolator(entry.first);
    gridPointByName.clear();
    enterPointNames(grid->cols, grid->rows);
    for (int32_t c = 0; c < grid->cols; ++c) {
        for (int32_t r = 0; r < grid->rows; ++r) {
            // Each new track holds one key at frame with the rest control point's coordinate, so
            // the grid starts undeformed.
            const glm::vec2& p = grid->restCtrlPts[grid->getIndex(c, r)];
            setInterpolator(makePointPropertyName(c, r, true),
                            std::make_unique<bezierPathSplineInterpolator>(frame, p.x));
            setInterpolator(makePointPropertyName(c, r, false),
                            std::make_unique<bezierPathSplineInterpolator>(frame, p.y));
        }
    }
}

void meshDeformGridMotor::reset()
{
    // The counts stay 0 until dataReadBack or a rebuild sets them, so a motor that was never sized
    // does nothing here.
    if (gridResX > 0 && gridResY > 0)
        rebuildGrid(gridResX, gridResY, false, 0.f);
}

void meshDeformGridMotor::onInterpolatorUpdated(basicInterpolator* interp, const std::string& name)
{
    if (!grid)
        return;
    const auto it = gridPointByName.find(name);
    // Names outside the map (other tracks) and map entries beyond the current grid are ignored.
    if (it == gridPointByName.end() || it->second.column >= grid->cols || it->second.row >= grid->rows)
        return;
    glm::vec2& p = grid->ctrlPts[grid->getIndex(it->second.column, it->second.row)];
    (it->second.isX ? p.x : p.y) = interp->getValue();
}

void meshDeformGridMotor::run()
{
    if (!grid || !region)
        return;
    // computePts derives boundPts from the current ctrlPts. The loop then adds each point's offset
    // from its rest position.
    grid->computePts();
    std::vector<glm::vec2>& local = region->getLocalDisplacements();
    // The smallest of the three counts bounds the loop, so a grid or displacement list shorter
    // than the region is not overrun. The += adds to what the list already holds; the manager
    // clears the list before update.
    const size_t count = std::min({grid->boundPts.size(), local.size(), static_cast<size_t>(region->getNumPts())});
    for (size_t i = 0; i < count; ++i)
        local[i] += grid->boundPts[i] - region->getRestPt(static_cast<int>(i));
}

const std::vector<glm::vec2>* meshDeformGridMotor::sampleGridPoints(float frame)
{
    if (!grid)
        return nullptr;
    // Values are written into the grid's live ctrlPts, not a copy, so the next run uses them. Each
    // track is read at time dt * frame.
    for (const auto& entry : gridPointByName) {
        const basicInterpolator* track = getInterpolator(entry.first);
        const gridPointName& point = entry.second;
        if (!track || point.column >= grid->cols || point.row >= grid->rows)
            continue;
        glm::vec2& p = grid->ctrlPts[grid->getIndex(point.column, point.row)];
        (point.isX ? p.x : p.y) = track->getValueAt(track->dt * frame);
    }
    return &grid->ctrlPts;
}

bezierPathSplineInterpolator* meshDeformGridMotor::getPointInterpolator(int32_t column, int32_t row, bool isX) const
{
    // Null when the track is absent or is not a Bezier track.
    return dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(makePointPropertyName(column, row, isX)));
}

std::pair<bezierPathSplineInterpolator*, bezierPathSplineInterpolator*>
meshDeformGridMotor::getPointInterpolators(int32_t column, int32_t row) const
{
    if (!grid)
        return {nullptr, nullptr};
    return {getPointInterpolator(column, row, true), getPointInterpolator(column, row, false)};
}

void meshDeformGridMotor::offsetPointKeys(const std::vector<int32_t>& indices, const glm::vec2& offset, float frame)
{
    if (!grid)
        return;
    for (int32_t index : indices) {
        // Indices are flat control point indices; any outside cols * rows are skipped.
        if (index < 0 || index >= grid->cols * grid->rows)
            continue;
        const auto colRow = grid->getColRow(index);
        const auto tracks = getPointInterpolators(colRow.first, colRow.second);
        // A point needs both tracks; if either is missing the point is left alone.
        if (!tracks.first || !tracks.second)
            continue;
        // Both values are read at frame before either key is set, so each new key equals the
        // current value plus the offset.
        const float x = tracks.first->getValueAt(tracks.first->dt * frame);
        const float y = tracks.second->getValueAt(tracks.second->dt * frame);
        tracks.first->setKeyValue(frame, x + offset.x);
        tracks.second->setKeyValue(frame, y + offset.y);
    }
}

const std::vector<glm::vec2>* meshDeformGridMotor::getRestGridPoints() const
{
    return grid ? &grid->restCtrlPts : nullptr;
}

void meshDeformGridMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    // Overrides the base type name so the document records this kind.
    setType("meshDeformGridMotor");
}

void meshDeformGridMotor::dataWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataWrite(doc);
    // Written after the base members. dataReadBack reads them in the same place, and reset builds
    // the grid from them.
    dataExSerialize::writeInt(doc, getJsonValue(), "grid_res_x", gridResX);
    dataExSerialize::writeInt(doc, getJsonValue(), "grid_res_y", gridResY);
}

void meshDeformGridMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    meshDeformMotor::dataReadBack(doc, value);
    // Only the counts are read here; the grid is built when reset runs, for example through
    // setupForRegion.
    gridResX = dataExSerialize::readInt(value, "grid_res_x");
    gridResY = dataExSerialize::readInt(value, "grid_res_y");
}

void registerGridMotorTypes(meshBoneUtil::deformMotorTypeTable& table)
{
    meshBoneUtil::deformMotorType type =
        meshBoneUtil::makeDeformMotorType<meshDeformGridMotor, meshDeformGridDataWorker>("meshDeformGridMotor");
    // A new grid motor gets an 8-row grid keyed at the install frame.
    type.makeChannels = [](meshDeformMotor* motor, float frame) {
        // The descriptor creates meshDeformGridMotor objects, and this cast relies on that.
        static_cast<meshDeformGridMotor*>(motor)->buildGrid(meshDeformGridMotor::kInstallRows, true, frame);
    };
    table.add(std::move(type));
}

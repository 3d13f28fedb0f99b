#pragma once
// Deforms a region with a lattice of control points over the bounding box of
// its rest points (MeshCoords::controlGrid): each rest point follows the moved
// corners of the cell that holds it. Writes local displacements.
//
// Grid point (column c, row r) is control point c * rows + r with the tracks
// "Point_<c>_<r>_X" and "Point_<c>_<r>_Y"; no setters, onInterpolatorUpdated
// routes the values. Saved with "grid_res_x" and "grid_res_y" after the base
// members; the grid itself is rebuilt from them at reset.

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class bezierPathSplineInterpolator;

class meshDeformGridMotor : public meshDeformMotor {
public:
    // Most columns or rows a grid gets: a sliver of a region would otherwise
    // ask for thousands of columns and tens of thousands of tracks.
    static constexpr int32_t kMaxGridRes = 64;
    // rows of the grid a new motor gets
    static constexpr int32_t kInstallRows = 8;

    struct gridPointName {
        int32_t column = 0;
        int32_t row = 0;
        bool isX = true;
    };

    meshDeformGridMotor();

    void onInterpolatorUpdated(basicInterpolator* interp, const std::string& name) override;
    void run() override;
    // Rebuilds the grid from the saved counts (keeping the tracks); nothing
    // while either count is 0.
    void reset() override;
    // Replaces every grid point track by one key at the rest point.
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // Columns from the rest bounds' aspect: roundf(rows * width / height). A
    // region without height gets one row (columns = the rows asked for), one
    // without width one column.
    void buildGrid(int32_t rows, bool makeKeys, float frame);
    // Counts outside 1..kMaxGridRes are brought inside with a warning.
    void rebuildGrid(int32_t columns, int32_t rows, bool makeKeys, float frame);

    // The current control points after taking every track's value at the
    // frame; null without a grid.
    const std::vector<glm::vec2>* sampleGridPoints(float frame);
    std::pair<bezierPathSplineInterpolator*, bezierPathSplineInterpolator*> getPointInterpolators(int32_t column,
                                                                                                int32_t row) const;
    bezierPathSplineInterpolator* getPointInterpolator(int32_t column, int32_t row, bool isX) const;
    static std::string makePointPropertyName(int32_t column, int32_t row, bool isX);
    // Moves the keys of the listed control points at the frame by the offset
    // from their values there (adding keys where there are none).
    void offsetPointKeys(const std::vector<int32_t>& indices, const glm::vec2& offset, float frame);
    // null without a grid
    const std::vector<glm::vec2>* getRestGridPoints() const;

    int32_t getGridResX() const { return gridResX; }
    int32_t getGridResY() const { return gridResY; }
    std::shared_ptr<MeshCoords::controlGrid> getGrid() const { return grid; }
    const std::unordered_map<std::string, gridPointName>& getGridPointNames() const { return gridPointByName; }

private:
    void enterPointNames(int32_t columns, int32_t rows);

    int32_t gridResX = 0;
    int32_t gridResY = 0;
    std::shared_ptr<MeshCoords::controlGrid> grid;
    std::unordered_map<std::string, gridPointName> gridPointByName;
};

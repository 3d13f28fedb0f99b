#pragma once
// The grid deform editor's own undo history of a motor's curves, apart from
// the document's undo stacks: each record keeps a copy of every curve of the
// motor; a restore copies them back. The grid history adds a copy of the
// motor's control grid to each record, and a clipboard grid for copying a
// pose of the grid from one frame to another. The histories keep the newest
// records only, so a long editing session does not grow them without end.

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "EngineCore/Utilities/MeshCoords.h"

class bezierPathSplineInterpolator;
class interpolatorManager;
class meshDeformGridMotor;

namespace AppSideUtil {

class interpUndoManager {
public:
    static constexpr size_t kMaxRecords = 50;

    interpUndoManager();
    virtual ~interpUndoManager();
    interpUndoManager(const interpUndoManager&) = delete;
    interpUndoManager& operator=(const interpUndoManager&) = delete;

    // Copies every Bezier curve of the motor; the oldest record goes past the limit.
    void record(const interpolatorManager& motor);
    // Puts the newest record's curves back into the motor's curves of the same
    // names (others stay as they are) and drops the record. Nothing when empty.
    void restore(interpolatorManager& motor);
    virtual bool canUndo() const { return !snapshots.empty(); }
    size_t recordCount() const { return snapshots.size(); }

private:
    using snapshot = std::map<std::string, std::unique_ptr<bezierPathSplineInterpolator>>;
    // Newest first.
    std::deque<snapshot> snapshots;
};

class gridDeformUndoManager : public interpUndoManager {
public:
    // A copy of the grid, then the motor's curves.
    void record(meshDeformGridMotor& motor, const MeshCoords::controlGrid& grid);
    // The newest grid copy back into the grid, then the newest curves back
    // into the motor. Nothing when there is no record.
    void undo(meshDeformGridMotor& motor, MeshCoords::controlGrid& grid);
    // The grid as it stands (the editor has sampled it at the current frame).
    void copyToClipboard(const MeshCoords::controlGrid& grid);
    const MeshCoords::controlGrid& getClipboard() const { return clipboard; }
    // Keys every clipboard point's current position into the motor's curves
    // of the same grid point at the frame; points the motor's grid lacks are
    // skipped.
    void pasteKeys(meshDeformGridMotor& motor, float frame) const;
    // Removes every curve's key at the frame; curves without one stay.
    static void clearKeysAtFrame(interpolatorManager& motor, float frame);
    // Keys every curve at the frame with the value it has there.
    static void breakDownKeys(interpolatorManager& motor, float frame);
    size_t gridRecordCount() const { return grids.size(); }

private:
    using interpUndoManager::record;
    // Newest first; the same limit as the curve records.
    std::deque<MeshCoords::controlGrid> grids;
    MeshCoords::controlGrid clipboard;
};

} // namespace AppSideUtil

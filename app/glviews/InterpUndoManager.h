#pragma once
// The grid deform editor's own undo history of a motor's curves, apart from
// the document's undo stacks: each record keeps a copy of every curve of the
// motor; a restore copies them back. The history keeps the newest records
// only, so a long editing session does not grow it without end.

#include <deque>
#include <map>
#include <memory>
#include <string>

class bezierPathSplineInterpolator;
class interpolatorManager;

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

} // namespace AppSideUtil

/*
 * Keeps the grid deform editor's undo records of a motor's Bezier curves and control grid, and
 * offers helpers that key or clear those curves at a frame. record copies each
 * bezierPathSplineInterpolator of the motor, keyed by name, into a snapshot pushed to the front of
 * a deque; restore copies the front snapshot back and pops it. gridDeformUndoManager pushes a grid
 * copy in the same call as each curve record and pops it in undo, so the two deques pair entry by
 * entry.
 */
#include "app/glviews/InterpUndoManager.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/motors/deform/meshDeformGridMotor.h"

namespace AppSideUtil {

interpUndoManager::interpUndoManager() = default;
interpUndoManager::~interpUndoManager() = default;

void interpUndoManager::record(const interpolatorManager& motor) {
    snapshot taken;
    for (const std::string& name : motor.getInterpolatorNames()) {
        // Interpolators of any other type are not recorded, and restore leaves them as they are.
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name))) {
            // The snapshot owns a separate interpolator filled by copyFrom, not the motor's own
            // object.
            auto copy = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f);
            copy->copyFrom(*curve);
            taken.emplace(name, std::move(copy));
        }
    }
    snapshots.push_front(std::move(taken));
    // The cap is kMaxRecords (50): a 51st record drops the oldest one from the back.
    while (snapshots.size() > kMaxRecords) {
        snapshots.pop_back();
    }
}

void interpUndoManager::restore(interpolatorManager& motor) {
    if (snapshots.empty()) {
        return;
    }
    for (const auto& [name, copy] : snapshots.front()) {
        // A name whose curve is gone, or is no longer a Bezier curve, is skipped, and the record
        // is still dropped.
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name))) {
            curve->copyFrom(*copy);
        }
    }
    snapshots.pop_front();
}

// ---- gridDeformUndoManager ---------------------------------------------------------------

void gridDeformUndoManager::record(meshDeformGridMotor& motor, const MeshCoords::controlGrid& grid) {
    // The grid copy is pushed first. Both deques use the same cap, so with matched calls their nth
    // entries belong to the same step.
    grids.push_front(grid);
    while (grids.size() > kMaxRecords) {
        grids.pop_back();
    }
    interpUndoManager::record(motor);
}

void gridDeformUndoManager::undo(meshDeformGridMotor& motor, MeshCoords::controlGrid& grid) {
    if (!grids.empty()) {
        grid = grids.front();
        grids.pop_front();
    }
    // restore runs even when there was no grid copy to restore, and it does nothing on an empty
    // history.
    restore(motor);
}

void gridDeformUndoManager::copyToClipboard(const MeshCoords::controlGrid& grid) { clipboard = grid; }

void gridDeformUndoManager::pasteKeys(meshDeformGridMotor& motor, float frame) const {
    for (int32_t c = 0; c < clipboard.cols; ++c) {
        for (int32_t r = 0; r < clipboard.rows; ++r) {
            const size_t index = static_cast<size_t>(clipboard.getIndex(c, r));
            // An index past the clipboard's point list is skipped instead of read.
            if (index >= clipboard.ctrlPts.size()) {
                continue;
            }
            const auto [x, y] = motor.getPointInterpolators(c, r);
            // Grid points for which the motor has no x and y curve pair are skipped.
            if (x != nullptr && y != nullptr) {
                x->setKeyValue(frame, clipboard.ctrlPts[index].x);
                y->setKeyValue(frame, clipboard.ctrlPts[index].y);
            }
        }
    }
}

namespace {

// Visits only the motor's Bezier curves, in the order that getInterpolatorNames gives.
template <class Visit>
void forEachCurve(interpolatorManager& motor, Visit visit) {
    for (const std::string& name : motor.getInterpolatorNames()) {
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name))) {
            visit(*curve);
        }
    }
}

} // namespace

void gridDeformUndoManager::clearKeysAtFrame(interpolatorManager& motor, float frame) {
    forEachCurve(motor, [frame](bezierPathSplineInterpolator& curve) {
        // A negative index means this curve has no key at the frame.
        const int index = curve.getKeyPointIndexAtFrame(frame);
        if (index >= 0) {
            curve.removeKey(index, false);
        }
    });
}

void gridDeformUndoManager::breakDownKeys(interpolatorManager& motor, float frame) {
    forEachCurve(motor, [frame](bezierPathSplineInterpolator& curve) { curve.keyCurrentValue(frame); });
}

} // namespace AppSideUtil

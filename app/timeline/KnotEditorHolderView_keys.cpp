// The key pane's key operations, the value of the single selected key and
// the state of the clipboard buttons.
#include "app/timeline/KnotEditorHolderView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/keyRetime.h"
#include "EngineCore/document/meshBoneKeys.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "app/timeline/KnotEditorView.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"

#include <QLabel>
#include <QToolButton>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// The mode passed to addUndoCheckpoint and dropLastUndoCheckpoint for key edits; both calls use
// this one constant, so the checkpoint dropped after an empty removal is the kind just added.
constexpr int kKeyEditMainMode = 2;
// breakDownClick does anything only while the animate view's getRigMode() returns exactly this
// value.
constexpr int kBreakdownRigMode = 100;

// The number typed into a prompt; none for text that is no finite number
// (it would otherwise read as 0).
bool parseNumber(const QString& text, float& value) {
    bool ok = false;
    const float parsed = text.trimmed().toFloat(&ok);
    // Text that is not a number fails the ok test, and a parsed infinity or NaN fails the isfinite
    // test; either way the caller's value is left untouched.
    if (!ok || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// A whole number as a prompt's "%d" field holds it; text that is no number
// reads as 0, as the prompts have always taken it.
int parseFrames(const QString& text) {
    // Tries the text as a whole number first. "12" gives 12; "12.7" fails toInt, parses as 12.7
    // and truncates to 12; "-3.9" gives -3; "abc" gives 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok) {
        return value;
    }
    float number = 0.f;
    return parseNumber(text, number) ? static_cast<int>(number) : 0;
}

// Fills only value, time and the row's holder, channel and type names; the other fields keep their
// default-constructed values. Handle records overwrite isKey, handleIndex and keyTime afterwards.
globalKnotCopyData recordOf(const KnotEditorView* row, float time, float value) {
    globalKnotCopyData record;
    record.value = value;
    record.time = time;
    record.holderName = row->getHolderName();
    record.channelName = row->getName();
    record.typeName = row->getTypeName();
    return record;
}

} // namespace

// Prompts and alerts attach to the pane's top-level window.
QWidget* KnotEditorHolderView::sheetParent() {
    return window();
}

bool KnotEditorHolderView::editUnderDrawLock(bool checkpoint, const std::function<void()>& change) {
    // Stays empty when there is no lock to take; otherwise it holds the lock until this function
    // returns, so the checkpoint and the change both run inside it.
    std::unique_lock<std::timed_mutex> held;
    // With no animate view, or a view that reports no draw lock, the change runs without locking.
    if (std::timed_mutex* lock = animateView_ != nullptr ? animateView_->getDrawLock() : nullptr) {
        // The timed constructor waits at most drawLockWait_ (2000 ms unless set) for a running
        // bake to release the lock.
        held = std::unique_lock<std::timed_mutex>(*lock, drawLockWait_);
        // On timeout, nothing is recorded and the change never runs; callers then skip
        // keysChanged.
        if (!held.owns_lock()) {
            return false;
        }
    }
    // The checkpoint is taken before the change, so it records the keys as they were before the
    // edit.
    if (checkpoint) {
        EngineAppUtilities::addUndoCheckpoint(kKeyEditMainMode, true, true);
    }
    change();
    return true;
}

// Runs after editUnderDrawLock has released the lock. processValueDisplay also rebuilds the
// selection records, so the buttons are enabled from fresh records before the rows redraw.
void KnotEditorHolderView::keysChanged() {
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    processValueDisplay();
    setClipboardButtonsEnable();
    refreshEditorViews();
}

std::optional<QString> KnotEditorHolderView::promptForValue(const QString& message, const QString& proposed) {
    ValuePromptRequest request;
    request.messageText = message;
    request.proposedValue = proposed;
    request.sheetParent = sheetParent();
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Any button other than 0 counts as a cancel and gives no value.
    if (result.button != 0) {
        return std::nullopt;
    }
    return result.value;
}

QString KnotEditorHolderView::getValueText() const {
    return valueTextField->text();
}

bool KnotEditorHolderView::isValueRowShown() const {
    return !valueTextField->isHidden();
}

bool KnotEditorHolderView::canDoCopyAndCut() const {
    return !selected_knot_copy_data.empty();
}

bool KnotEditorHolderView::hasSelectedKnots() const {
    return !selected_knot_copy_data.empty();
}

// Paste depends on the shared key clipboard rather than on this pane's selection, so it can be
// enabled with no cells selected.
bool KnotEditorHolderView::canDoPaste() const {
    return !EngineAppUtilities::getCopiedKnots().empty();
}

// A disabled view turns off every clipboard and edit button, whatever the selection or clipboard
// holds.
void KnotEditorHolderView::setClipboardButtonsEnable() {
    const bool selected = !selected_knot_copy_data.empty();
    for (QToolButton* control : {remove_btn, copyBtn, cutBtn, shiftBtn, retimeBtn}) {
        control->setEnabled(selected && !disable_view);
    }
    pasteBtn->setEnabled(canDoPaste() && !disable_view);
}

// The label, the field, and the tips, key and calc buttons are shown or hidden together.
void KnotEditorHolderView::showValueControls(bool show) {
    for (QWidget* control : std::initializer_list<QWidget*>{valueLabel, valueTextField, valueTipsBtn, keyBtn, calcBtn}) {
        control->setVisible(show);
    }
}

// Turns every row's selected cells into records: keys plus, for curve keys, the handles of their
// following segment. It also finds the earliest selected frame, which paste proposes as its start.
void KnotEditorHolderView::buildSelectedKnotsData() {
    selected_knot_copy_data.clear();
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    select_min_time = end + 1;
    for (const KnotEditorView* row : editor_views) {
        for (int frame : row->getSelectedCellVals()) {
            // Every selected cell lowers the minimum, including cells that hold no key and add no
            // record.
            select_min_time = std::min(select_min_time, frame);
            const float time = static_cast<float>(frame);
            // A fixed-value row yields one record per selected frame that holds a key, carrying
            // the key map's value as a float; it never yields handle records.
            if (row->isFixedValueRow()) {
                const auto* track = dynamic_cast<const fixedValueInterpolator*>(row->getInterpolator());
                if (track != nullptr && track->hasKey(frame)) {
                    selected_knot_copy_data.push_back(
                        recordOf(row, time, static_cast<float>(track->getKeyMap().at(frame))));
                }
                continue;
            }
            const auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(row->getInterpolator());
            // On a curve row, selected cells without a key at that frame are skipped.
            if (curve == nullptr || !curve->findKeyAtFrame(time)) {
                continue;
            }
            selected_knot_copy_data.push_back(recordOf(row, time, curve->getPointValueAtFrame(time)));
            const int key = curve->getKeyPointIndexAtFrame(time);
            // A key with a following segment brings the segment's two handles.
            if (key >= 0 && key < static_cast<int>(curve->getPoints().size()) - 3) {
                // Points run in groups of key, handle, handle, key. With seven points (keys at
                // indices 0, 3 and 6), key 0 brings points 1 and 2, and key 3 brings points 4 and
                // 5. Key 6 fails 6 < 4 because it has no following segment.
                for (int handle = 1; handle <= 2; ++handle) {
                    const glm::vec2& point = curve->getPoint(key + handle);
                    // A handle record carries the handle's own x and y as its time and value;
                    // keyTime ties it to the key it belongs to.
                    globalKnotCopyData record = recordOf(row, point.x, point.y);
                    record.isKey = false;
                    record.handleIndex = handle;
                    record.keyTime = time;
                    selected_knot_copy_data.push_back(record);
                }
            }
        }
    }
    if (select_min_time > end) {
        select_min_time = start;
    }
}

// Names the rows that hold any selected cell, one record each with time and value 0; paste uses
// these as its targets.
std::vector<globalKnotCopyData> KnotEditorHolderView::getImmediateSelectedKnotsData() const {
    std::vector<globalKnotCopyData> targets;
    for (const KnotEditorView* row : editor_views) {
        if (row->areAnyCellsSelected()) {
            targets.push_back(recordOf(row, 0.f, 0.f));
        }
    }
    return targets;
}

// The lookup only searches the motors this pane shows.
basicInterpolator* KnotEditorHolderView::getInterpolatorByData(const globalKnotCopyData& record) const {
    return EngineAppUtilities::findKnotInterpolator(interpolate_managers, record);
}

void KnotEditorHolderView::processValueDisplay() {
    // After a rebuild the selection is gone, so nothing is left to show.
    if (resyncIfStale()) {
        return;
    }
    single_editor_index = single_val_index = single_knot_index = -1;
    if (editor_views.empty()) {
        showValueControls(false);
        return;
    }
    int total = 0;
    // Counts the selected cells over all rows and remembers a row that has exactly one. If two
    // rows each have one cell, the later row is remembered, but the total of 2 hides the value
    // row.
    for (size_t i = 0; i < editor_views.size(); ++i) {
        const std::vector<int> frames = editor_views[i]->getSelectedCellVals();
        total += static_cast<int>(frames.size());
        if (frames.size() == 1) {
            single_editor_index = static_cast<int>(i);
            single_val_index = frames.front();
        }
    }
    if (total == 1 && single_editor_index >= 0) {
        showValueControls(true);
        const KnotEditorView* row = editor_views[static_cast<size_t>(single_editor_index)];
        // Fixed-value keys show "Texture" or "No Key" instead of a number, and single_knot_index
        // stays -1 for them.
        if (row->isFixedValueRow()) {
            const auto* track = dynamic_cast<const fixedValueInterpolator*>(row->getInterpolator());
            valueTextField->setText(track != nullptr && track->hasKey(single_val_index) ? "Texture" : "No Key");
        } else if (const auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(row->getInterpolator())) {
            const std::vector<glm::vec2>& points = curve->getPoints();
            // Steps through key points only, matching the key whose x lies within 0.0001 of the
            // selected frame.
            for (size_t p = 0; p < points.size(); p += 3) {
                if (std::fabs(points[p].x - static_cast<float>(single_val_index)) <= 0.0001f) {
                    single_knot_index = static_cast<int>(p);
                    break;
                }
            }
            valueTextField->setText(single_knot_index >= 0
                                        ? QString::asprintf("%.2f", points[static_cast<size_t>(single_knot_index)].y)
                                        : QString("No Key"));
        }
    } else {
        // A selection spread over rows (or none) names no single value.
        single_editor_index = single_val_index = -1;
        showValueControls(false);
    }
    // The records are rebuilt whether or not the value row is shown.
    buildSelectedKnotsData();
}

void KnotEditorHolderView::keyClick() {
    if (resyncIfStale()) {
        return;
    }
    if (single_editor_index < 0 || single_editor_index >= static_cast<int>(editor_views.size())) {
        return;
    }
    const KnotEditorView* row = editor_views[static_cast<size_t>(single_editor_index)];
    if (row->isFixedValueRow()) {
        // The sound and sprite-swap windows edit those tracks.
        return;
    }
    const auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(row->getInterpolator());
    if (curve == nullptr || curve->getPoints().empty()) {
        return;
    }
    // Falls back to the curve's first point when the selected cell holds no key.
    const float current = curve->getPoint(single_knot_index >= 0 ? single_knot_index : 0).y;
    std::string helpPage;
    // These three motor types look up a property help page. The data-input window is used only
    // when a page is found and that window is available; otherwise the plain text prompt is used.
    if (row->getTypeName() == "BonesMotor" || row->getTypeName() == "DeformMotor" ||
        row->getTypeName() == "ForceFieldMotor") {
        helpPage = getPropertyHelpPage(row->getSpecificTypeName(), row->getName());
    }
    DataInputWindowInterface* dataInput =
        !helpPage.empty() && dialogs_.dataInputWindow ? dialogs_.dataInputWindow() : nullptr;
    if (dataInput != nullptr) {
        dataInput->initStartWithValue(helpPage, current);
        // The result arrives later through the sheet's callback and is applied only when a value
        // was entered.
        dataInput->beginSheet(sheetParent(), [this, dataInput] {
            if (dataInput->valueWasEntered()) {
                setKeyValueKnotFromInput(dataInput->getValue());
            }
        });
        return;
    }
    const std::optional<QString> typed = promptForValue("Enter Key Value:", QString::asprintf("%.2f", current));
    float value = 0.f;
    // A cancelled prompt or text that is not a number leaves the keys unchanged.
    if (typed && parseNumber(*typed, value)) {
        setKeyValueKnotFromInput(value);
    }
}

void KnotEditorHolderView::setKeyValueKnotFromInput(float value) {
    if (resyncIfStale()) {
        return;
    }
    // The index is checked again because this also runs from the data-input sheet's callback,
    // after that window closed.
    if (single_editor_index < 0 || single_editor_index >= static_cast<int>(editor_views.size())) {
        return;
    }
    auto* curve =
        dynamic_cast<bezierPathSplineInterpolator*>(editor_views[static_cast<size_t>(single_editor_index)]->getInterpolator());
    if (curve == nullptr) {
        return;
    }
    const float frame = static_cast<float>(single_val_index);
    // The value change and the frame-table rebuild run together under the draw lock, after an undo
    // checkpoint.
    if (!editUnderDrawLock(true, [&] {
            curve->setKeyValue(frame, value);
            curve->rebuildFrameTable();
        })) {
        return;
    }
    keysChanged();
    // Set after keysChanged has redone the value row, showing the entered value to two decimals.
    valueTextField->setText(QString::asprintf("%.2f", value));
}

void KnotEditorHolderView::copyClick() {
    if (resyncIfStale()) {
        return;
    }
    // Rebuilds the records first, so the clipboard matches the cells selected right now.
    buildSelectedKnotsData();
    EngineAppUtilities::setCopiedKnots(selected_knot_copy_data);
    setClipboardButtonsEnable();
}

void KnotEditorHolderView::cutClick() {
    if (resyncIfStale()) {
        return;
    }
    // Copies the existing records without rebuilding them, then removes the keys. The clipboard is
    // filled even when the removal gives up on the lock.
    EngineAppUtilities::setCopiedKnots(selected_knot_copy_data);
    removeSelectedKnot(false);
    setClipboardButtonsEnable();
}

void KnotEditorHolderView::pasteClick() {
    if (const std::optional<QString> typed =
            promptForValue("Paste Key Values starting at frame:", QString::asprintf("%d", select_min_time))) {
        pasteAtTime(parseFrames(*typed));
    }
}

void KnotEditorHolderView::pasteAtTime(int frame) {
    if (resyncIfStale()) {
        return;
    }
    // The paste targets are the rows with selected cells. This edit asks for no undo checkpoint.
    const std::vector<globalKnotCopyData> targets = getImmediateSelectedKnotsData();
    if (!editUnderDrawLock(false, [&] {
            EngineAppUtilities::pasteGlobalKnotsAtTime(frame, interpolate_managers, targets, true);
        })) {
        return;
    }
    keysChanged();
}

void KnotEditorHolderView::shiftClick() {
    startShift(0);
}

void KnotEditorHolderView::startShift(int frames) {
    const std::optional<QString> typed =
        promptForValue("Shift Key Values by number of frames:", QString::asprintf("%d", frames));
    if (!typed) {
        return;
    }
    // Staleness is checked after the prompt returns, so the offset applies to the rows present at
    // that point.
    const int offset = parseFrames(*typed);
    if (resyncIfStale()) {
        return;
    }
    // The edit works on a copy of the records.
    const std::vector<globalKnotCopyData> records = selected_knot_copy_data;
    if (!editUnderDrawLock(false, [&] { EngineAppUtilities::shiftGlobalKnots(offset, interpolate_managers, records); })) {
        return;
    }
    // Only after a successful shift are the markers stopped and the cell selection cleared;
    // keysChanged then rebuilds the records from the empty selection.
    clearMarkersSelection();
    keysChanged();
}

void KnotEditorHolderView::retimeClick() {
    const std::optional<QString> typed =
        promptForValue("Retime factor(0.1 - 10, 1.0 means current timing):", "1.00");
    if (!typed) {
        return;
    }
    float factor = 0.f;
    if (!parseNumber(*typed, factor)) {
        // Read as 0 it would become the smallest factor and squeeze the keys tenfold.
        AlertRequest alert;
        alert.messageText = "The retime factor is not a number.";
        alert.informativeText = QString("\"%1\" was not changed into a factor; the keys keep their timing.")
                                    .arg(*typed);
        alert.sheetParent = sheetParent();
        alertService().runAlert(alert);
        return;
    }
    // The button always retimes from the start; only direct callers of startRetime pass
    // scaleFromEnd.
    startRetime(factor, false);
}

void KnotEditorHolderView::startRetime(float factor, bool scaleFromEnd) {
    // The finiteness check also covers callers that bypass retimeClick's parsing.
    if (!std::isfinite(factor) || resyncIfStale()) {
        return;
    }
    const std::vector<globalKnotCopyData> records = selected_knot_copy_data;
    if (!editUnderDrawLock(false, [&] {
            EngineAppUtilities::retimeGlobalKnots(interpolate_managers, records, scaleFromEnd, factor);
        })) {
        return;
    }
    keysChanged();
}

void KnotEditorHolderView::removeClick() {
    removeSelectedKnot(false);
}

void KnotEditorHolderView::tryRemoveSelectedKnot() {
    // Follows the remove button's state, so it requires a selection and a view that is not
    // disabled.
    if (remove_btn->isEnabled()) {
        removeSelectedKnot(false);
    }
}

void KnotEditorHolderView::removeSelectedKnot(bool) {
    if (resyncIfStale()) {
        return;
    }
    if (selected_knot_copy_data.empty()) {
        return;
    }
    const std::vector<globalKnotCopyData> records = selected_knot_copy_data;
    int removed = 0;
    if (!editUnderDrawLock(true, [&] {
            for (const globalKnotCopyData& record : records) {
                // Handle records are skipped; only key records are removed.
                if (!record.isKey) {
                    continue;
                }
                basicInterpolator* interp = getInterpolatorByData(record);
                if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(interp)) {
                    const int index = curve->getKeyPointIndexAtFrame(record.time);
                    // The curve's last key is refused and stays.
                    if (index >= 0 && curve->removeKey(index, false)) {
                        curve->rebuildFrameTable();
                        ++removed;
                    }
                } else if (auto* track = dynamic_cast<fixedValueInterpolator*>(interp)) {
                    // A fixed-value track's key is looked up by its time truncated to a whole
                    // frame.
                    removed += track->removeKey(static_cast<int32_t>(record.time)) ? 1 : 0;
                }
            }
            // When no key was removed, the checkpoint taken for this edit is dropped again, so the
            // attempt leaves no undo step.
            if (removed == 0) {
                EngineAppUtilities::dropLastUndoCheckpoint(kKeyEditMainMode);
            }
        })) {
        return;
    }
    // Runs even when nothing was removed, so the rows and buttons still refresh.
    keysChanged();
    if (removed > 0) {
        valueTextField->setText("No Key");
    }
}

void KnotEditorHolderView::clearMarkersSelection() {
    for (KnotEditorView* row : editor_views) {
        row->stopBeginEndMarkers();
        row->clearSelection();
    }
}

void KnotEditorHolderView::breakDownClick() {
    // Does nothing outside the breakdown rig mode; with no bone motor selected it shows an alert
    // instead.
    if (animateView_ == nullptr || animateView_->getRigMode() != kBreakdownRigMode) {
        return;
    }
    const std::vector<meshBonesMotor*> motors = EngineAppUtilities::getMotorsOfSelectedBones();
    if (motors.empty()) {
        AlertRequest alert;
        alert.messageText = "Cannot write out Knot Values";
        alert.informativeText = "A bone motor needs to be selected!";
        alert.sheetParent = sheetParent();
        alertService().runAlert(alert);
        return;
    }
    const float frame = static_cast<float>(EngineAppUtilities::getCurrentFrame());
    if (!editUnderDrawLock(true, [&] {
            for (meshBonesMotor* motor : motors) {
                // Every selected bone motor is broken down at the current frame inside a single
                // locked edit with one checkpoint.
                meshBoneUtil::breakDownKeys(motor, frame);
            }
        })) {
        return;
    }
    keysChanged();
}

void KnotEditorHolderView::calcClick() {
    // Deferred onto the main queue with this pane as context; runCalcUI then re-checks staleness
    // and the selection when it runs.
    MainQueue::async(this, [this] { runCalcUI(); });
}

void KnotEditorHolderView::runCalcUI() {
    if (resyncIfStale()) {
        return;
    }
    if (single_editor_index < 0 || single_editor_index >= static_cast<int>(editor_views.size()) ||
        !dialogs_.expressionWindow) {
        return;
    }
    ExpressionWindowInterface* expression = dialogs_.expressionWindow();
    if (expression == nullptr) {
        return;
    }
    const KnotEditorView* row = editor_views[static_cast<size_t>(single_editor_index)];
    // The expression window receives the row's interpolator, labelled "holder/channel".
    expression->setInterp(row->getInterpolator(), row->getHolderName() + "/" + row->getName());
    expression->updateUI();
    expression->beginSheet(sheetParent(), animateView_);
}

void KnotEditorHolderView::valueTipsClick() {
    if (single_editor_index < 0 || single_editor_index >= static_cast<int>(editor_views.size())) {
        return;
    }
    const std::string address =
        EngineAppUtilities::getMotorHelpPage(editor_views[static_cast<size_t>(single_editor_index)]->getSpecificTypeName());
    // A motor type without a help page opens nothing.
    if (!address.empty()) {
        alertService().openUrl(QUrl(QString::fromStdString(address)));
    }
}

void KnotEditorHolderView::selectKnotsAtCurFrame() {
    if (resyncIfStale()) {
        return;
    }
    const int frame = EngineAppUtilities::getCurrentFrame();
    // Each row drops its old selection and selects its cell at the current frame.
    for (KnotEditorView* row : editor_views) {
        row->clearSelection();
        row->selectCellAtTime(frame);
    }
    // Builds the records directly rather than through processValueDisplay, so the value row is not
    // updated here.
    buildSelectedKnotsData();
    setClipboardButtonsEnable();
    refreshEditorViews();
}

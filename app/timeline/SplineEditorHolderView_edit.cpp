/*
 * Handles mouse input and curve edits for the curve pane. gl_view's events arrive through
 * eventFilter, which flips y so view points count upward from the bottom. A press, timer and
 * release cycle follows: mouseDownAt opens an undo checkpoint and starts selection_timer, each
 * tick passes the pointer to the module's drag logic, and finishCurveEdit keeps the checkpoint
 * only if the module reports a change. processValueDisplay finds the single selected key and fills
 * the value row. Key entry, removal and the tangent items then edit that key's curve; removal and
 * tangents go through editCurve, which holds both draw locks. Each applied edit asks the animate
 * view to recompute its cache.
 */
#include "app/timeline/SplineEditorHolderView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "app/timeline/WinSplineControlsModule.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

// The main-mode id passed to every undo call here and compared in processMouseSelection, where any
// other mode stops the timer.
constexpr int kCurveEditMainMode = 2;
// The frame-number strip along the top of the curve view.
constexpr double kFrameStripHeight = 15.0;

} // namespace

// ---- Mouse ---------------------------------------------------------------------------------------

QPointF SplineEditorHolderView::screenPointUp() const {
    // Only the sign of y changes, with no screen height added, so these upward y values are
    // negative; every drag point given to the module uses this same form.
    return {trackedGlobalPos_.x(), -trackedGlobalPos_.y()};
}

bool SplineEditorHolderView::isSelectionTimerActive() const {
    return selection_timer->isActive();
}

// Only gl_view's events are handled here. Mouse and wheel events are consumed (true is returned),
// so the view itself never receives them.
bool SplineEditorHolderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != gl_view) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        trackedGlobalPos_ = mouse->globalPosition();
        // Example: in a 300-pixel-high view, a press at Qt y 10 becomes p.y 290.
        const QPointF p(mouse->position().x(), gl_view->height() - mouse->position().y());
        if (mouse->button() == Qt::LeftButton) {
            leftHeld_ = true;
            mouseDownAt(p);
        } else if (mouse->button() == Qt::RightButton && hasSelectedKnot() && !disable_view) {
            showTangentMenu("S-Curve", true, true, mouse->globalPosition().toPoint());
        }
        return true;
    }
    // A move only records the pointer; the drag itself advances on timer ticks, which read
    // trackedGlobalPos_.
    case QEvent::MouseMove:
        trackedGlobalPos_ = static_cast<QMouseEvent*>(event)->globalPosition();
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        trackedGlobalPos_ = mouse->globalPosition();
        if (mouse->button() == Qt::LeftButton) {
            leftHeld_ = false;
            mouseUpAt();
        }
        return true;
    }
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            // The step is 1% of the range (100 of 10000) and the result is clamped. setValue then
            // emits valueChanged, which runs updateVertScroll. Wheeling up raises the value,
            // toward the top.
            const int step = vertical_scroller->maximum() / 100;
            vertical_scroller->setValue(std::clamp(vertical_scroller->value() + (delta > 0 ? step : -step),
                                                   vertical_scroller->minimum(), vertical_scroller->maximum()));
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// The checkpoint is taken before anything is known to change; finishCurveEdit drops it again if
// module.changed stays false.
void SplineEditorHolderView::mouseDownAt(const QPointF& p) {
    if (disable_view) {
        return;
    }
    WinSplineControlsModule& module = *controls_module;
    module.changed = false;
    EngineAppUtilities::addUndoCheckpoint(kCurveEditMainMode, true, true);
    // height − p.y is the distance from the top. Example: height 300 and p.y 290 give 10, which is
    // inside the 15-pixel strip.
    if (gl_view->height() - p.y() < kFrameStripHeight) {
        // The press on the frame strip changes no curve: nothing to undo.
        EngineAppUtilities::dropLastUndoCheckpoint(kCurveEditMainMode);
        module.dragging = false;
        doTimeSelect(p);
        // dragging is false here, so mouseUpAt will not call finishCurveEdit; the timer keeps the
        // time selection following the pointer through the timeTick flags.
        selection_timer->start(100);
        refreshEditorViews();
        return;
    }
    mouse_down_pt = p;
    // pressPoint is in view coordinates, while lastMousePoint and every later drag point are
    // upward screen coordinates.
    mouse_track_pt = screenPointUp();
    module.pressPoint = glm::vec2(static_cast<float>(p.x()), static_cast<float>(p.y()));
    module.lastMousePoint = glm::vec2(static_cast<float>(mouse_track_pt.x()), static_cast<float>(mouse_track_pt.y()));
    module.dragging = true;
    {
        std::lock_guard<std::mutex> held(draw_lock);
        // mouseDown runs under draw_lock, so redraw skips a frame rather than drawing a
        // half-applied press.
        module.mouseDown(module.pressPoint, 0.001f, 0.001f, module.verticalScroll);
    }
    selection_timer->start(50);
    refreshEditorViews();
}

// One drag step per tick. draw_lock is taken with a blocking wait for the whole step, while the
// animate view's lock is only tried.
void SplineEditorHolderView::processMouseSelection() {
    if (EngineAppUtilities::getMainMode() != kCurveEditMainMode) {
        endSelectionTimer();
        return;
    }
    if (disable_view) {
        return;
    }
    std::unique_lock<std::mutex> held(draw_lock);
    // The bake worker reads the curves under the animate view's draw lock: a
    // step that cannot have it waits for the next tick.
    std::unique_lock<std::timed_mutex> viewHeld;
    if (std::timed_mutex* lock = animateView_ != nullptr ? animateView_->getDrawLock() : nullptr) {
        viewHeld = std::unique_lock<std::timed_mutex>(*lock, std::try_to_lock);
        // While the button is held and the view is busy, the tick is skipped. After release the
        // step goes ahead without the view's lock.
        if (!viewHeld.owns_lock() && leftHeld_) {
            return;
        }
    }
    const QPointF screen = screenPointUp();
    // Only reachable with leftHeld_ false, because the held case returned above.
    if (!viewHeld.owns_lock() && animateView_ != nullptr && animateView_->getDrawLock() != nullptr) {
        // Released while the view is busy: the edit ends where it stood.
        controls_module->lastMousePoint = glm::vec2(static_cast<float>(screen.x()), static_cast<float>(screen.y()));
    }
    const WinSplineControlsModule::DragFlags flags = controls_module->mouseDragged(
        glm::vec2(static_cast<float>(screen.x()), static_cast<float>(screen.y())), leftHeld_);
    // The animate view's lock is released before the repaint, the timer stop and the time
    // selection.
    viewHeld = {};
    if (flags.redraw) {
        refreshEditorViews();
    }
    if (!flags.keepTimer) {
        endSelectionTimer();
    }
    if (flags.timeSelect) {
        // The latest global pointer is mapped back into the view and flipped upward, as in
        // eventFilter, for the time hit test.
        const QPointF local = gl_view->mapFromGlobal(trackedGlobalPos_);
        doTimeSelect(QPointF(local.x(), gl_view->height() - local.y()));
    }
    if (flags.finish) {
        // draw_lock is released first, so finishCurveEdit and its processValueDisplay call run
        // without it.
        held.unlock();
        finishCurveEdit();
    }
}

void SplineEditorHolderView::endSelectionTimer() {
    selection_timer->stop();
}

// For a press on the frame strip, dragging is false, so the release only clears the message and
// stops the timer.
void SplineEditorHolderView::mouseUpAt() {
    if (disable_view) {
        return;
    }
    const bool curvePress = controls_module->dragging;
    controls_module->message.clear();
    endSelectionTimer();
    if (curvePress) {
        // The last motion before the release still counts.
        processMouseSelection();
        finishCurveEdit();
    }
}

// The dragging guard makes repeat calls harmless. After a change, should_resync is cleared and the
// animate view recomputes; without one, the press's undo checkpoint is dropped. A repaint follows
// 200 ms later.
void SplineEditorHolderView::finishCurveEdit() {
    WinSplineControlsModule& module = *controls_module;
    if (!module.dragging) {
        return;
    }
    module.dragging = false;
    processValueDisplay();
    for (const auto& row : module.getEditors()) {
        row->fitValueRange();
    }
    if (module.changed) {
        should_resync = false;
        if (animateView_ != nullptr) {
            animateView_->setRecomputeCache(true);
        }
        module.changed = false;
    } else {
        EngineAppUtilities::dropLastUndoCheckpoint(kCurveEditMainMode);
    }
    QTimer::singleShot(200, this, [this] { refreshEditorViews(); });
}

// Ignored when there are no rows, when the press is left of kCellStartX, during playback, or when
// setTime is unset. Only the first row's cells are tested.
void SplineEditorHolderView::doTimeSelect(const QPointF& p) {
    const auto& rows = controls_module->getEditors();
    if (rows.empty() || p.x() < WinSplineKnots::kCellStartX ||
        (animateView_ != nullptr && animateView_->getShouldPlayback()) || !dialogs_.setTime) {
        return;
    }
    const WinSplineKnots& first = *rows.front();
    const float offset = first.getScrollOffset();
    for (const auto& [frame, x] : first.getCells()) {
        // The cell spans x + offset + origin for the row's scale width. Example: x 100, offset
        // −20, origin 10, scale 30 gives 90..120. Vertically it covers upward y ≥ height − 50,
        // which is the top 50 pixels.
        const QRectF cell(x + offset + first.origin.x, gl_view->height() - 50.0, first.getScale(), 3000.0);
        if (cell.contains(p)) {
            dialogs_.setTime(frame);
            return;
        }
    }
}

// ---- Value display ---------------------------------------------------------------------------------

void SplineEditorHolderView::processValueDisplay() {
    // All three indices are reset first; the value row is shown only when exactly one cell is
    // selected.
    single_val_index = single_editor_index = single_knot_index = -1;
    if (controls_module->countSelectedCells() != 1) {
        showValueControls(false);
        return;
    }
    single_val_index = controls_module->singleFrame;
    single_editor_index = controls_module->singleRow;
    showValueControls(true);
    // Looks for a key point, not a handle, whose x matches the selected frame within 0.0001. If
    // none matches, "No Key" is shown and the knot index stays −1. A row without a Bezier curve
    // leaves the text as it was.
    if (const bezierPathSplineInterpolator* curve = curveOfRow(single_editor_index)) {
        const auto& points = curve->getPoints();
        for (size_t i = 0; i < points.size(); ++i) {
            if (std::fabs(points[i].x - static_cast<float>(single_val_index)) <= 0.0001f &&
                bezierPathSplineInterpolator::isKeyPointIndex(static_cast<int>(i))) {
                single_knot_index = static_cast<int>(i);
                valueTextField->setText(QString::asprintf("%.2f", points[i].y));
                return;
            }
        }
        valueTextField->setText("No Key");
    }
}

void SplineEditorHolderView::showValueControls(bool show) {
    for (QWidget* control : std::initializer_list<QWidget*>{valueLabel, valueTextField, valueTipsBtn, keyBtn, calcBtn}) {
        control->setVisible(show);
    }
}

QString SplineEditorHolderView::getValueText() const {
    return valueTextField->text();
}

bool SplineEditorHolderView::isValueRowShown() const {
    return !valueTextField->isHidden();
}

bezierPathSplineInterpolator* SplineEditorHolderView::curveOfRow(int row) const {
    const auto& rows = controls_module->getEditors();
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        return nullptr;
    }
    return dynamic_cast<bezierPathSplineInterpolator*>(rows[static_cast<size_t>(row)]->getInterpolator());
}

bool SplineEditorHolderView::hasSelectedKnot() const {
    return single_editor_index >= 0 && single_knot_index >= 0;
}

// ---- Key entry, expression and removal ----------------------------------------------------------------

void SplineEditorHolderView::keyClick() {
    bezierPathSplineInterpolator* curve = curveOfRow(single_editor_index);
    if (curve == nullptr || curve->getPoints().empty()) {
        return;
    }
    // When no key is selected, point 0 supplies the proposed text.
    const int shown = single_knot_index >= 0 && single_knot_index < static_cast<int>(curve->getPoints().size())
                          ? single_knot_index
                          : 0;
    ValuePromptRequest request;
    request.messageText = "Enter Key Value:";
    request.proposedValue = QString::asprintf("%.2f", curve->getPoint(shown).y);
    request.sheetParent = sheetParent();
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Any button other than 0 is treated as cancel, and nothing changes.
    if (result.button != 0) {
        return;
    }
    bool ok = false;
    // Whitespace is trimmed. Text that does not parse, or parses to infinity or NaN, is dropped
    // before any checkpoint is taken.
    const float value = result.value.trimmed().toFloat(&ok);
    // A row rebuilt while the prompt was open is looked up again.
    curve = curveOfRow(single_editor_index);
    if (!ok || !std::isfinite(value) || curve == nullptr) {
        return;
    }
    // Unlike editCurve, this path takes neither draw_lock nor the animate view's lock.
    EngineAppUtilities::addUndoCheckpoint(kCurveEditMainMode, true, true);
    // The key value is set at the selected frame and the frame table is rebuilt;
    // processValueDisplay then finds the knot again.
    curve->setKeyValue(static_cast<float>(single_val_index), value);
    curve->rebuildFrameTable();
    valueTextField->setText(QString::asprintf("%.2f", value));
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    processValueDisplay();
    refreshEditorViews();
}

// Needs a valid selected row and an expression-window factory. The window gets the row's
// interpolator, labelled "holder/name", and opens as a sheet together with the animate view.
void SplineEditorHolderView::calcClick() {
    const auto& rows = controls_module->getEditors();
    if (single_editor_index < 0 || single_editor_index >= static_cast<int>(rows.size()) ||
        !dialogs_.expressionWindow) {
        return;
    }
    ExpressionWindowInterface* expression = dialogs_.expressionWindow();
    if (expression == nullptr) {
        return;
    }
    const WinSplineKnots& row = *rows[static_cast<size_t>(single_editor_index)];
    expression->setInterp(row.getInterpolator(), row.getHolderName() + "/" + row.getName());
    expression->updateUI();
    expression->beginSheet(sheetParent(), animateView_);
}

void SplineEditorHolderView::removeClick() {
    removeSelectedKnot();
}

// draw_lock is taken with a blocking wait, and the animate view's lock with a wait of up to
// drawLockWait_ (2000 ms by default). On timeout it returns false before any checkpoint. Without a
// view lock, draw_lock alone is held. If the row has no Bezier curve, the checkpoint and the
// recompute request still happen and true is returned.
bool SplineEditorHolderView::editCurve(const std::function<void(bezierPathSplineInterpolator&)>& change) {
    std::lock_guard<std::mutex> held(draw_lock);
    std::unique_lock<std::timed_mutex> viewHeld;
    if (std::timed_mutex* lock = animateView_ != nullptr ? animateView_->getDrawLock() : nullptr) {
        viewHeld = std::unique_lock<std::timed_mutex>(*lock, drawLockWait_);
        if (!viewHeld.owns_lock()) {
            return false;
        }
    }
    EngineAppUtilities::addUndoCheckpoint(kCurveEditMainMode, true, true);
    if (bezierPathSplineInterpolator* curve = curveOfRow(single_editor_index)) {
        change(*curve);
        curve->rebuildFrameTable();
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    return true;
}

void SplineEditorHolderView::removeSelectedKnot() {
    if (!hasSelectedKnot()) {
        return;
    }
    bool removed = false;
    // removed is captured by reference and stays false when the row has no curve.
    const bool done = editCurve([&](bezierPathSplineInterpolator& curve) {
        removed = curve.removeKey(single_knot_index, false);
    });
    if (!done) {
        return;
    }
    // After a removal, the row's selected point is cleared and the knot index reset, so the
    // tangent buttons alert until a new selection. A failed removal drops its checkpoint.
    if (removed) {
        valueTextField->setText("No Key");
        controls_module->getEditors()[static_cast<size_t>(single_editor_index)]->clearSelectedPoint();
        single_knot_index = -1;
    } else {
        EngineAppUtilities::dropLastUndoCheckpoint(kCurveEditMainMode);
    }
    refreshEditorViews();
}

// ---- Tangents ------------------------------------------------------------------------------------

void SplineEditorHolderView::alertNoKnot(const QString& message) {
    AlertRequest alert;
    alert.messageText = message;
    alert.informativeText = "Select a non-tangent knot to perform this operation!";
    alert.sheetParent = sheetParent();
    alertService().runAlert(alert);
}

// Assigning tangentMenu_ deletes the previous menu. The menu has no Qt parent; the pane owns it
// through the unique_ptr. Each item calls its member handler through a member pointer.
void SplineEditorHolderView::showTangentMenu(const QString& title, bool linear, bool scurve, const QPoint& globalPos) {
    tangentMenu_ = std::make_unique<QMenu>(title);
    tangentMenu_->setObjectName("tangentMenu");
    auto add = [this](const char* text, void (SplineEditorHolderView::*action)()) {
        QAction* item = tangentMenu_->addAction(text);
        connect(item, &QAction::triggered, this, [this, action] { (this->*action)(); });
    };
    if (linear) {
        add("Set Left of Knot to Linear", &SplineEditorHolderView::linearLeftClick);
        add("Set Right of Knot to Linear", &SplineEditorHolderView::linearRightClick);
        add("Set All Knots to Linear", &SplineEditorHolderView::linearAllClick);
    }
    if (scurve) {
        add("Set Left of Knot to S-Curve", &SplineEditorHolderView::scurveLeftClick);
        add("Set Right of Knot to S-Curve", &SplineEditorHolderView::scurveRightClick);
        add("Set All Knots to S-Curve", &SplineEditorHolderView::scurveAllClick);
    }
    tangentMenu_->popup(globalPos);
}

void SplineEditorHolderView::linearClick() {
    if (!hasSelectedKnot()) {
        alertNoKnot("Cannot convert to Linear Curve");
        return;
    }
    // The menu opens 40 pixels below the button's top-left corner.
    showTangentMenu("Linear Curve", true, false, linearBtn->mapToGlobal(QPoint(0, 40)));
}

void SplineEditorHolderView::scurveClick() {
    if (!hasSelectedKnot()) {
        alertNoKnot("Cannot convert to S-Curve");
        return;
    }
    showTangentMenu("S-Curve", false, true, scurveBtn->mapToGlobal(QPoint(0, 40)));
}

// The result of editCurve is not checked; the repaint is queued whether or not the edit ran.
void SplineEditorHolderView::linearLeftClick() {
    editCurve([this](bezierPathSplineInterpolator& curve) { curve.setLinearHandles(single_knot_index, true); });
    refreshEditorViews();
}

void SplineEditorHolderView::linearRightClick() {
    editCurve([this](bezierPathSplineInterpolator& curve) { curve.setLinearHandles(single_knot_index, false); });
    refreshEditorViews();
}

void SplineEditorHolderView::linearAllClick() {
    editCurve([](bezierPathSplineInterpolator& curve) {
        // Loops over keys 0 … count−2, converting each key index to a point index, so the last key
        // is skipped; 4 keys give k = 0, 1, 2. Each call passes false as the side flag.
        for (int k = 0; k + 1 < curve.getKeyCount(); ++k) {
            curve.setLinearHandles(bezierPathSplineInterpolator::keyToPointIndex(k), false);
        }
    });
    refreshEditorViews();
}

void SplineEditorHolderView::scurveLeftClick() {
    editCurve([this](bezierPathSplineInterpolator& curve) { curve.setHandleMode(single_knot_index, true, 0); });
    refreshEditorViews();
}

void SplineEditorHolderView::scurveRightClick() {
    editCurve([this](bezierPathSplineInterpolator& curve) { curve.setHandleMode(single_knot_index, false, 0); });
    refreshEditorViews();
}

void SplineEditorHolderView::scurveAllClick() {
    editCurve([](bezierPathSplineInterpolator& curve) {
        for (int k = 0; k + 1 < curve.getKeyCount(); ++k) {
            // The third argument is 0 for the first key and 1 for every later key.
            curve.setHandleMode(bezierPathSplineInterpolator::keyToPointIndex(k), false, k == 0 ? 0 : 1);
        }
    });
    refreshEditorViews();
}

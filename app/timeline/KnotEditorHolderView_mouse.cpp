// The key pane's mouse gestures: one press starts exactly one of selecting a
// motor by its title panel, dragging a range marker (retime), dragging
// selected cells (shift), toggling cells, a rubber band, or scrubbing on the
// frame-number strip. While the button is down a 0.1 s timer follows the
// pointer and a second one redraws the rows at most ten times a second.
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/timelineModes.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/keyNavigation.h"
#include "app/timeline/KnotEditorView.h"
#include "platform/ui/appKitGeometry.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <iostream>

namespace {

constexpr int kSelectByMotorRigMode = 100;
constexpr int kDragTickMs = 100;
// Clicks left of this (the title panels) name no frame.
constexpr double kFirstFrameX = 200.0;
// A rubber band held above or below the pane scrolls the rows this much a tick.
constexpr int kAutoScrollStep = 15;
// The pressed point is a tiny box ending at the point.
constexpr double kPressBox = 0.001;
constexpr double kScaleProbeBox = 0.1;

// Command on the Mac; Shift toggles cells too, as Linux lists do.
bool isToggleModifier(Qt::KeyboardModifiers modifiers) {
    return (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

} // namespace

bool KnotEditorHolderView::isDragTimerRunning() const {
    return selection_timer != nullptr && selection_timer->isActive();
}

bool KnotEditorHolderView::isRedrawTimerRunning() const {
    return redraw_timer != nullptr && redraw_timer->isActive();
}

bool KnotEditorHolderView::isLeftButtonHeld() const {
    return leftButtonHeld_ ? leftButtonHeld_() : (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

namespace {

// A repeating 0.1 s timer of the pane in the slot, replacing the one there.
void startPaneTimer(QTimer*& slot, KnotEditorHolderView* pane, std::function<void()> tick) {
    if (slot != nullptr) {
        slot->stop();
        slot->deleteLater();
    }
    slot = new QTimer(pane);
    slot->setInterval(kDragTickMs);
    QObject::connect(slot, &QTimer::timeout, pane, std::move(tick));
    slot->start();
}

// Deleted later: the slot's timer may be the one whose tick runs now.
void stopPaneTimer(QTimer*& slot) {
    if (slot != nullptr) {
        slot->stop();
        slot->deleteLater();
        slot = nullptr;
    }
}

} // namespace

void KnotEditorHolderView::startDragTimer(void (KnotEditorHolderView::*tick)()) {
    startPaneTimer(selection_timer, this, [this, tick] { (this->*tick)(); });
}

void KnotEditorHolderView::endSelectionTimer() {
    stopPaneTimer(selection_timer);
}

void KnotEditorHolderView::startRedrawTimer() {
    startPaneTimer(redraw_timer, this, [this] { redrawCallback(); });
}

void KnotEditorHolderView::endRedrawTimer() {
    stopPaneTimer(redraw_timer);
}

void KnotEditorHolderView::redrawCallback() {
    if (!redraw_timer_draw) {
        return;
    }
    for (KnotEditorView* row : editor_views) {
        row->update();
    }
    redraw_timer_draw = false;
}

std::optional<int> KnotEditorHolderView::getMouseOnTime(double x) const {
    if (editor_views.empty() || (animateView_ != nullptr && animateView_->getShouldPlayback()) || x < kFirstFrameX) {
        return std::nullopt;
    }
    const KnotEditorView* first = editor_views.front();
    const double offset = first->getRealScroll() + scroll_view->x();
    const double cellWidth = first->getScale();
    for (const auto& [frame, cellX] : first->getFrameCellData()) {
        const double left = cellX + offset;
        if (x >= left && x <= left + cellWidth) {
            return frame;
        }
    }
    return std::nullopt;
}

void KnotEditorHolderView::doTimeSelect(QPointF point) {
    if (editor_views.empty() || (animateView_ != nullptr && animateView_->getShouldPlayback()) ||
        point.x() < kFirstFrameX) {
        return;
    }
    const KnotEditorView* first = editor_views.front();
    const double offset = first->getRealScroll() + scroll_view->x();
    const double cellWidth = first->getScale();
    for (const auto& [frame, cellX] : first->getFrameCellData()) {
        // The strip over the rows: from 50 below the pane's top edge up 80.
        const QRectF strip = AppKitGeometry::toQtRect({cellX + offset, height() - 50.0, cellWidth, 80.0}, height());
        if (strip.contains(point)) {
            if (dialogs_.setTime) {
                dialogs_.setTime(frame);
            }
            return;
        }
    }
}

void KnotEditorHolderView::setEditorShiftVis(bool visible, int frame, bool isStart) {
    for (KnotEditorView* row : editor_views) {
        row->setShiftSelectDeltaDraw(visible);
        row->setShiftSelectDeltaDrawVal(frame);
        if (isStart) {
            row->setShiftSelectStart(frame);
        }
    }
}

bool KnotEditorHolderView::trySelectMotorFromEditorView(int rowIndex) {
    if (rowIndex < 0 || rowIndex >= static_cast<int>(editor_views.size())) {
        return false;
    }
    const std::string motorName = editor_views[static_cast<size_t>(rowIndex)]->getHolderName();
    const int rigMode = animateView_ != nullptr ? animateView_->getRigMode() : -1;
    // Only the bone mode selects by motor; the others need not wait for the view.
    if (rigMode != kSelectByMotorRigMode) {
        return false;
    }
    bool selected = false;
    // The bone selection is read by the animate view's frames.
    editUnderDrawLock(false, [&] { selected = EngineAppUtilities::selectFirstBoneOfMotor(motorName, rigMode); });
    if (selected) {
        NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    }
    return selected;
}

void KnotEditorHolderView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (disable_view) {
        return;
    }
    did_tap_scale_start_marker = did_tap_scale_end_marker = false;
    const QPointF p = event->position();
    pointer_pt_ = p;
    doTimeSelect(p);

    // Outside the rows (the frame-number strip, the button bar): scrubbing.
    if (scroll_view->isHidden() || !scroll_view->geometry().contains(p.toPoint())) {
        startDragTimer(&KnotEditorHolderView::processMouseSelection);
        startRedrawTimer();
        return;
    }

    mouse_down_pt = p;
    mouse_to_pt = p;
    const QPointF boxStart = p - QPointF(kPressBox, kPressBox);

    for (size_t i = 0; i < editor_views.size(); ++i) {
        if (editor_views[i]->isInDescripPanel(boxStart, p)) {
            trySelectMotorFromEditorView(static_cast<int>(i));
            return;
        }
    }

    move_start_marker_index = orig_start_marker_index;
    move_end_marker_index = orig_end_marker_index;
    for (KnotEditorView* row : editor_views) {
        did_tap_scale_start_marker = row->didTapEndMarker(boxStart, p, true);
        did_tap_scale_end_marker = row->didTapEndMarker(boxStart, p, false);
        if (did_tap_scale_start_marker || did_tap_scale_end_marker) {
            startDragTimer(&KnotEditorHolderView::processMouseScale);
            startRedrawTimer();
            return;
        }
    }

    const bool toggle = isToggleModifier(event->modifiers());
    if (!toggle) {
        for (KnotEditorView* row : editor_views) {
            if (row->isInSelection(boxStart, p, nullptr, false)) {
                row->update();
                mouse_started_shifting = true;
                mouse_start_shift_time = mouse_end_shift_time = getMouseOnTime(p.x()).value_or(0);
                std::cout << "Shift start:" << mouse_start_shift_time << "\n";
                setEditorShiftVis(true, mouse_start_shift_time, true);
                startDragTimer(&KnotEditorHolderView::processMouseSelection);
                startRedrawTimer();
                return;
            }
        }
    }

    for (KnotEditorView* row : editor_views) {
        row->stopBeginEndMarkers();
    }
    if (toggle) {
        for (KnotEditorView* row : editor_views) {
            row->determineSelection(boxStart, p, false);
            row->update();
        }
        return;
    }
    mouse_started_selection = true;
    for (KnotEditorView* row : editor_views) {
        row->determineSelection(boxStart, p, true);
        row->update();
    }
    startDragTimer(&KnotEditorHolderView::processMouseSelection);
    store_line_scroll = scroll_view->verticalScrollBar()->value();
    startRedrawTimer();
}

void KnotEditorHolderView::mouseMoveEvent(QMouseEvent* event) {
    // Moves reach the pane while it holds the pressed button, also outside it.
    pointer_pt_ = event->position();
    QWidget::mouseMoveEvent(event);
}

void KnotEditorHolderView::processMouseSelection() {
    if (EngineAppUtilities::getMainMode() != kAnimateMainMode) {
        endSelectionTimer();
        return;
    }
    if (!isLeftButtonHeld()) {
        abandonDrag();
        return;
    }
    if (!disable_view) {
        followSelectionDrag();
    }
}

void KnotEditorHolderView::followSelectionDrag() {
    if (mouse_started_selection) {
        QScrollBar* vertical = scroll_view->verticalScrollBar();
        if (pointer_pt_.y() < 0) {
            vertical->setValue(vertical->value() - kAutoScrollStep);
        } else if (pointer_pt_.y() > height()) {
            vertical->setValue(vertical->value() + kAutoScrollStep);
        }
        mouse_to_pt = pointer_pt_;
        // The rows moved under the pressed point by what the scroll moved.
        const QPointF firstCorner(mouse_down_pt.x(), mouse_down_pt.y() - (vertical->value() - store_line_scroll));
        for (KnotEditorView* row : editor_views) {
            row->determineSelection(firstCorner, mouse_to_pt, true);
        }
        setRedrawTimerDraw(true);
    } else if (mouse_started_shifting) {
        if (const std::optional<int> frame = getMouseOnTime(pointer_pt_.x())) {
            mouse_end_shift_time = *frame;
            setEditorShiftVis(true, *frame, false);
            setRedrawTimerDraw(true);
        }
    } else {
        doTimeSelect(pointer_pt_);
    }
}

void KnotEditorHolderView::processMouseScale() {
    if (!isLeftButtonHeld()) {
        abandonDrag();
        return;
    }
    if (!disable_view) {
        followScaleDrag();
    }
}

void KnotEditorHolderView::followScaleDrag() {
    mouse_to_pt = pointer_pt_;
    if (!did_tap_scale_start_marker && !did_tap_scale_end_marker) {
        return;
    }
    const QPointF probeStart = mouse_to_pt - QPointF(kScaleProbeBox, kScaleProbeBox);
    int frame = -1;
    bool found = false;
    for (const KnotEditorView* row : editor_views) {
        if (row->isInSelection(probeStart, mouse_to_pt, &frame, true)) {
            found = true;
            break;
        }
    }
    if (found) {
        // Only rows that show markers move them; a row without keeps none.
        if (did_tap_scale_start_marker && frame < orig_end_marker_index) {
            for (KnotEditorView* row : editor_views) {
                if (row->getBeginMarkerIndex() >= 0) {
                    row->setBeginMarkerIndex(frame);
                }
            }
            move_start_marker_index = frame;
        }
        if (did_tap_scale_end_marker && frame > orig_start_marker_index) {
            for (KnotEditorView* row : editor_views) {
                if (row->getEndMarkerIndex() >= 0) {
                    row->setEndMarkerIndex(frame);
                }
            }
            move_end_marker_index = frame;
        }
    }
    setRedrawTimerDraw(true);
}

void KnotEditorHolderView::abandonDrag() {
    // The release went elsewhere (a bake disabled the pane, a window took the
    // pointer): the gesture ends without an edit, the markers go back.
    endSelectionTimer();
    endRedrawTimer();
    if (mouse_started_shifting) {
        setEditorShiftVis(false, 0, false);
    }
    if (did_tap_scale_start_marker || did_tap_scale_end_marker) {
        for (KnotEditorView* row : editor_views) {
            if (row->getBeginMarkerIndex() >= 0 && row->getEndMarkerIndex() >= 0) {
                row->setBeginMarkerIndex(orig_start_marker_index);
                row->setEndMarkerIndex(orig_end_marker_index);
            }
        }
    }
    mouse_started_selection = mouse_started_shifting = false;
    did_tap_scale_start_marker = did_tap_scale_end_marker = false;
    move_start_marker_index = orig_start_marker_index;
    move_end_marker_index = orig_end_marker_index;
    refreshEditorViews();
}

void KnotEditorHolderView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (disable_view) {
        // The gesture is over even though the pane may not act on it now.
        if (isDragTimerRunning() || isRedrawTimerRunning()) {
            abandonDrag();
        }
        return;
    }
    // A drag quicker than one tick still ends where the pointer was let go.
    pointer_pt_ = event->position();
    if (isDragTimerRunning()) {
        if (did_tap_scale_start_marker || did_tap_scale_end_marker) {
            followScaleDrag();
        } else if (mouse_started_selection || mouse_started_shifting) {
            followSelectionDrag();
        }
    }
    endSelectionTimer();
    if (resyncIfStale()) {
        // The rows were rebuilt: the selection and markers they held are gone.
        abandonDrag();
        return;
    }

    if (mouse_started_shifting) {
        setEditorShiftVis(false, 0, false);
        mouse_started_shifting = false;
        refreshEditorViews();
        if (mouse_end_shift_time != mouse_start_shift_time) {
            startShift(mouse_end_shift_time - mouse_start_shift_time);
        }
    }

    if (mouse_started_selection) {
        for (KnotEditorView* row : editor_views) {
            row->initBeginEndMarkers();
            if (row->getBeginMarkerIndex() >= 0) {
                orig_start_marker_index = row->getBeginMarkerIndex();
            }
            if (row->getEndMarkerIndex() >= 0) {
                orig_end_marker_index = row->getEndMarkerIndex();
            }
        }
        move_start_marker_index = orig_start_marker_index;
        move_end_marker_index = orig_end_marker_index;
        for (size_t i = 0; i < editor_views.size(); ++i) {
            if (editor_views[i]->areAnyCellsSelected()) {
                trySelectMotorFromEditorView(static_cast<int>(i));
                break;
            }
        }
    }

    if (did_tap_scale_start_marker || did_tap_scale_end_marker) {
        const bool scaleFromEnd = did_tap_scale_start_marker;
        did_tap_scale_start_marker = did_tap_scale_end_marker = false;
        const int origSpan = orig_end_marker_index - orig_start_marker_index + 1;
        // A marker let go where it was grabbed changes nothing: no retime, no
        // undo checkpoint.
        const bool moved =
            move_start_marker_index != orig_start_marker_index || move_end_marker_index != orig_end_marker_index;
        if (moved && origSpan > 0 && orig_start_marker_index >= 0) {
            const float factor =
                static_cast<float>(move_end_marker_index - move_start_marker_index + 1) * 1.01f /
                static_cast<float>(origSpan);
            buildSelectedKnotsData();
            startRetime(factor, scaleFromEnd);
            clearMarkersSelection();
        }
    }

    mouse_started_selection = false;
    endRedrawTimer();
    setRedrawTimerDraw(true);
    redrawCallback();
    processValueDisplay();
    setClipboardButtonsEnable();
}

/*
 * Draws one timeline row and answers the hit tests the holder pane makes for it. genFrameCellData
 * lays out one cell per frame of the playback range and sizes the per-cell selection flags, so the
 * cell-indexed methods rely on it having run first. The row ignores the mouse: the pane passes
 * points in its own coordinates, and toPane shifts row rectangles into that space before
 * comparing. data_lock guards the cell list while it is rebuilt, copied out or painted.
 * FrameLineView separately draws the playhead marker.
 */
#include "app/timeline/KnotEditorView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// QColor takes float components in the 0 to 1 range, so the double members and literals are
// narrowed here.
QColor rgb(double red, double green, double blue, double alpha = 1.0) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

// Two corners in any order give the same normalised rectangle, so a drag up-left hits what a drag
// down-right would.
QRectF boxOf(QPointF first, QPointF second) {
    return QRectF(QPointF(std::min(first.x(), second.x()), std::min(first.y(), second.y())),
                  QPointF(std::max(first.x(), second.x()), std::max(first.y(), second.y())));
}

// Touching edges count as overlap (a click is a box of zero size).
bool rectsOverlapOrInside(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

// The paint event fills the whole rectangle before drawing, so Qt need not clear it first.
KnotEditorView::KnotEditorView(QWidget* parent) : QWidget(parent) {
    setObjectName("KnotEditorView");
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pane handles the mouse for all its rows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KnotEditorView::setBackgroundColors(float red, float green, float blue) {
    bg_r = red;
    bg_g = green;
    bg_b = blue;
}

// Sprite-swap and sound-cue rows hold discrete keys, which getKeyedFrames reads from a key map
// instead of curve points.
bool KnotEditorView::isFixedValueRow() const {
    return interpolator != nullptr && (interpolator->kindTag == basicInterpolator::kSpriteSwapImageTag ||
                                       interpolator->kindTag == basicInterpolator::kSoundCueTag);
}

// Cell x starts at kTitleWidth and steps by scale, so frames 0..3 at scale 20 sit at kTitleWidth
// plus 0, 20, 40 and 60.
void KnotEditorView::genFrameCellData() {
    std::lock_guard<std::mutex> lock(data_lock);
    frame_cell_data.clear();
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    float x = static_cast<float>(kTitleWidth);
    for (int frame = start; frame <= end; ++frame) {
        frame_cell_data.emplace_back(frame, x);
        x += scale;
    }
    // Flags are reset only when the cell count changes; a shifted range of the same length keeps
    // the selection by index, not by frame.
    if (selected_cells.size() != frame_cell_data.size()) {
        selected_cells.assign(frame_cell_data.size(), false);
    }
}

std::vector<std::pair<int, float>> KnotEditorView::getFrameCellData() const {
    std::lock_guard<std::mutex> lock(data_lock);
    return frame_cell_data;
}

// scroll_x is a fraction of the strip's width. With 101 cells, scale 10 and scroll_x 0.5 the
// offset is -(100 * 10 * 0.5) = -500; two or fewer cells use the count as it is.
float KnotEditorView::getRealScroll() const {
    const size_t count = frame_cell_data.size();
    const float cells = static_cast<float>(count > 2 ? count - 1 : count);
    return -(cells * scale * scroll_x);
}

std::set<int> KnotEditorView::getKeyedFrames() const {
    std::set<int> frames;
    if (interpolator == nullptr) {
        return frames;
    }
    if (isFixedValueRow()) {
        if (const auto* track = dynamic_cast<const fixedValueInterpolator*>(interpolator)) {
            for (const auto& key : track->getKeyMap()) {
                frames.insert(key.first);
            }
        }
    } else if (const auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(interpolator)) {
        const std::vector<glm::vec2>& points = curve->getPoints();
        // Only every third curve point, from index 0, is taken as a key, its x truncated to a
        // whole frame.
        for (size_t i = 0; i < points.size(); i += 3) {
            frames.insert(static_cast<int>(points[i].x));
        }
    }
    return frames;
}

// Flags and cells pair by index; the loop stops at the shorter of the two lists.
std::vector<int> KnotEditorView::getSelectedCellVals() const {
    std::vector<int> frames;
    for (size_t i = 0; i < selected_cells.size() && i < frame_cell_data.size(); ++i) {
        if (selected_cells[i]) {
            frames.push_back(frame_cell_data[i].first);
        }
    }
    return frames;
}

bool KnotEditorView::areAnyCellsSelected() const {
    return std::find(selected_cells.begin(), selected_cells.end(), true) != selected_cells.end();
}

int KnotEditorView::selectedCellCount() const {
    return static_cast<int>(std::count(selected_cells.begin(), selected_cells.end(), true));
}

void KnotEditorView::clearSelection() {
    std::fill(selected_cells.begin(), selected_cells.end(), false);
}

// A frame outside the playback range selects nothing.
void KnotEditorView::selectCellAtTime(int frame) {
    for (size_t i = 0; i < frame_cell_data.size(); ++i) {
        if (frame_cell_data[i].first == frame) {
            selected_cells[i] = true;
            return;
        }
    }
}

// Without a parent controller the row's own origin, (0, 0), is used.
QPointF KnotEditorView::paneOrigin() const {
    return parentController != nullptr ? QPointF(mapTo(parentController, QPoint(0, 0))) : QPointF();
}

QRectF KnotEditorView::toPane(const QRectF& rect) const {
    return rect.translated(paneOrigin());
}

// The cell index is not checked; callers keep it within cellCount.
QRectF KnotEditorView::cellHitRect(int cell) const {
    const float x = frame_cell_data[static_cast<size_t>(cell)].second + getRealScroll();
    return toPane(QRectF(x, 0, scale, height()));
}

// Returns a half-open run [from, to); a box wholly above or below the row gives the empty run {0,
// 0}.
std::pair<int, int> KnotEditorView::hitCellSpan(const QRectF& box) const {
    const QPointF origin = paneOrigin();
    if (box.top() > origin.y() + height() || origin.y() > box.bottom()) {
        return {0, 0};
    }
    // Cell edges grow with the index, so the hit cells are one run found by
    // two binary searches (a rubber band crosses hundreds of rows per tick).
    const double offset = origin.x() + static_cast<double>(getRealScroll());
    const double width = scale;
    const auto first = std::partition_point(frame_cell_data.begin(), frame_cell_data.end(),
                                            [&](const std::pair<int, float>& cell) {
                                                return cell.second + offset + width < box.left();
                                            });
    const auto last = std::partition_point(first, frame_cell_data.end(), [&](const std::pair<int, float>& cell) {
        return cell.second + offset <= box.right();
    });
    return {static_cast<int>(first - frame_cell_data.begin()), static_cast<int>(last - frame_cell_data.begin())};
}

// cleanSelect replaces the selection with the hit run; otherwise each hit cell flips, which is how
// modifier clicks toggle.
void KnotEditorView::determineSelection(QPointF first, QPointF second, bool cleanSelect) {
    const auto [from, to] = hitCellSpan(boxOf(first, second));
    if (cleanSelect) {
        std::fill(selected_cells.begin(), selected_cells.end(), false);
    }
    for (int i = from; i < to; ++i) {
        const size_t cell = static_cast<size_t>(i);
        selected_cells[cell] = cleanSelect ? true : !selected_cells[cell];
    }
}

// With ignoreSelected any hit cell matches, which finds the frame under the pointer; frameOut
// receives the first matching cell's frame.
bool KnotEditorView::isInSelection(QPointF first, QPointF second, int* frameOut, bool ignoreSelected) const {
    const auto [from, to] = hitCellSpan(boxOf(first, second));
    for (int i = from; i < to; ++i) {
        if (ignoreSelected || selected_cells[static_cast<size_t>(i)]) {
            if (frameOut != nullptr) {
                *frameOut = frame_cell_data[static_cast<size_t>(i)].first;
            }
            return true;
        }
    }
    return false;
}

bool KnotEditorView::isInDescripPanel(QPointF first, QPointF second) const {
    return rectsOverlapOrInside(boxOf(first, second), toPane(QRectF(0, 0, kTitleHitWidth, height())));
}

// No selection leaves the markers as they are; a single cell clears them; two or more put them at
// the lowest and highest selected frames, even across gaps.
void KnotEditorView::initBeginEndMarkers() {
    const std::vector<int> frames = getSelectedCellVals();
    if (frames.empty()) {
        return;
    }
    if (frames.size() == 1) {
        stopBeginEndMarkers();
        return;
    }
    begin_marker_index = *std::min_element(frames.begin(), frames.end());
    end_marker_index = *std::max_element(frames.begin(), frames.end());
}

void KnotEditorView::stopBeginEndMarkers() {
    begin_marker_index = -1;
    end_marker_index = -1;
}

// Marker frames become cell indices by subtracting the first frame. At scale 20, d is 7: the start
// zone runs from 5.25 left of the cell to 7 inside it, and the end zone covers the cell's last 7
// units.
bool KnotEditorView::didTapEndMarker(QPointF first, QPointF second, bool isStart) const {
    if (begin_marker_index < 0 || end_marker_index < 0 || frame_cell_data.empty()) {
        return false;
    }
    const int cell = (isStart ? begin_marker_index : end_marker_index) - frame_cell_data.front().first;
    if (cell < 0 || cell >= cellCount()) {
        return false;
    }
    const QRectF rect = cellHitRect(cell);
    const double w = rect.left();
    const double d = 0.35 * scale;
    const QRectF zone = isStart ? QRectF(QPointF(w - 0.75 * d, rect.top()), QPointF(w + d, rect.bottom()))
                                : QRectF(QPointF(w + scale - d, rect.top()), QPointF(w + scale, rect.bottom()));
    return rectsOverlapOrInside(boxOf(first, second), zone);
}

void KnotEditorView::paintEvent(QPaintEvent*) {
    // The lock is held for the whole paint, so a rebuild cannot change the cells mid-draw.
    std::lock_guard<std::mutex> lock(data_lock);
    QPainter painter(this);
    painter.fillRect(rect(), rgb(bg_r, bg_g, bg_b));
    // When liveCheck_ rejects the row only the background and title are drawn.
    if (!liveCheck_ || liveCheck_(this)) {
        drawCellsUI(painter);
    }
    // The title is drawn last, covering any cells scrolled under it.
    drawTitleUI(painter);
}

void KnotEditorView::drawCellsUI(QPainter& painter) {
    const double rowHeight = height();
    // Cells narrower than 10 get a marker half their width: scale 6 gives 3.
    const double markerSize = scale < 10.f ? scale * 0.5 : 10.0;
    // Measured from the row's bottom, as the layout gives it; Qt's y runs down.
    const double baseY = (rowHeight - markerSize) * 0.5;
    const double ovalTop = rowHeight - baseY - 10.0;
    const double lineY = rowHeight - (baseY + 5.0);
    const float scroll = getRealScroll();
    const std::set<int> keyed = getKeyedFrames();
    const int firstFrame = frame_cell_data.empty() ? 0 : frame_cell_data.front().first;

    // Connecting lines between consecutive keyed cells; segments wholly
    // outside the row are not drawn.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::cyan, 2));
    bool havePrevious = false;
    double previousX = 0.0;
    // The set is sorted, so lines join neighbouring keys; keys outside the range are skipped
    // without breaking the chain, and ends are clamped just past the row.
    for (int frame : keyed) {
        const int cell = frame - firstFrame;
        if (cell < 0 || cell >= cellCount()) {
            continue;
        }
        const double centre = frame_cell_data[static_cast<size_t>(cell)].second + scroll + scale * 0.5;
        if (havePrevious && centre >= 0.0 && previousX <= width()) {
            painter.drawLine(QPointF(std::max(previousX, -1.0), lineY), QPointF(std::min(centre, width() + 1.0), lineY));
        }
        previousX = centre;
        havePrevious = true;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The span a drag-to-shift would move the selection to.
    int firstSelected = -1;
    int lastSelected = -1;
    for (int i = 0; i < cellCount(); ++i) {
        if (selected_cells[static_cast<size_t>(i)]) {
            if (firstSelected < 0) {
                firstSelected = i;
            }
            lastSelected = i;
        }
    }
    bool preview = false;
    int previewFrom = 0;
    int previewTo = -1;
    // Selected frames 10..14, with the shift started at 12 and now at 15, preview at 13..17.
    if (firstSelected >= 0 && do_shift_select_delta_draw) {
        const int delta = shift_select_delta_draw - shift_select_start;
        previewFrom = frame_cell_data[static_cast<size_t>(firstSelected)].first + delta;
        previewTo = frame_cell_data[static_cast<size_t>(lastSelected)].first + delta;
        preview = true;
    }

    const bool markers = begin_marker_index >= 0 && end_marker_index >= 0;
    const QPen gridPen(rgb(0.7, 0.7, 0.7, 0.8), 0.5);
    const QColor selectedFill = rgb(0.2, 0.6, 0.0, 0.6);
    const QColor previewFill = rgb(0.7, 0.7, 0.0, 0.6);
    const QColor markerFill = rgb(1.0, 1.0, 0.0, 0.6);
    const QColor ovalFill = rgb(0.0, 0.7, 1.0);
    // Cells left of the view are skipped without a walk over them.
    int first = 0;
    // Scroll -500 at scale 10 gives floor(490 / 10) - 1 = 48; cells still left of the view are
    // passed over by the check below.
    if (scale > 0.f && scroll < 0.f) {
        first = std::max(0, static_cast<int>(std::floor((-scroll - scale) / scale)) - 1);
    }
    // The cell frames are drawn together after the walk: one line a cell edge.
    std::vector<QLineF> edges;
    double gridLeft = -1.0;
    double gridRight = -1.0;
    std::vector<QRectF> ovals;
    for (int i = first; i < cellCount(); ++i) {
        const auto& cell = frame_cell_data[static_cast<size_t>(i)];
        const double x = cell.second + scroll;
        // x grows with the index, so the first cell past the right edge ends the walk.
        if (x > width()) {
            break;
        }
        if (x + scale < 0) {
            continue;
        }
        const QRectF box(x, 0, scale, rowHeight);
        // The first visible cell adds its left edge and every cell its right, so n visible cells
        // give n + 1 lines.
        if (gridLeft < 0.0) {
            gridLeft = x;
            edges.emplace_back(x, 0, x, rowHeight);
        }
        gridRight = x + scale;
        edges.emplace_back(gridRight, 0, gridRight, rowHeight);
        if (selected_cells[static_cast<size_t>(i)]) {
            painter.fillRect(box, selectedFill);
        }
        if (preview && cell.first >= previewFrom && cell.first <= previewTo) {
            painter.fillRect(box, previewFill);
        }
        if (markers) {
            const double markerWidth = 0.2 * scale;
            QRectF marker;
            if (cell.first == begin_marker_index) {
                marker = QRectF(x, 0, markerWidth, rowHeight);
            } else if (cell.first == end_marker_index) {
                marker = QRectF(x + scale - markerWidth, 0, markerWidth, rowHeight);
            }
            if (!marker.isNull()) {
                painter.setPen(QPen(markerFill, 0.5));
                painter.setBrush(markerFill);
                painter.drawRect(marker);
            }
        }
        if (keyed.count(cell.first) != 0) {
            ovals.emplace_back(x + scale * 0.5 - markerSize * 0.5, ovalTop, markerSize, 10.0);
        }
    }
    if (gridLeft >= 0.0) {
        painter.setPen(gridPen);
        painter.drawLines(edges.data(), static_cast<int>(edges.size()));
        // The 0.25 inset keeps the 0.5-wide pen inside the row.
        painter.drawLine(QLineF(gridLeft, 0.25, gridRight, 0.25));
        painter.drawLine(QLineF(gridLeft, rowHeight - 0.25, gridRight, rowHeight - 0.25));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ovalFill);
    for (const QRectF& oval : ovals) {
        painter.drawEllipse(oval);
    }
}

void KnotEditorView::drawTitleUI(QPainter& painter) {
    const double rowHeight = height();
    // A highlighted row's title uses its highlight colour at half strength.
    const QColor fill = is_highlighted ? rgb(highlight_r * 0.5, highlight_g * 0.5, highlight_b * 0.5)
                                       : rgb(bg_r, bg_g, bg_b);
    painter.fillRect(QRectF(0, 0, kTitleWidth, rowHeight), fill);
    painter.setPen(Qt::white);
    QFont bold = painter.font();
    bold.setPixelSize(12);
    bold.setBold(true);
    QFont plain = bold;
    plain.setBold(false);
    // Placed as AppKit places them: 0.75 of the free height above the baseline side.
    auto drawAt = [&](const QFont& font, double x, const std::string& text) {
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        // Row height 30 and text height 14 give bottomY 12 and top 4; the baseline falls at 4 plus
        // the ascent.
        const double bottomY = 0.75 * (rowHeight - metrics.height());
        const double top = rowHeight - bottomY - metrics.height();
        painter.drawText(QPointF(x, top + metrics.ascent()), QString::fromStdString(text));
    };
    drawAt(bold, 130, name);
    drawAt(plain, 10, holder_name);
}

FrameLineView::FrameLineView(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameLineView");
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The playhead fills its own rectangle and ignores the mouse, so clicks reach the pane below it.
void FrameLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor grey(Qt::darkGray);
    const QRectF r = rect();
    painter.setPen(QPen(grey, 2));
    painter.setBrush(grey);
    // The head: a downward triangle as wide as the marker, 10 high, at the top.
    QPainterPath head;
    head.moveTo(r.left(), r.top());
    head.lineTo(r.right(), r.top());
    head.lineTo(r.center().x(), r.top() + 10);
    head.closeSubpath();
    painter.fillPath(head, grey);
    painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

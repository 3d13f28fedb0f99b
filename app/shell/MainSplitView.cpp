/*
 * Implements the main window's split view as a QSplitter with custom handles. Each handle records
 * where inside itself a left-button drag began. On every move it maps the pointer into the
 * splitter, subtracts that offset and asks the split view to clamp the result before moving the
 * divider. Programmatic placement skips the clamp and instead recomputes the two panes' sizes
 * around the chosen divider.
 */
#include "app/shell/MainSplitView.h"

#include <QMouseEvent>
#include <QSplitterHandle>

#include <algorithm>
#include <cmath>

namespace {

// A handle whose drags pass through the split view's limit.
class LimitedSplitterHandle : public QSplitterHandle {
public:
    LimitedSplitterHandle(Qt::Orientation orientation, MainSplitView* parent)
        : QSplitterHandle(orientation, parent), owner_(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            const QPoint local = event->position().toPoint();
            // The grab offset is kept so the divider does not jump by it when the drag starts:
            // pressing 3 px into the handle and moving the pointer to 503 in the splitter places
            // the divider at 500.
            pressOffset_ = orientation() == Qt::Horizontal ? local.x() : local.y();
            dragging_ = true;
        }
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves are never passed to QSplitterHandle, so the base class's unclamped drag does not
        // run.
        if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
            return;
        }
        const QPoint inSplitter = mapTo(owner_, event->position().toPoint());
        int position = (orientation() == Qt::Horizontal ? inSplitter.x() : inSplitter.y()) - pressOffset_;
        position = owner_->constrainMaxCoordinate(position);
        moveSplitter(position);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        dragging_ = false;
        QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    MainSplitView* owner_;
    int pressOffset_ = 0;
    bool dragging_ = false;
};

} // namespace

MainSplitView::MainSplitView(const QString& name, Qt::Orientation orientation, bool limitDivider, QWidget* parent)
    : QSplitter(orientation, parent), limitDivider_(limitDivider) {
    setObjectName(name);
    setChildrenCollapsible(false);
}

int MainSplitView::constrainMaxCoordinate(int proposedPosition) const {
    if (!limitDivider_ || window() == nullptr) {
        return proposedPosition;
    }
    // The difference is taken in single precision, as the window's frame width is.
    const float limit = static_cast<float>(window()->width()) - static_cast<float>(kRightPanelRoom);
    // Example: a 1280-wide window gives a limit of 830, so a proposed 900 becomes 830 while 700 is
    // kept.
    return std::min(proposedPosition, static_cast<int>(std::floor(limit)));
}

void MainSplitView::setDividerPosition(int position, int index) {
    QList<int> current = sizes();
    if (index < 0 || index + 1 >= current.size()) {
        return;
    }
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    int total = 0;
    for (int size : current) {
        total += size;
    }
    // Before any layout the sizes sum to 0, so the room is estimated from the widget's extent less
    // the handles between panes.
    if (total <= 0) {
        total = std::max(0, extent - handleWidth() * static_cast<int>(current.size() - 1));
    }
    // Everything before the divider ends at position; the pane after it takes
    // the rest of the two panes' room.
    int before = 0;
    for (int i = 0; i < index; ++i) {
        before += current[i] + handleWidth();
    }
    int after = 0;
    for (int i = index + 2; i < current.size(); ++i) {
        after += current[i];
    }
    // pair is the room the two panes share: the total less the later panes and the earlier panes'
    // sizes. Example: sizes {200,300,100}, handle 5, index 1 gives before 205, after 0 and pair
    // 400; position 350 then gives 145 and 255.
    const int pair = std::max(0, total - after - (before - index * handleWidth()));
    const int first = std::clamp(position - before, 0, pair);
    current[index] = first;
    current[index + 1] = pair - first;
    setSizes(current);
}

int MainSplitView::dividerPosition(int index) const {
    const QList<int> current = sizes();
    int position = 0;
    // Returns the measure setDividerPosition takes: the panes up to index plus the handles between
    // them, so sizes {200,300} at index 0 give 200. An index past the last pane sums every pane
    // and handle.
    for (int i = 0; i <= index && i < current.size(); ++i) {
        position += current[i];
        if (i < index) {
            position += handleWidth();
        }
    }
    return position;
}

QSplitterHandle* MainSplitView::createHandle() {
    return new LimitedSplitterHandle(orientation(), this);
}

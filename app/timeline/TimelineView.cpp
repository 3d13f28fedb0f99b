/*
 * Hosts the key pane and the curve pane as two tabs of a QTabWidget that initUI builds once, then
 * keeps the tab view stretched over the whole widget on every resize.
 */
#include "app/timeline/TimelineView.h"

#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/SplineEditorHolderView.h"

#include <QTabWidget>

TimelineView::TimelineView(AnimateViewInterface* animateView, QWidget* parent)
    : QWidget(parent), animateView_(animateView) {
    setObjectName("TimelineView");
    setMinimumHeight(150);
}

void TimelineView::initUI() {
    // Makes initUI safe to call again; without this guard a second call would add a second pair of
    // tabs.
    if (tab_view != nullptr) {
        return;
    }
    tab_view = new QTabWidget(this);
    tab_view->setObjectName("tab_view");
    knot_holder_view = new KnotEditorHolderView(animateView_);
    tab_view->addTab(knot_holder_view, "Keys/Knots");
    spline_holder_view = new SplineEditorHolderView(animateView_);
    tab_view->addTab(spline_holder_view, "Spline");
    tab_view->setCurrentIndex(0);
    refreshUI();
}

void TimelineView::refreshUI() {
    if (tab_view != nullptr) {
        // Geometry is set by hand because no layout is installed; before initUI the tab view is
        // null and resizes do nothing.
        tab_view->setGeometry(0, 0, width(), height());
    }
}

// Null until initUI has run.
KeyPaneInterface* TimelineView::getKnotHolderView() {
    return knot_holder_view;
}

CurvePaneInterface* TimelineView::getSplineHolderView() {
    return spline_holder_view;
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshUI();
}

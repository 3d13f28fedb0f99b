#pragma once
// The container under the animate view: a tab view holding the key pane
// ("Keys/Knots", shown first) and the curve pane ("Spline"), which show the
// same motors in two ways.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

class KnotEditorHolderView;
class QTabWidget;
class SplineEditorHolderView;

class TimelineView : public QWidget, public TimelineViewInterface {
public:
    explicit TimelineView(AnimateViewInterface* animateView, QWidget* parent = nullptr);

    QWidget* viewWidget() override { return this; }
    // Builds the two tabs; once.
    void initUI() override;
    // The tab view fills the timeline.
    void refreshUI() override;
    KeyPaneInterface* getKnotHolderView() override;
    CurvePaneInterface* getSplineHolderView() override;

    KnotEditorHolderView* knotHolderView() const { return knot_holder_view; }
    SplineEditorHolderView* splineHolderView() const { return spline_holder_view; }
    QTabWidget* getTabView() const { return tab_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AnimateViewInterface* animateView_;
    QTabWidget* tab_view = nullptr;
    KnotEditorHolderView* knot_holder_view = nullptr;
    SplineEditorHolderView* spline_holder_view = nullptr;
};

#pragma once
// The curve pane, the "Spline" tab of the timeline: the Bezier curves of the
// motors the user brought in, one row per property, drawn by the curve editor
// module into a NanoVG view, with zoom and row-size sliders, scrollers, the
// button bar (hide motors, delete key, linear and S-curve tangents), the
// "Mode:" and "Filter:" combo boxes and the value row of the single selected
// key.
//
// Main thread only. draw_lock serialises drawing with the curve edits. Edits
// record an undo checkpoint of the animate mode, change the curve, and ask the
// animate view to re-bake; a drag step or a button edit also holds the
// animate view's draw lock (bounded wait), because the bake worker reads the
// curves under it.

#include "app/glviews/NanoVGView.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QLineEdit>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FrameLineView;
class QComboBox;
class QLabel;
class QMenu;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class WinSplineControlsModule;
class WinSplineKnots;
class bezierPathSplineInterpolator;

// The value field: a single click asks the pane for a new key value.
class customSplineClickTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit customSplineClickTextField(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class SplineEditorHolderView : public QWidget, public CurvePaneInterface, public NanoVGRenderSource {
    Q_OBJECT

public:
    struct Dialogs {
        std::function<ExpressionWindowInterface*()> expressionWindow;
        // Sends the transport to a frame (PlaybackView setTime).
        std::function<void(int)> setTime;
    };

    explicit SplineEditorHolderView(AnimateViewInterface* animateView = nullptr, QWidget* parent = nullptr);
    ~SplineEditorHolderView() override;

    void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    void setDrawLockWait(std::chrono::milliseconds wait) { drawLockWait_ = wait; }

    // ---- CurvePaneInterface ----------------------------------------------------
    QWidget* viewWidget() override { return this; }
    bool addInterpolateManager(interpolatorManager* motor) override;
    void createEditorViews() override;
    void highlightSelectedMotor(const std::string& motorName) override;
    void refreshEditorViews() override;
    void clearInterpolateManagers() override;
    void disableView(bool disable) override;

    // ---- NanoVGRenderSource --------------------------------------------------------
    void setupData() override;
    void redraw() override;

    // ---- Rows, focus, zoom and scrolling -----------------------------------------
    void removeEditorViews();
    void resyncEditorViews();
    void refreshUI();
    void clearClick();
    void reloadFocusCombo();
    void OnViewComboClick();
    void OnFocusPropertyComboClick();
    float getRealZoomValue() const;
    void setEditorsWithZoomAndScroll();
    void zoomChange();
    void sizeChange();
    void trackKnob();
    void updateVertScroll();
    void didUpdateValues();

    // ---- Editing -------------------------------------------------------------------
    // p in gl_view coordinates, y upward.
    void mouseDownAt(const QPointF& p);
    void processMouseSelection();
    void endSelectionTimer();
    void mouseUpAt();
    void finishCurveEdit();
    void doTimeSelect(const QPointF& p);
    void processValueDisplay();
    void showValueControls(bool show);
    void keyClick();
    void calcClick();
    void removeClick();
    void removeSelectedKnot();
    void linearClick();
    void scurveClick();
    void linearLeftClick();
    void linearRightClick();
    void linearAllClick();
    void scurveLeftClick();
    void scurveRightClick();
    void scurveAllClick();

    // ---- What tests read ---------------------------------------------------------------
    WinSplineControlsModule* getControlsModule() const { return controls_module.get(); }
    NanoVGView* getGLView() const { return gl_view; }
    QToolButton* button(const char* fieldName) const;
    QComboBox* getViewModeCombo() const { return viewModeCombo; }
    QComboBox* getFocusPropertyCombo() const { return focusPropertyCombo; }
    QSlider* getZoomSlider() const { return zoom_slider; }
    QSlider* getSizeSlider() const { return size_slider; }
    QScrollBar* getVerticalScroller() const { return vertical_scroller; }
    QString getValueText() const;
    bool isValueRowShown() const;
    int getSingleEditorIndex() const { return single_editor_index; }
    int getSingleValIndex() const { return single_val_index; }
    int getSingleKnotIndex() const { return single_knot_index; }
    bool isSelectionTimerActive() const;
    // The menu the last tangent button or right press built (null when none).
    QMenu* lastTangentMenu() const { return tangentMenu_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeButton(const char* fieldName, const char* image, const char* tooltip,
                            void (SplineEditorHolderView::*action)());
    void setControlsVisible(bool visible);
    // The Bezier curve of the row, or null.
    bezierPathSplineInterpolator* curveOfRow(int row) const;
    // A curve edit under both locks after an undo checkpoint; false when the
    // animate view stayed busy (nothing changed).
    bool editCurve(const std::function<void(bezierPathSplineInterpolator&)>& change);
    // Whether the single selection names a key.
    bool hasSelectedKnot() const;
    void showTangentMenu(const QString& title, bool linear, bool scurve, const QPoint& globalPos);
    void alertNoKnot(const QString& message);
    // The pointer in screen coordinates with y counted upward.
    QPointF screenPointUp() const;
    QWidget* sheetParent();

    AnimateViewInterface* animateView_;
    Dialogs dialogs_;
    std::chrono::milliseconds drawLockWait_{2000};

    bool disable_view = false;
    QToolButton* remove_btn = nullptr;
    QToolButton* clear_btn = nullptr;
    QToolButton* valueTipsBtn = nullptr;
    QToolButton* keyBtn = nullptr;
    QToolButton* calcBtn = nullptr;
    QToolButton* linearBtn = nullptr;
    QToolButton* scurveBtn = nullptr;
    std::unique_ptr<WinSplineControlsModule> controls_module;
    NanoVGView* gl_view = nullptr;
    QScrollBar* horizontal_scroller = nullptr;
    QScrollBar* vertical_scroller = nullptr;
    QSlider* zoom_slider = nullptr;
    QLabel* zoom_up_icon = nullptr;
    QLabel* zoom_down_icon = nullptr;
    QSlider* size_slider = nullptr;
    QLabel* size_down_icon = nullptr;
    QLabel* size_up_icon = nullptr;
    QLabel* valueLabel = nullptr;
    customSplineClickTextField* valueTextField = nullptr;
    QLabel* viewModeLabel = nullptr;
    QComboBox* viewModeCombo = nullptr;
    QLabel* focusPropLabel = nullptr;
    QComboBox* focusPropertyCombo = nullptr;
    FrameLineView* frame_line_view = nullptr;
    QTimer* selection_timer = nullptr;
    std::unique_ptr<QMenu> tangentMenu_;
    bool should_resync = true;
    int single_editor_index = -1;
    int single_val_index = -1;
    int single_knot_index = -1;
    std::mutex draw_lock;
    QPointF mouse_down_pt;
    QPointF mouse_track_pt;
    // The pointer as the pane last saw it (global, Qt's y downward) and
    // whether the left button is down: what the drag timer follows.
    QPointF trackedGlobalPos_;
    bool leftHeld_ = false;
};

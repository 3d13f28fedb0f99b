#pragma once
// The key pane, the "Keys/Knots" tab of the timeline: one KnotEditorView row
// per animated property of every motor the user worked with, its button bar,
// zoom slider and horizontal scroller, the frame numbers along its top, the
// current-frame marker, and the key operations behind the buttons and the
// Animate menu (set, copy, cut, paste, shift, retime, delete, breakdown,
// expression) with the value of the single selected key.
//
// Main thread only. Key edits take the animate view's draw lock (bounded
// wait) around the change, record an undo checkpoint of the animate mode,
// then ask the view to re-bake and redraw the rows.

#include "EngineCore/document/keyClipboards.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QLineEdit>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FrameLineView;
class KnotEditorView;
class QLabel;
class QMenu;
class QScrollArea;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class basicInterpolator;

// The value field: a single click asks the pane for a new key value.
class customKnotClickTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit customKnotClickTextField(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class KnotEditorHolderView : public QWidget, public KeyPaneInterface {
    Q_OBJECT

public:
    // How the pane finds the windows it opens; null members mean "not built
    // into this program" and the action does nothing.
    struct Dialogs {
        std::function<ExpressionWindowInterface*()> expressionWindow;
        std::function<DataInputWindowInterface*()> dataInputWindow;
        // The transport's setTime: moves the current frame for the user.
        std::function<void(int frame)> setTime;
    };

    explicit KnotEditorHolderView(AnimateViewInterface* animateView, QWidget* parent = nullptr);
    ~KnotEditorHolderView() override;

    void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    // How long a key edit waits for the animate view's draw lock (a bake
    // holds it for its whole run) before it gives up, changing nothing.
    void setDrawLockWait(std::chrono::milliseconds wait) { drawLockWait_ = wait; }

    // ---- KeyPaneInterface ----------------------------------------------------
    QWidget* viewWidget() override { return this; }
    bool addInterpolateManager(interpolatorManager* motor) override;
    void createEditorViews() override;
    void highlightSelectedMotor(const std::string& motorName) override;
    void refreshEditorViews() override;
    void clearInterpolateManagers() override;
    void disableView(bool disable) override;
    void tryRemoveSelectedKnot() override;
    void copyClick() override;
    void cutClick() override;
    void pasteClick() override;
    void selectKnotsAtCurFrame() override;
    bool canDoCopyAndCut() const override;
    bool hasSelectedKnots() const override;
    bool canDoPaste() const override;

    // ---- Rows, layout and navigation --------------------------------------------
    void resyncEditorViews();
    void removeEditorViews();
    void refreshUI();
    void clearAll();
    // Cell width: the slider's value + 5.
    float getRealZoomValue() const;
    void scrollToCurrentTime();
    void setEditorsWithZoomAndScroll();
    void updateFrameLineView();
    void zoomChange();
    void trackKnob();
    void focusClick();
    void clearClick();
    void clearAllInterps();
    void clearSelectInterps();

    // ---- Key operations ----------------------------------------------------------
    void keyClick();
    void calcClick();
    void valueTipsClick();
    void shiftClick();
    void retimeClick();
    void removeClick();
    void breakDownClick();
    void setKeyValueKnotFromInput(float value);
    void pasteAtTime(int frame);
    void startShift(int frames);
    // Refuses a factor that is not a finite number; the engine keeps it to 0.1 .. 100.
    void startRetime(float factor, bool scaleFromEnd);
    void removeSelectedKnot(bool unused);
    void clearMarkersSelection();
    void runCalcUI();
    void buildSelectedKnotsData();
    std::vector<globalKnotCopyData> getImmediateSelectedKnotsData() const;
    basicInterpolator* getInterpolatorByData(const globalKnotCopyData& record) const;
    void processValueDisplay();
    void showValueControls(bool show);
    void setClipboardButtonsEnable();

    // ---- Mouse: selection, drag-to-shift, range scaling, scrubbing ----------------
    // Timer targets while the button is down (every 0.1 s).
    void processMouseSelection();
    void processMouseScale();
    void startRedrawTimer();
    void endRedrawTimer();
    void setRedrawTimerDraw(bool draw) { redraw_timer_draw = draw; }
    void redrawCallback();
    void endSelectionTimer();
    // A click on the frame-number strip (pane coordinates).
    void doTimeSelect(QPointF point);
    // The frame whose cell spans x (pane coordinates); none without rows,
    // while playing, or left of the title panels.
    std::optional<int> getMouseOnTime(double x) const;
    void setEditorShiftVis(bool visible, int frame, bool isStart);
    bool trySelectMotorFromEditorView(int rowIndex);
    // Whether the left button is held now; the drag timer asks on every
    // tick, since a release may never reach the pane (a bake disables it).
    void setButtonStateReader(std::function<bool()> reader) { leftButtonHeld_ = std::move(reader); }
    bool isDragTimerRunning() const;
    bool isRedrawTimerRunning() const;

    // ---- What tests and the timeline read ------------------------------------------
    const std::vector<KnotEditorView*>& getEditorViews() const { return editor_views; }
    const std::vector<interpolatorManager*>& getInterpolateManagers() const { return interpolate_managers; }
    const std::vector<globalKnotCopyData>& getSelectedKnotCopyData() const { return selected_knot_copy_data; }
    int getSelectMinTime() const { return select_min_time; }
    int getSingleEditorIndex() const { return single_editor_index; }
    int getSingleValIndex() const { return single_val_index; }
    QString getValueText() const;
    bool isValueRowShown() const;
    QScrollBar* getHorizontalScroller() const { return horizontal_scroller; }
    QSlider* getZoomSlider() const { return zoom_slider; }
    FrameLineView* getFrameLineView() const { return frame_line_view; }
    QScrollArea* getScrollView() const { return scroll_view; }
    QMenu* getClearMenu() const { return clear_menu; }
    // The button of a bar or value-row field by its name ("copyBtn").
    QToolButton* button(const char* fieldName) const;
    // The frame labels drawn along the top: (frame, left edge, font size).
    struct FrameLabel {
        int frame;
        double x;
        int pointSize;
    };
    std::vector<FrameLabel> frameLabels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Whether the document still holds the motor (and the row's channel in
    // it): a motor replaced or removed elsewhere must not be read.
    bool isMotorLive(const interpolatorManager* motor) const;
    bool isRowLive(const KnotEditorView* row) const;
    // Rebuilds the rows by name when a shown motor or channel went away;
    // true when it did (the selection is then gone).
    bool resyncIfStale();
    QToolButton* makeButton(const char* fieldName, const char* image, const char* tooltip,
                            void (KnotEditorHolderView::*action)());
    void setControlsVisible(bool visible);
    // A change of what the animate view draws, under its draw lock, after an
    // undo checkpoint when one is asked for. False (nothing done) when the
    // view stayed busy.
    bool editUnderDrawLock(bool checkpoint, const std::function<void()>& change);
    // After a key edit: the re-bake request, the value row, the buttons, the rows.
    void keysChanged();
    // The text typed into a value prompt; none when it was cancelled.
    std::optional<QString> promptForValue(const QString& message, const QString& proposed);
    QWidget* sheetParent();

    AnimateViewInterface* animateView_;
    Dialogs dialogs_;
    std::chrono::milliseconds drawLockWait_{2000};

    QScrollArea* scroll_view = nullptr;
    QScrollBar* horizontal_scroller = nullptr;
    std::vector<KnotEditorView*> editor_views;
    QWidget* document_view = nullptr;
    QSlider* zoom_slider = nullptr;
    QLabel* zoom_up_icon = nullptr;
    QLabel* zoom_down_icon = nullptr;
    QToolButton* clear_btn = nullptr;
    QToolButton* valueTipsBtn = nullptr;
    QToolButton* keyBtn = nullptr;
    QToolButton* calcBtn = nullptr;
    QToolButton* copyBtn = nullptr;
    QToolButton* cutBtn = nullptr;
    QToolButton* pasteBtn = nullptr;
    QToolButton* shiftBtn = nullptr;
    QToolButton* retimeBtn = nullptr;
    QToolButton* remove_btn = nullptr;
    QToolButton* focusBtn = nullptr;
    QToolButton* breakdownBtn = nullptr;
    QLabel* valueLabel = nullptr;
    customKnotClickTextField* valueTextField = nullptr;
    FrameLineView* frame_line_view = nullptr;
    QMenu* clear_menu = nullptr;

    // Ends a drag whose release the pane never saw: no edit, timers stopped.
    void abandonDrag();
    bool isLeftButtonHeld() const;
    // One step of the drag toward the pointer, without the timer's checks.
    void followSelectionDrag();
    void followScaleDrag();
    void startDragTimer(void (KnotEditorHolderView::*tick)());

    QPointF mouse_down_pt;
    QPointF mouse_to_pt;
    // The last pointer position the pane heard of while the button is down.
    QPointF pointer_pt_;
    bool mouse_started_selection = false;
    bool mouse_started_shifting = false;
    int mouse_start_shift_time = 0;
    int mouse_end_shift_time = 0;
    bool did_tap_scale_start_marker = false;
    bool did_tap_scale_end_marker = false;
    int orig_start_marker_index = -1;
    int orig_end_marker_index = -1;
    int move_start_marker_index = -1;
    int move_end_marker_index = -1;
    // Vertical scroll (points) when the rubber band started.
    double store_line_scroll = 0.0;
    QTimer* selection_timer = nullptr;
    QTimer* redraw_timer = nullptr;
    bool redraw_timer_draw = false;
    std::function<bool()> leftButtonHeld_;

    // Not owned; the motors shown, in the order added, without duplicates.
    std::vector<interpolatorManager*> interpolate_managers;
    // The kind label of each shown motor, taken while it was alive.
    std::map<const interpolatorManager*, std::string> motorKinds_;
    bool resyncPending_ = false;
    int single_val_index = -1;
    int single_editor_index = -1;
    int single_knot_index = -1;
    std::vector<globalKnotCopyData> selected_knot_copy_data;
    int select_min_time = -1;
    bool disable_view = false;
};

#pragma once
// One row of the key pane: one animated property of one motor as a strip of
// frame cells (one per frame of the playback range) after a 300-point title
// panel, with its own cell selection and range markers. The row edits no
// keys: the pane reads its selection and does the key operations.
//
// FrameLineView is the current-frame marker the pane lays over its rows.

#include <QPointF>
#include <QWidget>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class basicInterpolator;
class interpolatorManager;

class KnotEditorView : public QWidget {
public:
    static constexpr double kTitleWidth = 300.0;
    // The title panel as a hit target is narrower than it is drawn.
    static constexpr double kTitleHitWidth = 258.0;
    static constexpr int kRowHeight = 25;

    explicit KnotEditorView(QWidget* parent = nullptr);

    void setInterpolator(basicInterpolator* interp) { interpolator = interp; }
    basicInterpolator* getInterpolator() const { return interpolator; }
    void setInterpolateManager(interpolatorManager* manager) { interpolate_manager = manager; }
    interpolatorManager* getInterpolateManager() const { return interpolate_manager; }
    void setScale(float value) { scale = value; }
    float getScale() const { return scale; }
    void setScrollX(float value) { scroll_x = value; }
    float getScrollX() const { return scroll_x; }
    // The pane: hit-test points are given in its coordinates.
    void setParentController(QWidget* pane) { parentController = pane; }
    void setName(const std::string& value) { name = value; }
    const std::string& getName() const { return name; }
    void setHolderName(const std::string& value) { holder_name = value; }
    const std::string& getHolderName() const { return holder_name; }
    void setTypeName(const std::string& value) { type_name = value; }
    const std::string& getTypeName() const { return type_name; }
    void setSpecificTypeName(const std::string& value) { specific_type_name = value; }
    const std::string& getSpecificTypeName() const { return specific_type_name; }
    void setHolderId(const void* id) { holder_id = id; }
    const void* getHolderId() const { return holder_id; }
    void setIsHighlighted(bool flag) { is_highlighted = flag; }
    bool getIsHighlighted() const { return is_highlighted; }
    void setBeginMarkerIndex(int frame) { begin_marker_index = frame; }
    int getBeginMarkerIndex() const { return begin_marker_index; }
    void setEndMarkerIndex(int frame) { end_marker_index = frame; }
    int getEndMarkerIndex() const { return end_marker_index; }
    void setShiftSelectDeltaDraw(bool flag) { do_shift_select_delta_draw = flag; }
    void setShiftSelectDeltaDrawVal(int frame) { shift_select_delta_draw = frame; }
    void setShiftSelectStart(int frame) { shift_select_start = frame; }
    void setBackgroundColors(float red, float green, float blue);
    // Asked before the row reads its channel to draw it; false draws the
    // title panel only.
    void setLiveCheck(std::function<bool(const KnotEditorView*)> check) { liveCheck_ = std::move(check); }

    // A stepped track (sprite-swap image or sound cue) rather than a curve.
    bool isFixedValueRow() const;

    // Rebuilds the cell table from the playback range; the selection stays
    // unless the number of cells changed.
    void genFrameCellData();
    // (frame, left edge at scroll 0), one per frame of the range.
    std::vector<std::pair<int, float>> getFrameCellData() const;
    int cellCount() const { return static_cast<int>(frame_cell_data.size()); }
    // Offset in points added to every cell's x.
    float getRealScroll() const;
    // The frames that hold a key (a curve key's frame truncated toward zero).
    std::set<int> getKeyedFrames() const;

    std::vector<int> getSelectedCellVals() const;
    bool areAnyCellsSelected() const;
    int selectedCellCount() const;
    void clearSelection();
    void selectCellAtTime(int frame);
    // Box selection: with clean each cell becomes "hit"; without it each hit
    // cell flips and the others stay.
    void determineSelection(QPointF first, QPointF second, bool cleanSelect);
    // The first hit cell that is selected (any hit cell with ignoreSelected)
    // writes its frame to frameOut.
    bool isInSelection(QPointF first, QPointF second, int* frameOut, bool ignoreSelected) const;
    bool isInDescripPanel(QPointF first, QPointF second) const;

    // From the selection: none leaves the markers, one clears them, two or
    // more span the smallest and largest selected frame.
    void initBeginEndMarkers();
    void stopBeginEndMarkers();
    bool didTapEndMarker(QPointF first, QPointF second, bool isStart) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCellsUI(class QPainter& painter);
    void drawTitleUI(class QPainter& painter);
    // A cell's rectangle in the pane's coordinates.
    QRectF cellHitRect(int cell) const;
    QRectF toPane(const QRectF& rect) const;
    // The row's top-left corner in the pane's coordinates.
    QPointF paneOrigin() const;
    // The cells [first, last) whose hit rectangles the box touches.
    std::pair<int, int> hitCellSpan(const QRectF& box) const;

    basicInterpolator* interpolator = nullptr;
    interpolatorManager* interpolate_manager = nullptr;
    QWidget* parentController = nullptr;
    std::string name;
    std::string holder_name;
    std::string type_name;
    std::string specific_type_name;
    const void* holder_id = nullptr;
    float scale = 100.f;
    float scroll_x = 0.f;
    float bg_r = 0.f, bg_g = 0.f, bg_b = 0.f;
    float highlight_r = 0.9f, highlight_g = 0.9f, highlight_b = 0.2f;
    bool is_highlighted = false;
    bool do_shift_select_delta_draw = false;
    int shift_select_delta_draw = 0;
    int shift_select_start = 0;
    int begin_marker_index = -1;
    int end_marker_index = -1;
    // Cell k: frame start + k, x = 300 + k * scale.
    std::vector<std::pair<int, float>> frame_cell_data;
    std::vector<bool> selected_cells;
    std::function<bool(const KnotEditorView*)> liveCheck_;
    // Held while the cell table is rebuilt and while the row draws.
    mutable std::mutex data_lock;
};

// A 10-point-wide marker: a downward triangle head over a 2-point line.
class FrameLineView : public QWidget {
public:
    explicit FrameLineView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once
// The core of the curve pane: the motors brought into it, one WinSplineKnots
// row per animated property of each, stacked bottom-up, drawn with NanoVG
// with the frame-number strip, the current-frame marker and a value message,
// and the presses and drags that select cells and move points.
//
// Curve-view coordinates count y upward from the view's bottom; so do the
// screen coordinates handed to mouseDragged (the pane flips Qt's).

#include "app/glviews/NanoVGFonts.h"
#include "app/timeline/WinSplineKnots.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

struct NVGcontext;
class interpolatorManager;

class WinSplineControlsModule {
public:
    static constexpr int kModeAll = 0;
    static constexpr int kModeFocus = 1;
    static constexpr float kFirstRowY = 20.f;
    static constexpr float kRowWidth = 300.f;
    static constexpr float kRowHeight = 100.f;

    struct DragFlags {
        bool redraw = false;
        bool keepTimer = false;
        bool timeSelect = false;
        bool finish = false;
    };

    // Who a motor is in the pane: its kind label ("BonesMotor", ...), its name
    // and its class name. Warp motors go by "WarpMotor" so that a resync can
    // find them again; any other holder has empty names.
    struct MotorIdentity {
        std::string typeName;
        std::string holderName;
        std::string specificTypeName;
    };
    static MotorIdentity identityOf(interpolatorManager* motor);
    // The current clip's motor of that kind and name; null when it is gone.
    static interpolatorManager* findMotor(const std::string& typeName, const std::string& name);

    WinSplineControlsModule();
    virtual ~WinSplineControlsModule();
    WinSplineControlsModule(const WinSplineControlsModule&) = delete;
    WinSplineControlsModule& operator=(const WinSplineControlsModule&) = delete;

    void loadFonts(NVGcontext* vg);
    // The ids of fonts a host already registered as "regular" and "bold".
    void setFonts(int regular, int bold) {
        regularFont = regular;
        boldFont = bold;
    }
    bool addInterpolateManager(interpolatorManager* manager);
    void clearInterpolateManagers();
    void removeEditors();
    void buildEditors();
    void updateScaleHeight(float factor);
    void setEditorsZoomAndScroll(float scroll, float cellWidth);
    void setVerticalScroll(float value);
    virtual void highlightMotor(const std::string& motorName);
    void setViewMode(int mode, const std::string& motorName);
    void setFocusHolder(const std::string& motorName);
    void setFocusProperty(const std::string& propertyName);
    std::vector<WinSplineKnots*> getFocusHolderEditors() const;
    WinSplineKnots* findFocusEditor() const;

    // A view height above 0 skips the rows outside the view.
    void drawEditors(NVGcontext* vg, float viewWidth, float viewHeight = 0.f);
    void drawFramesUI(NVGcontext* vg, float viewWidth, float zoomValue);
    void drawTimeMarker(NVGcontext* vg, float viewHeight);
    void drawMessage(NVGcontext* vg, float viewWidth, float viewHeight);
    // x of the current-frame marker; negative when the current frame has no
    // cell (the range changed since the cells were built) or there are no rows.
    float timeMarkerX() const;

    void mouseDown(const glm::vec2& p, float boxWidth, float boxHeight, float verticalScrollValue);
    DragFlags mouseDragged(const glm::vec2& screenPoint, bool leftButtonHeld);
    int countSelectedCells();

    const std::vector<std::unique_ptr<WinSplineKnots>>& getEditors() const { return rows; }
    const std::vector<interpolatorManager*>& getManagers() const { return managers; }
    int getViewMode() const { return viewMode; }
    const std::string& getFocusHolder() const { return focusHolder; }
    const std::string& getFocusProperty() const { return focusProperty; }
    WinSplineKnots* getFocusedRow() const { return focusedRow; }
    // Forgets a focused row that is no longer among the rows and finds the
    // focus property again.
    void refreshFocusedRow();

    bool dragging = false;
    glm::vec2 pressPoint{0.f, 0.f};
    glm::vec2 lastMousePoint{0.f, 0.f};
    int singleFrame = 0;
    int singleRow = 0;
    float verticalScroll = 0.f;
    std::string message;
    bool changed = false;
    // Framebuffer pixels per view pixel; layout and hit tests stay in view pixels.
    float pixelRatio = 1.f;

private:
    // Rows a press or drag reaches: the focused row (moved to the first row's
    // place for the call) or every row.
    template <class Fn>
    void forReachedRows(Fn&& fn);
    void stackRows();
    void drawRow(NVGcontext* vg, WinSplineKnots& row, float viewWidth);

    std::vector<std::unique_ptr<WinSplineKnots>> rows;
    std::vector<interpolatorManager*> managers;
    int regularFont = -1;
    int boldFont = -1;
    // Font data of a context that had none registered yet.
    NanoVGFonts ownFonts;
    int viewMode = kModeFocus;
    std::string focusHolder;
    std::string focusProperty;
    WinSplineKnots* focusedRow = nullptr;
};

// A float through a stream of that precision, default notation.
std::string floatToStringPrecision(float value, int digits);

#pragma once
// One row of the curve pane: the keyframe curve of one property of one motor,
// drawn with NanoVG over the frame cells of the playback range, with its keys,
// tangent handles and title, and the hit tests and drags that reshape it.
//
// Row coordinates are NanoVG's over the row's own rectangle: x to the right
// from the row's left edge, y downward from its top. The first 198 pixels are
// the title panel; frame cells start at x = 200. Curve-view coordinates (the
// origin, presses) count y upward from the view's bottom.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct NVGcontext;
class basicInterpolator;
class interpolatorManager;

class WinSplineKnots {
public:
    static constexpr float kCellStartX = 200.f;
    static constexpr float kTitleWidth = 198.f;
    // Squared pick radius (7.5 pixels).
    static constexpr float kPickRadiusSq = 56.25f;

    WinSplineKnots() = default;
    virtual ~WinSplineKnots() = default;
    WinSplineKnots(const WinSplineKnots&) = delete;
    WinSplineKnots& operator=(const WinSplineKnots&) = delete;

    void setInterpolator(basicInterpolator* value) { interpolator = value; }
    basicInterpolator* getInterpolator() const { return interpolator; }
    void setManager(interpolatorManager* value) { manager = value; }
    interpolatorManager* getManager() const { return manager; }
    void setName(const std::string& value) { name = value; }
    const std::string& getName() const { return name; }
    void setHolderName(const std::string& value) { holderName = value; }
    const std::string& getHolderName() const { return holderName; }
    void setTypeName(const std::string& value) { typeName = value; }
    const std::string& getTypeName() const { return typeName; }
    void setSpecificTypeName(const std::string& value) { specificTypeName = value; }
    const std::string& getSpecificTypeName() const { return specificTypeName; }
    void setBackgroundColour(float r, float g, float b) { backgroundColour = {r, g, b}; }
    const glm::vec3& getBackgroundColour() const { return backgroundColour; }
    void setHighlighted(bool value) { highlighted = value; }
    bool isHighlighted() const { return highlighted; }
    void setScale(float value) { scale = value; }
    float getScale() const { return scale; }
    void setScroll(float value) { scroll = value; }
    float getScroll() const { return scroll; }
    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void setContext(NVGcontext* context) { vg = context; }
    std::vector<std::pair<int, float>> getCells() const { return cells; }
    int getSelectedIndex() const { return selectedPoint; }
    void clearSelectedPoint() { selectedPoint = -1; }
    // Only valid while a point is selected.
    glm::vec2 getSelectedPoint() const;
    float getValueRange() const { return valueRange; }
    float getRangeMiddle() const { return rangeMiddle; }
    const std::vector<glm::vec2>& getCurveSamples() const { return curveSamples; }

    void rebuildCells();
    float getScrollOffset() const;
    void fitValueRange();
    std::vector<glm::vec2> computeScreenPoints() const;
    // Samples only the segments that reach into [0, width]; a long curve
    // costs what is visible, not its whole length.
    void sampleCurve();
    void draw();
    void drawTitle();
    int selectCellsInBox(const glm::vec2& a, const glm::vec2& b, bool replace, float verticalScroll);
    std::vector<int> getSelectedCellFrames() const;
    void pickPoint(const glm::vec2& p, float verticalScroll);
    // (frames per horizontal pixel, value per vertical pixel).
    std::pair<float, float> getDragFactors() const;
    bool moveSelectedPoint(float frameDelta, float valueDelta);

    // x, and y counted upward, of the row's bottom-left corner in the curve view.
    glm::vec2 origin{0.f, 0.f};

private:
    // Row coordinates of a (frame, value) point.
    glm::vec2 toScreen(const glm::vec2& point, size_t pointCount) const;

    basicInterpolator* interpolator = nullptr;
    std::string name;
    std::string holderName;
    std::string typeName;
    std::string specificTypeName;
    interpolatorManager* manager = nullptr;
    float scale = 100.f;
    float scroll = 0.f;
    glm::vec3 backgroundColour{0.f, 0.f, 0.f};
    glm::vec3 highlightColour{1.f, 1.f, 0.3f};
    bool highlighted = false;
    std::mutex cellLock;
    float width = 0.f;
    float height = 0.f;
    int selectedPoint = -1;
    int previousSelectedPoint = -1;
    float valueRange = 0.f;
    float rangeLow = 0.f;
    float rangeHigh = 0.f;
    float rangeMiddle = 0.f;
    std::vector<std::pair<int, float>> cells;
    std::vector<bool> cellSelection;
    std::vector<glm::vec2> screenPoints;
    std::vector<glm::vec2> curveSamples;
    NVGcontext* vg = nullptr;
};

#pragma once
// The keyframed properties of one motor at the current frame: one row per
// keyframe curve with its value (or "NO KEY") and buttons that move to the
// previous, next or closest key, set a key and remove the key at the frame.
// Every change records an undo checkpoint, writes the curve under the animate
// view's draw lock and asks for a re-bake; the rows are rebuilt when the
// re-bake reports new values.

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class PanelAnimateView;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class bezierPathSplineInterpolator;
class interpolatorManager;

class PropertyInspectorView : public QWidget {
public:
    enum Button { NextKey, PrevKey, AddKey, ClosestKey, RemoveKey, ButtonCount };

    // moveTransport puts the transport (and the current frame) on a frame.
    PropertyInspectorView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                          QWidget* parent = nullptr);
    ~PropertyInspectorView() override;

    // 0 follows the selected bone motor, 1 the selected region's deform motor.
    void setMode(int mode);
    int getMode() const { return mode_; }
    // Not owned; nothing changes on screen until resyncUI.
    void setInterpolateManager(interpolatorManager* manager) { interpolate_manager = manager; }
    interpolatorManager* getInterpolateManager() const { return interpolate_manager; }

    void resyncUI();
    void createUI();
    void removeUI();
    void updateUI();
    // Runs on every played frame: only texts and button states change.
    void updateValues();

    QString getShortDescrip(const std::string& name) const;
    // (point index, value) of the key nearest the current frame; (-1, 0) when there is none.
    std::pair<int, float> getClosestKnot(int row) const;
    // Keys the pending curve at the pending frame.
    void setActualValue(float value);

    void nextKeyBtnClick(int row);
    void prevKeyBtnClick(int row);
    void addKeyBtnClick(int row);
    void jumpKeyBtnClick(int row);
    void removeKeyBtnClick(int row);
    void valueEntered(int row);

    int rowCount() const { return static_cast<int>(property_views.size()); }
    const std::string& rowName(int row) const { return property_views[static_cast<size_t>(row)].name; }
    QLineEdit* valueField(int row) const { return property_views[static_cast<size_t>(row)].value; }
    QToolButton* button(int row, Button which) const {
        return property_views[static_cast<size_t>(row)].buttons[which];
    }

private:
    struct propertyViews {
        std::string name;
        QLabel* label = nullptr;
        QLineEdit* value = nullptr;
        QToolButton* buttons[ButtonCount] = {};
        // The field's look last set: -1 none yet, 0 "NO KEY", 1 keyed
        // (a style sheet costs more than the rest of a row's refresh).
        int shownKeyed = -1;
    };

    bezierPathSplineInterpolator* curveOf(int row) const;
    void dataChangeNotify(bool selectionChanged);
    void queueUpdateValues();
    // Changes a curve under the draw lock with an undo checkpoint, then asks
    // for a re-bake; false when the animate view stayed busy.
    bool changeCurve(const std::function<void()>& change);

    PanelAnimateView* animateView_;
    std::function<void(int)> moveTransport_;
    QScrollArea* scroll_view = nullptr;
    QWidget* document_view = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<propertyViews> property_views;
    interpolatorManager* interpolate_manager = nullptr;
    int mode_ = 0;
    bezierPathSplineInterpolator* pendingCurve_ = nullptr;
    float pendingFrame_ = 0.f;
    bool valuesQueued_ = false;
    bool resyncQueued_ = false;
};

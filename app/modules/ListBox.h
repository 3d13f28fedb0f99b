#pragma once
// A scrollable list of text rows with single or toggling selection. Rows are
// added and cleared from the modules' own operations while the frame draws,
// hence the lock; the selection callback always runs with the lock released
// (it may read or change the list).
#include "app/modules/ScreenX.h"

#include <nanogui/widget.h>

#include <atomic>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace nanogui {

class ListBox : public Widget, public RedrawSource {
public:
    enum SelectionMode { Single = 0, Toggle = 1 };

    ListBox(Widget* parent, const std::string& caption, const std::string& fontFace = "sans");

    void addItem(const std::string& text);
    void removeItem(int index);
    void clearItems();
    std::size_t itemCount();

    void clearSelection();
    void setSelected(int index);
    int firstSelected() const;
    std::vector<int> selectedIndices() const { return selection; }
    std::vector<std::string> selectedItems();
    bool isSelected(int index);
    void toggleSelected(int index, bool removeWhenPresent);
    void setHighlighted(const std::set<std::string>& texts);

    float scroll() const { return scrollPercent; }
    float contentHeight() const { return measuredHeight; }
    void setScrollSpeed(float speed) { scrollSpeed = speed; }
    void setSelectionMode(int mode) { selectionMode = mode; }
    void setSelectionCallback(std::function<void()> callback) { selectionCallback = std::move(callback); }

    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;
    // Rows or selection changed since the last draw, or a highlighted row
    // pulses.
    bool wantsRedraw() const override { return changed.load() || pulsing.load(); }

private:
    struct Row {
        float top;
        float height;
    };
    // Row tops relative to the box top, before scrolling, measured again only
    // when the rows, the width or the font changed; the lock is held.
    const std::vector<Row>& layoutRows(NVGcontext* ctx);
    void processPendingClick(std::unique_lock<std::mutex>& held, const std::vector<Row>& rows);
    void notify(std::unique_lock<std::mutex>& held);
    void toggleLocked(int index, bool removeWhenPresent);

    std::string fontFace;
    Color textColour;
    Color highlightColour{1.0f, 1.0f, 0.3f, 1.0f};
    std::vector<std::string> items;
    mutable std::mutex lock;
    int preferredRows = 10;
    float scrollPercent = 0.f;
    float scrollbarWidth = 10.f;
    float knobRadius = 5.f;
    float scrollSpeed = 0.005f;
    std::vector<int> selection;
    std::set<std::string> highlighted;
    bool clickPending = false;
    Vector2i clickPosition{0, 0};
    float measuredHeight = 0.f;
    std::function<void()> selectionCallback;
    int selectionMode = Single;
    float drawCounter = 0.f;
    std::vector<Row> rowLayout;
    bool layoutDirty = true;
    std::atomic<bool> changed{true};
    std::atomic<bool> pulsing{false};
    int layoutWidth = -1;
    int layoutFontSize = -1;
};

} // namespace nanogui

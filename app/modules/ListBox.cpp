/*
 * Shows a scrollable column of text rows drawn with NanoVG, with items, selection and highlights
 * under one mutex so other threads may change them while draw runs. The mouse handler only records
 * a press; draw then lays out the rows, resolves the pending click against them, runs the
 * selection callback with the lock released, and paints the visible rows, selection overlay,
 * pulsing highlighted texts and a scrollbar knob. Row layout is cached until the items, fixed
 * width or font size change. Scroll position is a percentage from 0 to 100 of the measured content
 * height. Each mutator sets the changed flag and each draw clears it.
 */
#include "app/modules/ListBox.h"

#include <nanogui/theme.h>
#include <nanovg.h>

#include <algorithm>
#include <cmath>

namespace nanogui {

namespace {

// Measured in place of the longest item when no item has any text, so an empty list still gets a
// width.
const char* const kSampleText = "Hello World. This is a test string.";

// The library's own conversion to NVGcolor is not exported.
NVGcolor toNvg(const Color& c, float scale = 1.f) {
    // The scale multiplies alpha as well, which is how highlighted rows pulse.
    return nvgRGBAf(c.r() * scale, c.g() * scale, c.b() * scale, c.w() * scale);
}

float clampPercent(float value) {
    return std::clamp(value, 0.f, 100.f);
}

} // namespace

// The caption is ignored; font size and text colour come from the theme when there is one.
ListBox::ListBox(Widget* parent, const std::string& /*caption*/, const std::string& face)
    : Widget(parent), fontFace(face) {
    if (mTheme) {
        mFontSize = mTheme->mStandardFontSize;
        textColour = mTheme->mTextColor;
    }
}

void ListBox::addItem(const std::string& text) {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    items.push_back(text);
    layoutDirty = true;
}

// Rebuilds the list without the given index; an out-of-range index leaves items and selection as
// they were, and the selection is cleared only when a row was removed because later indices shift.
void ListBox::removeItem(int index) {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    std::vector<std::string> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (static_cast<int>(i) != index) {
            kept.push_back(items[i]);
        }
    }
    if (kept.size() != items.size()) {
        selection.clear();
        items = std::move(kept);
        layoutDirty = true;
    }
}

void ListBox::clearItems() {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    items.clear();
    highlighted.clear();
    pulsing.store(false);
    selection.clear();
    layoutDirty = true;
}

std::size_t ListBox::itemCount() {
    std::lock_guard<std::mutex> held(lock);
    return items.size();
}

void ListBox::clearSelection() {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    selection.clear();
}

// Replaces the whole selection with one index, without a range check; selectedItems skips indices
// outside the list.
void ListBox::setSelected(int index) {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    selection.assign(1, index);
}

int ListBox::firstSelected() const {
    return selection.empty() ? -1 : selection.front();
}

std::vector<std::string> ListBox::selectedItems() {
    std::lock_guard<std::mutex> held(lock);
    std::vector<std::string> texts;
    for (int index : selection) {
        if (index >= 0 && index < static_cast<int>(items.size())) {
            texts.push_back(items[index]);
        }
    }
    return texts;
}

bool ListBox::isSelected(int index) {
    std::lock_guard<std::mutex> held(lock);
    return std::find(selection.begin(), selection.end(), index) != selection.end();
}

void ListBox::toggleSelected(int index, bool removeWhenPresent) {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    toggleLocked(index, removeWhenPresent);
}

// The caller must hold the lock; a present index is left alone unless removeWhenPresent is set.
void ListBox::toggleLocked(int index, bool removeWhenPresent) {
    const bool present = std::find(selection.begin(), selection.end(), index) != selection.end();
    if (!present) {
        selection.push_back(index);
    } else if (removeWhenPresent) {
        selection.erase(std::remove(selection.begin(), selection.end(), index), selection.end());
    }
}

// Highlighting goes by text, so every row with a highlighted text pulses, and pulsing stays on
// only while the set is non-empty.
void ListBox::setHighlighted(const std::set<std::string>& texts) {
    std::lock_guard<std::mutex> held(lock);
    changed.store(true);
    highlighted = texts;
    pulsing.store(!highlighted.empty());
}

// Picks the longest item by byte count. Without a fixed width it returns that text's advance and
// preferredRows times the standard font size; with one, the wrapped height of that text times
// preferredRows.
Vector2i ListBox::preferredSize(NVGcontext* ctx) const {
    std::string longest;
    {
        std::lock_guard<std::mutex> held(lock);
        for (const std::string& text : items) {
            if (text.size() > longest.size()) {
                longest = text;
            }
        }
    }
    if (longest.empty()) {
        longest = kSampleText;
    }
    nvgFontSize(ctx, static_cast<float>(fontSize()));
    nvgFontFace(ctx, fontFace.c_str());
    const int standard = mTheme ? mTheme->mStandardFontSize : fontSize();
    if (mFixedSize.x() <= 0) {
        const float advance = nvgTextBounds(ctx, 0.f, 0.f, longest.c_str(), nullptr, nullptr);
        return Vector2i(static_cast<int>(advance), preferredRows * standard);
    }
    float bounds[4];
    nvgTextBoxBounds(ctx, 0.f, 0.f, static_cast<float>(mFixedSize.x()), longest.c_str(), nullptr, bounds);
    return Vector2i(mFixedSize.x(), static_cast<int>(preferredRows * (bounds[3] - bounds[1])));
}

// Only a left-button press while enabled counts. A press in the scrollbar strip sets the scroll
// position directly: 50 pixels down a 200-pixel box gives 25%. Any other press waits for draw,
// which has the NanoVG context needed for row layout.
bool ListBox::mouseButtonEvent(const Vector2i& p, int button, bool down, int /*modifiers*/) {
    if (button != 0 || !down || !mEnabled) {
        return false;
    }
    std::lock_guard<std::mutex> held(lock);
    const float right = static_cast<float>(mPos.x() + mFixedSize.x());
    if (static_cast<float>(p.x()) >= right - scrollbarWidth) {
        // At least 1 so a zero fixed height cannot divide by zero.
        const float boxHeight = static_cast<float>(std::max(1, mFixedSize.y()));
        scrollPercent = clampPercent((static_cast<float>(p.y() - mPos.y())) / boxHeight * 100.f);
    } else {
        clickPending = true;
        clickPosition = p;
    }
    // Not consumed: the press goes on to the widgets around the list.
    return false;
}

// A positive vertical wheel delta lowers the percentage, scaled by scrollSpeed and clamped to
// 0–100.
bool ListBox::scrollEvent(const Vector2i& /*p*/, const Vector2f& rel) {
    std::lock_guard<std::mutex> held(lock);
    scrollPercent = clampPercent(scrollPercent - rel.y() * scrollSpeed);
    return true;
}

// Expects the font face and size already set by draw. Rows stack with no gap: heights 18 and 36
// give tops 0 and 18. With a fixed width, text wraps to that width; otherwise each row is a single
// line.
const std::vector<ListBox::Row>& ListBox::layoutRows(NVGcontext* ctx) {
    if (!layoutDirty && layoutWidth == mFixedSize.x() && layoutFontSize == fontSize()) {
        return rowLayout;
    }
    rowLayout.clear();
    rowLayout.reserve(items.size());
    float top = 0.f;
    const float width = static_cast<float>(mFixedSize.x());
    for (const std::string& text : items) {
        float bounds[4];
        if (width > 0.f) {
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
            nvgTextBoxBounds(ctx, 0.f, 0.f, width, text.c_str(), nullptr, bounds);
        } else {
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
            nvgTextBounds(ctx, 0.f, 0.f, text.c_str(), nullptr, bounds);
        }
        const float height = bounds[3] - bounds[1];
        rowLayout.push_back({top, height});
        top += height;
    }
    layoutDirty = false;
    layoutWidth = mFixedSize.x();
    layoutFontSize = fontSize();
    return rowLayout;
}

// Must be called with the lock held; it is released only for the duration of the callback.
void ListBox::notify(std::unique_lock<std::mutex>& held) {
    held.unlock();
    if (selectionCallback) {
        selectionCallback();
    }
    held.lock();
}

// The selection callback may call back into the list (read the selection,
// rebuild the rows): every call happens with the lock released.
void ListBox::processPendingClick(std::unique_lock<std::mutex>& held, const std::vector<Row>& rows) {
    if (!clickPending) {
        return;
    }
    // An empty list answers the click now (nothing hit): it is not kept for
    // rows added later.
    clickPending = false;
    // Turns the press into content coordinates: at 50% scroll of 400 measured pixels the offset is
    // 200, so a press 30 pixels below the top lands at 230.
    const float offset = scrollPercent / 100.f * measuredHeight;
    const float clickY = static_cast<float>(clickPosition.y() - mPos.y()) + offset;
    int hit = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Both row edges count, so a y on a shared edge picks the earlier row.
        if (rows[i].top <= clickY && clickY <= rows[i].top + rows[i].height) {
            hit = static_cast<int>(i);
            break;
        }
    }
    const int first = selection.empty() ? -1 : selection.front();
    // A miss clears the selection, Toggle flips the hit row, and Single moves to a newly hit row.
    // Any other click runs the callback, clears the selection, then runs the callback again, so
    // clicking the selected row in Single mode deselects it.
    if (hit < 0) {
        selection.clear();
        notify(held);
    } else if (selectionMode == Toggle) {
        toggleLocked(hit, true);
        notify(held);
    } else if (selectionMode == Single && hit != first) {
        selection.assign(1, hit);
        notify(held);
    } else {
        notify(held);
        selection.clear();
        notify(held);
    }
}

void ListBox::draw(NVGcontext* ctx) {
    Widget::draw(ctx);
    std::unique_lock<std::mutex> held(lock);
    // Reset on each draw so the flag tells whether anything changed since the last frame.
    changed.store(false);
    drawCounter += 1.f;
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mFixedSize.x());
    const float h = static_cast<float>(mFixedSize.y());
    nvgSave(ctx);
    // The scissor keeps rows and knob inside the box; the save and restore pair scopes it to this
    // widget.
    nvgScissor(ctx, x, y, w, h);
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgFillColor(ctx, nvgRGBA(50, 50, 50, 50));
    nvgFill(ctx);

    nvgFontSize(ctx, static_cast<float>(fontSize()));
    nvgFontFace(ctx, fontFace.c_str());
    const std::vector<Row>* rows = &layoutRows(ctx);
    // Content height is the bottom of the last row, or 0 with no rows.
    measuredHeight = rows->empty() ? 0.f : rows->back().top + rows->back().height;
    processPendingClick(held, *rows);
    // The callback may have changed the rows.
    rows = &layoutRows(ctx);
    measuredHeight = rows->empty() ? 0.f : rows->back().top + rows->back().height;

    const float offset = scrollPercent / 100.f * measuredHeight;
    // The pulse runs from 0.3 to 1.0: sin -1 gives 0.3, and sin 1 gives 1.0.
    const float pulse = (std::sin(drawCounter * 0.1f) * 0.5f + 0.5f) * 0.7f + 0.3f;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const Row& row = (*rows)[i];
        const float top = y + row.top - offset;
        // Rows outside the box are clipped anyway: skip their text work.
        if (top + row.height < y || top > y + h) {
            continue;
        }
        const std::string& text = items[i];
        nvgFillColor(ctx, highlighted.count(text) ? toNvg(highlightColour, pulse) : toNvg(textColour));
        if (w > 0.f) {
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
            nvgTextBox(ctx, x, top, w, text.c_str(), nullptr);
        } else {
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
            // Unwrapped rows are middle-aligned, starting at half the widget height and moving
            // down by the row's top.
            nvgText(ctx, x, y + mSize.y() * 0.5f + row.top - offset, text.c_str(), nullptr);
        }
        // The selection tint is drawn over the text and stops short of the scrollbar strip.
        if (std::find(selection.begin(), selection.end(), static_cast<int>(i)) != selection.end()) {
            nvgBeginPath(ctx);
            nvgRect(ctx, x, top, w - scrollbarWidth, row.height);
            nvgFillColor(ctx, nvgRGBA(100, 100, 192, 80));
            nvgFill(ctx);
            nvgFillColor(ctx, toNvg(textColour));
        }
    }

    nvgBeginPath(ctx);
    nvgRect(ctx, x + w - scrollbarWidth, y, scrollbarWidth, h);
    nvgFillColor(ctx, nvgRGBA(192, 192, 192, 80));
    nvgFill(ctx);
    nvgBeginPath(ctx);
    // The knob's centre moves from the box top at 0% to its bottom at 100%, inset from the right
    // edge by its radius.
    nvgCircle(ctx, x + w - knobRadius, y + scrollPercent / 100.f * h, knobRadius);
    nvgFillColor(ctx, nvgRGBA(255, 255, 255, 180));
    nvgFill(ctx);
    nvgRestore(ctx);
}

} // namespace nanogui

// epoxy before any header that pulls in GL declarations (GLFW's).
#include <epoxy/gl.h>

#include "app/modules/ScreenX.h"

#include "app/modules/WindowX.h"

#include <GLFW/glfw3.h>
#include <nanogui/popup.h>
#include <nanogui/theme.h>
#include <nanogui/window.h>
#include <nanovg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

namespace nanogui {

namespace {

// Wall-clock seconds are the default clock. Only differences are used, for the tooltip fade.
double systemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The library reads glfwGetTime (text boxes' double clicks): GLFW must be
// initialised once in the process, even though no GLFW window exists.
void initGlfwOnce() {
    // The once flag makes every screen in the process share a single glfwInit.
    static std::once_flag once;
    std::call_once(once, [] { glfwInit(); });
}

// A fault in a widget callback must not end the program (unsaved work would be
// lost): the event is logged and dropped.
template <typename Fn>
bool guarded(Fn&& fn) {
    try {
        // The handler's own result is returned. When it throws, false is returned, so the event
        // counts as not consumed.
        return fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Caught exception in event handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Caught exception in event handler: unknown exception\n");
    }
    return false;
}

} // namespace

// The fade timer starts at construction, so the first tooltip also waits the full delay.
ScreenX::ScreenX() : clock(systemSeconds) {
    initGlfwOnce();
    mNVGContext = nullptr;
    mDragActive = false;
    mDragWidget = nullptr;
    mMouseState = 0;
    mModifiers = 0;
    mMousePos = Vector2i::Zero();
    mFBSize = Vector2i::Zero();
    mPixelRatio = 1.f;
    mLastInteraction = clock();
}

ScreenX::~ScreenX() {
    // The module owns the context: the library's screen must not delete it.
    mNVGContext = nullptr;
}

void ScreenX::initializeContext(NVGcontext* context) {
    mNVGContext = context;
    // Drag, pointer and modifier state are reset, and stamp restarts the tooltip fade. This lets a
    // context handed over again start from a clean input state.
    setTheme(new Theme(context));
    mDragActive = false;
    mDragWidget = nullptr;
    mMousePos = Vector2i::Zero();
    mMouseState = 0;
    mModifiers = 0;
    stamp();
}

void ScreenX::setClock(Clock source) {
    clock = std::move(source);
}

void ScreenX::stamp() {
    mLastInteraction = clock();
}

void ScreenX::drawAll(int width, int height) {
    const Vector2i previous = mFBSize;
    mFBSize = Vector2i(width, height);
    // mSize is set equal to mFBSize, so the ratio below always works out to 1. Example: 800 / 800
    // = 1, and a zero width also gives 1.
    mSize = mFBSize;
    glViewport(0, 0, width, height);
    // The first frame with a nonzero size always differs from the zero initial size, so
    // sizeChanged runs on it. It runs before the context check and therefore even when nothing is
    // drawn.
    if (previous != mFBSize) {
        sizeChanged();
    }
    mPixelRatio = mSize.x() > 0 ? static_cast<float>(mFBSize.x()) / static_cast<float>(mSize.x()) : 1.f;
    // Without a context, the size and viewport are still updated but nothing is drawn.
    if (!mNVGContext) {
        return;
    }
    nvgBeginFrame(mNVGContext, static_cast<float>(width), static_cast<float>(height), mPixelRatio);
    nvgTranslate(mNVGContext, -2.f, -2.f);
    draw(mNVGContext);
    drawTooltip(mNVGContext);
    nvgEndFrame(mNVGContext);
}

void ScreenX::draw(NVGcontext* ctx) {
    // Windows flagged inside an event are destroyed here, after that event
    // returned; scan again after each removal since the children changed.
    bool removed = true;
    // The scan restarts after each disposal because removeChild changes mChildren under the loop.
    while (removed) {
        removed = false;
        for (Widget* child : mChildren) {
            auto* window = dynamic_cast<vx::modules::WindowX*>(child);
            if (window && window->isDisposeRequested()) {
                disposeWindow(window);
                removed = true;
                break;
            }
        }
    }
    Widget::draw(ctx);
}

namespace {

// A hidden widget never asks for a frame, and neither does anything under it. The search stops at
// the first source that wants one.
bool anyWantsRedraw(const Widget* widget) {
    if (!widget->visible()) {
        return false;
    }
    if (const auto* source = dynamic_cast<const RedrawSource*>(widget); source && source->wantsRedraw()) {
        return true;
    }
    const std::vector<Widget*>& children = widget->children();
    return std::any_of(children.begin(), children.end(), [](const Widget* child) { return anyWantsRedraw(child); });
}

// The tooltip is fully faded in one second after the last event.
constexpr double kTooltipSettled = 1.0;

} // namespace

bool ScreenX::needsRedraw() {
    const Widget* hovered = findWidget(mMousePos);
    // Example: after an event at t = 0, a frame drawn at 0.4 s stores 0.4 and keeps asking for
    // redraws. A frame drawn at 1.02 s stores 1.02 and lets the screen go idle.
    if (hovered && !hovered->tooltip().empty() && tooltipDrawnAt < kTooltipSettled) {
        return true;
    }
    return anyWantsRedraw(this);
}

void ScreenX::drawTooltip(NVGcontext* ctx) {
    const double elapsed = clock() - mLastInteraction;
    // Stored even when no tooltip is shown, so the idle check above always sees the latest frame
    // time.
    tooltipDrawnAt = elapsed;
    const Widget* widget = findWidget(mMousePos);
    if (!widget || widget->tooltip().empty()) {
        return;
    }
    const float tooltipWidth = 150.f;
    float bounds[4];
    nvgFontFace(ctx, "sans");
    nvgFontSize(ctx, 15.f);
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    nvgTextLineHeight(ctx, 1.1f);
    // Anchored 10 px below the bottom centre of the hovered widget.
    const Vector2i anchor = widget->absolutePosition() + Vector2i(widget->width() / 2, widget->height() + 10);
    const char* text = widget->tooltip().c_str();
    nvgTextBoxBounds(ctx, anchor.x(), anchor.y(), tooltipWidth, text, nullptr, bounds);
    const int hw = static_cast<int>((bounds[2] - bounds[0]) * 0.5f);
    // The alpha is min(1, 2 * (elapsed - 0.5)) * 0.8. It is zero or below for the first half
    // second and reaches 0.8 at one second. At 0.75 s it is 0.5 * 0.8 = 0.4.
    nvgGlobalAlpha(ctx, static_cast<float>(std::min(1.0, 2.0 * (elapsed - 0.5)) * 0.8));
    nvgBeginPath(ctx);
    nvgFillColor(ctx, nvgRGBA(0, 0, 0, 255));
    // The box adds 4 px on every side and is shifted left by hw, the same shift the text gets
    // below.
    nvgRoundedRect(ctx, bounds[0] - 4 - hw, bounds[1] - 4, static_cast<int>(bounds[2] - bounds[0]) + 8,
                   static_cast<int>(bounds[3] - bounds[1]) + 8, 3);
    const int px = static_cast<int>((bounds[2] + bounds[0]) * 0.5f) - hw;
    // A small triangle pointing up from the box's top edge, centred on px.
    nvgMoveTo(ctx, px, bounds[1] - 10);
    nvgLineTo(ctx, px + 7, bounds[1] + 1);
    nvgLineTo(ctx, px - 7, bounds[1] + 1);
    nvgFill(ctx);
    nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
    nvgFontBlur(ctx, 0.f);
    nvgTextBox(ctx, anchor.x() - hw, anchor.y(), tooltipWidth, text, nullptr);
}

bool ScreenX::modalBlocksPointer() const {
    if (mFocusPath.size() < 2) {
        return false;
    }
    // The focus path runs from the focused widget up to the screen, so the entry just before the
    // last is the top-level window. If that window is modal, button and scroll events outside it
    // are dropped. Cursor motion still goes through.
    const auto* window = dynamic_cast<const Window*>(mFocusPath[mFocusPath.size() - 2]);
    return window && window->modal() && !window->contains(mMousePos);
}

bool ScreenX::cursorPosCallbackEvent(double x, double y) {
    stamp();
    return guarded([&] {
        const Vector2i p(static_cast<int>(x), static_cast<int>(y));
        bool consumed = false;
        // Drag positions are relative to the dragged widget's parent, and the delta is taken from
        // the previous pointer position. If the drag is not consumed, ordinary motion is sent
        // instead.
        if (mDragActive && mDragWidget) {
            const Vector2i origin = mDragWidget->parent() ? mDragWidget->parent()->absolutePosition()
                                                          : Vector2i(Vector2i::Zero());
            consumed = mDragWidget->mouseDragEvent(p - origin, p - mMousePos, mMouseState, mModifiers);
        }
        if (!consumed) {
            consumed = mouseMotionEvent(p, p - mMousePos, mMouseState, mModifiers);
        }
        // Updated only after dispatch, so the deltas above use the previous position.
        mMousePos = p;
        return consumed;
    });
}

bool ScreenX::mouseButtonCallbackEvent(int button, int action, int modifiers) {
    stamp();
    return guarded([&] {
        // Modifiers are stored even when a modal window then blocks the event.
        mModifiers = modifiers;
        if (modalBlocksPointer()) {
            return false;
        }
        // Action 1 is a press. Each button owns one bit; for example, button 1 sets bit value 2.
        if (action == 1) {
            mMouseState |= 1 << button;
        } else {
            mMouseState &= ~(1 << button);
        }
        Widget* dropWidget = findWidget(mMousePos);
        // On a release over a different widget, the dragged widget still gets a release, so it
        // does not stay pressed.
        if (mDragActive && action == 0 && dropWidget != mDragWidget && mDragWidget) {
            const Vector2i origin = mDragWidget->parent() ? mDragWidget->parent()->absolutePosition()
                                                          : Vector2i(Vector2i::Zero());
            mDragWidget->mouseButtonEvent(mMousePos - origin, button, false, modifiers);
        }
        if (dropWidget) {
            cursor = static_cast<int>(dropWidget->cursor());
        }
        // A left press starts a drag on the widget under the pointer. A press on the bare screen
        // clears focus instead. Any other event ends the drag.
        if (action == 1 && button == 0) {
            mDragWidget = findWidget(mMousePos);
            if (mDragWidget == this) {
                mDragWidget = nullptr;
            }
            mDragActive = mDragWidget != nullptr;
            if (!mDragActive) {
                updateFocus(nullptr);
            }
        } else {
            mDragActive = false;
            mDragWidget = nullptr;
        }
        return mouseButtonEvent(mMousePos, button, action == 1, modifiers);
    });
}

bool ScreenX::scrollCallbackEvent(double x, double y) {
    stamp();
    return guarded([&] {
        if (modalBlocksPointer()) {
            return false;
        }
        return scrollEvent(mMousePos, Vector2f(static_cast<float>(x), static_cast<float>(y)));
    });
}

bool ScreenX::keyCallbackEvent(int key, int scancode, int action, int modifiers) {
    stamp();
    return guarded([&] { return keyboardEvent(key, scancode, action, modifiers); });
}

bool ScreenX::charCallbackEvent(unsigned int codepoint) {
    stamp();
    return guarded([&] { return keyboardCharacterEvent(codepoint); });
}

// Every focused entry from the top-level window down to the focused widget
// hears the key, even after an outer one consumed it; the screen itself does
// not.
bool ScreenX::keyboardEvent(int key, int scancode, int action, int modifiers) {
    bool consumed = false;
    // The loop walks from the top-level window down to the focused widget. The call comes before
    // the "|| consumed" test, so a consumed key still reaches every later widget.
    for (std::size_t i = mFocusPath.size(); i-- > 1;) {
        Widget* widget = mFocusPath[i - 1];
        if (widget->focused()) {
            consumed = widget->keyboardEvent(key, scancode, action, modifiers) || consumed;
        }
    }
    return consumed;
}

bool ScreenX::keyboardCharacterEvent(unsigned int codepoint) {
    bool consumed = false;
    for (std::size_t i = mFocusPath.size(); i-- > 1;) {
        Widget* widget = mFocusPath[i - 1];
        if (widget->focused()) {
            consumed = widget->keyboardCharacterEvent(codepoint) || consumed;
        }
    }
    return consumed;
}

void ScreenX::disposeWindow(Window* window) {
    // The focus path and the drag pointer are cleared if they refer to the window, so neither is
    // left pointing at it once removeChild destroys it.
    if (std::find(mFocusPath.begin(), mFocusPath.end(), window) != mFocusPath.end()) {
        mFocusPath.clear();
    }
    if (mDragWidget == window) {
        mDragWidget = nullptr;
        mDragActive = false;
    }
    removeChild(window);
}

} // namespace nanogui

// The widget screen: pointer, key and scroll routing, focus, modal guard,
// size hook, tooltip fade, deferred window disposal and faulty callbacks.
#include "app/modules/WindowX.h"
#include "tests/app/modules/widgetTestSupport.h"

#include <nanogui/button.h>

#include <gtest/gtest.h>

#include <stdexcept>

using nanogui::Vector2i;

namespace {

// Counts the keys and characters it hears and consumes them.
template <typename Base>
class KeyProbe : public Base {
public:
    using Base::Base;
    // Returning true marks the event as consumed. The counters show which entries of the focus
    // path heard it.
    bool keyboardEvent(int, int, int, int) override {
        ++keys;
        return true;
    }
    bool keyboardCharacterEvent(unsigned int) override {
        ++chars;
        return true;
    }
    int keys = 0;
    int chars = 0;
};

// A window that counts keys and characters. If given a flag, it also reports its destruction; a
// null flag is allowed.
class ProbeWindow : public KeyProbe<vx::modules::WindowX> {
public:
    ProbeWindow(nanogui::Widget* parent, bool* destroyedFlag)
        : KeyProbe<vx::modules::WindowX>(parent, "Probe"), destroyed(destroyedFlag) {}
    ~ProbeWindow() override {
        if (destroyed) {
            *destroyed = true;
        }
    }

private:
    bool* destroyed;
};

// Counts calls to the screen's size hook.
class SizeCountingScreen : public nanogui::ScreenX {
public:
    void sizeChanged() override { ++changes; }
    int changes = 0;
};

class ScreenXTest : public vxtest::WidgetScreenTest {
protected:
    // The window is a direct child of the screen, placed in screen coordinates. destroyed may be
    // null.
    ProbeWindow* addWindow(Vector2i pos, Vector2i size, bool* destroyed = nullptr) {
        auto* window = new ProbeWindow(screen.get(), destroyed);
        window->setPosition(pos);
        window->setSize(size);
        return window;
    }
    // A 40 x 20 button placed relative to its parent, so its screen position adds the parent's
    // offset.
    nanogui::Button* addButton(nanogui::Widget* parent, Vector2i pos) {
        auto* button = new nanogui::Button(parent, "B");
        button->setPosition(pos);
        button->setSize(Vector2i(40, 20));
        return button;
    }
    // Returns whether the press was consumed. The result of the release is not kept.
    bool click(int x, int y) {
        screen->cursorPosCallbackEvent(x, y);
        const bool pressed = screen->mouseButtonCallbackEvent(0, 1, 0);
        screen->mouseButtonCallbackEvent(0, 0, 0);
        return pressed;
    }
};

TEST_F(ScreenXTest, PressOutsideAFocusedModalWindowIsRefusedAndChangesNothing) {
    ProbeWindow* dialog = addWindow({50, 50}, {100, 80});
    dialog->setModal(true);
    dialog->requestFocus();
    // Two entries: the dialog and the screen above it.
    ASSERT_EQ(screen->focusPath().size(), 2u);

    screen->cursorPosCallbackEvent(10, 10);
    EXPECT_FALSE(screen->mouseButtonCallbackEvent(0, 1, 0));
    // The refused press leaves no button recorded as held, and the scroll that follows is refused
    // too.
    EXPECT_EQ(screen->mouseState(), 0);
    EXPECT_FALSE(screen->scrollCallbackEvent(0, 3));
    EXPECT_TRUE(dialog->focused());

    // Inside the dialog the press goes through (the window consumes it).
    screen->cursorPosCallbackEvent(100, 100);
    EXPECT_TRUE(screen->mouseButtonCallbackEvent(0, 1, 0));
    // A press inside the dialog is consumed and records button 0 as held.
    EXPECT_EQ(screen->mouseState(), 1);

    // A window that is not modal does not guard.
    dialog->setModal(false);
    // Releases first, so the next press starts from no held button.
    screen->mouseButtonCallbackEvent(0, 0, 0);
    screen->cursorPosCallbackEvent(10, 10);
    screen->mouseButtonCallbackEvent(0, 1, 0);
    EXPECT_EQ(screen->mouseState(), 1);
}

TEST_F(ScreenXTest, KeysReachEveryFocusedEntryOfTheFocusPath) {
    ProbeWindow* window = addWindow({20, 20}, {120, 100});
    auto* inner = new KeyProbe<nanogui::Widget>(window);
    inner->setPosition({10, 40});
    inner->setSize({30, 20});
    inner->requestFocus();
    // Three entries: the inner widget, its window and the screen.
    ASSERT_EQ(screen->focusPath().size(), 3u);

    // Any key code serves here, since the probes ignore their arguments.
    EXPECT_TRUE(screen->keyCallbackEvent(263, 0, 1, 0));
    EXPECT_TRUE(screen->charCallbackEvent('a'));
    // The window consumed them too, yet the focused widget inside heard them.
    EXPECT_EQ(window->keys, 1);
    EXPECT_EQ(inner->keys, 1);
    EXPECT_EQ(window->chars, 1);
    EXPECT_EQ(inner->chars, 1);
}

TEST_F(ScreenXTest, ClickOnEmptySpaceClearsTheFocusAndStartsNoDrag) {
    ProbeWindow* window = addWindow({20, 20}, {80, 60});
    window->requestFocus();
    ASSERT_TRUE(window->focused());
    screen->cursorPosCallbackEvent(180, 180);
    // The press on empty space is not consumed, the window loses focus, and no drag widget is
    // taken.
    EXPECT_FALSE(screen->mouseButtonCallbackEvent(0, 1, 0));
    EXPECT_FALSE(window->focused());
    EXPECT_FALSE(screen->isDragActive());
    EXPECT_EQ(screen->dragWidget(), nullptr);
}

TEST_F(ScreenXTest, SizeChangedHookRunsOncePerChange) {
    // A separate screen with its own size hook. It draws into the test context's framebuffer with
    // the fixture's drawing context.
    nanogui::ref<SizeCountingScreen> counting = new SizeCountingScreen();
    counting->initializeContext(vg);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    counting->drawAll(200, 200);
    counting->drawAll(200, 200);
    // The first draw at 200 x 200 counts as one change, and the same size again adds none.
    EXPECT_EQ(counting->changes, 1);
    counting->drawAll(120, 200);
    counting->drawAll(120, 200);
    // A new width makes the second change, and the new size becomes the screen's size.
    EXPECT_EQ(counting->changes, 2);
    EXPECT_EQ(counting->size(), Vector2i(120, 200));
    EXPECT_FLOAT_EQ(counting->pixelRatio(), 1.f);
}

TEST_F(ScreenXTest, TooltipFadesInAfterHalfASecondToEightyPercent) {
    auto* widget = new nanogui::Widget(screen.get());
    widget->setPosition({60, 40});
    widget->setSize({40, 20});
    widget->setTooltip("A tooltip text");
    screen->cursorPosCallbackEvent(70, 50);
    // The fixture's clock; the pointer move records it as the last interaction.
    const double pointerTime = now;
    ASSERT_DOUBLE_EQ(screen->lastInteraction(), pointerTime);

    // Black at alpha a over white reads as 255 (1 - a) over most of the box.
    const struct {
        double elapsed;
        int boxGrey;
    } cases[] = {{0.2, 255}, {0.5, 255}, {0.75, 153}, {1.0, 51}, {3.0, 51}};
    for (const auto& c : cases) {
        now = pointerTime + c.elapsed;
        drawFrame();
        EXPECT_NEAR(commonestDarkIn(0, 60, 200, 120), c.boxGrey, 3) << c.elapsed;
    }
    // Away from any widget with a tooltip nothing is drawn.
    screen->cursorPosCallbackEvent(5, 190);
    now += 2.0;
    drawFrame();
    EXPECT_EQ(commonestDarkIn(0, 60, 200, 120), 255);
}

TEST_F(ScreenXTest, TooltipNeedsFramesOnlyUntilItHasFadedIn) {
    auto* widget = new nanogui::Widget(screen.get());
    widget->setPosition({60, 40});
    widget->setSize({40, 20});
    widget->setTooltip("A tooltip text");
    drawFrame();
    // With the pointer away, nothing is fading, so no further frame is needed.
    EXPECT_FALSE(screen->needsRedraw()) << "pointer away from the widget";
    screen->cursorPosCallbackEvent(70, 50);
    const double pointerTime = now;
    for (double elapsed : {0.2, 0.6, 0.99}) {
        now = pointerTime + elapsed;
        drawFrame();
        // While the alpha is still rising, each draw asks for another frame.
        EXPECT_TRUE(screen->needsRedraw()) << elapsed;
    }
    now = pointerTime + 1.0;
    drawFrame();
    // At 1.0 s the alpha has reached its cap of 0.8, so the frames stop.
    EXPECT_FALSE(screen->needsRedraw()) << "faded in: the picture no longer changes";
}

// The library's screen would resize, show and title its (absent) GLFW window
// and abort.
TEST_F(ScreenXTest, SizeVisibilityAndCaptionChangeOnlyTheWidget) {
    screen->setSize(Vector2i(150, 120));
    screen->setVisible(true);
    screen->setCaption("Layout");
    EXPECT_EQ(screen->size(), Vector2i(150, 120));
    EXPECT_TRUE(screen->visible());
    EXPECT_EQ(screen->caption(), "Layout");
}

TEST_F(ScreenXTest, WindowsFlaggedInEventsAreRemovedAtTheNextDrawOnly) {
    bool firstGone = false;
    bool secondGone = false;
    ProbeWindow* first = addWindow({10, 10}, {80, 60}, &firstGone);
    ProbeWindow* second = addWindow({100, 10}, {80, 60}, &secondGone);
    // Each button's callback only flags its own window for disposal.
    addButton(first, {10, 35})->setCallback([first] { first->requestDispose(); });
    addButton(second, {10, 35})->setCallback([second] { second->requestDispose(); });

    // The first window is at (10, 10), so its button spans (20, 45) to (60, 65) on screen. The
    // second click, at (120, 55), lands on the button of the window at x = 100.
    click(30, 55);
    click(120, 55);
    EXPECT_TRUE(first->isDisposeRequested());
    EXPECT_TRUE(second->isDisposeRequested());
    // Still there after the events that flagged them.
    EXPECT_EQ(screen->childCount(), 2);
    EXPECT_FALSE(firstGone);
    EXPECT_FALSE(secondGone);

    drawFrame();
    EXPECT_EQ(screen->childCount(), 0);
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
    // The removed windows leave nothing focused.
    EXPECT_TRUE(screen->focusPath().empty());
}

TEST_F(ScreenXTest, WindowThatDidNotAskIsNotDisposed) {
    bool gone = false;
    ProbeWindow* window = addWindow({10, 10}, {80, 60}, &gone);
    // Without a request, the call returns false and disposes nothing.
    EXPECT_FALSE(window->disposeIfRequested());
    drawFrame();
    EXPECT_EQ(screen->childCount(), 1);
    window->requestDispose();
    // Once a request is made, the call disposes at once, outside any draw.
    EXPECT_TRUE(window->disposeIfRequested());
    EXPECT_TRUE(gone);
    EXPECT_EQ(screen->childCount(), 0);
}

TEST_F(ScreenXTest, ExceptionInACallbackIsLoggedAndTheEventDropped) {
    ProbeWindow* window = addWindow({10, 10}, {80, 60});
    int after = 0;
    // This button's callback always throws.
    addButton(window, {10, 35})->setCallback([] { throw std::runtime_error("broken handler"); });
    // Captures stderr so the logged message can be checked.
    testing::internal::CaptureStderr();
    screen->cursorPosCallbackEvent(30, 55);
    screen->mouseButtonCallbackEvent(0, 1, 0);
    // The release whose handler threw returns false: that event is dropped.
    EXPECT_FALSE(screen->mouseButtonCallbackEvent(0, 0, 0));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Caught exception in event handler: broken handler"), std::string::npos) << log;
    // The screen keeps working.
    addButton(window, {45, 35})->setCallback([&after] { ++after; });
    click(75, 55);
    EXPECT_EQ(after, 1);
}

TEST_F(ScreenXTest, OnlyMovableWindowsMoveAndOnlyFromTheTitleBar) {
    const struct {
        bool movable;
        int pressY;
        bool moves;
    } cases[] = {{true, 15, true}, {false, 15, false}, {true, 70, false}};
    for (const auto& c : cases) {
        ProbeWindow* window = addWindow({20, 10}, {120, 100});
        window->setMovable(c.movable);
        screen->cursorPosCallbackEvent(60, c.pressY);
        screen->mouseButtonCallbackEvent(0, 1, 0);
        screen->cursorPosCallbackEvent(70, c.pressY + 5);
        screen->mouseButtonCallbackEvent(0, 0, 0);
        EXPECT_EQ(window->position() != Vector2i(20, 10), c.moves) << c.movable << " " << c.pressY;
        // Each case's window is disposed and the screen drawn, so the next case finds its own
        // window alone.
        window->requestDispose();
        drawFrame();
    }
}

} // namespace

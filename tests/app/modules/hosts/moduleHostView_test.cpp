// A module host view on the test's X server: module creation, drawing, key
// mapping, the undo shortcut and wheel scaling, and a screenshot of a list
// box in a dialog drawn by a module inside the host.
#include "app/glviews/BaseOpenGLRenderView.h"
#include "app/glviews/GLViewTicker.h"
#include "app/modules/VXBaseProcessModule.h"
#include "tests/app/modules/listDialog.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Records what reaches it; consumes scrolls, keys and characters.
class InputProbe : public nanogui::Widget {
public:
    using Widget::Widget;
    // Consumes every scroll, so a wheel over the probe never reaches the module's scrollWheel.
    bool scrollEvent(const nanogui::Vector2i&, const nanogui::Vector2f& rel) override {
        scrolls.push_back(rel.y());
        return true;
    }
    // Records every key but reports it handled only when action is 1.
    bool keyboardEvent(int key, int, int action, int) override {
        keys.push_back(key);
        return action == 1;
    }
    bool keyboardCharacterEvent(unsigned int codepoint) override {
        chars.push_back(codepoint);
        return true;
    }
    std::vector<float> scrolls;
    std::vector<int> keys;
    std::vector<unsigned int> chars;
};

// Records the wheel deltas and presses that reach the module rather than a widget.
class ProbeModule : public VXBaseProcessModule {
public:
    explicit ProbeModule(bool withDialog) : withDialog(withDialog) {}
    void scrollWheel(int delta) override { wheels.push_back(delta); }
    void mouseDown(const glm::vec2& point, bool right) override { downs.push_back(point); }

    bool withDialog;
    InputProbe* probe = nullptr;
    vxtest::ListDialog* dialog = nullptr;
    std::vector<int> wheels;
    std::vector<glm::vec2> downs;

protected:
    // The blue clear colour set here is what the host tests look for. The dialog case returns
    // early, so that screen has no probe.
    void initScreen() override {
        setBackgroundColour(0.f, 0.f, 1.f, 1.f);
        screen = new nanogui::ScreenX();
        screen->initializeContext(nvg_context);
        if (withDialog) {
            dialog = new vxtest::ListDialog(screen.get(), {140, 90}, 2);
            screen->drawAll(320, 240);
            dialog->setup();
            return;
        }
        probe = new InputProbe(screen.get());
        probe->setPosition({0, 0});
        probe->setSize({100, 100});
        // Focus makes key and character events go to the probe.
        probe->requestFocus();
    }
};

class ModuleHostTest : public ::testing::Test {
protected:
    // With the ticker's timer off, frames are drawn only by the explicit ticks in drawFrames.
    void SetUp() override { GLViewTicker::shared().setTimerEnabled(false); }

    BaseOpenGLRenderView& show(BaseOpenGLRenderView::HostSettings settings = {}, bool withDialog = false,
                               bool activate = true) {
        // Forces a 0 x 0 initial size whatever the caller passed.
        settings.initWidth = 0;
        settings.initHeight = 0;
        view = std::make_unique<BaseOpenGLRenderView>(
            "ModuleHost", [withDialog] { return std::make_unique<ProbeModule>(withDialog); }, settings);
        view->resize(320, 240);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // An inactive host never creates its module.
        view->setActive(activate);
        return *view;
    }
    // Ticks until the drawn-frame count has risen by frames, giving up after 200 tries with 5 ms
    // waits. A timeout is not reported here; the later checks catch it.
    void drawFrames(int frames) {
        const int target = view->drawnFrameCount() + frames;
        for (int i = 0; i < 200 && view->drawnFrameCount() < target; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
        }
    }
    // The cast holds because the view's factory only makes ProbeModule.
    ProbeModule* module() { return static_cast<ProbeModule*>(view->getStartModule()); }
    // Only the vertical angle is set; 120 is one wheel notch in Qt.
    void wheel(QPoint at, int angle) {
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void key(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Sends only a press, never a release.
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    std::unique_ptr<BaseOpenGLRenderView> view;
};

// Clicks, wheel and keys on an inactive host must not create a module either.
TEST_F(ModuleHostTest, InactiveHostMakesNoModuleAndIgnoresInput) {
    show({}, false, false);
    drawFrames(3);
    view->update();
    QTest::qWait(30);
    EXPECT_EQ(view->getStartModule(), nullptr);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    wheel(QPoint(10, 10), 120);
    key(Qt::Key_Left, QString());
    EXPECT_EQ(view->getStartModule(), nullptr);
}

TEST_F(ModuleHostTest, ActiveHostCreatesItsModuleOnceAndDrawsTheClearColour) {
    show();
    drawFrames(2);
    ASSERT_NE(module(), nullptr);
    ProbeModule* first = module();
    const float framesBefore = first->getFrameCounter();
    EXPECT_GE(framesBefore, 1.f);
    view->requestFrame();
    drawFrames(1);
    EXPECT_EQ(module(), first);
    // requestFrame followed by one tick draws exactly one more frame.
    EXPECT_EQ(first->getFrameCounter(), framesBefore + 1.f);
    const QImage frame = view->grabFramebuffer();
    // (200, 200) lies outside the 100 x 100 probe, so the scene colour shows there.
    const QColor centre = frame.pixelColor(200, 200);
    EXPECT_EQ(centre.blue(), 255);
    EXPECT_EQ(centre.red(), 0);
}

TEST_F(ModuleHostTest, KeysBecomeGlfwKeysOrCharactersAndTwoCharacterInputIsIgnored) {
    const struct {
        int qtKey;
        const char* text;
        BaseOpenGLRenderView::ScreenKey::Kind kind;
        unsigned int code;
    } cases[] = {
        {Qt::Key_Left, "", BaseOpenGLRenderView::ScreenKey::Key, 263},
        {Qt::Key_Right, "", BaseOpenGLRenderView::ScreenKey::Key, 262},
        {Qt::Key_Backspace, "\b", BaseOpenGLRenderView::ScreenKey::Key, 259},
        {Qt::Key_Return, "\r", BaseOpenGLRenderView::ScreenKey::Key, 257},
        {Qt::Key_A, "a", BaseOpenGLRenderView::ScreenKey::Character, 'a'},
        {Qt::Key_unknown, "\xc3\xa9", BaseOpenGLRenderView::ScreenKey::Character, 0xe9},
        {Qt::Key_unknown, "ab", BaseOpenGLRenderView::ScreenKey::None, 0},
        {Qt::Key_Shift, "", BaseOpenGLRenderView::ScreenKey::None, 0},
    };
    // mapKey is a static call, so it is checked before any view exists. Two-character text and a
    // lone modifier map to None with code 0.
    for (const auto& c : cases) {
        const auto mapped = BaseOpenGLRenderView::mapKey(c.qtKey, QString::fromUtf8(c.text));
        EXPECT_EQ(mapped.kind, c.kind) << c.text;
        EXPECT_EQ(mapped.code, c.code) << c.text;
    }

    show();
    drawFrames(1);
    ASSERT_NE(module(), nullptr);
    // Through the host, the left arrow reaches the probe as its mapped key code, "ab" is dropped,
    // and "x" arrives as a character.
    key(Qt::Key_Left, QString());
    key(Qt::Key_unknown, "ab");
    key(Qt::Key_X, "x");
    EXPECT_EQ(module()->probe->keys, std::vector<int>{263});
    EXPECT_EQ(module()->probe->chars, std::vector<unsigned int>{'x'});
}

TEST_F(ModuleHostTest, ControlZQueuesTheUndoOnlyWhenItIsAvailable) {
    BaseOpenGLRenderView::HostSettings settings;
    settings.undoShortcut = true;
    show(settings);
    drawFrames(1);
    bool available = false;
    int undos = 0;
    view->setUndoHandlers([&] { return available; }, [&] { ++undos; });
    vxtest::StdoutCapture quiet;
    // Control+Z while undo is unavailable queues nothing.
    key(Qt::Key_Z, "\x1a", Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(undos, 0);
    available = true;
    key(Qt::Key_Z, "\x1a", Qt::ControlModifier);
    // The undo call is queued and runs only when the event loop is processed, not inside the key
    // handler.
    EXPECT_EQ(undos, 0) << "run inside the key event";
    QCoreApplication::processEvents();
    EXPECT_EQ(undos, 1);
    // Without Control, "z" is typed into the widgets.
    key(Qt::Key_Z, "z");
    QCoreApplication::processEvents();
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(module()->probe->chars, std::vector<unsigned int>{'z'});
}

TEST_F(ModuleHostTest, WheelScalesDifferentlyForWidgetsAndModule) {
    BaseOpenGLRenderView::HostSettings settings;
    settings.widgetWheelScale = 55.f;
    show(settings);
    drawFrames(1);
    ASSERT_NE(module(), nullptr);
    // Over the probe widget (top left): the widget takes it, x 55.
    QTest::mouseMove(view.get(), QPoint(20, 20));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    wheel(QPoint(20, 20), 120);
    ASSERT_EQ(module()->probe->scrolls.size(), 1u);
    EXPECT_FLOAT_EQ(module()->probe->scrolls[0], 55.f);
    EXPECT_TRUE(module()->wheels.empty());
    // Over empty space the module gets the delta x 10, truncated: a small
    // trackpad step (0.05) gives 0.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    wheel(QPoint(250, 200), 120);
    // 120 / 120 * 10 = 10; -6 / 120 * 10 = -0.5, which truncates to 0.
    wheel(QPoint(250, 200), -6);
    EXPECT_EQ(module()->wheels, (std::vector<int>{10, 0}));
    // The module's press arrived with a top-left origin.
    ASSERT_FALSE(module()->downs.empty());
    // A press at y 200 in view points arrives as 200 times the pixel ratio, not flipped against
    // the height of 240.
    EXPECT_FLOAT_EQ(module()->downs.back().y, 200.f * static_cast<float>(view->devicePixelRatioF()));
}

TEST_F(ModuleHostTest, ListBoxInADialogIsShownInTheHost) {
    show({}, true);
    drawFrames(2);
    ASSERT_NE(module(), nullptr);
    ASSERT_NE(module()->dialog, nullptr);
    const QImage frame = view->grabFramebuffer();
    const std::string dir = VX_TEST_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(frame.save(QString::fromStdString(dir + "/module-host-listbox.png")));

    // The third row is selected: its bar is drawn over the list; around the
    // dialog the module's blue scene shows.
    nanogui::ListBox* list = module()->dialog->list;
    const nanogui::Vector2i at = list->absolutePosition() - nanogui::Vector2i(2, 2);
    const float rowHeight = list->contentHeight() / 4.f;
    // 2.5 rows down is the middle of the selected third row; the 0.5 sample is the first row, with
    // no bar.
    const QColor bar = frame.pixelColor(at.x() + 110, at.y() + static_cast<int>(rowHeight * 2.5f));
    const QColor plain = frame.pixelColor(at.x() + 110, at.y() + static_cast<int>(rowHeight * 0.5f));
    EXPECT_GT(bar.blue(), plain.blue() + 20);
    // (3, 3) is outside the dialog, where the module's blue scene shows.
    EXPECT_EQ(frame.pixelColor(3, 3).blue(), 255);
}

} // namespace

/*
 * Hosts a module behind a GL view. The first frame drawn while active builds the module, from the
 * given factory or from one looked up under the object name, and initializes it. Each later frame
 * sets the module's framebuffer and aspect and renders it. Pointer, wheel and key handlers take
 * the draw lock and pass through moduleReady, which also marks the module for redraw. Press,
 * release and wheel go to the widget screen first and reach the module only when the screen does
 * not take them. wantsFrame lets a refresh draw only while something asks for it.
 */
#include "app/glviews/BaseOpenGLRenderView.h"

#include "platform/ui/mainQueue.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <iostream>
#include <mutex>

namespace {

// GLFW key codes the widget screen understands.
constexpr int kGlfwKeyEnter = 257;
constexpr int kGlfwKeyBackspace = 259;
constexpr int kGlfwKeyRight = 262;
constexpr int kGlfwKeyLeft = 263;

// One wheel notch is 120 eighths of a degree; AppKit reports it as 1.
constexpr double kWheelNotch = 120.0;

} // namespace

BaseOpenGLRenderView::BaseOpenGLRenderView(const QString& className, ModuleFactory moduleFactory,
                                           const HostSettings& hostSettings, QWidget* parent)
    : GLRenderViewBase(className, parent), factory(std::move(moduleFactory)), settings(hostSettings) {
    // Without accepting focus the view would receive no key presses, so keyPressEvent would never
    // run.
    setFocusPolicy(Qt::StrongFocus);
}

BaseOpenGLRenderView::~BaseOpenGLRenderView() {
    if (module) {
        // The module's GL objects and NanoVG context belong to this context.
        makeCurrent();
        module.reset();
        doneCurrent();
    }
}

void BaseOpenGLRenderView::setActive(bool flag) {
    active = flag;
    // Activating or deactivating forces the next wantsFrame to return true, so the change shows on
    // the next refresh.
    framePending.store(true);
    setDrawActiveFlag(flag);
}

void BaseOpenGLRenderView::setUndoHandlers(std::function<bool()> available, std::function<void()> run) {
    undoAvailable = std::move(available);
    undo = std::move(run);
}

BaseOpenGLRenderView::ScreenKey BaseOpenGLRenderView::mapKey(int qtKey, const QString& text) {
    switch (qtKey) {
    case Qt::Key_Left:
        return {ScreenKey::Key, kGlfwKeyLeft};
    case Qt::Key_Right:
        return {ScreenKey::Key, kGlfwKeyRight};
    case Qt::Key_Backspace:
        return {ScreenKey::Key, kGlfwKeyBackspace};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {ScreenKey::Key, kGlfwKeyEnter};
    default:
        break;
    }
    // Input methods can deliver several characters in one event: not a key.
    const QList<uint> codes = text.toUcs4();
    if (codes.size() != 1 || codes.front() < 0x20 || codes.front() == 0x7f) {
        return {};
    }
    return {ScreenKey::Character, codes.front()};
}

bool BaseOpenGLRenderView::moduleReady() {
    if (!active || !module || !module->hasWidgetScreen()) {
        return false;
    }
    // The next wantsFrame then sees needsRedraw, so any event that reaches the module also gets a
    // frame.
    module->requestRedraw();
    return true;
}

bool BaseOpenGLRenderView::wantsFrame() {
    // Before the module exists the first frame must run to create it.
    if (alwaysRedraw || framePending.load() || !module) {
        return true;
    }
    // The module's widgets are read under the lock; while someone holds it
    // the frame is asked for and skipped, and the question comes again.
    std::unique_lock<std::timed_mutex> held(*drawLock(), std::try_to_lock);
    return !held.owns_lock() || module->needsRedraw();
}

glm::vec2 BaseOpenGLRenderView::flipped(const QPointF& point) const {
    const double ratio = devicePixelRatioF();
    // The point is scaled to device pixels and y is measured from the opposite edge. For example,
    // with a height of 600, a ratio of 2 and the point (10, 100), the result is (20, 1000).
    return glm::vec2(static_cast<float>(point.x() * ratio), static_cast<float>((height() - point.y()) * ratio));
}

glm::vec2 BaseOpenGLRenderView::unflipped(const QPointF& point) const {
    const double ratio = devicePixelRatioF();
    return glm::vec2(static_cast<float>(point.x() * ratio), static_cast<float>(point.y() * ratio));
}

void BaseOpenGLRenderView::drawView() {
    if (!active) {
        return;
    }
    if (!module) {
        // A factory given at construction takes precedence; the lookup runs only when none was
        // given.
        if (!factory) {
            factory = ModuleHostFactories::factoryFor(objectName().toStdString());
        }
        if (factory) {
            module = factory();
        }
        if (module) {
            // The framebuffer is set before initGL, and the aspect is 4:3 until the first frame's
            // real size replaces it.
            module->setDefaultFramebuffer(defaultFramebufferObject());
            beforeInitGL(*module);
            module->initGL(settings.initWidth, settings.initHeight, false);
            module->setAspectOverride(4.f / 3.f);
            afterInitGL(*module);
        }
    }
    // This is cleared before the frame draws, so a requestFrame that arrives during this draw
    // still triggers a further frame.
    framePending.store(false);
    if (!module) {
        // No module library joined: the view shows its clear colour.
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const double ratio = devicePixelRatioF();
    // These are the sizes in device pixels. For example, an 800x600 view at ratio 2 gives
    // 1600x1200 and an aspect of 1.333.
    const int w = static_cast<int>(width() * ratio);
    const int h = static_cast<int>(height() * ratio);
    // The framebuffer is set again every frame because the widget's default framebuffer object may
    // change between frames, for example after a resize.
    module->setDefaultFramebuffer(defaultFramebufferObject());
    module->beginFrame();
    perFrameRefresh(*module);
    // A zero height would divide by zero, so in that case the previous aspect is kept.
    if (h > 0) {
        module->setAspectOverride(static_cast<float>(w) / static_cast<float>(h));
    }
    if (settings.drawSceneOnly) {
        module->draw(w, h, true, 0.f);
    } else {
        module->render(w, h, 0.f);
    }
}

void BaseOpenGLRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button,
                                       Qt::KeyboardModifiers modifiers) {
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    const bool right = button == Qt::RightButton;
    // The widgets always hit-test with y down (an unflipped right press would
    // reach the widget mirrored across the view); the module takes a right
    // press unflipped.
    const glm::vec2 at = flipped(point);
    module->screenCursorPos(at.x, at.y);
    // When the widget screen takes the press, it goes no further.
    if (module->screenMouseButton(0, 1, 0)) {
        return;
    }
    // Right presses always set additive from Control; left presses set it only when
    // additiveOnLeftPress is on.
    if (right || settings.additiveOnLeftPress) {
        module->setAdditive(modifiers.testFlag(Qt::ControlModifier));
    }
    module->mouseDown(right ? unflipped(point) : at, right);
}

void BaseOpenGLRenderView::mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                                          Qt::KeyboardModifiers) {
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    const glm::vec2 at = flipped(point);
    module->screenCursorPos(at.x, at.y);
    const bool right = buttons.testFlag(Qt::RightButton);
    // The world point is computed from the unflipped point and the view size in device pixels.
    // Right drags update it only when rightDragTracksWorldPoint is on.
    if (!right || settings.rightDragTracksWorldPoint) {
        winMousePos = module->viewToWorldPoint(unflipped(point), static_cast<float>(width() * devicePixelRatioF()),
                                               static_cast<float>(height() * devicePixelRatioF()));
    }
    if (right) {
        if (settings.rightDragAsDelta) {
            // The delta is passed as Qt reports it, without the device pixel ratio.
            module->rightMouseDragged(glm::vec2(static_cast<float>(delta.x()), static_cast<float>(delta.y())));
        } else {
            module->mouseDragged(unflipped(point));
        }
    } else {
        module->mouseDragged(at);
    }
}

void BaseOpenGLRenderView::mouseUpAt(const QPointF& point, Qt::MouseButton, Qt::KeyboardModifiers) {
    releaseAt(point);
}

void BaseOpenGLRenderView::leaveEvent(QEvent* event) {
    GLRenderViewBase::leaveEvent(event);
    // Leaving the view ends any press the same way a release does, at a point outside the view.
    releaseAt(QPointF(-1.0, -1.0));
}

void BaseOpenGLRenderView::releaseAt(const QPointF& point) {
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    // The release goes to the module only when the widget screen does not take it. In either case
    // winMousePos goes back to (-1, -1).
    if (!module->screenMouseButton(0, 0, 0)) {
        module->mouseUp(flipped(point));
    }
    winMousePos = glm::vec2(-1.f, -1.f);
}

void BaseOpenGLRenderView::wheelEvent(QWheelEvent* event) {
    // The event is accepted even when nothing handles it, so it does not propagate to a parent
    // widget.
    event->accept();
    // For example, one notch of 120 gives 1.0. The module then gets int(1.0 * 10) = 10, while a
    // smooth-scroll step of 6 gives 0.05, which truncates to 0.
    const double delta = event->angleDelta().y() / kWheelNotch;
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady() || delta == 0.0) {
        return;
    }
    if (!module->screenScroll(0.0, delta * settings.widgetWheelScale)) {
        module->scrollWheel(static_cast<int>(delta * 10.0));
    }
}

void BaseOpenGLRenderView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so the equality with ControlModifier alone still holds.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // When undoShortcut is on, this combination returns in every case, so it never reaches the
    // widget screen.
    if (settings.undoShortcut && event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        std::cout << "AnimLayerOrderGLView: Performing Undo" << std::endl;
        if (undoAvailable && undo && undoAvailable()) {
            // Queued: the undo takes the view locks itself, after this event.
            MainQueue::async(this, [run = undo] { run(); });
        }
        return;
    }
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    // Presses that map to None are dropped.
    const ScreenKey key = mapKey(event->key(), event->text());
    if (key.kind == ScreenKey::Key) {
        module->screenKey(static_cast<int>(key.code), 0, 1, 0);
    } else if (key.kind == ScreenKey::Character) {
        module->screenChar(key.code);
    }
}

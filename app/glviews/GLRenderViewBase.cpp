/*
 * Drives each OpenGL view's drawing from the shared ticker and forwards Qt mouse input with y
 * flipped. The constructor registers the view with the ticker and the destructor removes it.
 * onTick calls update() only on every ticksPerDraw()-th refresh while drawing is active and the
 * subclass wants a frame. Qt then calls initializeGL once, which either marks the view ready or
 * switches it off through reportContextFailure, and paintGL, which draws under the draw lock and
 * resets GL state for Qt. The flags drawActive_, glReady_ and glFailed_ gate each stage.
 */
#include "app/glviews/GLRenderViewBase.h"

#include "app/glviews/GLViewTicker.h"
#include "platform/ui/alertService.h"
#include "platform/ui/appKitGeometry.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <iostream>

GLRenderViewBase::GLRenderViewBase(const QString& className, QWidget* parent) : QOpenGLWidget(parent) {
    setObjectName(className);
    setMinimumSize(64, 64);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Registration happens here, so onTick can be called as soon as construction ends; drawActive_
    // starts false, so no update() follows until setDrawActiveFlag(true).
    GLViewTicker::shared().addView(this);
}

// Removing the view here stops the ticker from calling onTick on a destroyed view.
GLRenderViewBase::~GLRenderViewBase() { GLViewTicker::shared().removeView(this); }

void GLRenderViewBase::onTick() {
    if (!drawActive_.load() || glFailed_) {
        return;
    }
    // An answer of 0 or less is clamped to 1, so the modulo never divides by zero. Example:
    // ticksPerDraw() 3 asks for frames on counters 0, 3, 6 and so on, which is 20 frames a second
    // on the 60 Hz ticker.
    const uint32_t every = static_cast<uint32_t>(std::max(1, ticksPerDraw()));
    // Because && short-circuits, wantsFrame() is asked only on a due tick.
    if (tickCounter_ % every == 0 && wantsFrame()) {
        update();
    }
    ++tickCounter_;
}

bool GLRenderViewBase::contextIsUsable() {
    const QOpenGLContext* current = context();
    if (current == nullptr || !current->isValid()) {
        return false;
    }
    // epoxy_gl_version() encodes the version as major*10+minor, the same form as kMinimumGLVersion
    // (21 for 2.1).
    return epoxy_gl_version() >= kMinimumGLVersion;
}

void GLRenderViewBase::initializeGL() {
    if (!contextIsUsable()) {
        // glReady_ stays false, so paintGL returns at once for the life of the view.
        reportContextFailure("No OpenGL pixel format");
        return;
    }
    glReady_ = true;
    prepareOpenGL();
}

void GLRenderViewBase::reportContextFailure(const std::string& reason) {
    std::cout << reason << std::endl;
    glFailed_ = true;
    glReady_ = false;
    // With glFailed_ set, setDrawActiveFlag can never turn drawing back on, because it ANDs with
    // !glFailed_.
    drawActive_.store(false);
    setEnabled(false);
    // The alert is queued on the main queue rather than run here, so it runs after the current
    // event and never under the draw lock.
    MainQueue::async(this, [this] {
        AlertRequest request;
        request.messageText = "OpenGL is not available";
        // Example: 21 / 10 = 2 and 21 % 10 = 1, so the text reads "OpenGL 2.1".
        request.informativeText = QString("The %1 cannot draw: this display offers no OpenGL %2.%3 context. "
                                          "Editing in other modes still works.")
                                      .arg(objectName())
                                      .arg(kMinimumGLVersion / 10)
                                      .arg(kMinimumGLVersion % 10);
        request.buttons = QStringList{"OK"};
        alertService().runAlert(request);
    });
}

void GLRenderViewBase::paintGL() {
    // An inactive view keeps its last image, also when the window asks for paint.
    if (!glReady_ || !drawActive_.load()) {
        return;
    }
    // try_to_lock never blocks. If a worker bake or a nested event loop holds the lock, this paint
    // is dropped instead of stalling the GUI thread.
    std::unique_lock<std::timed_mutex> frame(drawLock_, std::try_to_lock);
    if (!frame.owns_lock()) {
        // Skipped: the framebuffer keeps the last frame.
        return;
    }
    // Notifications posted while drawing reach their observers after the frame.
    NotificationCenter::ScopedDrawnFrame drawing;
    insideFrame_ = true;
    drawView();
    insideFrame_ = false;
    // This runs after drawView and while the lock is still held, so Qt's own painting finds the
    // state it relies on.
    restoreQtGLState();
    ++drawnFrames_;
}

void GLRenderViewBase::restoreQtGLState() {
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLint attributes = 0;
    // Every attribute slot up to the implementation's maximum is disabled, because drawView may
    // have enabled any of them.
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint i = 0; i < attributes; ++i) {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
    // glBindVertexArray exists only from GL 3.0 or with the ARB extension, so a bare 2.1 context
    // skips it.
    if (epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_vertex_array_object")) {
        glBindVertexArray(0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// The input hooks do nothing by default; a subclass overrides only the ones it uses.
void GLRenderViewBase::mouseDownAt(const QPointF&, Qt::MouseButton, Qt::KeyboardModifiers) {}
void GLRenderViewBase::mouseDraggedAt(const QPointF&, const QPointF&, Qt::MouseButtons, Qt::KeyboardModifiers) {}
void GLRenderViewBase::mouseUpAt(const QPointF&, Qt::MouseButton, Qt::KeyboardModifiers) {}
void GLRenderViewBase::scrollWheelStep(int, const QPointF&) {}

void GLRenderViewBase::mousePressEvent(QMouseEvent* event) {
    // The raw Qt position is kept, so the next move's delta starts from the press point.
    lastMousePos_ = event->position();
    mouseDownAt(AppKitGeometry::fromQtPoint(event->position(), height()), event->button(), event->modifiers());
}

void GLRenderViewBase::mouseMoveEvent(QMouseEvent* event) {
    const QPointF delta = AppKitGeometry::mouseDelta(lastMousePos_, event->position());
    lastMousePos_ = event->position();
    // Moves with no button held only update lastMousePos_.
    if (event->buttons() != Qt::NoButton) {
        mouseDraggedAt(AppKitGeometry::fromQtPoint(event->position(), height()), delta, event->buttons(),
                       event->modifiers());
    }
}

void GLRenderViewBase::mouseReleaseEvent(QMouseEvent* event) {
    mouseUpAt(AppKitGeometry::fromQtPoint(event->position(), height()), event->button(), event->modifiers());
}

void GLRenderViewBase::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    if (dy != 0) {
        // Only the sign of the angle delta counts: +120 and +3 both give a step of +1. A purely
        // horizontal scroll, with y equal to 0, sends nothing.
        scrollWheelStep(dy > 0 ? 1 : -1, AppKitGeometry::fromQtPoint(event->position(), height()));
    }
    // The event is accepted even when no step was sent, so it does not propagate to the parent
    // widget.
    event->accept();
}

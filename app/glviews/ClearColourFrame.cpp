#include "app/glviews/ClearColourFrame.h"

#include "EngineCore/document/EngineAppUtilities.h"

#include <QOpenGLWidget>

#include <algorithm>
#include <cmath>

namespace {

// The framebuffer holds 8 bits a channel: the colour is rounded to them here,
// so every driver shows the same bytes (0.3 grey is 77, not 76 or 77 by
// driver).
float toEightBits(float channel) { return std::round(std::clamp(channel, 0.f, 1.f) * 255.f) / 255.f; }

} // namespace

void clearViewToPreferenceColour(QOpenGLWidget& view) {
    glBindFramebuffer(GL_FRAMEBUFFER, view.defaultFramebufferObject());
    const qreal ratio = view.devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(view.width() * ratio), static_cast<GLsizei>(view.height() * ratio));
    float red = 0.f, green = 0.f, blue = 0.f, alpha = 0.f;
    EngineAppUtilities::getClearColor(red, green, blue, alpha);
    // Opaque, as a view on screen is: Qt composes the widget with its alpha,
    // so the preference alpha would let the window show through.
    (void)alpha;
    glClearColor(toEightBits(red), toEightBits(green), toEightBits(blue), 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

#pragma once
// The cleared background every view starts its frame with: the preference
// clear colour over the view's default framebuffer.

#include "platform/gl/glHeaders.h"

class QOpenGLWidget;

void clearViewToPreferenceColour(QOpenGLWidget& view);

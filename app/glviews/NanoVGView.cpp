/*
 * Hosts a NanoVG drawing in a Qt OpenGL widget. setup must run before the widget first shows, so
 * the surface has multisampling and a stencil buffer. initializeGL makes the GL3 NanoVG context
 * and fonts, then calls the render source's setupData, and paintGL calls redraw on each paint.
 */
#include "app/glviews/NanoVGView.h"

#include "app/glviews/NanoVGFonts.h"

#define NANOVG_GL3
#include <nanovg.h>
#include <nanovg_gl.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>

NanoVGView::NanoVGView(QWidget* parent) : QOpenGLWidget(parent) {}

NanoVGView::~NanoVGView() {
    if (nanoContext) {
        // nvgDeleteGL3 frees GL objects, so the widget's context must be current.
        makeCurrent();
        nvgDeleteGL3(nanoContext);
        doneCurrent();
    }
}

void NanoVGView::setup() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(4);
    setFormat(format);
}

void NanoVGView::initializeGL() {
    nanoContext = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    loadNanoVGFonts(nanoContext, fonts);
    // Copies the handles, which are -1 for a missing font.
    swapfontNormal = fonts.regular;
    swapfontBold = fonts.bold;
    // Only a source set before the context is initialised gets setupData from this view.
    if (NanoVGRenderSource* source = renderSource.load()) {
        source->setupData();
    }
}

void NanoVGView::paintGL() {
    if (context()->format().samples() > 0) {
        glEnable(GL_MULTISAMPLE);
    }
    if (NanoVGRenderSource* source = renderSource.load()) {
        source->redraw();
    }
    // NanoVG leaves its program and buffers bound; Qt's painting expects none.
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

#include "app/glviews/NanoVGView.h"

#include "platform/image/platformFiles.h"

#define NANOVG_GL3
#include <nanovg.h>
#include <nanovg_gl.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <fstream>
#include <iterator>

NanoVGView::NanoVGView(QWidget* parent) : QOpenGLWidget(parent) {}

NanoVGView::~NanoVGView() {
    if (nanoContext) {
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

int NanoVGView::loadFont(const char* name, const char* file) {
    const std::string path = getResourcePathString(file, "");
    if (path.empty()) {
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return -1;
    }
    fontData.push_back(std::move(bytes));
    std::vector<unsigned char>& kept = fontData.back();
    return nvgCreateFontMem(nanoContext, name, kept.data(), static_cast<int>(kept.size()), 0);
}

void NanoVGView::initializeGL() {
    nanoContext = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (nanoContext) {
        swapfontNormal = loadFont("regular", "Font-Regular.ttf");
        swapfontBold = loadFont("bold", "Font-Bold.ttf");
    }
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

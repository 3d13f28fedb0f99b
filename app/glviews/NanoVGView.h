#pragma once
// A small OpenGL view that hosts a NanoVG drawing (the spline editor's): it
// makes the NanoVG context and the "regular" and "bold" fonts when its context
// is ready, lets its render source set up once, then asks it to redraw on
// every paint.
#include "platform/gl/glHeaders.h"

#include "app/glviews/NanoVGFonts.h"

#include <QOpenGLWidget>

#include <atomic>
#include <vector>

struct NVGcontext;

class NanoVGRenderSource {
public:
    virtual ~NanoVGRenderSource() = default;
    // Once, with the view's context current and its NanoVG context made.
    virtual void setupData() = 0;
    // Each paint, context current.
    virtual void redraw() = 0;
};

class NanoVGView : public QOpenGLWidget {
public:
    explicit NanoVGView(QWidget* parent = nullptr);
    ~NanoVGView() override;

    // Multisampled (4), stencil 8 (NanoVG's strokes), as the drawing needs.
    void setup();

    NVGcontext* nanoCtx() const { return nanoContext; }
    void setRenderSource(NanoVGRenderSource* source) { renderSource.store(source); }
    NanoVGRenderSource* getRenderSource() const { return renderSource.load(); }
    // NanoVG font handles of "regular" and "bold" (NanoVGFonts.h); -1 when
    // the font file is missing.
    int swapfontNormal = -1;
    int swapfontBold = -1;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    NVGcontext* nanoContext = nullptr;
    std::atomic<NanoVGRenderSource*> renderSource{nullptr};
    NanoVGFonts fonts;
};

// One frame of a widget screen holding a list box of 2,000 rows (400 x 600
// view, 300 x 500 box) on the headless context, glFinish included, so the
// figure is the frame's full cost; target: under 2 ms. Arg 0 is the same
// frame without the list box (clear, empty screen, glFinish): the floor the
// GL driver sets on this machine.

#include "app/modules/ListBox.h"
#include "app/modules/ScreenX.h"
#include "platform/gl/headlessGLContext.h"
#include "tests/support/testSupport.h"

#define NANOVG_GL3
#include <nanovg.h>
#include <nanovg_gl.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ListBox2000RowsFrame(benchmark::State& state)
{
    vxtest::StdoutCapture quiet;
    headlessGLContext gl;
    if (!gl.create(400, 600)) {
        state.SkipWithError(gl.getError().c_str());
        return;
    }
    NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    {
        nanogui::ref<nanogui::ScreenX> screen = new nanogui::ScreenX();
        screen->initializeContext(vg);
        if (state.range(0) > 0) {
            auto* list = new nanogui::ListBox(screen.get(), "rows");
            list->setPosition({20, 20});
            list->setFixedSize({300, 500});
            list->setSize({300, 500});
            for (int i = 0; i < state.range(0); ++i) {
                list->addItem("Region " + std::to_string(i) + " of the character");
            }
            list->setSelected(3);
            list->setHighlighted({"Region 5 of the character"});
        }
        for (auto _ : state) {
            glBindFramebuffer(GL_FRAMEBUFFER, gl.getFramebuffer());
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            screen->drawAll(400, 600);
            glFinish();
        }
    }
    nvgDeleteGL3(vg);
}
BENCHMARK(BM_ListBox2000RowsFrame)->Arg(0)->Arg(2000)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
